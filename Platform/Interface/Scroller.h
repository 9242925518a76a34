#pragma once

#include "Interface/View.h"

class QScrollBar;

namespace platform {

// A scroll bar: a view whose widget holds a QScrollBar.
class Scroller : public View
{
    PLATFORM_OBJECT(Scroller, View)

    Scroller() = default;
    explicit Scroller(bool horizontal) : m_horizontal(horizontal) {}
    void init() override;
    QScrollBar *scrollBar() const { return m_bar; }
    bool isHorizontal() const { return m_horizontal; }
    // The thickness of scrollers on this desktop, in points.
    static double scrollerWidth();
    void setFrame(const Rect &frame) override;

private:
    bool m_horizontal = false;
    QScrollBar *m_bar = nullptr;
};

} // namespace platform
