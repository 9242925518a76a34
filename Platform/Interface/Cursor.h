#pragma once

#include "Geometry/Point.h"

#include <QCursor>
#include <QImage>

#include <memory>

namespace platform {

class Cursor;
using CursorPtr = std::shared_ptr<Cursor>;

// A mouse cursor on QCursor: an image with its hot spot (in points of the
// image, from its top-left corner), or one of the desktop's standard shapes.
// Shared: the standard cursors are made once and handed out; cursors are
// held by shared_ptr (make_shared), so the current cursor is the object itself.
class Cursor : public std::enable_shared_from_this<Cursor>
{
public:
    explicit Cursor(const QCursor &cursor) : m_cursor(cursor) {}
    // An image cursor; `image2x` (may be null) is used on screens of device
    // pixel ratio 2 and above. The hot spot is in points.
    Cursor(const QImage &image1x, const QImage &image2x, const Point &hotSpot);

    static CursorPtr arrowCursor();
    static CursorPtr IBeamCursor();
    static CursorPtr crosshairCursor();
    static CursorPtr pointingHandCursor();
    static CursorPtr openHandCursor();
    static CursorPtr closedHandCursor();
    static CursorPtr resizeLeftRightCursor();
    static CursorPtr resizeUpDownCursor();
    // A bar with one arrow: what a divider shows at its lower limit (it can
    // only go up) and at its upper limit (it can only go down).
    static CursorPtr resizeUpCursor();
    static CursorPtr resizeDownCursor();
    static CursorPtr operationNotAllowedCursor();
    static CursorPtr dragCopyCursor();

    const QCursor &qCursor() const { return m_cursor; }
    Point hotSpot() const { return m_hotSpot; }
    // The image at scale 1 (null for a standard shape).
    const QImage &image() const { return m_image; }
    const QImage &image2x() const { return m_image2x; }

    // Makes this the cursor of the window under the mouse until the next
    // cursor update (the key window's, outside of event handling).
    void set() const;
    // A stack of cursors over the window's own (drags).
    void push() const;
    static void pop();
    // The cursor set last.
    static CursorPtr currentCursor();

private:
    QCursor m_cursor;
    QImage m_image;
    QImage m_image2x;
    Point m_hotSpot;
};

} // namespace platform
