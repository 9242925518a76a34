#include "Interface/Cursor.h"

#include "Interface/Application.h"
#include "Interface/Window.h"

#include <QGuiApplication>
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

std::vector<CursorPtr> &stack()
{
    static std::vector<CursorPtr> cursors;
    return cursors;
}

CursorPtr shape(Qt::CursorShape shape)
{
    return std::make_shared<Cursor>(QCursor(shape));
}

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
    if (ratio >= 2 && !image2x.isNull()) {
        pixmap = QPixmap::fromImage(image2x);
        pixmap.setDevicePixelRatio(2);
    } else {
        pixmap = QPixmap::fromImage(image1x);
    }
    m_cursor = QCursor(pixmap, int(std::lround(hotSpot.x)), int(std::lround(hotSpot.y)));
}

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

void Cursor::set() const
{
    CursorPtr self = std::const_pointer_cast<Cursor>(shared_from_this());
    current() = self;
    if (QWidget *widget = cursorWidget())
        widget->setCursor(m_cursor);
}

void Cursor::push() const
{
    stack().push_back(current());
    set();
}

void Cursor::pop()
{
    if (stack().empty())
        return;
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
