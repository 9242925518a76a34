/*
 * Defines what a collection view asks of its layout: a preparation step, the content size and the
 * attributes of items and sections. A subclass that computes its frames in advance does so in the
 * preparation step.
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

// Computes item and section frames; subclasses must answer the content size
// and the attributes.
class VRNToolButtonCollectionViewLayout : public platform::Object
{
    PLATFORM_OBJECT(VRNToolButtonCollectionViewLayout, platform::Object)

    VRNToolButtonCollectionView *collectionView() const { return m_collectionView; }
    // A plain pointer, since the view holds its layout by shared pointer and an owning pointer
    // back would form a cycle.
    void setCollectionView(VRNToolButtonCollectionView *view) { m_collectionView = view; }
    virtual void prepareLayout() {}
    virtual platform::Size collectionViewContentSize() const;
    virtual VRNLayoutAttributesPtr
    layoutAttributesForItemAtIndexPath(const VRNIndexPath &path) const;
    virtual VRNLayoutAttributesPtr layoutAttributesForSection(qint64 section) const;

private:
    VRNToolButtonCollectionView *m_collectionView = nullptr;
};
