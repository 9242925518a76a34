#pragma once

#include "Interface/View.h"

class QScrollBar;

namespace platform {

class ScrollView;

// The view that shows a part of a document view: its bounds origin is the
// scroll position, its bounds size the visible extent in document units (a
// bounds size smaller than the frame magnifies). It takes the document
// view's flippedness, so the scroll position reads in the document's terms.
class ClipView : public View
{
    PLATFORM_OBJECT(ClipView, View)

    ClipView() = default;
    explicit ClipView(const Rect &frame) : View(frame) {}

    std::shared_ptr<View> documentView() const { return m_documentView.lock(); }
    void setDocumentView(const std::shared_ptr<View> &view);
    bool isFlipped() const override;

    // Moves the bounds origin (through constrainBoundsRect, as every change
    // of the bounds does) and tells the scroll view.
    void scrollToPoint(const Point &point);
    // The document view's frame changed: re-constrain and tell the scroll view.
    void documentFrameChanged();
    // Where a proposed bounds rectangle may lie: the origin kept such that the
    // document view fills the visible area as far as it can (at its own
    // origin when it is smaller). Every scroll, resize and magnification
    // passes through it.
    virtual Rect constrainBoundsRect(const Rect &proposed);
    // The visible part of the document view, in its coordinates.
    Rect documentVisibleRect() const;
    Rect documentRect() const;
    // Scrolls towards the event's location when it lies outside; true when
    // the position changed.
    bool autoscroll(const Event &event);

    void setBounds(const Rect &bounds) override;
    void setFrame(const Rect &frame) override;
    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override;
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool on) { m_drawsBackground = on; }

private:
    std::weak_ptr<View> m_documentView;
    bool m_drawsBackground = true;
    bool m_constraining = false;
};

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
