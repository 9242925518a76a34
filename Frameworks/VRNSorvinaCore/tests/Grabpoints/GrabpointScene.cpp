/*
 * Puts a document with two frames into a live window and turns mouse and key events on it into
 * grabpoint operations of the document view. A press looks up the handle under the pointer and
 * stores the prepared operation in the host's drag pointer; moves feed it, and a release or Escape
 * takes it out and ends it. The scene functions build the window step by step, add frames, and map
 * between representations, views, handles and host points. Tearing a scene down undoes the shared
 * edit mode state first, then detaches the document view, then closes the window.
 */
#include "GrabpointScene.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Event.h"

#include "TestSupport.h"

#include <QTest>
#include <QWidget>

PLATFORM_DEFINE_CLASS(GrabpointDragHost, [](platform::Class &) {})

void GrabpointDragHost::drawRect(const platform::Rect &dirty, platform::GraphicsContext &context)
{
    // The base draws first so that the handles end up on top of the page.
    DocViewTestHost::drawRect(dirty, context);
    // The host enters the scroll view before its document view is created, so a draw can find none
    // yet.
    if (!docView)
        return;
    // The handles over the page, at their screen size (100 %).
    docView->displayGrabpointsRect({-1e6, -1e6, 2e6, 2e6}, {1, 1});
}

// Goes from the event to host coordinates and from there to the document;
// GrabpointScene::hostPoint goes the opposite way.
platform::Point GrabpointDragHost::documentPoint(const platform::Event &event) const
{
    return docView->convertPointFromHost(event.locationInView(*this));
}

void GrabpointDragHost::mouseDown(const platform::Event &event)
{
    // Key events go to the first responder, so without this an Escape during the drag would not
    // reach keyDown.
    window()->makeFirstResponder(std::dynamic_pointer_cast<platform::Responder>(self()));
    const platform::Point point = documentPoint(event);
    const auto descriptor = docView->createPosDescriptorForPoint(point, 17);
    platform::Point bias;
    KPXAbstractViewPtr owner;
    VRNGrabpointRepresentationPtr handle =
        descriptor ? descriptor->grabpointWithBiasOffset(&bias, &owner) : nullptr;
    if (!handle)
        return;
    // A handle that is already selected skips this block, so the existing selection stays as it is
    // for the drag.
    if (!handle->isSelected() && handle->isSelectable()) {
        docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
        handle->setSelected(true);
        // The selected view made its handles anew: take the new one.
        descriptor->updateForPoint(point, 17);
        handle = descriptor->grabpointWithBiasOffset(&bias, &owner);
        if (!handle)
            return;
    }
    // Refreshed after the possible selection change above and before the operation is prepared, so
    // that it does not describe the earlier selection.
    docView->selectionDescriptor()->update();
    platform::Error error;
    drag = docView->prepareGrabpointDragging(handle, owner, event.modifierFlags(), &error);
}

void GrabpointDragHost::mouseDragged(const platform::Event &event)
{
    if (!drag)
        return;
    // Changed modifiers are reported before the move, so that the new position is handled under
    // the keys now held.
    if (event.modifierFlags() != drag->modifierFlags())
        docView->grabpointOperationModifierFlagsChanged(*drag, event.modifierFlags());
    docView->masterGrabpointOfOperationHasBeenMovedTo(*drag, documentPoint(event));
}

void GrabpointDragHost::mouseUp(const platform::Event &event)
{
    if (!drag)
        return;
    // The release counts as a last move, so the operation ends at the release point even if no
    // drag event arrived there.
    mouseDragged(event);
    // Moving the pointer out leaves drag null before the operation finishes, so further moves or
    // releases return early until a new press sets it.
    const auto finished = std::move(drag);
    docView->finishGrabpointDragging(*finished);
}

void GrabpointDragHost::keyDown(const platform::Event &event)
{
    // Escape is taken only while a drag runs; otherwise it goes on like other keys. The release
    // that follows an abort finds drag null and does nothing.
    if (drag && event.charactersIgnoringModifiers() == QString(QChar(platform::EscapeCharacter))) {
        const auto aborted = std::move(drag);
        docView->abortGrabpointDragging(*aborted);
        return;
    }
    platform::View::keyDown(event);
}

namespace grabpointtests {

// Also runs for a scene that showGrabpointScene gave up on halfway, hence the checks: host and
// window may be null and editing still false.
GrabpointScene::~GrabpointScene()
{
    if (editing) {
        const VRNEditModeManagerPtr manager = VRNEditModeManager::sharedEditModeManager();
        manager->popEditModeFromStack();
        manager->inspectDocumentView(nullptr);
    }
    if (host && host->docView)
        host->docView->setDocumentViewModel(nullptr);
    if (window)
        window->close();
}

// Takes the first view that is fully opaque, not hidden and still has a superview, or returns null
// if none qualifies.
KPXAbstractViewPtr GrabpointScene::viewOf(const KPLRepresentationPtr &representation) const
{
    const QList<KPXAbstractViewPtr> views =
        KPXAbstractView::viewsOfControlledRepresentation(*representation, view().get());
    // Not a ghost of a drag, nor a view its superview has let go.
    for (const KPXAbstractViewPtr &candidate : views)
        if (candidate->alpha() == 1.0 && !candidate->isHidden() && candidate->superview())
            return candidate;
    return nullptr;
}

void GrabpointScene::select(const QList<KPXAbstractViewPtr> &views) const
{
    // Clearing first makes the result exactly the given views; an empty list just deselects.
    view()->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    for (const KPXAbstractViewPtr &item : views) {
        item->setSelected(true);
        item->recreateGrabpoints();
    }
    view()->selectionDescriptor()->update();
}

// Returns the first match. A negative tag matches any handle with the identifier, while tag 0 is a
// real filter that accepts only tag 0.
VRNGrabpointRepresentationPtr GrabpointScene::handleOf(const KPXAbstractViewPtr &view,
                                                       quint64 identifier, qint64 tag)
{
    for (const VRNGrabpointRepresentationPtr &handle : view->allGrabpoints())
        if (handle->identifier() == identifier && (tag < 0 || handle->tag() == tag))
            return handle;
    return nullptr;
}

QPoint GrabpointScene::hostPoint(const platform::Point &documentPoint) const
{
    // An empty rectangle stands in for the point, so its minimum corner is the converted point.
    // Rounding to whole pixels can shift each axis by up to half a pixel: 100.5 becomes 101.
    const platform::Rect host = view()->convertRectToHost({documentPoint, platform::Size()});
    return QPoint(qRound(host.minX()), qRound(host.minY()));
}

// The path is centred on the origin and the transform alone carries the position. A 200 x 150
// frame gets the path rectangle (-100, -75, 200, 150), and its translation equals its centre. The
// page index counts from 0 and must exist.
KPLFrameRepresentationPtr GrabpointScene::addFrame(qint64 page, const platform::Point &centre,
                                                   const platform::Size &size) const
{
    const std::shared_ptr<KPLDoc> model = document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const KPLPageRepresentationPtr target = layout->pageRepresentations().at(page);
    const auto spread = layout->pageContainerRepresentationsForPages({target}).first();
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy(centre);
    auto added = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(
            {-size.width / 2, -size.height / 2, size.width, size.height})),
        prefix, model);
    spread->pageContainer()
        ->containerLayerRepresentationForLayerIndex(0)
        ->pageContainerLayer()
        ->addSubRepresentation(added);
    return added;
}

// Returns null if the document cannot be made or imposing fails; the partly built scene then
// cleans up after itself.
std::unique_ptr<GrabpointScene> showGrabpointScene()
{
    // As the application registers it: a frame's contents follow its drags.
    platform::UserDefaults::standardUserDefaults()->registerDefaults(
        {{VRNSVGeometryTransformContent, true}});
    auto scene = std::make_unique<GrabpointScene>();
    scene->document = scene->domains.makeDocument(coretests::defaultDocumentSettings(3));
    if (!scene->document)
        return nullptr;
    scene->window =
        platform::create<platform::Window>(platform::Rect(20, 20, 1000, 1100), 1u | 2u | 8u);
    auto scroller = platform::create<platform::ScrollView>(platform::Rect(0, 0, 1000, 1100));
    scene->window->contentView()->addSubview(scroller);
    auto host = platform::create<GrabpointDragHost>(platform::Rect(0, 0, 1000, 1100));
    host->scroller = scroller;
    host->model = scene->document->documentViewModel();
    host->imposing = platform::create<VRNPrintImposingController>();
    scroller->setDocumentView(host);
    host->docView = KPLDocView::createForSystemView(host, host->model.lock());
    scene->host = host;
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(
        scene->document->model()->layoutPageManager());
    const platform::Rect paper = layout->pageRepresentations().first()->transformedBounds();
    // Measured from the paper's corner, this frame covers 100 to 300 across and 100 to 250 down;
    // the other covers 370 to 470 and 450 to 550, so they do not overlap.
    scene->frame =
        scene->addFrame(0, {paper.minX() + 200, paper.minY() + 175}, platform::Size(200, 150));
    scene->other =
        scene->addFrame(0, {paper.minX() + 420, paper.minY() + 500}, platform::Size(100, 100));
    // Imposed once both frames are in the document.
    if (!host->docView->impose())
        return nullptr;
    scene->window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(scene->window->widget());
    testsupport::spinEventLoop(50);
    // The visible rectangle is in host coordinates and is converted to document coordinates before
    // it is passed on.
    host->docView->documentVisibleRectChanged(
        host->docView->inverseTransformRect(*host->visibleRect()));
    // Handles are usable as the active edit mode says: a plain mode allows
    // them all.
    const VRNEditModeManagerPtr manager = VRNEditModeManager::sharedEditModeManager();
    manager->inspectDocumentView(host);
    auto mode = platform::create<VRNEditMode>();
    mode->setIdentifier(QStringLiteral("grabpoints.tests"));
    // Remembers whether the push succeeded, so that the destructor pops only a mode this scene put
    // on the shared stack.
    scene->editing = manager->pushEditModeToStack(mode, nullptr);
    // Every sheet makes its content now, so that views of all pages exist.
    for (const KPLSheetViewPtr &sheet : host->docView->sheetViews()) {
        const platform::Rect bounds = sheet->transformedBounds();
        // The returned descriptor is dropped; the lookup at the sheet's middle is made for its
        // side effect.
        host->docView->createPosDescriptorForPoint({bounds.midX(), bounds.midY()}, 17);
    }
    return scene;
}

// The result holds copies, so a placement taken before a drag stays unchanged and can be compared
// exactly after an undo or abort.
Placement placementOf(const KPLRepresentation &representation)
{
    return {representation.transform(), representation.pathBounds(),
            representation.representationFlags()};
}

} // namespace grabpointtests
