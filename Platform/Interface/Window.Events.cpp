/*
 * Takes the events a window gets from its host and turns them into calls on its views and
 * responders. sendEventFromHost settles click counts and deltas, then hands the event on to
 * sendEvent, through the application when there is one. From there keys go to the first responder,
 * and button, drag, scroll and gesture events go to deliverMouse. A key nothing handles comes back
 * to keyDown at the end of the responder chain, which leaves its answer in member flags that
 * sendEvent reads once the chain returns. updateTracking compares the mouse with the views'
 * tracking areas and cursor rectangles, and the Tab loop is worked out afresh from the widgets'
 * places at the time of the key.
 */
#include "Interface/Window.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/Hosts.h"
#include "Interface/KeyBindings.h"
#include "Interface/Menu.h"
#include "Interface/View.h"
#include "Runtime/FailureReport.h"
#include "Runtime/Log.h"
#include "Text/TextView.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform {

// Borrowed, not owned: sendEvent stores the address of the event it was given, so the pointer must
// not be kept past the handling of that event.
const Event *Window::currentEvent() const
{
    return m_currentEvent;
}

Point Window::mouseLocationOutsideOfEventStream() const
{
    // Qt counts y down from the top, window locations count it up from the bottom. A cursor 40
    // below the top of a content area 300 high gives y = 260. Without a content area the place of
    // the last mouse event has to do.
    if (m_host && m_host->contentArea()) {
        QWidget *content = m_host->contentArea();
        const QPointF p = content->mapFromGlobal(QCursor::pos().toPointF());
        return {p.x(), content->height() - p.y()};
    }
    return m_lastMouseLocation;
}

void Window::sendEventFromHost(Event event, std::optional<double> hostTime)
{
    // One record of the last press, shared by all windows and buttons. A right press between two
    // left ones replaces it, so the second left press counts as 1 again.
    static double lastDownTime = -1;
    static bool lastDownHadHostTime = false;
    static Point lastDownLocation;
    static int clickCount = 0;
    static EventType lastDownType = EventType::LeftMouseDown;
    const EventType type = event.type();
    const bool down = type == EventType::LeftMouseDown || type == EventType::RightMouseDown ||
                      type == EventType::OtherMouseDown;
    const bool up = type == EventType::LeftMouseUp || type == EventType::RightMouseUp ||
                    type == EventType::OtherMouseUp;
    if (down) {
        // The presses' own times, not the times they were handled at: a slow
        // first click must not split a double click. Times of two clocks (a
        // host's and the event's) are never compared.
        const double time = hostTime.value_or(event.timestamp());
        const bool sameClock = hostTime.has_value() == lastDownHadHostTime;
        // Qt gives the interval in milliseconds; the press times are compared in seconds.
        const double interval = QApplication::doubleClickInterval() / 1000.0;
        const Point p = event.locationInWindow();
        const bool near =
            std::abs(p.x - lastDownLocation.x) <= 4 && std::abs(p.y - lastDownLocation.y) <= 4;
        // With an interval of 0.5, presses at 10.0, 10.3 and 10.7 in one place count 1, 2 and 3. A
        // press more than 4 away on either axis, of another button, or with a time before the last
        // one starts again at 1.
        if (lastDownType == type && near && sameClock && time >= lastDownTime &&
            time - lastDownTime <= interval)
            ++clickCount;
        else
            clickCount = 1;
        // A press the host already counts as a further click (Qt's double
        // click) is one, whatever the times say.
        clickCount = std::max(clickCount, event.clickCount());
        // Measured from the latest press, not the first of the series, so a triple click may take
        // longer than one interval.
        lastDownTime = time;
        lastDownHadHostTime = hostTime.has_value();
        lastDownLocation = p;
        lastDownType = type;
    }
    // The click count is given when an event is made, so the event is made anew. A release does
    // not change the count and carries that of the last press: both halves of a double click say
    // 2.
    if (down || up)
        event = Event::mouseEvent(type, event.locationInWindow(), event.modifierFlags(),
                                  event.timestamp(), event.window(), clickCount);
    if (event.isMouseEvent() && type != EventType::ScrollWheel) {
        // The delta needs the previous location, so it must be set before that location is
        // overwritten. From (10, 10) to (13, 8) it is (3, -2). A scroll is left out and keeps the
        // delta it came with.
        event.setDelta(event.locationInWindow().x - m_lastMouseLocation.x,
                       event.locationInWindow().y - m_lastMouseLocation.y);
        m_lastMouseLocation = event.locationInWindow();
    }
    // When the application answers false the event is not sent from here and the menu update is
    // skipped too. The click record and the mouse location have already moved on by then.
    auto *app = Application::instance();
    if (app && !app->dispatchOrQueue(event))
        return;
    // A standard exception from a handler ends here and is reported with the event's type and the
    // window's title, so that it does not unwind through Qt's event loop. The menu update below
    // still follows.
    try {
        if (app)
            app->sendEvent(*this, event);
        else
            sendEvent(event);
    } catch (const std::exception &exception) {
        reportEndedCallback(
            QStringLiteral("event type %1 in window \"%2\"").arg(int(event.type())).arg(title()),
            QString::fromUtf8(exception.what()));
    }
    if (app)
        app->setNeedsMenuUpdate();
}

void Window::sendEvent(const Event &event)
{
    // A handler may close the window and drop the last other reference to it; the members are
    // still used after the handler returns.
    auto keep = std::static_pointer_cast<Window>(shared_from_this());
    const Event *previous = m_currentEvent;
    m_currentEvent = &event;
    auto *app = Application::instance();
    const Event *previousApp = app ? app->currentEvent() : nullptr;
    if (app)
        app->setCurrentEvent(&event);
    // For events sent here without passing through sendEventFromHost. It must not run before that
    // method has worked out the delta, which is measured from the old location.
    if (event.isMouseEvent())
        m_lastMouseLocation = event.locationInWindow();

    switch (event.type()) {
    case EventType::KeyDown: {
        // The main menu sees a Command key before the first responder does; a key it takes goes no
        // further.
        if ((event.modifierFlags() & CommandKeyMask) && app && app->mainMenu() &&
            app->mainMenu()->performKeyEquivalent(event))
            break;
        // Escape goes to the first responder first (a field restores its
        // value, a list closes, a tool stops); when it ends a field's
        // editing or nothing takes it, the button that Escape presses (a
        // dialog's Cancel) is clicked, so that one Escape leaves a dialog.
        // Return likewise presses the default button (a dialog's OK) once a
        // field has taken its text or when nothing took the key; a text
        // that takes new lines, or a completion list, keeps it.
        const unsigned plainModifiers =
            ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask;
        const QString characters = event.charactersIgnoringModifiers();
        // Shift-Return or Command-Escape is not plain and never presses a button; flags outside
        // these four do not matter.
        const bool plain = !(event.modifierFlags() & plainModifiers);
        const bool escape = plain && characters == QString(QChar(EscapeCharacter));
        const bool returnKey = plain && (characters == QString(QChar(CarriageReturnCharacter)) ||
                                         characters == QString(QChar(EnterCharacter)));
        // Held for the length of the key, since the window itself keeps only a weak reference. It
        // is never null: with no responder set, the window stands in.
        const ResponderPtr first = firstResponder();
        // Looked up before the key is delivered, because the key may end the editing and leave
        // another first responder.
        const auto *editor = escape ? dynamic_cast<const TextView *>(first.get()) : nullptr;
        const bool editingField = editor && editor->isFieldEditor();
        // Cleared first, so that what is read after keyDown is the answer to this key and not to
        // an earlier one.
        m_escapeUnanswered = false;
        m_returnUnanswered = false;
        m_returnEndedFieldEditing = false;
        first->keyDown(event);
        // Escape in a field whose editor gives up the keyboard also clicks the Escape button. If
        // the editor is still first responder and took the key, the button is left alone.
        if (escape && (m_escapeUnanswered || (editingField && firstResponder() != first)))
            performEscapeKeyEquivalent();
        if (returnKey && (m_returnUnanswered || m_returnEndedFieldEditing))
            performReturnKeyEquivalent();
        m_returnUnanswered = false;
        m_returnEndedFieldEditing = false;
        m_escapeUnanswered = false;
        break;
    }
    case EventType::KeyUp:
        firstResponder()->keyUp(event);
        break;
    case EventType::FlagsChanged:
        firstResponder()->flagsChanged(event);
        break;
    // Tracking areas and cursors follow the mouse in any case; only the first responder's
    // mouseMoved depends on the window accepting moves.
    case EventType::MouseMoved:
        updateTracking(event, false);
        if (m_acceptsMouseMoved)
            firstResponder()->mouseMoved(event);
        break;
    // updateTracking gives enter, exit and cursor events straight to the owners of the areas, so
    // there is nothing to route for them here.
    case EventType::MouseEntered:
    case EventType::MouseExited:
    case EventType::CursorUpdate:
    case EventType::Periodic:
    case EventType::AppKitDefined:
    case EventType::SystemDefined:
    case EventType::ApplicationDefined:
        break;
    default:
        deliverMouse(event);
        break;
    }

    // All cases leave by break, a key taken by the menu included, so after an event sent from
    // inside another's handler the outer one is current again.
    m_currentEvent = previous;
    if (app)
        app->setCurrentEvent(previousApp);
}

// A press chooses the view, and the drags and the release after it go to that same view, even when
// the mouse has left it. Scrolls and gestures go to whatever is under the mouse.
void Window::deliverMouse(const Event &event)
{
    const ViewPtr root = rootView();
    if (!root)
        return;
    const EventType type = event.type();
    // Starts at the root view, so on a panel that draws its own title bar the views up there are
    // found too.
    auto hit = [&] { return root->hitTest(event.locationInWindow()); };
    switch (type) {
    case EventType::LeftMouseDown:
    case EventType::RightMouseDown:
    case EventType::OtherMouseDown: {
        ViewPtr view = hit();
        if (!view)
            return;
        // Only a left press moves the keyboard focus, and it does so before mouseDown, so the view
        // is already first responder when it handles the press. If the old responder refuses to
        // resign, the press is delivered all the same.
        if (type == EventType::LeftMouseDown && view->acceptsFirstResponder() &&
            firstResponder() != view)
            makeFirstResponder(view);
        // Set before the view is called, so that drags handled from within its mouseDown find it.
        m_mouseDownView = view;
        if (type == EventType::LeftMouseDown)
            view->mouseDown(event);
        else if (type == EventType::RightMouseDown)
            view->rightMouseDown(event);
        else
            view->otherMouseDown(event);
        return;
    }
    case EventType::LeftMouseDragged:
    case EventType::RightMouseDragged:
    case EventType::OtherMouseDragged: {
        updateTracking(event, false);
        // A view that has gone since the press gets no successor: the rest of the drag is dropped
        // rather than given to a view that never saw the press.
        ViewPtr view = m_mouseDownView.lock();
        if (!view)
            return;
        if (type == EventType::LeftMouseDragged)
            view->mouseDragged(event);
        else if (type == EventType::RightMouseDragged)
            view->rightMouseDragged(event);
        else
            view->otherMouseDragged(event);
        return;
    }
    case EventType::LeftMouseUp:
    case EventType::RightMouseUp:
    case EventType::OtherMouseUp: {
        ViewPtr view = m_mouseDownView.lock();
        // Forgotten before the release is delivered, so that a new press made from inside mouseUp
        // is not wiped out afterwards.
        m_mouseDownView.reset();
        if (!view)
            view = hit();
        if (!view)
            return;
        if (type == EventType::LeftMouseUp)
            view->mouseUp(event);
        else if (type == EventType::RightMouseUp)
            view->rightMouseUp(event);
        else
            view->otherMouseUp(event);
        // Areas that do not track during a drag were passed over until now; this reports what the
        // mouse entered or left meanwhile.
        updateTracking(event, false);
        return;
    }
    case EventType::ScrollWheel:
        if (ViewPtr view = hit())
            view->scrollWheel(event);
        return;
    case EventType::Magnify:
        if (ViewPtr view = hit())
            view->magnifyWithEvent(event);
        return;
    case EventType::Rotate:
        if (ViewPtr view = hit())
            view->rotateWithEvent(event);
        return;
    default:
        return;
    }
}

void Window::keyDown(const Event &event)
{
    // The end of the key chain: the key's bound actions go to the first
    // responder's action chain.
    const QStringList actions = actionsForKeyEvent(event);
    if (actions.isEmpty()) {
        noResponderFor(event);
        return;
    }
    auto first = firstResponder();
    for (const QString &action : actions)
        if (!first->tryToPerform(action, nullptr)) {
            const bool tab = action == QLatin1String("insertTab:");
            // Tab that no view takes (a list, a picture) goes on round the
            // key-view loop.
            if (tab || action == QLatin1String("insertBacktab:")) {
                // From the widget that has the keyboard (a check box, a
                // button), else the first responder's; with nothing
                // focused, Tab starts at the loop's first.
                QWidget *from = QApplication::focusWidget();
                // A focus widget in another window is no starting point for this one's loop, so
                // the first responder's own widget is taken instead.
                if (const auto view = std::dynamic_pointer_cast<View>(first);
                    view && (!from || from->window() != widget()))
                    from = view->widget();
                if (!selectKeyViewFollowingWidget(from, tab))
                    noResponderFor(event);
            } else if (action == QLatin1String("cancelOperation:"))
                m_escapeUnanswered = true;
            else if (action == QLatin1String("insertNewline:"))
                m_returnUnanswered = true;
            else
                noResponderFor(event);
        }
}

namespace {

// The window's first visible, enabled button that the key presses.
std::shared_ptr<Button> keyEquivalentButton(const ViewPtr &view, bool (Button::*presses)() const)
{
    // A hidden view rules out everything inside it. The search goes depth first, a view before its
    // subviews, and a matching button that is disabled is passed over while the search goes on.
    if (!view || view->isHidden())
        return nullptr;
    if (auto button = std::dynamic_pointer_cast<Button>(view))
        if ((button.get()->*presses)() && button->isEnabled())
            return button;
    for (const ViewPtr &subview : view->subviews())
        if (auto found = keyEquivalentButton(subview, presses))
            return found;
    return nullptr;
}

} // namespace

bool Window::performEscapeKeyEquivalent()
{
    // Searches the content view, not the root, so buttons in a drawn title bar are not considered.
    // The button is held while its click runs, as the click may close the window.
    const auto button = keyEquivalentButton(m_contentView, &Button::keyEquivalentEscape);
    if (!button)
        return false;
    button->performClick(nullptr);
    return true;
}

bool Window::performReturnKeyEquivalent()
{
    const auto button = keyEquivalentButton(m_contentView, &Button::keyEquivalentReturn);
    if (!button)
        return false;
    button->performClick(nullptr);
    return true;
}

namespace {

// Widgets in reading order: rows from the top (a widget whose middle lies
// within the height of a row's first widget joins that row), each row left
// to right.
void sortInReadingOrder(std::vector<std::pair<QWidget *, QRect>> &widgets)
{
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const auto &a, const auto &b) { return a.second.top() < b.second.top(); });
    auto rowStart = widgets.begin();
    // A row's first widget at y 10, 20 high, has its bottom at 29. One at y 14 of the same height
    // has its middle at 23 and joins the row; one at y 40 starts the next. The joined widget comes
    // first if it lies further left.
    while (rowStart != widgets.end()) {
        const QRect first = rowStart->second;
        // Starting one past the row's first widget makes a row at least one long, so the loop
        // advances even when heights are zero.
        auto rowEnd = std::find_if(rowStart + 1, widgets.end(), [&](const auto &each) {
            return each.second.center().y() > first.bottom();
        });
        std::stable_sort(rowStart, rowEnd, [](const auto &a, const auto &b) {
            return a.second.left() < b.second.left();
        });
        rowStart = rowEnd;
    }
}

} // namespace

// Returns the widget Tab (or Shift-Tab, with forward false) goes to, wrapping at the ends, or null
// when there is no other to go to. Places are compared in the coordinates of top, so nesting does
// not affect the order.
QWidget *keyViewWidgetFollowing(QWidget *top, QWidget *from, bool forward)
{
    if (!top)
        return nullptr;
    // The window itself (nothing focused) stands nowhere in the loop.
    if (from && (from == top || !top->isAncestorOf(from)))
        from = nullptr;
    std::vector<std::pair<QWidget *, QRect>> loop;
    const auto place = [top](QWidget *each) {
        return QRect(each->mapTo(top, QPoint(0, 0)), each->size());
    };
    // Qt widgets that Tab reaches, and views that take the keyboard (a
    // list), but not text views, which a click enters.
    const auto inLoop = [](QWidget *each) {
        if (each->focusPolicy() & Qt::TabFocus)
            return true;
        const auto *host = dynamic_cast<ViewHost *>(each);
        const View *view = host ? host->view() : nullptr;
        return view && view->acceptsFirstResponder() && !dynamic_cast<const TextView *>(view);
    };
    for (QWidget *each : top->findChildren<QWidget *>()) {
        // A widget whose focus goes to another stands for that one.
        if (each == from || each->focusProxy() || !each->isVisible() || !each->isEnabled() ||
            each->window() != top || !inLoop(each))
            continue;
        loop.emplace_back(each, place(each));
    }
    if (loop.empty())
        return nullptr;
    if (!from) {
        sortInReadingOrder(loop);
        return forward ? loop.front().first : loop.back().first;
    }
    // The starting widget is added without the tests above: it may be a text view that Tab does
    // not enter, yet its place is needed to know what follows it.
    loop.emplace_back(from, place(from));
    sortInReadingOrder(loop);
    const auto at = std::find_if(loop.begin(), loop.end(),
                                 [from](const auto &each) { return each.first == from; });
    const long count = long(loop.size());
    const long index = long(at - loop.begin());
    // Going back adds count - 1 instead of subtracting 1, so the index never turns negative: with
    // four widgets, back from 0 is (0 + 3) % 4 = 3, and forward from 3 is 0.
    QWidget *next = loop[size_t((index + (forward ? 1 : count - 1)) % count)].first;
    return next == from ? nullptr : next;
}

bool Window::selectKeyViewFollowingWidget(QWidget *from, bool forward)
{
    QWidget *next = keyViewWidgetFollowing(widget(), from, forward);
    if (!next)
        return false;
    // The reason tells the widget how it got the focus; a QLineEdit, for one, selects its text
    // when tabbed into.
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Window::noResponderFor(const Event &event)
{
    Responder::noResponderFor(event);
}

namespace {

// Held, not borrowed: what a tracking callback does may take views out of
// the window, and they must live until the pass over them ends.
void collectViews(const ViewPtr &view, std::vector<ViewPtr> &out)
{
    if (!view || view->isHidden())
        return;
    // Parents go in before their subviews. The cursor search in updateTracking relies on this
    // order when it walks the list backwards.
    out.push_back(view);
    for (const ViewPtr &subview : view->subviews())
        collectViews(subview, out);
}

} // namespace

void Window::updateTracking(const Event &event, bool mouseLeftWindow)
{
    if (!m_contentView)
        return;
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    std::vector<ViewPtr> views;
    collectViews(rootView(), views);
    const bool dragging = event.type() == EventType::LeftMouseDragged ||
                          event.type() == EventType::RightMouseDragged ||
                          event.type() == EventType::OtherMouseDragged;
    const Point location = event.locationInWindow();

    // Sorted into lists first and reported afterwards, since a callback may change the very area
    // lists being walked here.
    std::vector<std::shared_ptr<TrackingArea>> exited, entered, moved;
    bool inCursorArea = false;
    for (const ViewPtr &view : views) {
        if (view->trackingAreas().empty())
            continue;
        const Rect visible = view->visibleRect();
        const Point local = view->convertPointFromView(location, nullptr);
        for (const auto &area : view->trackingAreas()) {
            // A skipped area keeps its old inside state, so the difference is noticed by the first
            // update after the drag.
            if (dragging && !(area->options() & TrackingEnabledDuringMouseDrag))
                continue;
            // Clipped to what is visible: a part of an area scrolled out of sight does not count
            // as under the mouse.
            const Rect rect = (area->options() & TrackingInVisibleRect)
                                  ? visible
                                  : area->rect().intersected(visible);
            const bool inside = !mouseLeftWindow && view->mouseInRect(local, rect);
            if (inside && (area->options() & TrackingCursorUpdate))
                inCursorArea = true;
            if (inside != area->m_inside) {
                // Recorded before any callback runs, so an update started from inside a callback
                // does not report the same crossing again.
                area->m_inside = inside;
                (inside ? entered : exited).push_back(area);
            } else if (inside && (area->options() & TrackingMouseMoved) &&
                       event.type() == EventType::MouseMoved) {
                // Reached only when the inside state did not change: the move that enters an area
                // is reported as an entry, not also as a move.
                moved.push_back(area);
            }
        }
    }
    const double time = event.timestamp();
    const EventModifierFlags flags = event.modifierFlags();
    // Exits are reported before entries, so an owner of two adjoining areas hears of leaving one
    // before entering the other.
    for (const auto &area : exited) {
        auto owner = area->owner();
        if (!owner)
            continue;
        if (area->options() & TrackingMouseEnteredAndExited)
            owner->mouseExited(
                Event::enterExitEvent(EventType::MouseExited, location, flags, time, self, area));
    }
    for (const auto &area : entered) {
        auto owner = area->owner();
        if (!owner)
            continue;
        if (area->options() & TrackingMouseEnteredAndExited)
            owner->mouseEntered(
                Event::enterExitEvent(EventType::MouseEntered, location, flags, time, self, area));
        // Sent on entry only; further moves within the area do not repeat it.
        if (area->options() & TrackingCursorUpdate)
            owner->cursorUpdate(
                Event::enterExitEvent(EventType::CursorUpdate, location, flags, time, self, area));
    }
    for (const auto &area : moved)
        if (auto owner = area->owner())
            owner->mouseMoved(event);

    // Over an area that asks for cursor updates its owner decides the cursor, so the rectangles
    // stay out of it. With the mouse outside the window there is no cursor of ours to choose.
    if (inCursorArea || mouseLeftWindow)
        return;
    // Cursor rectangles: the front-most view's rectangle under the mouse,
    // among the views in the window now (the callbacks may have changed it;
    // a window closed meanwhile shows no cursor).
    if (!m_contentView || !m_host)
        return;
    views.clear();
    collectViews(rootView(), views);
    std::shared_ptr<Cursor> cursor;
    // Backwards means front to back: later subviews come before earlier ones and before their
    // parents. The first rectangle that holds the mouse wins.
    for (auto it = views.rbegin(); it != views.rend() && !cursor; ++it) {
        const ViewPtr &view = *it;
        if (view->cursorRects().empty())
            continue;
        const Point local = view->convertPointFromView(location, nullptr);
        const Rect visible = view->visibleRect();
        for (const auto &cursorRect : view->cursorRects())
            if (view->mouseInRect(local, cursorRect.rect.intersected(visible))) {
                cursor = cursorRect.cursor;
                break;
            }
    }
    // The owner of an area just left may have set a cursor of its own, so the arrow is put back
    // when no rectangle applies.
    if (!cursor && !exited.empty())
        cursor = Cursor::arrowCursor();
    // The host is touched only on a change, not for each move within the same rectangle. With no
    // cursor wanted, the one set earlier is withdrawn.
    if (cursor && cursor != m_shownCursor) {
        m_shownCursor = cursor;
        m_host->setCursor(cursor->qCursor());
        cursor->set();
    } else if (!cursor && m_shownCursor) {
        m_shownCursor.reset();
        m_host->unsetCursor();
    }
}

void Window::mouseLeftWindow()
{
    // No real event is at hand, so a move at the last known place is made up. The true passed on
    // counts the mouse as outside all areas, wherever that place lies, so those it was in report
    // an exit.
    Event event =
        Event::mouseEvent(EventType::MouseMoved, m_lastMouseLocation, 0, Event::currentTimestamp(),
                          std::static_pointer_cast<Window>(shared_from_this()), 0, 0);
    updateTracking(event, true);
}

void Window::invalidateCursorRectsForView(View *view)
{
    // The old rectangles are dropped before the view sets its new ones, or both sets would count.
    // Without a view only the tracking is brought up to date.
    if (view) {
        view->discardCursorRects();
        view->resetCursorRects();
    }
    updateTrackingAreasForMouse();
}

void Window::updateTrackingAreasForMouse()
{
    if (!isVisible())
        return;
    // Views may have moved under a mouse that stands still. A made-up move at its last place lets
    // updateTracking find the areas and cursor that apply now.
    Event event =
        Event::mouseEvent(EventType::MouseMoved, m_lastMouseLocation, 0, Event::currentTimestamp(),
                          std::static_pointer_cast<Window>(shared_from_this()), 0, 0);
    updateTracking(event, false);
}

} // namespace platform
