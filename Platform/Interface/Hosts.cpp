/*
 * Translates Qt's widget events into calls on the platform's windows and views. Mouse, wheel,
 * gesture and key input finds its window through the widget's parents and goes to
 * Window::sendEventFromHost, with positions turned into window coordinates whose y grows upward.
 * Painting, dragging and input-method events go straight to the host's view. Both event()
 * overrides raise a shared depth while they run, which hostIsHandlingEvent() reads. The hosts keep
 * plain pointers that detach() clears, so handlers must allow for null.
 */
#include "Interface/Hosts.h"

#include "Interface/Application.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Event.h"
#include "Interface/TextInputClient.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QWheelEvent>

namespace platform {

namespace {

// A count and not a flag, because events nest: a handler that sends an event to another host takes
// it from 1 to 2 and back to 1, and the outer event still counts as running. Widgets live on the
// main thread, so a plain int is enough.
int g_hostEventDepth = 0;

// The destructor lowers the depth on every way out of event(), including the early return for
// gestures and an exception on its way to GuardedApplication::notify. A copy would lower it twice
// for one increment, so copying is deleted.
struct HostEventScope
{
    HostEventScope() { ++g_hostEventDepth; }
    ~HostEventScope() { --g_hostEventDepth; }
    HostEventScope(const HostEventScope &) = delete;
    HostEventScope &operator=(const HostEventScope &) = delete;
};

EventModifierFlags flagsOf(const QInputEvent *event)
{
    return Event::modifierFlagsFromQt(event->modifiers());
}

// The walk starts at the widget itself, so a WindowHost finds its own window; a detached one is
// passed over. The shared pointer returned keeps the window alive while the caller's handler runs,
// even if that handler drops the last other reference.
std::shared_ptr<Window> windowOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *host = dynamic_cast<const WindowHost *>(w))
            if (Window *window = host->window())
                return std::static_pointer_cast<Window>(window->shared_from_this());
    return nullptr;
}

} // namespace

ViewHost::ViewHost(View *view) : m_view(view)
{
    // Qt does not fill the background before a paint, so the view's own drawing has to cover what
    // it wants covered.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    // Every view sees the mouse move, so tracking areas notice when it leaves
    // them for a neighbour.
    setMouseTracking(true);
}

// Qt's y grows downward from the top of the content area, the window's upward from its bottom: in
// an area 300 high, a point 40 below the top gets y = 260. On false, x and y keep the values the
// caller gave them.
bool ViewHost::toWindowLocation(const QWidget *widget, const QPointF &local, double *x, double *y)
{
    auto window = windowOf(widget);
    if (!window || !window->host())
        return false;
    QWidget *content = window->host()->contentArea();
    // Views outside the content area (in the toolbar) handle their own events.
    if (!content || (widget != content && !content->isAncestorOf(widget)))
        return false;
    const QPointF p = widget == content ? local : widget->mapTo(content, local);
    *x = p.x();
    *y = content->height() - p.y();
    return true;
}

void ViewHost::paintEvent(QPaintEvent *event)
{
    if (m_view)
        m_view->paintHost(event->region());
}

void ViewHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The view at the top of a window (the frame view of a window that draws
    // its own title bar, else the content view) follows the content area.
    if (!m_view || m_view->superview())
        return;
    auto window = m_view->window();
    if (window && (window->contentView().get() == m_view || window->frameView().get() == m_view)) {
        const Rect frame(0, 0, width(), height());
        // A resize that already agrees with the view's frame sets nothing.
        if (!(frame == m_view->frame()))
            m_view->setFrame(frame);
    }
}

namespace {

// Mouse events of all hosts of one window go through the window.
void sendMouse(QWidget *widget, QMouseEvent *qevent, EventType type, int clickCount)
{
    auto window = windowOf(widget);
    double x = 0, y = 0;
    if (!window || !ViewHost::toWindowLocation(widget, qevent->position(), &x, &y))
        return;
    // The event gets the platform's own timestamp; Qt's time travels beside it in seconds, so 2500
    // becomes 2.5.
    Event event = Event::mouseEvent(type, {x, y}, flagsOf(qevent), Event::currentTimestamp(),
                                    window, clickCount);
    // Qt's timestamp is the window system's time of the event, in
    // milliseconds.
    window->sendEventFromHost(event, double(qevent->timestamp()) / 1000.0);
    qevent->accept();
}

EventType downType(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return EventType::LeftMouseDown;
    case Qt::RightButton:
        return EventType::RightMouseDown;
    default:
        return EventType::OtherMouseDown;
    }
}

EventType upType(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return EventType::LeftMouseUp;
    case Qt::RightButton:
        return EventType::RightMouseUp;
    default:
        return EventType::OtherMouseUp;
    }
}

// Takes the set of held buttons, since a move has no single button that caused it. With several
// held, left wins over right and right over the others.
EventType moveType(Qt::MouseButtons buttons)
{
    if (buttons & Qt::LeftButton)
        return EventType::LeftMouseDragged;
    if (buttons & Qt::RightButton)
        return EventType::RightMouseDragged;
    if (buttons)
        return EventType::OtherMouseDragged;
    return EventType::MouseMoved;
}

} // namespace

void ViewHost::mousePressEvent(QMouseEvent *event)
{
    // Only the double-click handler passes a click count; presses, releases and moves pass 0.
    sendMouse(this, event, downType(event->button()), 0);
}

// Qt sends this in place of the second press. QWidget's own version would call mousePressEvent,
// and the count of 2 would be lost.
void ViewHost::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt counts this press as the second of a double click.
    sendMouse(this, event, downType(event->button()), 2);
}

void ViewHost::mouseReleaseEvent(QMouseEvent *event)
{
    sendMouse(this, event, upType(event->button()), 0);
}

void ViewHost::mouseMoveEvent(QMouseEvent *event)
{
    sendMouse(this, event, moveType(event->buttons()), 0);
}

void ViewHost::wheelEvent(QWheelEvent *qevent)
{
    auto window = windowOf(this);
    double x = 0, y = 0;
    if (!window || !toWindowLocation(this, qevent->position(), &x, &y))
        return;
    // Devices that report pixels give a precise delta, passed on unscaled. Others give only an
    // angle in eighths of a degree, where a usual wheel notch is 120: one notch becomes 1.0 and
    // half a notch 0.5. The flag tells the receiver which unit it has.
    const bool precise = !qevent->pixelDelta().isNull();
    const QPointF delta =
        precise ? QPointF(qevent->pixelDelta()) : QPointF(qevent->angleDelta()) / 120.0;
    window->sendEventFromHost(Event::scrollWheelEvent(
        {x, y}, flagsOf(qevent), Event::currentTimestamp(), window, delta.x(), delta.y(), precise));
    qevent->accept();
}

void ViewHost::keyPressEvent(QKeyEvent *event)
{
    if (auto window = windowOf(this)) {
        window->sendEventFromHost(
            Event::fromQKeyEvent(*event, window->mouseLocationOutsideOfEventStream(), window));
        // An ignored key would travel up the parent widgets to WindowHost::keyPressEvent, which
        // would send it to the window a second time.
        event->accept();
    }
}

void ViewHost::keyReleaseEvent(QKeyEvent *event)
{
    if (auto window = windowOf(this)) {
        window->sendEventFromHost(
            Event::fromQKeyEvent(*event, window->mouseLocationOutsideOfEventStream(), window));
        event->accept();
    }
}

void ViewHost::leaveEvent(QEvent *event)
{
    // Leaving one view need not mean leaving the window; WindowHost::leaveEvent reports that.
    QWidget::leaveEvent(event);
}

void ViewHost::contextMenuEvent(QContextMenuEvent *event)
{
    // Right clicks arrive as mouse events; the menu key is not handled here.
    event->accept();
}

namespace {

unsigned sourceMask(const QDropEvent *event)
{
    unsigned mask = 0;
    if (event->possibleActions() & Qt::CopyAction)
        mask |= DragOperationCopy;
    // Qt's one move action stands for three operations here, so a source that allows copy and move
    // offers copy, move, generic and private.
    if (event->possibleActions() & Qt::MoveAction)
        mask |= DragOperationMove | DragOperationGeneric | DragOperationPrivate;
    if (event->possibleActions() & Qt::LinkAction)
        mask |= DragOperationLink;
    return mask;
}

// Reduces a mask to the one action Qt can take, preferring copy, then the move group, then link. A
// mask of 0, a refusal by the view, becomes IgnoreAction.
Qt::DropAction dropActionFor(unsigned operation)
{
    if (operation & DragOperationCopy)
        return Qt::CopyAction;
    if (operation & (DragOperationMove | DragOperationGeneric | DragOperationPrivate))
        return Qt::MoveAction;
    if (operation & DragOperationLink)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

DraggingInfo infoFor(QWidget *widget, const QDropEvent *event)
{
    // The location stays {0, 0} when the point cannot be converted, as for a view in the toolbar.
    // Qt knows the source object only for drags begun in this application, which is what the last
    // argument tells.
    double x = 0, y = 0;
    ViewHost::toWindowLocation(widget, event->position(), &x, &y);
    return DraggingInfo(event->mimeData(), {x, y}, sourceMask(event), event->source() != nullptr);
}

} // namespace

void ViewHost::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_view)
        return;
    const DraggingInfo info = infoFor(this, event);
    // A view that registered none of the dragged types is not asked. Ignoring the event lets Qt
    // offer the drag to the parent widgets.
    if (info.availableTypeFromArray(m_view->registeredDraggedTypes()).isEmpty()) {
        event->ignore();
        return;
    }
    const Qt::DropAction action = dropActionFor(m_view->draggingEntered(info));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The action is set before a plain accept(), because acceptProposedAction() would put Qt's
    // proposal in place of the view's choice.
    event->setDropAction(action);
    event->accept();
}

void ViewHost::dragMoveEvent(QDragMoveEvent *event)
{
    if (!m_view)
        return;
    // The view is asked again on every move, so its answer can change with the position.
    const Qt::DropAction action = dropActionFor(m_view->draggingUpdated(infoFor(this, event)));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ViewHost::dragLeaveEvent(QDragLeaveEvent *event)
{
    // Qt's leave event carries neither data nor position, so there is no info to pass.
    if (m_view)
        m_view->draggingExited(nullptr);
    event->accept();
}

void ViewHost::dropEvent(QDropEvent *event)
{
    if (!m_view)
        return;
    const DraggingInfo info = infoFor(this, event);
    // The order is fixed: performing follows only a successful prepare, and concluding only a
    // successful perform. All three calls see the same info.
    if (!m_view->prepareForDragOperation(info) || !m_view->performDragOperation(info)) {
        event->ignore();
        return;
    }
    m_view->concludeDragOperation(&info);
    event->acceptProposedAction();
}

// QWidget::event asks this first for Tab and Backtab. On false it goes on to keyPressEvent, which
// sends the key to the window.
bool ViewHost::focusNextPrevChild(bool next)
{
    // Tab goes to the first responder as a key, like every other key, in a
    // view of our own; a control's Qt widget (a pop-up, a list) leaves it to
    // the window's key-view loop, so that it never takes Tab for itself (a
    // pop-up would search its items for it).
    if (m_view && m_view->acceptsFirstResponder() && !focusProxy())
        return false;
    // QWidget passes the question to its parent, and so on up to WindowHost, unless a host on the
    // way answers false.
    return QWidget::focusNextPrevChild(next);
}

bool hostIsHandlingEvent()
{
    return g_hostEventDepth > 0;
}

bool ViewHost::event(QEvent *event)
{
    HostEventScope scope;
    if (event->type() == QEvent::NativeGesture) {
        // Touchpad pinches and rotations become gesture events of the view
        // under the pointer.
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        const bool zoom = gesture->gestureType() == Qt::ZoomNativeGesture;
        const bool rotate = gesture->gestureType() == Qt::RotateNativeGesture;
        auto window = windowOf(this);
        double x = 0, y = 0;
        // Other gesture kinds, and points outside the content area, fall through to
        // QWidget::event.
        if ((zoom || rotate) && window && toWindowLocation(this, gesture->position(), &x, &y)) {
            window->sendEventFromHost(Event::gestureEvent(
                zoom ? EventType::Magnify : EventType::Rotate, {x, y}, flagsOf(gesture),
                Event::currentTimestamp(), window, gesture->value()));
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && m_view) {
        // Focus moved here by Qt (a click, a focus chain): the view becomes
        // first responder when it takes the role.
        auto window = m_view->window();
        // Runs before QWidget::event, so the role is settled when the focus-in handler is called.
        // A view that already is first responder is left alone.
        if (window && m_view->acceptsFirstResponder() && window->firstResponder().get() != m_view)
            window->makeFirstResponder(
                std::static_pointer_cast<Responder>(m_view->shared_from_this()));
    }
    return QWidget::event(event);
}

void ViewHost::inputMethodEvent(QInputMethodEvent *event)
{
    auto *client = dynamic_cast<TextInputClient *>(m_view);
    if (!client) {
        QWidget::inputMethodEvent(event);
        return;
    }
    const Range none(Range::NotFound, 0);
    Range replacement = none;
    if (event->replacementLength() != 0 || event->replacementStart() != 0) {
        // Relative to the insertion point (or the marked text's start).
        const Range base =
            client->hasMarkedText() ? client->markedRange() : client->selectedRange();
        // With the insertion point at 10, a start of -3 and a length of 3 give location 7 and
        // length 3, the three characters before it. Neither value can go below 0.
        replacement = Range(std::max<qint64>(0, base.location + event->replacementStart()),
                            std::max(0, event->replacementLength()));
    }
    // One event can both commit text and start a new composition. The commit goes in first, so the
    // new marked text follows it.
    if (!event->commitString().isEmpty())
        client->insertText(event->commitString(), replacement);
    const QString preedit = event->preeditString();
    if (!preedit.isEmpty()) {
        // Without a cursor attribute the caret stands at the end of the composition; a given
        // position is held within the text.
        qint64 caret = preedit.size();
        for (const QInputMethodEvent::Attribute &attribute : event->attributes())
            if (attribute.type == QInputMethodEvent::Cursor)
                caret = std::clamp<qint64>(attribute.start, 0, preedit.size());
        client->setMarkedText(preedit, Range(caret, 0), none);
    } else if (event->commitString().isEmpty() && client->hasMarkedText()) {
        // The composition was given up.
        client->setMarkedText(QString(), Range(0, 0), none);
    }
    event->accept();
}

QVariant ViewHost::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto *client = dynamic_cast<TextInputClient *>(m_view);
    if (!client)
        return QWidget::inputMethodQuery(query);
    const Range selection = client->selectedRange();
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        auto window = windowOf(this);
        QWidget *content = window && window->host() ? window->host()->contentArea() : nullptr;
        if (!content)
            return QRect();
        // An empty range at the selection's start asks for the caret's place. In a content area
        // 300 high, a rectangle from y = 100 to 120 has its top at 180 in Qt's coordinates.
        const Rect r = client->firstRectForCharacterRange(Range(selection.location, 0), nullptr);
        // Window coordinates (y up) into this widget's pixels.
        const QPointF topLeft(r.minX(), content->height() - r.maxY());
        const QPointF local = mapFrom(content, topLeft);
        // A caret may have no width; at least 1 pixel keeps the width from being empty.
        return QRectF(local, QSizeF(std::max(1.0, r.size.width), r.size.height)).toRect();
    }
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        // The limit of 1048576 keeps the value within an int and matches the stretch of text given
        // for ImSurroundingText, which starts at 0, so the position stays an index into that text.
        return int(std::min<qint64>(selection.location, 1 << 20));
    case Qt::ImSurroundingText:
        return client->substringForProposedRange(Range(0, 1 << 20), nullptr);
    case Qt::ImCurrentSelection:
        return client->substringForProposedRange(selection, nullptr);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// --- window host

WindowHost::WindowHost(Window *window) : m_window(window)
{
    // Closing must only hide the widget, as the Window still refers to it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void WindowHost::closeEvent(QCloseEvent *event)
{
    // m_closing marks a close already under way, which must go through without asking again; a
    // detached host has nobody to ask.
    if (!m_window || m_window->m_closing) {
        event->accept();
        return;
    }
    // The close button asks like "performClose:"; the window hides itself.
    event->ignore();
    m_window->performClose(nullptr);
}

void WindowHost::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && m_window) {
        auto *app = Application::instance();
        if (!app)
            return;
        // Qt sends ActivationChange for gaining and for losing activation alike, so the present
        // state decides which call is made.
        if (isActiveWindow())
            app->windowActivated(m_window);
        else
            app->windowDeactivated(m_window);
    }
}

void WindowHost::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    // The flag tells the two causes apart: true for a move, false for a resize.
    if (m_window)
        m_window->frameChanged(true);
}

// The grip is placed in this host's coordinates, so it has to be a child of the host. Only the
// pointer is kept; null leaves nothing to place.
void WindowHost::setSizeGrip(QWidget *grip)
{
    m_sizeGrip = grip;
    placeSizeGrip();
}

void WindowHost::placeSizeGrip()
{
    if (!m_sizeGrip)
        return;
    // In a host of 400 by 300, a grip with a size hint of 16 by 16 goes to (384, 284).
    const QSize size = m_sizeGrip->sizeHint();
    m_sizeGrip->setGeometry(width() - size.width(), height() - size.height(), size.width(),
                            size.height());
    // The central widget can cover this corner, so the grip is lifted above its siblings.
    m_sizeGrip->raise();
}

void WindowHost::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // No layout manages the grip, so each resize has to move it back to the corner.
    placeSizeGrip();
    if (m_window)
        m_window->frameChanged(false);
}

void WindowHost::keyPressEvent(QKeyEvent *event)
{
    if (m_window) {
        // Holds the window until the handler returns, even if the key makes other code release it.
        auto window = std::static_pointer_cast<Window>(m_window->shared_from_this());
        window->sendEventFromHost(
            Event::fromQKeyEvent(*event, window->mouseLocationOutsideOfEventStream(), window));
        event->accept();
    }
}

void WindowHost::keyReleaseEvent(QKeyEvent *event)
{
    if (m_window) {
        auto window = std::static_pointer_cast<Window>(m_window->shared_from_this());
        window->sendEventFromHost(
            Event::fromQKeyEvent(*event, window->mouseLocationOutsideOfEventStream(), window));
        event->accept();
    }
}

void WindowHost::leaveEvent(QEvent *event)
{
    QMainWindow::leaveEvent(event);
    // Moving onto a child widget does not count as leaving for Qt, so this means the pointer left
    // the window.
    if (m_window)
        m_window->mouseLeftWindow();
}

bool WindowHost::focusNextPrevChild(bool next)
{
    // With no focused widget the argument is null, and the loop starts at its first control, or
    // its last when going backward. If the loop has no control to offer, Qt's own focus order
    // takes over.
    if (m_window && m_window->selectKeyViewFollowingWidget(QApplication::focusWidget(), next))
        return true;
    return QMainWindow::focusNextPrevChild(next);
}

bool WindowHost::event(QEvent *event)
{
    // Covers the handlers called from here too, such as closeEvent, so a window released during
    // its own close is not deleted under it.
    HostEventScope scope;
    return QMainWindow::event(event);
}

} // namespace platform
