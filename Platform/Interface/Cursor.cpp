/*
 * Makes standard and image cursors and applies them to a window's widget. set() records the cursor
 * in one process-wide slot and puts it on the widget found by cursorWidget(). push() saves that
 * slot on a process-wide stack before setting the new cursor, and pop() goes back to the saved
 * one, so the two calls belong in pairs.
 */
#include "Interface/Cursor.h"

#include "Interface/Application.h"
#include "Interface/Window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <vector>

namespace platform {

namespace {

CursorPtr &current()
{
    static CursorPtr cursor;
    return cursor;
}

// An entry is null when push() ran before any cursor had been set.
std::vector<CursorPtr> &stack()
{
    static std::vector<CursorPtr> cursors;
    return cursors;
}

CursorPtr shape(Qt::CursorShape shape)
{
    return std::make_shared<Cursor>(QCursor(shape));
}

// A 16-point image: a horizontal bar across the middle and an arrow away
// from it, up or down, drawn in black with a white outline.
QImage barArrowImage(bool up, int scale)
{
    QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    // y grows downwards, so -1 points the arrow up. Its tip is then at 7 - 6 = 1, and at 9 + 6 =
    // 15 for the arrow down; the bar covers 7 to 9.
    const double direction = up ? -1 : 1;
    QPainterPath path;
    path.addRect(QRectF(1, 7, 14, 2));
    const double base = up ? 7 : 9;
    QPolygonF arrow;
    arrow << QPointF(8, base + direction * 6) << QPointF(3.5, base + direction * 2)
          << QPointF(6.5, base + direction * 2) << QPointF(6.5, base) << QPointF(9.5, base)
          << QPointF(9.5, base + direction * 2) << QPointF(12.5, base + direction * 2);
    path.addPolygon(arrow);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    // The white stroke goes first: the black fill covers its inner half and leaves an outline
    // about one point wide.
    painter.strokePath(path, QPen(Qt::white, 2));
    painter.fillPath(path, Qt::black);
    return image;
}

CursorPtr barArrowCursor(bool up)
{
    return std::make_shared<Cursor>(barArrowImage(up, 1), barArrowImage(up, 2), Point(8, 8));
}

// Prefers the window of the event being handled, then the key window; null when there is neither,
// or no application.
QWidget *cursorWidget()
{
    auto *app = Application::instance();
    if (!app)
        return nullptr;
    std::shared_ptr<Window> window;
    if (const Event *event = app->currentEvent())
        window = event->window();
    if (!window)
        window = app->keyWindow();
    return window ? window->widget() : nullptr;
}

} // namespace

Cursor::Cursor(const QImage &image1x, const QImage &image2x, const Point &hotSpot)
    : m_image(image1x), m_image2x(image2x), m_hotSpot(hotSpot)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    QPixmap pixmap;
    // The choice is made once, from the primary screen at construction. A ratio of 1.5 still takes
    // the 1x image, as does a null image2x.
    if (ratio >= 2 && !image2x.isNull()) {
        pixmap = QPixmap::fromImage(image2x);
        // Makes 32 pixels count as 16 points, so that one hot spot in points fits both images.
        pixmap.setDevicePixelRatio(2);
    } else {
        pixmap = QPixmap::fromImage(image1x);
    }
    m_cursor = QCursor(pixmap, int(std::lround(hotSpot.x)), int(std::lround(hotSpot.y)));
}

// Each cursor is made on the first call, not at program start, and later calls return the same
// object, so pointers can be compared.
#define STANDARD_CURSOR(name, qtShape)                                                             \
    CursorPtr Cursor::name()                                                                       \
    {                                                                                              \
        static CursorPtr cursor = shape(qtShape);                                                  \
        return cursor;                                                                             \
    }

STANDARD_CURSOR(arrowCursor, Qt::ArrowCursor)
STANDARD_CURSOR(IBeamCursor, Qt::IBeamCursor)
STANDARD_CURSOR(crosshairCursor, Qt::CrossCursor)
STANDARD_CURSOR(pointingHandCursor, Qt::PointingHandCursor)
STANDARD_CURSOR(openHandCursor, Qt::OpenHandCursor)
STANDARD_CURSOR(closedHandCursor, Qt::ClosedHandCursor)
STANDARD_CURSOR(resizeLeftRightCursor, Qt::SizeHorCursor)
STANDARD_CURSOR(resizeUpDownCursor, Qt::SizeVerCursor)
STANDARD_CURSOR(operationNotAllowedCursor, Qt::ForbiddenCursor)
STANDARD_CURSOR(dragCopyCursor, Qt::DragCopyCursor)

#undef STANDARD_CURSOR

CursorPtr Cursor::resizeUpCursor()
{
    static CursorPtr cursor = barArrowCursor(true);
    return cursor;
}

CursorPtr Cursor::resizeDownCursor()
{
    static CursorPtr cursor = barArrowCursor(false);
    return cursor;
}

void Cursor::set() const
{
    // shared_from_this() gives a pointer to const here, hence the cast. The cursor must be owned
    // by a shared_ptr, or this throws.
    CursorPtr self = std::const_pointer_cast<Cursor>(shared_from_this());
    // Recorded even when there is no widget to show it on.
    current() = self;
    if (QWidget *widget = cursorWidget())
        widget->setCursor(m_cursor);
}

void Cursor::push() const
{
    // Saved before set() replaces it: with the arrow current, pushing the closed hand stacks the
    // arrow, and pop() sets it again.
    stack().push_back(current());
    set();
}

void Cursor::pop()
{
    if (stack().empty())
        return;
    // Copied out first, because pop_back() destroys the entry.
    CursorPtr previous = stack().back();
    stack().pop_back();
    if (previous)
        previous->set();
    else if (QWidget *widget = cursorWidget())
        widget->unsetCursor();
}

CursorPtr Cursor::currentCursor()
{
    return current();
}

} // namespace platform
