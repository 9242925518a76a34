/*
 * Carries the placement of one item or section from a layout to the collection view. The two
 * factories make an object for a path or a section, and the layout then fills in its frame.
 * Objects are passed by shared pointer, so a change is seen by each holder. Index paths are lists
 * and compare element by element: as map keys, (0, 5) sorts before (1, 0).
 */
#pragma once

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"
#include "Interface/ScrollView.h"
#include <QHash>
#include <QList>
#include <QMap>
#include <functional>

class VRNToolButtonCollectionView;

// (section, item) for an item; (section) for a section.
using VRNIndexPath = QList<qint64>;

// Where an item or a section goes.
class VRNToolButtonCollectionViewLayoutAttributes : public platform::Object
{
    PLATFORM_OBJECT(VRNToolButtonCollectionViewLayoutAttributes, platform::Object)

    static std::shared_ptr<VRNToolButtonCollectionViewLayoutAttributes>
    layoutAttributesForButtonWithIndexPath(const VRNIndexPath &path);
    static std::shared_ptr<VRNToolButtonCollectionViewLayoutAttributes>
    layoutAttributesForSection(qint64 section);

    VRNIndexPath indexPath() const { return m_indexPath; }
    void setIndexPath(const VRNIndexPath &path) { m_indexPath = path; }
    platform::Rect frame() const { return m_frame; }
    // Also sets bounds, centre and size.
    void setFrame(const platform::Rect &frame);
    // Bounds, centre and size have no setters of their own; they follow from the frame through
    // setFrame.
    platform::Rect bounds() const { return m_bounds; }
    platform::Point center() const { return m_center; }
    platform::Size size() const { return m_size; }
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

private:
    VRNIndexPath m_indexPath;
    platform::Rect m_frame, m_bounds;
    platform::Point m_center;
    platform::Size m_size;
    double m_alpha = 0;
    bool m_hidden = false;
};

using VRNLayoutAttributesPtr = std::shared_ptr<VRNToolButtonCollectionViewLayoutAttributes>;
