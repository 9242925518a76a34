#pragma once

#include "Interface/ClipView.h"
#include "Interface/Scroller.h"
#include "Interface/View.h"

namespace platform {

enum class BorderType { NoBorder = 0, LineBorder = 1, BezelBorder = 2, GrooveBorder = 3 };

// A view that shows a document view through a clip view, with scrollers and
// optional rulers. Flipped, like the platform's. tile() lays out the parts;
// reflectScrolledClipView() follows the clip view's position with the
// scrollers. Magnification sets the clip view's bounds size.
class ScrollView : public View
{
    PLATFORM_OBJECT(ScrollView, View)

    ScrollView() = default;
    explicit ScrollView(const Rect &frame) : View(frame) {}
    void init() override;

    bool isFlipped() const override { return true; }

    std::shared_ptr<ClipView> contentView() const { return m_contentView; }
    void setContentView(const std::shared_ptr<ClipView> &view);
    std::shared_ptr<View> documentView() const;
    void setDocumentView(const std::shared_ptr<View> &view);
    Size contentSize() const;
    Rect documentVisibleRect() const;

    bool hasVerticalScroller() const { return m_hasVertical; }
    void setHasVerticalScroller(bool on);
    bool hasHorizontalScroller() const { return m_hasHorizontal; }
    void setHasHorizontalScroller(bool on);
    std::shared_ptr<Scroller> verticalScroller() const
    {
        return m_hasVertical ? m_vertical : nullptr;
    }
    std::shared_ptr<Scroller> horizontalScroller() const
    {
        return m_hasHorizontal ? m_horizontal : nullptr;
    }
    BorderType borderType() const { return m_borderType; }
    void setBorderType(BorderType type);

    // Rulers: views placed above and left of the clip view while shown.
    std::shared_ptr<View> horizontalRulerView() const { return m_horizontalRuler; }
    void setHorizontalRulerView(const std::shared_ptr<View> &ruler);
    std::shared_ptr<View> verticalRulerView() const { return m_verticalRuler; }
    void setVerticalRulerView(const std::shared_ptr<View> &ruler);
    bool hasHorizontalRuler() const { return m_hasHorizontalRuler; }
    void setHasHorizontalRuler(bool on);
    bool hasVerticalRuler() const { return m_hasVerticalRuler; }
    void setHasVerticalRuler(bool on);
    bool rulersVisible() const { return m_rulersVisible; }
    void setRulersVisible(bool on);

    double magnification() const;
    // Zooms around a point of the document view (its coordinates), which
    // stays where it is on screen.
    void setMagnification(double magnification, const Point &centeredAtPoint);
    void setMagnification(double magnification);

    // Scrolling steps (points of the document).
    double lineScroll() const { return m_lineScroll; }
    void setLineScroll(double step) { m_lineScroll = step; }

    virtual void tile();
    virtual void reflectScrolledClipView(ClipView *clipView);
    void scrollWheel(const Event &event) override;
    void setFrame(const Rect &frame) override;
    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override;

private:
    void scrollerMoved(bool horizontal, int value);
    std::shared_ptr<ClipView> m_contentView;
    std::shared_ptr<Scroller> m_vertical;
    std::shared_ptr<Scroller> m_horizontal;
    std::shared_ptr<View> m_horizontalRuler;
    std::shared_ptr<View> m_verticalRuler;
    bool m_hasVertical = false;
    bool m_hasHorizontal = false;
    bool m_hasHorizontalRuler = false;
    bool m_hasVerticalRuler = false;
    bool m_rulersVisible = false;
    BorderType m_borderType = BorderType::NoBorder;
    double m_lineScroll = 10;
    bool m_reflecting = false;
};

} // namespace platform
