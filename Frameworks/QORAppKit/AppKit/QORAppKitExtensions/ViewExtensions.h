#pragma once

#include "Graphics/Color.h"
#include "Interface/View.h"

#include <vector>

namespace platform {
class Class;
class OutlineView;
class TableView;
class UserDefaults;
} // namespace platform

// A view shown over (or under) another as its sibling, with hooks for the
// overlay.
class QOROverlayView : public platform::View
{
    PLATFORM_OBJECT(QOROverlayView, platform::View)
public:
    QOROverlayView() = default;
    explicit QOROverlayView(const platform::Rect &frame) : platform::View(frame) {}
    virtual void viewWillBecomeOverlay() {}
    virtual void viewDidBecomeOverlay() {}
    virtual void viewWillResignOverlay() {}
    virtual void viewDidResignOverlay() {}
    // The frame the overlay takes; the base keeps its own.
    virtual platform::Rect adjustedFrameForOverlay(const platform::View *) const { return frame(); }
};

// Small additions to platform classes used across the program.
namespace qor {

// Every descendant in depth-first order (a view before its own
// descendants, subviews in order); only those of the class or a subclass,
// or all when the class is null.
std::vector<platform::ViewPtr> descendantsKindOfClass(const platform::View &view,
                                                      const platform::Class *cls);

// Adds the overlay to the view's superview, above the view for Above and
// below it otherwise, calling the overlay's hooks around it.
void addOverlayView(platform::View &view, const std::shared_ptr<platform::View> &overlay,
                    platform::WindowOrderingMode mode);
void removeOverlayView(const std::shared_ptr<platform::View> &overlay);

// The rows a context-menu command applies to: the selection, or only the
// clicked row when it is not selected.
std::vector<int> indexesToProcessForContextMenu(const platform::TableView &table);
std::vector<int> indexesToProcessForContextMenu(const platform::OutlineView &outline);
// The items at those rows of an outline, in ascending row order.
std::vector<platform::ObjectPtr> itemsToProcessForContextMenu(const platform::OutlineView &outline);

// Colours in the user defaults, as property-list data; none when the key
// holds no such data.
void setColorForKey(platform::UserDefaults &defaults, const platform::Color &color,
                    const QString &key);
platform::Color colorForKey(const platform::UserDefaults &defaults, const QString &key);

} // namespace qor
