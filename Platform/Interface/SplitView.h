#pragma once

#include "Interface/View.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class SplitView;

// What a split view asks its delegate; defaults allow everything.
class SplitViewDelegate
{
public:
    virtual ~SplitViewDelegate() = default;
    // Limits for a divider's position (points from the split view's start).
    virtual double constrainMinCoordinate(SplitView &, double proposed, int) { return proposed; }
    virtual double constrainMaxCoordinate(SplitView &, double proposed, int) { return proposed; }
    virtual void splitViewDidResizeSubviews(SplitView &) {}
};

// Subviews side by side (vertical dividers) or stacked (horizontal
// dividers), separated by dividers the user drags. The subviews are its
// arranged views in order; their sizes along the split follow the dividers,
// and keep their proportions when the split view is resized.
class SplitView : public View
{
    PLATFORM_OBJECT(SplitView, View)

    SplitView() = default;
    explicit SplitView(const Rect &frame) : View(frame) {}

    bool isFlipped() const override { return true; }
    // True: dividers are vertical, the views side by side.
    bool isVertical() const { return m_vertical; }
    void setVertical(bool vertical);
    double dividerThickness() const { return m_dividerThickness; }
    void setDividerThickness(double thickness);
    SplitViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(SplitViewDelegate *delegate) { m_delegate = delegate; }

    // Lays the subviews out again, sharing the space in their present
    // proportions.
    void adjustSubviews();
    // Moves a divider to a position (points from the start, within the
    // delegate's limits and its neighbours).
    void setPositionOfDividerAtIndex(double position, int index);
    // The divider's rectangle (the split view's coordinates).
    Rect dividerRect(int index) const;
    int numberOfDividers() const;

    void resizeSubviewsWithOldSize(const Size &oldSize) override;
    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override;
    void mouseDown(const Event &event) override;
    void resetCursorRects() override;
    void viewDidMoveToWindow() override;

private:
    void layOut(const std::vector<double> &extents);
    std::vector<double> extents() const;
    bool m_vertical = true;
    double m_dividerThickness = 1;
    SplitViewDelegate *m_delegate = nullptr;
};

} // namespace platform
