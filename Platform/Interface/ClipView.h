#pragma once

#include "Interface/View.h"

namespace platform {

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

} // namespace platform
