/*
 * Supplies a tool button collection view with its section count, the item count of one section and
 * the button for an item. The three methods are pure virtual, so a concrete source must implement
 * each of them.
 */
#pragma once

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionViewLayoutAttributes.h"
#include "Interface/ScrollView.h"
#include <QHash>
#include <QList>
#include <QMap>
#include <functional>

class VRNToolButtonCollectionView;

class VRNToolButtonCollectionViewDataSource
{
public:
    virtual ~VRNToolButtonCollectionViewDataSource() = default;
    virtual qint64
    numberOfSectionsInToolButtonCollectionView(VRNToolButtonCollectionView &view) = 0;
    virtual qint64 toolButtonCollectionViewNumberOfItemsInSection(VRNToolButtonCollectionView &view,
                                                                  qint64 section) = 0;
    /* The path holds the section first and the item second, so (1, 0) asks for the first button of
       the second section. */
    virtual VRNToolButtonPtr
    toolButtonCollectionViewButtonForItemAtIndexPath(VRNToolButtonCollectionView &view,
                                                     const VRNIndexPath &path) = 0;
};
