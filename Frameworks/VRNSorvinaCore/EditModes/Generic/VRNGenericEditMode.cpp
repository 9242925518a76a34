/*
 * Turns mouse, key and menu input on a hosted document view into selection changes, handle drags,
 * rubber-band selection, moves, deletion and pasteboard transfers. A mouse-down stores its hit
 * test in m_posDescriptor; the later steps of the gesture read that same result, and
 * mouseUpFinished drops it. prepareDragging sorts a drag into one of three kinds: a flow handle
 * kept in m_flowHandleDrag, a handle operation kept in m_dragOperation, or a creation drag, which
 * in this class stretches m_rubberBand. Keyboard and menu actions start from the selection
 * descriptor instead and act on the handles it reports. Most steps look the host up afresh and do
 * nothing, or report failure, when there is none.
 */
#include "VRNGenericEditMode.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/KPLDocUndoables.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLFrameController/KPLFrameGrabpointController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "EditModes/Generic/VRNPipingEditMode.h"
#include "VRNSorvinaCore.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GUIRegistry/VRNGUIContextMenu/VRNGUIContextMenu.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "AppKitExtensions/BezierPathDrawing.h"
#include "Documents/Document.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UndoManager.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/Pasteboard.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QDateTime>

#include <mutex>
#include <utility>

using platform::Point;
using platform::Rect;
using platform::Size;

// Copying offers the same handles under both types. Data of the frame type is shifted to lie
// around the origin, and the content type is left unshifted; see setupPasteboardObject.
const QString VRNSorvinaFrameRepresentationsPboardType =
    QStringLiteral("org.vrn.VRNSorvinaFrameRepresentationsPboardType");
const QString VRNSorvinaContentRepresentationsPboardType =
    QStringLiteral("org.vrn.VRNSorvinaContentRepresentationsPboardType");

PLATFORM_DEFINE_CLASS(VRNGenericEditMode, [](platform::Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("selectAll:"), &VRNGenericEditMode::selectAll);
    c.addAction(QStringLiteral("deselectAll:"), &VRNGenericEditMode::deselectAll);
    c.addAction(QStringLiteral("copy:"), &VRNGenericEditMode::copy);
    c.addAction(QStringLiteral("cut:"), &VRNGenericEditMode::cut);
    // The three delete actions share one method, since a selection of objects has no forward or
    // backward side.
    c.addAction(QStringLiteral("delete:"), &VRNGenericEditMode::deleteSelection);
    c.addAction(QStringLiteral("deleteForward:"), &VRNGenericEditMode::deleteSelection);
    c.addAction(QStringLiteral("deleteBackward:"), &VRNGenericEditMode::deleteSelection);
    c.addAction(QStringLiteral("moveUp:"), &VRNGenericEditMode::moveUp);
    c.addAction(QStringLiteral("moveDown:"), &VRNGenericEditMode::moveDown);
    c.addAction(QStringLiteral("moveLeft:"), &VRNGenericEditMode::moveLeft);
    c.addAction(QStringLiteral("moveRight:"), &VRNGenericEditMode::moveRight);
    c.addAction(QStringLiteral("moveUpAndModifySelection:"),
                &VRNGenericEditMode::moveUpAndModifySelection);
    c.addAction(QStringLiteral("moveDownAndModifySelection:"),
                &VRNGenericEditMode::moveDownAndModifySelection);
    c.addAction(QStringLiteral("moveLeftAndModifySelection:"),
                &VRNGenericEditMode::moveLeftAndModifySelection);
    c.addAction(QStringLiteral("moveRightAndModifySelection:"),
                &VRNGenericEditMode::moveRightAndModifySelection);
})

namespace {

constexpr quint64 kSearchFlagsHit = 17;
// In clicks and rubber-band drags this bit keeps the existing selection; in arrow moves it makes
// the step ten times as long.
constexpr quint64 kShiftFlag = 0x20000;
// Lets isDraggable accept a handle that is selectable but not selected yet.
constexpr quint64 kDragBeforeSelection = 0x10000000;
constexpr quint64 kMoveMask =
    VRNGrabpointOperationType::MoveHorizontally | VRNGrabpointOperationType::MoveVertically;

QString editModeString(const QString &key)
{
    return VRNSorvinaCore::localizedString(key, QStringLiteral("VRNGenericEditMode"));
}

// Without a bundle the key itself becomes the visible text.
QString appKitString(const QString &key)
{
    auto bundle = VRNAppKit::bundle();
    return bundle ? bundle->localizedStringForKey(key, key) : key;
}

// The document arrives as a plain object; one that owns no undo manager gives null, which
// nameUndoAction accepts.
std::shared_ptr<platform::UndoManager> undoManagerOfDocument(const platform::ObjectPtr &document)
{
    if (auto *owner = dynamic_cast<platform::UndoManagerOwner *>(document.get()))
        return owner->undoManager();
    return nullptr;
}

// The undo manager of the document controller's current document, else of
// the document shown in the view.
std::shared_ptr<platform::UndoManager> currentUndoManager(const KPLDocView *docView)
{
    const auto &hooks = VRNAppKit::commandEntryHooks();
    // A hook that is not set, or whose document yields no undo manager, falls through to the
    // document shown in the view.
    if (hooks.currentDocument)
        if (auto undo = undoManagerOfDocument(hooks.currentDocument()))
            return undo;
    if (docView)
        if (auto model = docView->documentModel())
            return undoManagerOfDocument(model->baseDocument());
    return nullptr;
}

void nameUndoAction(const std::shared_ptr<platform::UndoManager> &undo, const QString &name)
{
    if (undo)
        undo->setActionName(name);
}

// With no hook installed the error goes to the log, so that it still leaves a trace.
void presentThroughApplication(const platform::Error &error)
{
    const auto &hooks = VRNAppKit::commandEntryHooks();
    if (hooks.presentError)
        hooks.presentError(error);
    else
        platform::log(error.localizedDescription());
}

// The pipe-to and pipe-from handles of frames (the "+" ports).
bool isFlowHandle(const VRNGrabpointRepresentation &grabpoint)
{
    const quint64 identifier = grabpoint.identifier();
    // The identifier alone is not enough: the handle must also be owned by a frame's handle
    // controller, so an equal identifier under another owner doesn't count.
    return (identifier == KPLPipeToGrabpointIdentifier ||
            identifier == KPLPipeFromGrabpointIdentifier) &&
           dynamic_cast<KPLFrameGrabpointController *>(grabpoint.grabpointOwner().get());
}

// The frame a view belongs to: the view's own or its nearest enclosing
// frame view's.
std::shared_ptr<KPLFrameRepresentation> frameOfView(KPXAbstractViewPtr view)
{
    // The climb goes on past views whose controller is of another kind and past representations
    // that are not frames, so a view nested deep inside a frame still finds it.
    for (; view; view = view->superview())
        if (auto *controller = dynamic_cast<KPLRepresentationController *>(view->controller()))
            if (auto frame =
                    std::dynamic_pointer_cast<KPLFrameRepresentation>(controller->representation()))
                return frame;
    return nullptr;
}

} // namespace

VRNGenericEditMode::~VRNGenericEditMode() = default;

namespace {

// Selects or deselects a handle; a handle that stands for a whole object
// (its user given, taken before anything could make the handles anew)
// selects the object's view with it, whose handles are then made anew.
void setGrabpointSelected(VRNGrabpointRepresentation &grabpoint,
                          const std::shared_ptr<KPXAbstractView> &user, bool selected)
{
    // The handle may have lost its user since the caller read it. The object's view, passed in
    // separately, is still dealt with below.
    if (grabpoint.user())
        grabpoint.setSelected(selected);
    // A handle that doesn't stand for a whole object, such as one point of it, stops here, and the
    // object's own selection stays as it is.
    if (!grabpoint.checkFlag(VRNGrabpointFlag::Area))
        return;
    // A view already in the wanted state is left alone, which saves remaking its handles. Being
    // unselectable blocks selecting but not deselecting.
    if (!user || user->isSelected() == selected || (selected && !user->isSelectable()))
        return;
    user->setSelected(selected);
    // From here on the handle passed in may be out of date. A caller that goes on using the hit
    // has to run the hit test again, as mouseDown does.
    user->recreateGrabpoints();
}

} // namespace

void VRNGenericEditMode::init()
{
    VRNEditMode::init();
    KPLFrameGrabpointController::registerWithFrameViews();
    // The unarchiver's class registry is shared, so one registration serves every instance of the
    // mode. These two classes make up the object that writeGrabpointRepresentations archives.
    static std::once_flag once;
    std::call_once(once, [] {
        VRNKeyedUnarchiver::registerPasteboardClass(VRNPasteboardObject::staticClass());
        VRNKeyedUnarchiver::registerPasteboardClass(VRNAffineTransform::staticClass());
    });
}

void VRNGenericEditMode::setPosDescriptor(const std::shared_ptr<KPLDocViewPosDescriptor> &d)
{
    if (d != m_posDescriptor)
        m_posDescriptor = d;
}

// --- the host ---------------------------------------------------------------

std::shared_ptr<platform::View> VRNGenericEditMode::hostingView() const
{
    // The current view may itself be the host, or lie inside an editor view that is. The answer is
    // null when neither holds.
    auto view = currentDocumentView();
    if (!view)
        return nullptr;
    if (dynamic_cast<VRNKPLDocViewProtocol *>(view.get()))
        return view;
    if (auto *editor = VRNAppKit::enclosingDocumentEditorDocumentView(*view))
        return std::static_pointer_cast<platform::View>(editor->self());
    return nullptr;
}

VRNKPLDocViewProtocol *VRNGenericEditMode::hostingDocViewHost() const
{
    // The plain pointer doesn't keep the view alive: use it at once and don't store it.
    return dynamic_cast<VRNKPLDocViewProtocol *>(hostingView().get());
}

std::shared_ptr<KPLDocView> VRNGenericEditMode::hostedDocView() const
{
    auto *host = hostingDocViewHost();
    return host ? host->documentView() : nullptr;
}

void VRNGenericEditMode::presentErrorOnHost(const platform::Error &error) const
{
    // The host gets the first chance to show the error. A missing host, or one that answers false,
    // passes it to the application.
    if (auto *host = hostingDocViewHost(); host && host->presentError(error))
        return;
    presentThroughApplication(error);
}

void VRNGenericEditMode::setNeedsDisplayInDocRect(const Rect &rect) const
{
    auto view = hostingView();
    if (!view)
        return;
    // An editor view is handed the document rectangle through its transforming call; any other
    // host is redrawn through the document view it shows.
    if (auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(view.get())) {
        editor->setNeedsDisplayInTransformedRect(rect);
        return;
    }
    if (auto docView = hostedDocView())
        docView->setNeedsDisplayInRect(rect);
}

// --- overridable steps ------------------------------------------------------

bool VRNGenericEditMode::handleClickOnGrabpointRepresentation(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const platform::Event &event)
{
    auto docView = hostedDocView();
    // False means the click was not used here, and handleClickOnGrabpointRepresentationInternal
    // then sends it on as an event.
    if (!handlesSelection() || !docView || !grabpoint->isSelectable())
        return false;
    const auto user = std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user());
    // The mouse-down of this same click has already selected the object. Without this test a
    // Shift-click on an unselected object would select it on the press and toggle it off again on
    // the release.
    if (user && m_selectedAtMouseDown.lock() == user)
        return true;
    // Shift toggles this one handle and leaves the rest selected; a plain click makes it the sole
    // selection. The user was read above because deselecting can remake the handles and empty the
    // handle's own reference.
    if (quint64(event.modifierFlags()) & kShiftFlag) {
        setGrabpointSelected(*grabpoint, user, !grabpoint->isSelected());
    } else {
        docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
        setGrabpointSelected(*grabpoint, user, true);
    }
    docView->selectionDescriptor()->update();
    return true;
}

void VRNGenericEditMode::handleMultiClick(const platform::Event &) {}

// Reached by a single click that hit no usable handle. A plain click clears the selection, and
// Shift keeps it so that a missed Shift-click costs nothing.
void VRNGenericEditMode::handleFirstClick(const platform::Event &event)
{
    auto docView = hostedDocView();
    if (!handlesSelection() || !docView || (quint64(event.modifierFlags()) & kShiftFlag))
        return;
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
}

void VRNGenericEditMode::handleMouseMoved(const platform::Event &) {}

std::shared_ptr<KPLDocViewSelectionDescriptor>
VRNGenericEditMode::docViewSelectionDescriptor() const
{
    auto docView = hostedDocView();
    return docView ? docView->selectionDescriptor() : nullptr;
}

platform::ObjectPtr VRNGenericEditMode::selectionDescriptor() const
{
    return docViewSelectionDescriptor();
}

// A drag from an empty spot clears the selection just as a click there does, unless Shift is held
// to add to it. The answer true lets the drag begin; an override can refuse it and fill in the
// error.
bool VRNGenericEditMode::prepareForCreationDragging(const platform::Event &event, platform::Error *)
{
    auto docView = hostedDocView();
    if (handlesSelection() && docView && !(quint64(event.modifierFlags()) & kShiftFlag))
        docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    return true;
}

void VRNGenericEditMode::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    if (!handlesSelection())
        return;
    // At the first step there is no earlier band, so the new rectangle stands for both.
    const Rect before = m_rubberBand.value_or(descriptor->mouseDraggedRect);
    m_rubberBand = descriptor->mouseDraggedRect;
    // The union covers the old outline, which has to vanish, and the new one. A band going from
    // (10, 10, 20, 20) to (10, 10, 30, 15) gives (10, 10, 30, 20), and with the margin of 2 for
    // the stroke (8, 8, 34, 24) is redrawn.
    const Rect dirty = before.united(*m_rubberBand);
    setNeedsDisplayInDocRect(
        Rect(dirty.minX() - 2, dirty.minY() - 2, dirty.width() + 4, dirty.height() + 4));
}

void VRNGenericEditMode::finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor)
{
    auto docView = hostedDocView();
    if (!docView)
        return;
    docView->removeSmartGuides();
    if (!handlesSelection() || !m_rubberBand)
        return;
    const Rect band = *m_rubberBand;
    // Reset before the redraw is requested, since drawRect paints whatever band is still stored.
    // The copy keeps the rectangle for the selection and the redraw.
    m_rubberBand.reset();
    docView->selectGrabpointsByRect(band, (descriptor->modifierFlags & kShiftFlag) != 0);
    docView->selectionDescriptor()->update();
    setNeedsDisplayInDocRect(
        Rect(band.minX() - 2, band.minY() - 2, band.width() + 4, band.height() + 4));
}

// Takes the guides and the band off the screen without selecting anything.
void VRNGenericEditMode::abortCreationDragging(VRNDraggingDescriptor *)
{
    if (auto docView = hostedDocView())
        docView->removeSmartGuides();
    if (m_rubberBand) {
        const Rect band = *m_rubberBand;
        m_rubberBand.reset();
        setNeedsDisplayInDocRect(
            Rect(band.minX() - 2, band.minY() - 2, band.width() + 4, band.height() + 4));
    }
}

bool VRNGenericEditMode::finishFlowHandleDrag(
    const std::shared_ptr<VRNGrabpointRepresentation> &handle, const Point &end)
{
    auto docView = hostedDocView();
    const auto start = frameOfView(std::dynamic_pointer_cast<KPXAbstractView>(handle->user()));
    if (!docView || !start)
        return false;
    // The stored hit belongs to where the drag began, so the release point needs a hit test of its
    // own.
    const auto found = docView->createPosDescriptorForPoint(end, kSearchFlagsHit);
    KPXAbstractViewPtr view;
    Point bias;
    const auto target = found ? found->grabpointWithBiasOffset(&bias, &view) : nullptr;
    // A drop that hits no handle leaves this null, and it is still passed on: linkFramesByDrag
    // decides what a drop outside a frame means. The last argument is true for a drag from the
    // pipe-to handle and false for one from the pipe-from handle.
    const auto targetFrame =
        target ? frameOfView(std::dynamic_pointer_cast<KPXAbstractView>(target->user())) : nullptr;
    return VRNPipingEditMode::linkFramesByDrag(
        start, targetFrame, handle->identifier() == KPLPipeToGrabpointIdentifier);
}

// An empty end erases the line. The areas are worked out from m_flowHandleDrag, so a caller clears
// that member after this call; the other way round lineRect would answer nothing and the old line
// would stay on the screen.
void VRNGenericEditMode::showFlowHandleDrag(const std::optional<Point> &end)
{
    // The line runs from the handle's position to the pointer; both the old
    // and the new line are redrawn.
    const auto lineRect = [this](const Point &to) -> std::optional<Rect> {
        const auto handle = m_flowHandleDrag;
        const auto view =
            handle ? std::dynamic_pointer_cast<KPXAbstractView>(handle->user()) : nullptr;
        if (!view)
            return std::nullopt;
        const Point from = view->toDocTransform().transformPoint(handle->position());
        // Minimum and absolute difference make the rectangle right for a drag in any direction.
        // From (100, 50) to (40, 90) it is (36, 46, 68, 48), that is 60 x 40 with a margin of 4 on
        // every side.
        return Rect(std::min(from.x, to.x) - 4, std::min(from.y, to.y) - 4,
                    std::abs(to.x - from.x) + 8, std::abs(to.y - from.y) + 8);
    };
    if (m_flowHandleDragEnd)
        if (const auto old = lineRect(*m_flowHandleDragEnd))
            setNeedsDisplayInDocRect(*old);
    m_flowHandleDragEnd = end;
    if (end)
        if (const auto now = lineRect(*end))
            setNeedsDisplayInDocRect(*now);
}

void VRNGenericEditMode::drawRect(const Rect &)
{
    auto *context = platform::GraphicsContext::current();
    // The start is worked out anew at each draw from the handle's position in its view, so the
    // line follows a view that has moved. The end is already in document coordinates.
    if (context && m_flowHandleDrag && m_flowHandleDragEnd) {
        if (const auto view =
                std::dynamic_pointer_cast<KPXAbstractView>(m_flowHandleDrag->user())) {
            context->saveGState();
            context->setStrokeColor(platform::Color::calibratedGray(0.3));
            platform::BezierPath line;
            line.moveTo(view->toDocTransform().transformPoint(m_flowHandleDrag->position()));
            line.lineTo(*m_flowHandleDragEnd);
            line.setLineDash({3.0, 3.0}, 0);
            VRNAppKit::strokeAsHelpPathWithLineWidth(line, 0, false);
            context->restoreGState();
        }
    }
    // The band doesn't depend on the flow line above; either is drawn whenever its own state is
    // set.
    if (!m_rubberBand || !context)
        return;
    context->saveGState();
    context->setStrokeColor(platform::Color::calibratedGray(0.3));
    platform::BezierPath band = platform::BezierPath::withRect(*m_rubberBand);
    band.setLineDash({3.0, 3.0}, 0);
    VRNAppKit::strokeAsHelpPathWithLineWidth(band, 0, false);
    context->restoreGState();
}

bool VRNGenericEditMode::shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &)
{
    return true;
}

bool VRNGenericEditMode::prepareForDraggingGrabpoint(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
    const std::shared_ptr<KPXAbstractView> &owner, const platform::Event &event,
    platform::Error *error)
{
    auto docView = hostedDocView();
    // True without an operation lets the drag go ahead. handleDraggingOfGrabpoint then moves
    // nothing itself and just tells the host about the change.
    if (!handlesSelection() || !docView)
        return true;
    // The mouse-down may have just changed the selection, and the operation is to be built from
    // the current one.
    docView->selectionDescriptor()->update();
    m_dragOperation =
        docView->prepareGrabpointDragging(grabpoint, owner, quint64(event.modifierFlags()), error);
    // No operation means the drag is refused.
    return m_dragOperation != nullptr;
}

void VRNGenericEditMode::handleDraggingOfGrabpoint(
    const std::shared_ptr<VRNGrabpointRepresentation> &, const Point &position)
{
    auto docView = hostedDocView();
    if (m_dragOperation && docView) {
        const quint64 flags = draggingDescriptor()->modifierFlags;
        // A key pressed or released in mid-drag is reported before the move, so that this move
        // already follows the new flags.
        if (flags != m_dragOperation->modifierFlags())
            docView->grabpointOperationModifierFlagsChanged(*m_dragOperation, flags);
        docView->masterGrabpointOfOperationHasBeenMovedTo(*m_dragOperation, position);
    }
    // Told even when no operation exists, because an override of the preparation may move things
    // in its own way.
    if (auto *host = hostingDocViewHost())
        host->currentTransformDidChange();
}

void VRNGenericEditMode::abortGrabpointDragging(VRNDraggingDescriptor *)
{
    auto docView = hostedDocView();
    if (!docView)
        return;
    // Moving the pointer out empties the member first, so nothing called from the abort can find
    // the operation and end it twice.
    if (auto operation = std::move(m_dragOperation))
        docView->abortGrabpointDragging(*operation);
    docView->removeSmartGuides();
}

void VRNGenericEditMode::finishGrabpointDraggingWithDescriptor(VRNDraggingDescriptor *descriptor)
{
    auto docView = hostedDocView();
    if (!docView)
        return;
    // Taken out of the member as in the abort: once the operation is finished, no later event can
    // move it.
    if (auto operation = std::move(m_dragOperation)) {
        // The last position, as the mouse-up reported it.
        docView->masterGrabpointOfOperationHasBeenMovedTo(*operation,
                                                          descriptor->mouseDraggedPoint);
        docView->finishGrabpointDragging(*operation);
    }
    docView->removeSmartGuides();
}

long VRNGenericEditMode::snapPoint(Point &point, Rect *rect, platform::View *documentView,
                                   long snapType)
{
    auto *host = dynamic_cast<VRNKPLDocViewProtocol *>(documentView);
    if (!host)
        return 0;
    // The host may snap by its own rules. An empty answer, unlike an answer of 0, hands the
    // question to the document view.
    if (auto answer = host->snapPoint(point, rect, quint64(snapType)))
        return long(*answer);
    if (auto docView = host->documentView())
        return long(docView->snapPoint(point, rect, unsigned(snapType)));
    return 0;
}

// --- events -----------------------------------------------------------------

bool VRNGenericEditMode::isDraggable(const VRNGrabpointRepresentation &grabpoint)
{
    // A handle that can't be selected at all has no selected state to wait for, so it may be
    // dragged straight away.
    return grabpoint.isSelected() || grabpoint.checkFlag(kDragBeforeSelection) ||
           !grabpoint.isSelectable();
}

// Reads the hit stored at the mouse-down, not the pointer's present place, so a drag keeps its
// handle however far the pointer travels. Without a stored hit the answer is null and owner and
// bias stay untouched; with one they are filled in even when no handle was found.
std::shared_ptr<VRNGrabpointRepresentation>
VRNGenericEditMode::grabpointUnderMouseDown(std::shared_ptr<KPXAbstractView> *owner, Point *bias)
{
    if (!m_posDescriptor)
        return nullptr;
    Point offset;
    KPXAbstractViewPtr view;
    auto grabpoint = m_posDescriptor->grabpointWithBiasOffset(&offset, &view);
    // A handle that has lost its user is the sign of a stale hit.
    if (grabpoint && !grabpoint->user()) {
        // The views made their handles anew since the hit test (a selection
        // change does): hit the same point again.
        m_posDescriptor->updateForPoint(m_posDescriptor->position(), kSearchFlagsHit);
        grabpoint = m_posDescriptor->grabpointWithBiasOffset(&offset, &view);
    }
    if (owner)
        *owner = view;
    if (bias)
        *bias = offset;
    return grabpoint;
}

void VRNGenericEditMode::mouseDown(const platform::Event &event)
{
    auto docView = hostedDocView();
    if (!docView) {
        platform::log(QStringLiteral(
            "Warning: editorView does not conform to VRNKPLDocViewProtocol (VRNGenericEditMode)"));
        return;
    }
    const Point point = mouseDescriptor()->mouseDownPoint;
    setPosDescriptor(docView->createPosDescriptorForPoint(point, kSearchFlagsHit));
    auto sheet = m_posDescriptor->sheetViewWithRelPos();
    if (!sheet)
        return;
    // The first hit test ran while another sheet was current. It is repeated after the switch, so
    // that the handles found belong to the new state.
    if (!sheet->isSelected()) {
        docView->setCurrentSheet(sheet.get());
        m_posDescriptor->updateForPoint(point, kSearchFlagsHit);
    }
    // Forgets the object of the previous gesture; otherwise a later click on it would be taken for
    // one already dealt with.
    m_selectedAtMouseDown.reset();
    {
        KPXAbstractViewPtr owner;
        auto g = grabpointUnderMouseDown(&owner);
    }
    if (handlesSelection()) {
        // An object under the pointer is selected at once, so that a drag
        // that follows moves it.
        auto grabpoint = grabpointUnderMouseDown();
        auto user =
            grabpoint ? std::dynamic_pointer_cast<KPXAbstractView>(grabpoint->user()) : nullptr;
        // An object that is already selected skips this block, so pressing on one of several
        // selected objects keeps them together for a drag. If no drag follows, the click handler
        // narrows the selection to that object on the release. Handles of single points skip it
        // too and are selected by the click alone.
        if (grabpoint && grabpoint->isSelectable() &&
            (!grabpoint->isSelected() || (user && !user->isSelected())) &&
            grabpoint->checkFlag(VRNGrabpointFlag::Area) && shouldDragGrabpoint(grabpoint)) {
            if (!(quint64(event.modifierFlags()) & kShiftFlag))
                docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
            // Remembered for the click handler, which must not toggle this object off again on the
            // release.
            m_selectedAtMouseDown = user;
            setGrabpointSelected(*grabpoint, user, true);
            // Selecting remakes the object's handles: find them again.
            m_posDescriptor->updateForPoint(point, kSearchFlagsHit);
            docView->selectionDescriptor()->update();
        }
    }
    // The base class runs last, when the selection and the stored hit are ready for whatever it
    // starts.
    VRNEditMode::mouseDown(event);
}

bool VRNGenericEditMode::prepareDragging(const platform::Event &event, platform::Error *error)
{
    KPXAbstractViewPtr owner;
    Point bias;
    auto grabpoint = grabpointUnderMouseDown(&owner, &bias);
    // Tested ahead of the selection rules, so a flow handle starts a link drag whether or not it
    // is selected.
    if (grabpoint && owner && isFlowHandle(*grabpoint)) {
        m_flowHandleDrag = grabpoint;
        return true;
    }
    // A selectable handle that isn't selected and doesn't carry the drag flag fails this test, and
    // the drag becomes a creation drag.
    if (grabpoint && isDraggable(*grabpoint) && shouldDragGrabpoint(grabpoint)) {
        mouseDescriptor()->mousePointOffset = bias;
        return prepareForDraggingGrabpoint(grabpoint, owner, event, error);
    }
    // Empty ground ends up here as well. In this class that starts a rubber band; a creation mode
    // puts its own preparation in its place.
    return prepareForCreationDragging(event, error);
}

void VRNGenericEditMode::mouseDragged(const platform::Event &)
{
    VRNDraggingDescriptor *drag = draggingDescriptor();
    if (!drag->valid)
        return;
    if (m_flowHandleDrag) {
        showFlowHandleDrag(drag->mouseDraggedPoint);
        return;
    }
    // mouseUp sorts the drag by the same state of the handle. Keep the two tests in step, or a
    // drag carried on as one kind would be finished as the other.
    auto grabpoint = grabpointUnderMouseDown();
    if (grabpoint && shouldDragGrabpoint(grabpoint) &&
        (grabpoint->isSelected() || !grabpoint->isSelectable()))
        handleDraggingOfGrabpoint(grabpoint, drag->mouseDraggedPoint);
    else
        handleCreationDragging(drag);
}

// A modifier pressed while the pointer rests takes effect at once. A key event can be passed on
// because mouseDragged reads the dragging descriptor and ignores the event.
void VRNGenericEditMode::flagsChanged(const platform::Event &event)
{
    if (draggingDescriptor()->valid)
        mouseDragged(event);
}

void VRNGenericEditMode::mouseUp(const platform::Event &event)
{
    if (m_flowHandleDrag) {
        // The line is erased while the handle it starts at is still known.
        showFlowHandleDrag(std::nullopt);
        // The member is emptied before the frames are linked, so that redraws caused by the
        // linking no longer draw the line.
        const auto handle = std::exchange(m_flowHandleDrag, nullptr);
        // A press that never became a valid drag links nothing.
        if (draggingDescriptor()->valid)
            finishFlowHandleDrag(handle, draggingDescriptor()->mouseDraggedPoint);
        mouseUpFinished();
        return;
    }
    KPXAbstractViewPtr owner;
    auto grabpoint = grabpointUnderMouseDown(&owner);
    if (grabpoint && !shouldDragGrabpoint(grabpoint))
        grabpoint.reset();
    VRNDraggingDescriptor *drag = draggingDescriptor();
    if (drag->valid) {
        if (grabpoint && owner && (grabpoint->isSelected() || !grabpoint->isSelectable()) &&
            shouldDragGrabpoint(grabpoint))
            finishGrabpointDraggingWithDescriptor(drag);
        else
            finishCreationDraggingWithDescriptor(drag);
    } else {
        // No valid drag means the gesture was a click. A handle that may not be edited, or that
        // fails validation, is dropped, and the click then counts as one on empty ground.
        if (grabpoint) {
            auto view = hostingView();
            auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(view.get());
            const bool editable = editor
                                      ? editor->grabpointsEditable()
                                      : (hostedDocView() && hostedDocView()->grabpointsEditable());
            if (!editable || validateGrabpoints({grabpoint}).isEmpty())
                grabpoint.reset();
        }
        // The first press of a double-click has already come through here with a count of 1, so
        // handleMultiClick runs on top of the single-click handling and doesn't replace it.
        if (event.clickCount() == 1) {
            if (grabpoint)
                handleClickOnGrabpointRepresentationInternal(grabpoint, event);
            else
                handleFirstClick(event);
        } else {
            handleMultiClick(event);
        }
    }
    // Last of all, because it drops the stored hit that the branches above still read.
    mouseUpFinished();
}

void VRNGenericEditMode::handleClickOnGrabpointRepresentationInternal(
    const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint, const platform::Event &event)
{
    PLATFORM_ASSERT(grabpoint, "grabpoint");
    // Offers the click in a fixed order, and the first taker ends it: the handle itself, the
    // handle's action, the selection, and at last the window as a grabpoint event.
    if (grabpoint->clickedWithModifierFlags(quint64(event.modifierFlags())))
        return;
    // An action goes to the handle's user when that is a responder, and the click is used up even
    // if the user can't perform it. With any other user the click goes on to the selection.
    if (!grabpoint->action().isEmpty()) {
        if (auto user = std::dynamic_pointer_cast<KPLResponder>(grabpoint->user())) {
            if (!user->tryToPerform(grabpoint->action(), user.get()))
                user->noResponderFor(grabpoint->action());
            return;
        }
    }
    if (handleClickOnGrabpointRepresentation(grabpoint, event))
        return;
    // Without a window there is nowhere to send the event, and the click ends here.
    auto view = hostingView();
    auto window = view ? view->window() : nullptr;
    if (!window)
        return;
    const VRNEvent click = VRNEvent::grabpointEventWithType(
        VRNEvent::GrabpointClickedSubtype, event.locationInWindow(), event.modifierFlags(),
        platform::Event::currentTimestamp(), window, grabpoint);
    window->sendEvent(click);
}

void VRNGenericEditMode::mouseMoved(const platform::Event &event)
{
    auto view = currentDocumentView();
    if (!view)
        return;
    auto manager = VRNEditModeManager::sharedEditModeManager();
    // The mouse descriptor is filled for this one call and made invalid again at the end. The
    // dragging descriptor is invalidated before the handler, so that it can't mistake a plain move
    // for a drag, and once more after it.
    manager->updateMouseDescriptorOfEditMode(*this, event, view.get());
    mouseDescriptor()->valid = true;
    manager->invalidateDraggingDescriptorOfEditMode(*this);
    handleMouseMoved(event);
    manager->invalidateDraggingDescriptorOfEditMode(*this);
    manager->invalidateMouseDescriptorOfEditMode(*this);
}

bool VRNGenericEditMode::abortCurrentAction()
{
    VRNDraggingDescriptor *drag = draggingDescriptor();
    // A running flow drag is just erased, without linking. Other drags are sorted by the stored
    // handle into handle and creation drags and taken back by the matching step.
    if (drag->valid && m_flowHandleDrag) {
        showFlowHandleDrag(std::nullopt);
        m_flowHandleDrag.reset();
    } else if (drag->valid) {
        auto grabpoint = grabpointUnderMouseDown();
        if (grabpoint && (grabpoint->isSelected() || !grabpoint->isSelectable()))
            abortGrabpointDragging(drag);
        else
            abortCreationDragging(drag);
    } else {
        // With no drag to take back, aborting leaves the mode itself.
        popFromStack();
    }
    mouseUpFinished();
    return true;
}

void VRNGenericEditMode::prepareStartUsingDesciptorsOf(VRNEditMode &other)
{
    VRNEditMode::prepareStartUsingDesciptorsOf(other);
    if (auto *generic = dynamic_cast<VRNGenericEditMode *>(&other)) {
        // Hands a gesture over between modes: this one takes the stored hit first, then the other
        // drops its own. In the reverse order there would be nothing left to take.
        setPosDescriptor(generic->posDescriptor());
        generic->mouseUpFinished();
    }
}

std::shared_ptr<platform::Menu> VRNGenericEditMode::contextMenuForEvent(const platform::Event &)
{
    auto view = currentDocumentView();
    if (!view)
        return nullptr;
    return VRNGUIContextMenuManager::sharedGUIContextMenuManager()->buildContextMenuForEditor(
        view.get(), QVariant());
}

bool VRNGenericEditMode::validateUserInterfaceItem(const platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    // Offered even when no document view is hosted; selectAll then beeps.
    if (action == QLatin1String("selectAll:"))
        return true;
    auto selection = docViewSelectionDescriptor();
    if (action == QLatin1String("deselectAll:"))
        return selection && !selection->selectedGrabpoints().isEmpty();
    if (action == QLatin1String("cut:") || action == QLatin1String("copy:"))
        return selection && selection->isGrabpointOperationPossible(
                                VRNGrabpointOperationType::Cut | VRNGrabpointOperationType::Copy);
    // The variants named for modifying the selection move it as well, so they depend on the same
    // permission as the plain moves.
    if (action == QLatin1String("moveLeft:") || action == QLatin1String("moveRight:") ||
        action == QLatin1String("moveLeftAndModifySelection:") ||
        action == QLatin1String("moveRightAndModifySelection:"))
        return canTranslateHorizontally();
    if (action == QLatin1String("moveUp:") || action == QLatin1String("moveDown:") ||
        action == QLatin1String("moveUpAndModifySelection:") ||
        action == QLatin1String("moveDownAndModifySelection:"))
        return canTranslateVertically();
    if (action == QLatin1String("delete:") || action == QLatin1String("deleteForward:") ||
        action == QLatin1String("deleteBackward:"))
        return canDelete();
    return VRNEditMode::validateUserInterfaceItem(item);
}

// --- actions ----------------------------------------------------------------

void VRNGenericEditMode::selectAll(platform::Object *)
{
    auto docView = hostedDocView();
    if (!docView) {
        platform::beep();
        return;
    }
    docView->selectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
}

void VRNGenericEditMode::deselectAll(platform::Object *)
{
    auto docView = hostedDocView();
    if (!docView) {
        platform::beep();
        return;
    }
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
}

// Beeps when nothing could be written, which includes an empty selection. The error itself is not
// shown.
void VRNGenericEditMode::copy(platform::Object *)
{
    platform::Error error;
    if (!writeSelectedGrabpointRepresentationsToPasteboard(
            platform::Pasteboard::generalPasteboard(), &error))
        platform::beep();
}

void VRNGenericEditMode::cut(platform::Object *)
{
    auto selection = docViewSelectionDescriptor();
    if (!selection)
        return;
    // One list serves both the writing and the removal, so the handles removed are the same ones
    // that were written.
    const auto grabpoints = selection->selectedGrabpointsForOperationMask(
        VRNGrabpointOperationType::Cut | VRNGrabpointOperationType::Delete, true);
    if (grabpoints.isEmpty())
        return;
    platform::Error error;
    // Writing comes first: if it fails, the document is left unchanged.
    if (!writeGrabpointRepresentations(grabpoints, platform::Pasteboard::generalPasteboard(),
                                       &error)) {
        platform::beep();
        return;
    }
    for (const auto &grabpoint : grabpoints)
        grabpoint->remove();
    // Named once the removals are done, so the name goes to the undo step they registered.
    nameUndoAction(currentUndoManager(hostedDocView().get()), appKitString(QStringLiteral("Cut")));
}

void VRNGenericEditMode::deleteSelection(platform::Object *)
{
    deleteSelectedItems();
}

// The key codes 0xF700 to 0xF703 are the up, down, left and right arrows. The flag chooses which
// of the two permissions is asked, so a selection that can move sideways alone beeps on up and
// down.
void VRNGenericEditMode::arrowAction(quint16 key, quint64 flags, bool vertical)
{
    if (!(vertical ? canTranslateVertically() : canTranslateHorizontally())) {
        platform::beep();
        return;
    }
    translateSelectedItemsWithKey(key, flags);
}

void VRNGenericEditMode::moveUp(platform::Object *)
{
    arrowAction(0xF700, 0, true);
}

void VRNGenericEditMode::moveDown(platform::Object *)
{
    arrowAction(0xF701, 0, true);
}

void VRNGenericEditMode::moveLeft(platform::Object *)
{
    arrowAction(0xF702, 0, false);
}

void VRNGenericEditMode::moveRight(platform::Object *)
{
    arrowAction(0xF703, 0, false);
}

// Passes the Shift bit, which lengthens the step in translateSelectedItemsWithKey; the set of
// selected objects stays the same.
void VRNGenericEditMode::moveUpAndModifySelection(platform::Object *)
{
    arrowAction(0xF700, kShiftFlag, true);
}

void VRNGenericEditMode::moveDownAndModifySelection(platform::Object *)
{
    arrowAction(0xF701, kShiftFlag, true);
}

void VRNGenericEditMode::moveLeftAndModifySelection(platform::Object *)
{
    arrowAction(0xF702, kShiftFlag, false);
}

void VRNGenericEditMode::moveRightAndModifySelection(platform::Object *)
{
    arrowAction(0xF703, kShiftFlag, false);
}

bool VRNGenericEditMode::canDelete() const
{
    auto selection = docViewSelectionDescriptor();
    return selection && selection->isGrabpointOperationPossible(VRNGrabpointOperationType::Delete);
}

bool VRNGenericEditMode::canTranslateHorizontally() const
{
    auto selection = docViewSelectionDescriptor();
    return selection &&
           selection->isGrabpointOperationPossible(VRNGrabpointOperationType::MoveHorizontally);
}

bool VRNGenericEditMode::canTranslateVertically() const
{
    auto selection = docViewSelectionDescriptor();
    return selection &&
           selection->isGrabpointOperationPossible(VRNGrabpointOperationType::MoveVertically);
}

void VRNGenericEditMode::translateSelectedItemsWithKey(quint16 key, quint64 modifierFlags)
{
    auto view = hostingView();
    auto selection = docViewSelectionDescriptor();
    if (!view || !selection)
        return;
    // One screen point at any zoom: a 1 x 1 size of the window in the view.
    double step = std::abs(view->convertSizeFromView(Size(1, 1), nullptr).width);
    // At a zoom of 200 % one screen point is 0.5 in the document, so a plain arrow moves by 0.5
    // and a shifted one by 5.
    if (modifierFlags & kShiftFlag)
        step *= 10;
    const auto grabpoints = selection->selectedGrabpointsForOperationMask(kMoveMask, true);
    if (grabpoints.isEmpty())
        return;
    // The centre is a reference point: the operation gets it together with the target, and the
    // selection moves by their difference. With the centre at (100, 80) and a step of 1, up gives
    // (100, 79), as y grows downwards here.
    const Point center = selection->centerPointOfSelectedGrabs(8, kMoveMask, true);
    Point target = center;
    switch (key) {
    case 0xF700:
        target.y -= step;
        break;
    case 0xF701:
        target.y += step;
        break;
    case 0xF702:
        target.x -= step;
        break;
    case 0xF703:
        target.x += step;
        break;
    default:
        return;
    }
    // The last selected handle leads the operation. No step has been taken yet, so a null
    // operation or a refused preparation leaves the objects where they are.
    auto operation = VRNGrabpointOperation::operationWithType(
        kMoveMask, grabpoints.last(), grabpoints, selection.get(), nullptr, true);
    if (!operation)
        return;
    platform::Error error;
    if (!operation->prepareForGrabpointOperationWithModifierFlags(0, &error)) {
        presentThroughApplication(error);
        return;
    }
    operation->translateTo(target, center);
    operation->finishOperation();
    // The name goes to the document shown in the view. Cut and delete ask for the application's
    // current document first.
    std::shared_ptr<platform::UndoManager> undo;
    if (auto docView = hostedDocView())
        if (auto model = docView->documentModel())
            undo = undoManagerOfDocument(model->baseDocument());
    // Follows finishOperation, so that the name applies to the finished move.
    nameUndoAction(undo, editModeString(QStringLiteral("ChangePosition")));
}

// Deletes through an operation, which can refuse with an error before anything is removed. An
// empty selection for this operation ends quietly, with neither a beep nor an undo name.
void VRNGenericEditMode::deleteSelectedItems()
{
    auto selection = docViewSelectionDescriptor();
    if (!selection)
        return;
    const auto grabpoints =
        selection->selectedGrabpointsForOperationMask(VRNGrabpointOperationType::Delete, true);
    if (grabpoints.isEmpty())
        return;
    // A deletion follows no single handle, so no leading one is given.
    auto operation = VRNGrabpointOperation::operationWithType(
        VRNGrabpointOperationType::Delete, nullptr, grabpoints, selection.get(), nullptr, true);
    if (!operation)
        return;
    platform::Error error;
    if (!operation->prepareForGrabpointOperationWithModifierFlags(0, &error)) {
        presentThroughApplication(error);
        return;
    }
    operation->deleteOperation();
    operation->finishOperation();
    nameUndoAction(currentUndoManager(hostedDocView().get()),
                   editModeString(QStringLiteral("DeleteSelectedItems")));
}

// --- services ---------------------------------------------------------------

void VRNGenericEditMode::mouseUpFinished()
{
    setPosDescriptor(nullptr);
}

bool VRNGenericEditMode::writeSelectedGrabpointRepresentationsToPasteboard(
    const std::shared_ptr<platform::Pasteboard> &pasteboard, platform::Error *error)
{
    auto selection = docViewSelectionDescriptor();
    if (!selection)
        return false;
    return writeGrabpointRepresentations(
        selection->selectedGrabpointsForOperationMask(VRNGrabpointOperationType::Copy, false),
        pasteboard, error);
}

// Writes two layers of data: first what the handles offer in their own types, then up to two
// archived objects that hold the handles' objects as a whole. False before the clearing leaves the
// pasteboard as it was; false after it can leave part of the data there.
bool VRNGenericEditMode::writeGrabpointRepresentations(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints,
    const std::shared_ptr<platform::Pasteboard> &pasteboard, platform::Error *)
{
    auto docView = hostedDocView();
    if (!docView) {
        platform::log(QStringLiteral("Warning: editorView:%1 does not conform to "
                                     "VRNKPLDocViewProtocol (VRNGenericEditMode)")
                          .arg(currentDocumentView() ? currentDocumentView()->description()
                                                     : QStringLiteral("(null)")));
        return false;
    }
    // Checked before the pasteboard is cleared, so copying nothing doesn't wipe what the user
    // copied earlier.
    if (grabpoints.isEmpty() || !pasteboard)
        return false;
    auto controller = docView->viewModel();
    auto model = controller ? controller->document() : nullptr;
    auto baseDocument = model ? model->baseDocument() : nullptr;
    // The archiver below encodes against this document, so its absence is found out before the
    // clearing too.
    if (!baseDocument)
        return false;
    pasteboard->clearContents();
    // The objects themselves, in the types their contents offer (the text
    // of a text frame as plain text ...).
    for (const auto &grabpoint : grabpoints) {
        for (const QString &type : grabpoint->writableTypesForPasteboard(pasteboard.get())) {
            const QVariant value = grabpoint->pasteboardPropertyListForType(type);
            QByteArray bytes;
            // Bytes go out unchanged, text as UTF-8, and any other valid value as a binary
            // property list. An invalid value leaves the bytes empty, and its type is skipped.
            if (value.typeId() == QMetaType::QByteArray)
                bytes = value.toByteArray();
            else if (value.typeId() == QMetaType::QString)
                bytes = value.toString().toUtf8();
            else if (value.isValid())
                bytes = platform::PropertyList::write(value, platform::PropertyListFormat::Binary);
            if (!bytes.isEmpty() && !pasteboard->setData(bytes, type))
                return false;
        }
    }
    for (const QString &type :
         {VRNSorvinaFrameRepresentationsPboardType, VRNSorvinaContentRepresentationsPboardType}) {
        // A fresh object for each type, since the handles write different content into it
        // depending on the type.
        auto object = platform::create<VRNPasteboardObject>();
        // A type for which no handle wrote an object is left off the pasteboard. The copy as a
        // whole still counts as done.
        if (!setupPasteboardObject(*object, grabpoints, *docView, type))
            continue;
        VRNKeyedArchiver archiver;
        archiver.encodeRootObject(object, baseDocument, pasteboard);
        archiver.finishEncoding();
        pasteboard->setData(archiver.encodedData(), type);
    }
    return true;
}

bool VRNGenericEditMode::setupPasteboardObject(
    VRNPasteboardObject &object,
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints, KPLDocView &docView,
    const QString &type)
{
    const auto sheet = docView.currentSheet();
    // Without a current sheet the size stays empty.
    object.setSuperObjectSize(sheet ? sheet->boundsOversize().size : Size());
    // Cleared before the handles write themselves, because the rectangle is read back after them
    // to find the middle of what was copied.
    object.resetUnionRect();
    const auto self = object.self();
    for (const auto &grabpoint : grabpoints)
        grabpoint->writeToPasteboardObject(self, type);
    const auto objects = object.objects();
    if (objects.isEmpty())
        return false;
    // Content needs no placing; what follows applies to frames.
    if (type != VRNSorvinaFrameRepresentationsPboardType)
        return true;
    // Frames are stored around the origin, with their old middle kept apart. A union of (100, 200,
    // 300, 100) has its middle at (250, 250): that goes into the transform, and a frame at (100,
    // 200) moves to (-150, -50). Pasting in place adds the transform again, and any other paste
    // adds a new position.
    const Rect unionRect = object.unionRect();
    const Point center(unionRect.minX() + unionRect.width() / 2,
                       unionRect.minY() + unionRect.height() / 2);
    auto transform = VRNAffineTransform::transform();
    transform->translateXBy(center.x, center.y);
    object.setTransformationToSuperObject(transform);
    for (const auto &copied : objects)
        if (auto frame = std::dynamic_pointer_cast<KPLFrameRepresentation>(copied))
            frame->translateRelativeBy(Point(-center.x, -center.y), KPLTransformMode::Carry);
    return true;
}

// Works in two passes: the first finds a layer and a place for the frames, the second adds them
// through commands. The sheet must not be null.
bool VRNGenericEditMode::pasteFrameRepresentationsFromPasteboardObject(
    const VRNPasteboardObject &object, const std::shared_ptr<KPLSheetView> &sheet,
    bool prefersOriginalPos, platform::Error *error)
{
    PLATFORM_ASSERT(sheet, "sheetView");
    auto docView = std::dynamic_pointer_cast<KPLDocView>(sheet->superview());
    auto controller = docView ? docView->viewModel() : nullptr;
    auto model = controller ? controller->document() : nullptr;
    if (!model)
        return false;
    // A paste adds all its frames or none: what the frames use is merged
    // first, and the frames are added in one command sequence, so that a
    // frame refused on preparation or on processing takes back the frames
    // added before it; the paste is one undo step.
    for (const auto &copied : object.objects())
        if (!KPLDocUndoables::mergeObject(*model, copied, error))
            return false;
    // May be null; a paste at the original position then takes the frames where they lie.
    const auto transform = object.transformationToSuperObject();
    QList<std::pair<std::shared_ptr<KPLPageContainerLayer>, KPLRepresentationPtr>> placed;
    for (const auto &copied : object.objects()) {
        auto frame = std::dynamic_pointer_cast<KPLRepresentation>(copied);
        if (!frame)
            continue;
        Point reference;
        // In place, the frame is first moved back by the stored middle, and its own centre then
        // decides the layer. Otherwise the middle of the visible part of the sheet decides for all
        // the frames: a visible (0, 0, 400, 300) gives (200, 150).
        if (prefersOriginalPos) {
            if (transform)
                frame->transformPrefix()->translateRelativeBy(transform->translation());
            const Rect bounds = frame->transformedBounds();
            reference = Point(bounds.midX(), bounds.midY());
        } else {
            const Rect visible = sheet->visibleRect();
            reference = Point(visible.midX(), visible.midY());
        }
        // The hit test works in document view coordinates, while the reference point is in those
        // of the sheet.
        const Point inDocView = sheet->convertPointToView(reference, docView.get());
        auto descriptor =
            KPLDocViewPosDescriptor::createForDocView(docView, inDocView, kSearchFlagsHit);
        auto layerView = descriptor->selectedPageContainerLayerViewWithRelPos();
        auto layer = pageContainerLayerOfView(layerView);
        // A frame with no selected layer at its reference point is left out of the list.
        if (!layer)
            continue;
        // The copies lie around the origin as they lay around their middle:
        // one common offset keeps their places relative to one another.
        if (!prefersOriginalPos)
            frame->transformPrefix()->translateRelativeBy(
                layerView->convertPointFromView(inDocView, docView.get()));
        placed.append({layer, frame});
    }
    // Clears the old selection before the new frames come in.
    deselectAll(nullptr);
    // With no frame placed there is no command to run, so no empty sequence is started.
    if (placed.isEmpty())
        return true;
    return VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &, platform::Error *blockError) {
            // Frames that go to one layer are stacked in their copied order.
            for (const auto &[layer, frame] : placed) {
                auto command = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
                command->setName(appKitString(QStringLiteral("PasteInPlace")));
                // The first refusal answers false to the sequence and carries its reason in
                // blockError.
                if (!command->prepareWithDestination(layer, frame, -1, blockError) ||
                    !VRNAppKit::processCommand(command, blockError))
                    return false;
            }
            return true;
        },
        error);
}

// Accepts a null view and answers null for it, as for a view whose controller or representation is
// of another kind, so callers can pass a hit test's result unchecked and test the layer alone.
std::shared_ptr<KPLPageContainerLayer>
VRNGenericEditMode::pageContainerLayerOfView(const std::shared_ptr<KPXAbstractView> &layerView)
{
    auto *controller =
        layerView ? dynamic_cast<KPLRepresentationController *>(layerView->controller()) : nullptr;
    auto representation = controller
                              ? std::dynamic_pointer_cast<KPLPageContainerLayerRepresentation>(
                                    controller->representation())
                              : nullptr;
    return representation ? representation->pageContainerLayer() : nullptr;
}
