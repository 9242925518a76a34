/*
 * Turns a dragged rubber band, a click or typed numbers into a new frame on a page layer. The ways
 * in meet in finishCreationDraggingWithDescriptor of the base mode, which calls back here to check
 * the layer and then to build the frame and add it by an undoable command. The panel path makes up
 * a descriptor so that it can join the same route. A use starts with
 * prepareForCreationWithShapeEntry, which resets the settings of the one before. The created frame
 * is held only until cleanUp, and the undo name and template have a lock of their own.
 */
#include "VRNFrameCreationEditMode.h"

#include "EditModes/Generic/VRNFrameCreationOverlayViewController.h"
#include "EditModes/Generic/VRNFrameCreationPanelController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"
#include "Commands/ApplicationCommands.h"

#include "Interface/View.h"
#include "Runtime/Log.h"

using platform::Point;
using platform::Rect;
using platform::Size;

const QString VRNFrameCreationEditModeIdentifier =
    QStringLiteral("VRNFrameCreationEditModeIdentifier");

PLATFORM_DEFINE_CLASS(VRNFrameCreationEditMode, [](platform::Class &c) { c.setVersion(1); })

namespace {

constexpr quint64 kOptionFlag = 0x80000;
constexpr quint64 kLayerViewProtected = 0x80;

void warnNotAHost()
{
    platform::log(QStringLiteral("Warning: editorView does not conform to VRNKPLDocViewProtocol "
                                 "(VRNFrameCreationEditMode)"));
}

// The representation flags a creation's flags change.
constexpr quint64 kOutlineFlag = 4;
constexpr quint64 kInteriorFlag = 8;
constexpr quint64 kProportionalFlag = 128;

// The bounding box of the rectangle's mapped corners.
Rect mappedRect(const std::optional<platform::AffineTransform> &transform, const Rect &rect)
{
    // Without a transform the two coordinate systems are taken as the same.
    if (!transform)
        return rect;
    // Two opposite corners would not do once the transform rotates. A quarter turn taking (x, y)
    // to (-y, x) maps (0, 0, 10, 20) to (-20, 0, 20, 10).
    const Point corners[] = {transform->transformPoint(rect.origin),
                             transform->transformPoint(Point(rect.maxX(), rect.minY())),
                             transform->transformPoint(Point(rect.minX(), rect.maxY())),
                             transform->transformPoint(Point(rect.maxX(), rect.maxY()))};
    // Starts from the first corner and not from zero, which would stretch the box to the origin.
    double minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point &p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

VRNFrameCreationEditMode::VRNFrameCreationEditMode() = default;
VRNFrameCreationEditMode::~VRNFrameCreationEditMode() = default;

void VRNFrameCreationEditMode::init()
{
    VRNCreationEditMode::init();
    setIdentifier(VRNFrameCreationEditModeIdentifier);
    setOwnerClass(&staticClass());
    setDefaultCursor(VRNAppKit::createFrameCursor());
    // Dragging and cleanUp use the controller without a null test, so init must have run before
    // either.
    m_overlayController = platform::create<VRNFrameCreationOverlayViewController>();
}

// Call this before setting the delegate, completion block, undo name, flags, styling or initial
// size: it puts them back to their defaults, so values set earlier are lost.
void VRNFrameCreationEditMode::prepareForCreationWithShapeEntry(
    const std::shared_ptr<KPLVectorShapeListEntry> &entry,
    const std::shared_ptr<KPLFrameRepresentation> &templateFrameRepresentation)
{
    // The mode is shared by every tool and by the piping mode: each use
    // starts with the defaults, and nothing of the previous user's creation
    // (its completion, delegate, flags, styling, size or undo name) carries
    // over to the next one.
    setCompletionBlock(nullptr);
    setDelegate(nullptr);
    setOneShot(true);
    setUndoActionName(QString());
    m_createdFrameRepresentation.reset();
    m_initialFrameSize = Size(200, 200);
    m_frameCreationFlags = 0;
    m_frameStyling = 0;
    setCursor(defaultCursor());
    setTemplateFrameRepresentation(templateFrameRepresentation);
    // The null entry case is settled by the base mode, which substitutes the server's default
    // entry.
    prepareForCreationWithShapeType(VRNCreationShapeOfEntry, entry);
}

// Returns a copy taken under m_fieldLock, so a caller's name does not change when cleanUp clears
// the field.
QString VRNFrameCreationEditMode::undoActionName() const
{
    std::lock_guard lock(m_fieldLock);
    return m_undoActionName;
}

void VRNFrameCreationEditMode::setUndoActionName(const QString &name)
{
    std::lock_guard lock(m_fieldLock);
    m_undoActionName = name;
}

std::shared_ptr<KPLFrameRepresentation>
VRNFrameCreationEditMode::templateFrameRepresentation() const
{
    std::lock_guard lock(m_fieldLock);
    return m_templateFrameRepresentation;
}

void VRNFrameCreationEditMode::setTemplateFrameRepresentation(
    const std::shared_ptr<KPLFrameRepresentation> &frame)
{
    std::lock_guard lock(m_fieldLock);
    m_templateFrameRepresentation = frame;
}

bool VRNFrameCreationEditMode::prepareForCreationDragging(const platform::Event &event,
                                                          platform::Error *error)
{
    if (!VRNCreationEditMode::prepareForCreationDragging(event, error))
        return false;
    auto docView = hostedDocView();
    // A frame can only be made in a document view, so the drag is refused here before anything is
    // deselected.
    if (!docView) {
        warnNotAHost();
        return false;
    }
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    return true;
}

void VRNFrameCreationEditMode::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    auto view = hostingView();
    auto docView = hostedDocView();
    auto *scrollView = view ? dynamic_cast<VRNScrollView *>(view->enclosingScrollView()) : nullptr;
    // The size display needs a scroll view to float over. Without one the drag goes on through the
    // base mode, just without the numbers.
    if (scrollView && docView) {
        // The overlay is placed and labelled in view coordinates, while the descriptor is in
        // document coordinates.
        const Rect mapped = docView->transformRect(descriptor->mouseDraggedRect);
        m_overlayController->setWidthValue(mapped.width());
        m_overlayController->setHeightValue(mapped.height());
        scrollView->showOverlay(m_overlayController, mapped, VRNOverlayPositionBottomRight);
    }
    VRNCreationEditMode::handleCreationDragging(descriptor);
}

bool VRNFrameCreationEditMode::shouldFinalizeCreationDragging()
{
    auto descriptor = posDescriptor();
    // The mouse-down point serves as a fallback when no position descriptor has been kept.
    if (!descriptor)
        if (auto docView = hostedDocView())
            descriptor =
                docView->createPosDescriptorForPoint(mouseDescriptor()->mouseDownPoint, 17);
    auto layerView = descriptor ? descriptor->selectedPageContainerLayerViewWithRelPos() : nullptr;
    // Answering false makes the base mode abort, so a missing or protected layer ends the creation
    // before a frame is built.
    if (!layerView || layerView->checkViewFlag(kLayerViewProtected))
        return false;
    // The delegate is asked last, and so only about places that can take a frame.
    return VRNCreationEditMode::shouldFinalizeCreationDragging();
}

void VRNFrameCreationEditMode::finalizeCreationDragging(VRNDraggingDescriptor *descriptor)
{
    auto docView = hostedDocView();
    if (!docView || !descriptor) {
        warnNotAHost();
        return;
    }
    platform::Error error;
    m_createdFrameRepresentation = addFrameToDocView(*docView, *descriptor, &error);
    // Both are tested, so a frame returned along with an error code also counts as a failure.
    if (!m_createdFrameRepresentation || error.code() != 0) {
        VRNCreationEditMode::finalizeCreationDragging(descriptor);
        // A delegate may refuse the frame without filling in the error; then both tests are false
        // and the creation ends without an alert.
        if (error.code() != 0 || !error.domain().isEmpty())
            presentErrorOnHost(error);
        return;
    }
    redisplayRubberBand(*descriptor, 1);
    VRNCreationEditMode::finalizeCreationDragging(descriptor);
}

std::shared_ptr<KPLFrameRepresentation> VRNFrameCreationEditMode::addFrameToDocView(
    KPLDocView &docView, const VRNDraggingDescriptor &descriptor, platform::Error *error)
{
    Rect rect = descriptor.mouseDraggedRect;
    // A plain click, or a drag along one axis, leaves a zero extent, which is replaced by the
    // initial one centred on the point. A click at (100, 100) with 200 x 200 gives (0, 0, 200,
    // 200). Each axis is treated alone, so a drag 150 wide and 0 high becomes 150 x 200.
    if (rect.size.width == 0) {
        rect.size.width = std::max(1.0, m_initialFrameSize.width);
        rect.origin.x -= rect.size.width / 2;
    }
    if (rect.size.height == 0) {
        rect.size.height = std::max(1.0, m_initialFrameSize.height);
        rect.origin.y -= rect.size.height / 2;
    }
    const Point center(rect.midX(), rect.midY());
    auto docViewPtr = std::static_pointer_cast<KPLDocView>(docView.self());
    // The layer is looked up under the frame's centre. The earlier check may have used another
    // point, so the layer and its protection have to be tested again.
    auto position = docView.createPosDescriptorForPoint(center, 17);
    auto model = docView.documentModel();
    auto layerView = position->selectedPageContainerLayerViewWithRelPos();
    auto layer = pageContainerLayerOfView(layerView);
    if (!model || !layer || layerView->checkViewFlag(kLayerViewProtected)) {
        // The mouse-down point lay over a layer, the frame's centre does not:
        // a frame needs a layer to live on.
        platform::setError(error, platform::Error::withDescription(
                                      VRNSorvinaCoreErrorDomain, 1,
                                      VRNSorvinaCore::localizedString(
                                          QStringLiteral("FrameCenterOverNoLayer"),
                                          QStringLiteral("VRNFrameCreationEditMode"))));
        return nullptr;
    }
    // From here on the geometry is in the layer view's coordinates.
    const Rect converted = docView.convertRectToView(rect, layerView.get());
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(Point(converted.midX(), converted.midY()));
    // Position and shape are kept apart: the prefix holds the centre and the rectangle lies around
    // the origin. A converted (40, 60, 100, 50) gives a prefix at (90, 85) and a rectangle (-50,
    // -25, 100, 50).
    const Rect centred(-converted.width() / 2, -converted.height() / 2, converted.width(),
                       converted.height());
    std::shared_ptr<KPLFrameRepresentation> frame;
    // A template wins over the shape entry and the styling, which are then not looked at.
    if (auto templateFrame = templateFrameRepresentation()) {
        frame = KPLFrameRepresentation::frameRepresentationWithTemplate(templateFrame, centred,
                                                                        prefix, model);
    } else {
        auto styles = model->frameStyleManager();
        // Styling 1 picks the text frame style and other values the graphics one. A missing style
        // manager, style or shape leaves the frame null, which is reported below as error 2.
        auto style = !styles               ? nullptr
                     : m_frameStyling == 1 ? styles->defaultTextFrameStyle()
                                           : styles->defaultGraphicsFrameStyle();
        auto entry = shapeEntry();
        auto shape = entry ? entry->shapeWithSize(converted.size) : nullptr;
        if (style && shape)
            frame = KPLFrameRepresentation::styledFrameRepresentationOfShape(shape, style, prefix,
                                                                             model);
    }
    if (!frame) {
        platform::setError(error, platform::Error::withDescription(
                                      VRNSorvinaCoreErrorDomain, 2,
                                      VRNSorvinaCore::localizedString(
                                          QStringLiteral("FrameCouldNotBeMade"),
                                          QStringLiteral("VRNFrameCreationEditMode"))));
        return nullptr;
    }
    // Outline and interior are only ever switched off here; without the flag the frame keeps what
    // its style or template gave it.
    if (m_frameCreationFlags & VRNFrameCreationNoOutline)
        frame->changeRepresentationFlag(kOutlineFlag, false);
    if (m_frameCreationFlags & VRNFrameCreationNoInterior)
        frame->changeRepresentationFlag(kInteriorFlag, false);
    // Unlike the two above, this flag is written in both cases, so it also overrides the value a
    // template brought along.
    frame->changeRepresentationFlag(kProportionalFlag,
                                    (m_frameCreationFlags & VRNFrameCreationKeepProportions) != 0);
    // Asked before the command exists, so the delegate can still change the frame, and a refusal
    // leaves nothing to undo.
    if (auto *frameDelegate = dynamic_cast<VRNFrameCreationEditModeDelegate *>(delegate()))
        if (!frameDelegate->frameCreationEditModeDidCreateFrameRepresentation(*this, frame, error))
            return nullptr;
    auto command = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
    const QString name = undoActionName();
    if (!name.isEmpty())
        command->setName(name);
    // The error is filled by whichever of the two steps fails, and processing is skipped when
    // preparing did not succeed.
    if (!command->prepareWithDestination(layer, frame, error) ||
        !VRNAppKit::processCommand(command, error))
        return nullptr;
    return frame;
}

void VRNFrameCreationEditMode::handleFirstClick(const platform::Event &event)
{
    // Without Option a first click does nothing here.
    if (quint64(event.modifierFlags()) & kOptionFlag)
        showFrameCreationPanelForMouseDescriptor(*mouseDescriptor());
}

void VRNFrameCreationEditMode::showFrameCreationPanelForMouseDescriptor(
    const VRNMouseDescriptor &mouse)
{
    auto docView = hostedDocView();
    if (!docView) {
        warnNotAHost();
        return;
    }
    // The panel path does not go through prepareForCreationDragging, so the selection is cleared
    // here as well.
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    const Rect proposed(mouse.mouseDownPoint, m_initialFrameSize);
    // The panel shows numbers relative to the current display origin; the inverse transform below
    // takes the typed ones back to document coordinates.
    const Rect shown = mappedRect(docView->toCurrentDisplayOriginTransform(), proposed);
    auto panel = VRNFrameCreationPanelController::frameCreationPanelWithRect(shown);
    if (panel->runModal() != 1) {
        // No rubber band has been drawn yet, so there is no descriptor to pass. The completion
        // block still runs, with false.
        abortCreationDragging(nullptr);
        return;
    }
    const Rect typed = mappedRect(docView->fromCurrentDisplayOriginTransform(), panel->frameRect());
    // Describes the typed rectangle as a drag between its opposite corners: (10, 20, 200, 100)
    // starts at (10, 20) and ends at (210, 120). The previous values equal the current ones, since
    // nothing else was shown before.
    VRNDraggingDescriptor drag;
    drag.valid = true;
    drag.mouseStartPoint = typed.origin;
    drag.mouseDraggedPoint = Point(typed.maxX(), typed.maxY());
    drag.previousDraggedPoint = drag.mouseDraggedPoint;
    drag.mouseDraggedRect = typed;
    drag.previousDraggingRect = typed;
    drag.modifierFlags = 0;
    // Takes the same route as a real drag, so the layer check, the delegate and the undo name
    // apply here too. The descriptor is a local and is valid only during this call.
    finishCreationDraggingWithDescriptor(&drag);
}

void VRNFrameCreationEditMode::cleanUp()
{
    auto view = hostingView();
    auto *scrollView = view ? dynamic_cast<VRNScrollView *>(view->enclosingScrollView()) : nullptr;
    // The overlay appears only during a drag, so after a click or the panel there may be none to
    // close.
    if (scrollView && m_overlayController->isShown())
        scrollView->closeOverlay(m_overlayController);
    // Whoever needs the created frame must take it in the completion block at the latest, as that
    // runs just before this.
    m_createdFrameRepresentation.reset();
    setUndoActionName(QString());
}
