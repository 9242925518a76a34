/*
 * Lets its owner steer selection, display and actions of a tool button collection view. The
 * methods returning bool grant or refuse a step, while the void ones report a step or carry it
 * out. The defaults permit everything and do nothing, so a subclass overrides only what it needs.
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

// Every method is optional.
class VRNToolButtonCollectionViewDelegate
{
public:
    virtual ~VRNToolButtonCollectionViewDelegate() = default;
    // An override that returns false refuses the selection of this one path; deselection has its
    // own question below.
    virtual bool shouldSelectItemAtIndexPath(VRNToolButtonCollectionView &, const VRNIndexPath &)
    {
        return true;
    }
    virtual void didSelectItemAtIndexPath(VRNToolButtonCollectionView &, const VRNIndexPath &) {}
    virtual bool shouldDeselectItemAtIndexPath(VRNToolButtonCollectionView &, const VRNIndexPath &)
    {
        return true;
    }
    virtual void didDeselectItemAtIndexPath(VRNToolButtonCollectionView &, const VRNIndexPath &) {}
    virtual void willDisplayButton(VRNToolButtonCollectionView &, VRNToolButton &,
                                   const VRNIndexPath &)
    {
    }
    virtual void didEndDisplayingButton(VRNToolButtonCollectionView &, VRNToolButton &,
                                        const VRNIndexPath &)
    {
    }
    // Answers for one action name, one item and one sender, so permission can differ between
    // items.
    virtual bool canPerformAction(VRNToolButtonCollectionView &, const QString &,
                                  const VRNIndexPath &, platform::Object *)
    {
        return true;
    }
    virtual void performAction(VRNToolButtonCollectionView &, const QString &, const VRNIndexPath &,
                               platform::Object *)
    {
    }
};
