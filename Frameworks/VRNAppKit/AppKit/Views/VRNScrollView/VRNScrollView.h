#pragma once

#include "Interface/ScrollView.h"

#include <memory>
#include <vector>

class VRNOverlayViewContainer;
class VRNOverlayViewController;

// Slots for accessory views beside the scrollers.
enum VRNScrollViewSlot : int {
    VRNScrollViewHorLeftSlot = 0,
    VRNScrollViewHorRightSlot = 1,
    VRNScrollViewVerTopSlot = 2,
    VRNScrollViewVerBottomSlot = 3,
};

// The scroll view of the document editors: accessory views sharing the rows
// of the two scrollers, a corner view where the scrollers meet, a header
// strip above everything, and a transparent container over the visible
// document area in which overlay views float against document rectangles.
//
// Coordinates are the scroll view's own (flipped: y grows downwards). The
// scroll view owns its slot lists, corner, header and container views and
// its overlay controllers; the slot views are its subviews, the overlay views
// subviews of the container.
class VRNScrollView : public platform::ScrollView
{
    PLATFORM_OBJECT(VRNScrollView, platform::ScrollView)

    VRNScrollView() = default;
    explicit VRNScrollView(const platform::Rect &frame) : platform::ScrollView(frame) {}
    // Both scrollers on, flexible width and height.
    void init() override;

    using ViewList = std::vector<platform::ViewPtr>;
    // The live lists (not copies).
    ViewList &horLeftSlots() { return m_horLeft; }
    ViewList &horRightSlots() { return m_horRight; }
    ViewList &verTopSlots() { return m_verTop; }
    ViewList &verBottomSlots() { return m_verBottom; }

    platform::ViewPtr bottomRightCornerView() const { return m_cornerView; }
    void setBottomRightCornerView(const platform::ViewPtr &view);
    platform::ViewPtr headerView() const { return m_headerView; }
    void setHeaderView(const platform::ViewPtr &view);

    // Appends the view to the slot's list and adds it as a subview; the owner
    // calls tile(). Other slot values are ignored.
    void addViewTo(const platform::ViewPtr &view, int slot);
    void removeViewFrom(const platform::ViewPtr &view, int slot);

    bool wantsViewOverlayContainer() const { return bool(m_overlayContainer); }
    void setWantsViewOverlayContainer(bool wants);
    std::shared_ptr<VRNOverlayViewContainer> overlayViewContainer() const
    {
        return m_overlayContainer;
    }
    std::vector<std::shared_ptr<VRNOverlayViewController>> overlayViewControllers() const
    {
        return m_overlayControllers;
    }
    void showOverlay(const std::shared_ptr<VRNOverlayViewController> &controller,
                     const platform::Rect &documentRect, long long positionHint);
    void updateOverlay(const std::shared_ptr<VRNOverlayViewController> &controller);
    void closeOverlay(const std::shared_ptr<VRNOverlayViewController> &controller);

    void reflectScrolledClipView(platform::ClipView *clipView) override;
    void tile() override;
    virtual void horTileWithContentRect(const platform::Rect &contentRect);
    virtual void verTileWithContentRect(const platform::Rect &contentRect);
    // Places the views of one slot and answers the union of their frames;
    // the zero rectangle for other slot values.
    virtual platform::Rect tileSlotsFor(int slot, const platform::Rect &contentRect);

private:
    ViewList *slotList(int slot);
    void addOverlayViewController(const std::shared_ptr<VRNOverlayViewController> &controller);
    void removeOverlayViewController(const std::shared_ptr<VRNOverlayViewController> &controller);
    void updateAllOverlayControllers();

    ViewList m_horLeft, m_horRight, m_verTop, m_verBottom;
    platform::ViewPtr m_cornerView;
    platform::ViewPtr m_headerView;
    std::shared_ptr<VRNOverlayViewContainer> m_overlayContainer;
    std::vector<std::shared_ptr<VRNOverlayViewController>> m_overlayControllers;
};
