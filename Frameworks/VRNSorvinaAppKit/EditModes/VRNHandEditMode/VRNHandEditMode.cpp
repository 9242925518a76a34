/*
 * Pans a document with the mouse, and zooms out to choose another place when the button is held
 * without dragging. mouseDown records the start and arms a timer; a drag before it fires scrolls
 * the view, while startNavigation halves the magnification and lets later drags move a red frame
 * over the document. mouseUp ends either way and, after navigation, zooms into the frame.
 * spaceKeyDown and spaceKeyUp put the mode on the edit mode stack for as long as the space bar is
 * held, sharing one weak pointer that tells whether the bar pushed it.
 */
#include "VRNHandEditMode.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"

#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/ScrollView.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QTimer>

using platform::Point;
using platform::Rect;

// init sets this identifier and spaceKeyDown looks the mode up by it, so both have to use the same
// string.
const QString VRNHandEditModeIdentifier = QStringLiteral("VRNHandEditModeIdentifier");

PLATFORM_DEFINE_CLASS(VRNHandEditMode, [](platform::Class &c) { c.setVersion(1); })

namespace {

constexpr int kNavigationDelayMs = 800;

// The hand mode that the space bar pushed, while the bar is down.
std::weak_ptr<VRNEditMode> &spacePushedHand()
{
    // Weak, so this record does not keep the mode alive; an expired pointer reads as not pushed.
    static std::weak_ptr<VRNEditMode> hand;
    return hand;
}

bool isSpaceKey(const platform::Event &event)
{
    // The test for an empty string comes first because some keys carry no characters and at(0)
    // needs one. 32 is the code of the space.
    const QString key = event.charactersIgnoringModifiers();
    return !key.isEmpty() && key.at(0).unicode() == 32;
}

} // namespace

VRNHandEditMode::~VRNHandEditMode()
{
    // The timer has no parent, so it is deleted here; that also drops the connection whose lambda
    // holds this.
    delete m_startNavigationTimer;
}

void VRNHandEditMode::init()
{
    VRNGenericEditMode::init();
    setOwnerClass(&staticClass());
    setIdentifier(VRNHandEditModeIdentifier);
    setDefaultCursor(platform::Cursor::openHandCursor());
}

std::shared_ptr<platform::Cursor> VRNHandEditMode::actionCursor() const
{
    return platform::Cursor::closedHandCursor();
}

// The timer is created by the first mouseDown, so before that there is none and the answer is
// false.
bool VRNHandEditMode::navigationTimerPending() const
{
    return m_startNavigationTimer && m_startNavigationTimer->isActive();
}

void VRNHandEditMode::cancelTimer()
{
    if (m_startNavigationTimer)
        m_startNavigationTimer->stop();
}

std::shared_ptr<platform::View> VRNHandEditMode::enclosingHost() const
{
    auto view = currentDocumentView();
    // The current view may itself be the editor's document view or lie inside one; the second case
    // looks outward. A null view is returned as null.
    if (!view || dynamic_cast<VRNDocumentEditorDocumentView *>(view.get()))
        return view;
    if (auto *host = VRNAppKit::enclosingDocumentEditorDocumentView(*view))
        return std::static_pointer_cast<platform::View>(host->self());
    return nullptr;
}

void VRNHandEditMode::setHostGrabpointsEditable(bool editable)
{
    auto host = enclosingHost();
    if (auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(host.get()))
        editor->setGrabpointsEditable(editable);
}

bool VRNHandEditMode::becomeFirstResponder()
{
    if (!VRNGenericEditMode::becomeFirstResponder())
        return false;
    // Switched off only once the base class has accepted; resignFirstResponder switches them on
    // again, so the two calls have to stay paired.
    setHostGrabpointsEditable(false);
    return true;
}

bool VRNHandEditMode::resignFirstResponder()
{
    if (!VRNGenericEditMode::resignFirstResponder())
        return false;
    // A timer still running would start navigation after the mode has been left.
    cancelTimer();
    setHostGrabpointsEditable(true);
    return true;
}

void VRNHandEditMode::keyDown(const platform::Event &event)
{
    // The held space bar repeats: those keys neither type nor beep.
    if (isSpaceKey(event))
        return;
    VRNGenericEditMode::keyDown(event);
}

void VRNHandEditMode::mouseDown(const platform::Event &event)
{
    auto view = currentDocumentView();
    if (!view)
        return;
    auto *scroll = view->enclosingScrollView();
    if (scroll) {
        // m_cursorPushed pairs this push with the pop in mouseUp. Without a scroll view nothing is
        // pushed, and a pop would then take a cursor that belongs to someone else.
        actionCursor()->push();
        m_cursorPushed = true;
        m_originalScrollPoint = scroll->documentVisibleRect().origin;
    }
    // Kept in window coordinates as well, because the same window point maps to another view point
    // once the view has scrolled.
    m_initialWindowLocation = event.locationInWindow();
    m_initialMouseDownPoint = view->convertPointFromView(event.locationInWindow(), nullptr);
    if (!m_startNavigationTimer) {
        m_startNavigationTimer = new QTimer;
        m_startNavigationTimer->setSingleShot(true);
        QObject::connect(m_startNavigationTimer, &QTimer::timeout, [this] { startNavigation(); });
    }
    // Starting a timer that is already running begins its full delay again, so each press counts
    // from zero.
    m_startNavigationTimer->start(kNavigationDelayMs);
}

void VRNHandEditMode::mouseDragged(const platform::Event &event)
{
    // A drag that begins before the timer fires never zooms out.
    cancelTimer();
    auto view = currentDocumentView();
    if (!view)
        return;
    if (m_inNavigationMode) {
        auto docView = hostedDocView();
        if (!docView)
            return;
        // The frame's old place is redrawn here and the new one below; without the first the old
        // outline would stay.
        docView->setNeedsDisplayInRect(m_navigationRect);
        const Point inView = view->convertPointFromView(event.locationInWindow(), nullptr);
        // The offset keeps the grabbed spot of the frame under the pointer: pressed at (50, 40) in
        // a frame with its origin at (20, 10), the offset is (30, 30), and a pointer at (70, 45)
        // puts the origin at (40, 15).
        const Point p = docView->inverseTransformPoint(inView);
        m_navigationRect.origin =
            Point(p.x - m_navigationMouseOffset.x, p.y - m_navigationMouseOffset.y);
        docView->setNeedsDisplayInRect(m_navigationRect);
        return;
    }
    auto *scroll = view->enclosingScrollView();
    if (!scroll)
        return;
    // Both ends converted at the present scroll position: their difference
    // is the hand's way in the view's own scale.
    const Point now = view->convertPointFromView(event.locationInWindow(), nullptr);
    const Point then = view->convertPointFromView(m_initialWindowLocation, nullptr);
    // The scroll origin moves against the hand so that the page follows it: from 100, a hand 30 to
    // the right scrolls to 70.
    view->scrollPoint(Point(m_originalScrollPoint.x - (now.x - then.x),
                            m_originalScrollPoint.y - (now.y - then.y)));
}

void VRNHandEditMode::mouseUp(const platform::Event &)
{
    // Stopped first, so a short click does not zoom out after the button is up.
    cancelTimer();
    if (m_inNavigationMode)
        stopNavigation();
    if (m_cursorPushed) {
        platform::Cursor::pop();
        m_cursorPushed = false;
    }
}

void VRNHandEditMode::startNavigation()
{
    auto view = currentDocumentView();
    auto docView = hostedDocView();
    m_inNavigationMode = true;
    // The frame starts as the area visible now, in document coordinates, so it keeps its extent in
    // the document while the magnification changes.
    m_initialNavigationRect =
        view && docView ? docView->inverseTransformRect(view->visibleRect()) : Rect();
    m_navigationRect = m_initialNavigationRect;
    if (!docView || !view)
        return;
    // Taken before the zoom, while the press point and the transform still belong to the same
    // scale.
    const Point p = docView->inverseTransformPoint(m_initialMouseDownPoint);
    m_navigationMouseOffset =
        Point(p.x - m_navigationRect.origin.x, p.y - m_navigationRect.origin.y);
    if (auto *scroll = dynamic_cast<VRNDocumentEditorScrollView *>(view->enclosingScrollView())) {
        const Point centre =
            view->convertPointToView(m_initialMouseDownPoint, scroll->contentView().get());
        // At half the magnification the frame covers about half the window's width and height,
        // which leaves room to drag it.
        scroll->setDocumentMagnification(scroll->magnification() / 2, centre);
    }
    docView->setNeedsDisplayInRect(m_navigationRect);
}

void VRNHandEditMode::stopNavigation()
{
    auto view = currentDocumentView();
    auto docView = hostedDocView();
    if (view && docView)
        if (auto *scroll =
                dynamic_cast<VRNDocumentEditorScrollView *>(view->enclosingScrollView())) {
            scroll->magnifyToFitRect(view->convertRectToView(
                docView->transformRect(m_navigationRect), scroll->contentView().get()));
            // The zoom keeps the frame's centre where it was on the screen:
            // the frame is brought to the middle of the window.
            const Rect shown = docView->transformRect(m_navigationRect);
            // Read after the zoom, as the visible size changes with it. A frame centred at x 500
            // in a visible width of 400 scrolls to 500 - 200 = 300.
            const Rect visible = scroll->documentVisibleRect();
            view->scrollPoint(
                Point(shown.midX() - visible.width() / 2, shown.midY() - visible.height() / 2));
        }
    // Cleared before the redraw, so that drawRect no longer strokes the frame.
    m_inNavigationMode = false;
    if (view)
        view->setNeedsDisplay(true);
}

void VRNHandEditMode::drawRect(const Rect &)
{
    auto *context = platform::GraphicsContext::current();
    auto view = currentDocumentView();
    if (!m_inNavigationMode || !context || !view)
        return;
    auto *scroll = dynamic_cast<VRNScalingScrollView *>(view->enclosingScrollView());
    const double magnification = scroll ? scroll->effectiveMagnification() : 1;
    platform::BezierPath frame = platform::BezierPath::withRect(m_navigationRect);
    // The frame is stroked in document coordinates, so the width is divided by the magnification
    // to look 2 wide on the screen: at 0.5 it is 4. A magnification of 0 or less counts as 1.
    frame.setLineWidth(2 / (magnification > 0 ? magnification : 1));
    context->saveGState();
    context->setStrokeColor(platform::Color::calibratedRGB(1, 0, 0));
    context->strokePath(frame);
    context->restoreGState();
}

bool VRNHandEditMode::abortCurrentAction()
{
    if (!draggingDescriptor()->valid)
        return VRNGenericEditMode::abortCurrentAction();
    auto view = currentDocumentView();
    if (!view || !view->enclosingScrollView())
        return true;
    // Takes the whole pan back to where the view stood at mouseDown, then lets the base class
    // finish.
    view->scrollPoint(m_originalScrollPoint);
    return VRNGenericEditMode::abortCurrentAction();
}

bool VRNHandEditMode::abort()
{
    // Refuses while a drag is under way.
    return !draggingDescriptor()->valid;
}

bool VRNHandEditMode::spaceKeyDown(const platform::Event &event)
{
    if (!isSpaceKey(event))
        return false;
    // X11 repeats a held key as releases and presses marked as repeats: only
    // the first press pushes.
    if (event.isARepeat() || spacePushedHand().lock())
        return true;
    auto manager = VRNEditModeManager::sharedEditModeManager();
    auto hand = manager->editModeWithIdentifier(VRNHandEditModeIdentifier);
    // A hand already on the stack was not pushed by the bar, so it is not recorded and the release
    // leaves it there. The key still counts as handled.
    if (!hand || hand->isOnStack())
        return true;
    if (manager->pushEditModeToStack(hand, nullptr))
        spacePushedHand() = hand;
    return true;
}

bool VRNHandEditMode::spaceKeyUp(const platform::Event &event)
{
    if (!isSpaceKey(event))
        return false;
    if (event.isARepeat())
        return true;
    auto hand = spacePushedHand().lock();
    // Forgotten even if the hand is not popped below; otherwise the next press would be taken for
    // a bar still held.
    spacePushedHand().reset();
    if (!hand)
        return true;
    // The hand is popped only while it is the active mode, since the pop takes the top of the
    // stack and would otherwise remove another mode.
    auto manager = VRNEditModeManager::sharedEditModeManager();
    // Held down over a pan, the hand leaves with the button's release.
    if (manager->activeEditMode() == hand)
        manager->popEditModeFromStack();
    return true;
}
