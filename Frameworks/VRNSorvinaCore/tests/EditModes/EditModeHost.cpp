/*
 * Builds the on-screen document window that the edit-mode tests drive with real Qt events, and the
 * helpers that find places on its pages. The constructor creates the document, puts a host view
 * inside a scroll view inside a window, scrolls the first sheet into view and points the shared
 * edit-mode manager at the result; the destructor takes the shared registrations back. Points move
 * between three systems: document coordinates, the host's widget pixels and the coordinates of the
 * layer that holds the frames. The helpers read the document view without checking it, so a test
 * must first see that a document was made.
 */
#include "EditModeHost.h"

#include "ContentFixtures.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShapeCreatorProtocol.h"
#include "EditModes/Generic/VRNGenericEditMode.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindow.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include "Foundation/UndoManager.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Window.h"

#include "TestSupport.h"

#include <QTest>
#include <QWidget>

#include <cmath>

namespace edittests {

namespace {

// Plain rectangles centred on the origin: the shape of the default area
// entry of the tests.
class EditTestRectangleCreatorSide : public KPLVectorShapeCreatorProtocol
{
public:
    KPLVectorShapePtr shape(quint64 identifier, const platform::Size &size) override
    {
        // Identifier 1 is the one the constructor puts in its list entry; any other gets no shape.
        if (identifier != 1)
            return nullptr;
        auto made = KPLVectorShape::shape();
        made->setCreatorClassName(QStringLiteral("EditTestRectangleCreator"));
        made->setShapeIdentifier(1);
        build(*made, size);
        return made;
    }
    void setSizeOfShape(KPLVectorShape &shape, const platform::Size &size) override
    {
        build(shape, size);
    }
    void updateShape(KPLVectorShape &shape, const platform::Size &size) override
    {
        build(shape, size);
    }
    // With no size given, the path is rebuilt at the shape's present size, which also centres it
    // on the origin again.
    void updateShape(KPLVectorShape &shape) override { build(shape, shape.bounds().size); }
    void shapeHasBeenInitedWithCoder(KPLVectorShape &) override {}
    platform::ObjectPtr vectorShapeViewModelForShape(KPLVectorShape &) override { return {}; }
    platform::ObjectPtr editorViewControllerForShape(KPLVectorShape &) override { return {}; }

private:
    static void build(KPLVectorShape &shape, const platform::Size &size)
    {
        // A size of 200 by 100 gives the rectangle (-100, -50, 200, 100).
        shape.setBezierPath(platform::BezierPath::withRect(
            {-size.width / 2, -size.height / 2, size.width, size.height}));
    }
};

// Carries no behaviour of its own; it is the named class to which the creator side is attached,
// and the shape list entry refers to it by that name as a string.
class EditTestRectangleCreator : public platform::Object
{
    PLATFORM_OBJECT(EditTestRectangleCreator, platform::Object)
};

PLATFORM_DEFINE_CLASS(EditTestRectangleCreator, [](platform::Class &c) {
    c.setClassSide<KPLVectorShapeCreatorProtocol>(std::make_shared<EditTestRectangleCreatorSide>());
})

} // namespace

PLATFORM_DEFINE_CLASS(EditHost, [](platform::Class &) {})

platform::AffineTransform EditHost::originTransform() const
{
    // The host exists before its document view does, so until then both transforms are the
    // identity.
    return docView ? docView->transform() : platform::AffineTransform();
}

platform::AffineTransform EditHost::inverseOriginTransform() const
{
    return docView ? docView->inverseTransform() : platform::AffineTransform();
}

void EditHost::drawRect(const platform::Rect &dirty, platform::GraphicsContext &context)
{
    context.setFillColor(platform::Color::calibratedGray(0.75));
    context.fillRect(dirty);
    // A draw that comes before the document view is attached leaves just the grey background.
    if (!docView)
        return;
    // The document tree takes the dirty rectangle in host coordinates; the handles and the edit
    // mode after it take it converted to document coordinates.
    docView->drawInHostRect(dirty, KPLDrawingShowsGuides | KPXDrawingShowsFrameHelpLines);
    // The handles over everything, at screen size.
    docView->displayGrabpointsRect(docView->inverseTransformRect(dirty), {1 / zoom, 1 / zoom});
    // The edit mode draws in document coordinates, so the view's transform is applied around its
    // call and then taken off the context again.
    context.saveGState();
    context.concatCTM(docView->transform());
    VRNEditModeManager::sharedEditModeManager()->drawRect(docView->inverseTransformRect(dirty));
    context.restoreGState();
}

// If no document can be made, the constructor returns early and leaves the window, host and shapes
// null, which is why the destructor tests each of them.
EditWindow::EditWindow(quint64 pageCount)
{
    document = domains.makeDocument(coretests::defaultDocumentSettings(pageCount));
    if (!document)
        return;
    document->undoManager()->setGroupsByEvent(true);
    coretests::registerTestContentTypes(*document->model()->contentTypeRegistry());
    shapes = KPLVectorShapeList::createWithName(QStringLiteral("Edit test shapes"), 1,
                                                KPLVectorShapeServerStockListsOwner);
    shapes->addEntry(
        KPLVectorShapeListEntry::createWithCreator(QStringLiteral("EditTestRectangleCreator"), 1));
    // The server is shared by the whole process, so the list is kept in a member for the
    // destructor to unregister.
    KPLVectorShapeServer::sharedVectorShapeServer()->registerList(shapes);

    window = platform::create<VRNEditorWindow>(platform::Rect(20, 20, 1300, 1100), 1u | 2u | 8u);
    scroller = platform::create<VRNScrollView>(platform::Rect(0, 0, 1300, 1100));
    scroller->setWantsViewOverlayContainer(true);
    window->contentView()->addSubview(scroller);
    host = platform::create<EditHost>(platform::Rect(0, 0, 1300, 1100));
    host->scroller = scroller;
    host->model = document->documentViewModel();
    host->imposing = platform::create<VRNPrintImposingController>();
    scroller->setDocumentView(host);
    // Needs the host's model set above; the host holds it weakly, hence the lock.
    host->docView = KPLDocView::createForSystemView(host, host->model.lock());
    host->docView->setGrabpointsEditable(true);
    // Must come before the sheet views are read below, where the first one is taken without a
    // check.
    host->docView->impose();
    window->makeKeyAndOrderFront(nullptr);
    window->makeFirstResponder(host);
    (void)QTest::qWaitForWindowExposed(window->widget());
    testsupport::spinEventLoop(50);
    // The first sheet in view, its top left corner 40 points in.
    const platform::Rect sheet =
        host->docView->convertRectToHost(host->docView->sheetViews().first()->transformedBounds());
    // A sheet whose corner is at (300, 200) in the host scrolls to (260, 160), which leaves the
    // margin on both sides.
    host->scrollPoint({sheet.minX() - 40, sheet.minY() - 40});
    testsupport::spinEventLoop(20);
    // After the scroll the document view is told which part of it shows, in its own coordinates.
    host->docView->documentVisibleRectChanged(
        host->docView->inverseTransformRect(*host->visibleRect()));
    auto manager = VRNEditModeManager::sharedEditModeManager();
    manager->inspectDocument(document);
    manager->inspectDocumentView(host);
    // A generic mode at the bottom of the stack, as the select tool is in
    // the application.
    baseMode = VRNEditMode::baseTool<VRNGenericEditMode>();
    baseMode->setIdentifier(QStringLiteral("edittests.base"));
    manager->registerDefaultTool(baseMode);
    manager->setBaseEditMode(baseMode);
}

EditWindow::~EditWindow()
{
    auto manager = VRNEditModeManager::sharedEditModeManager();
    // Pops whatever modes a test left behind, down to the last one; the loop also ends when a pop
    // is refused, so it cannot spin forever.
    while (manager->editModeStack().size() > 1 && manager->popEditModeFromStack()) {
    }
    // The manager outlives this window, so it must let go of the host and the document before they
    // are destroyed.
    manager->inspectDocumentView(nullptr);
    manager->inspectDocument(nullptr);
    if (shapes)
        KPLVectorShapeServer::sharedVectorShapeServer()->unregisterList(shapes.get());
    // Runs while the view and the model both still exist, as the members are destroyed only after
    // this body.
    if (host && host->docView)
        host->docView->setDocumentViewModel(nullptr);
    if (window)
        window->close();
}

QWidget *EditWindow::widget() const
{
    return host->widget();
}

QPoint EditWindow::toWidget(const platform::Point &documentPoint) const
{
    // Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11.
    const platform::Point p = host->docView->transformPoint(documentPoint);
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

platform::Point EditWindow::onPixel(const platform::Point &documentPoint) const
{
    // Goes to the pixel and back. At a plain zoom of 2, x = 10.3 maps to 20.6, rounds to 21 and
    // returns as 10.5.
    const QPoint pixel = toWidget(documentPoint);
    return host->docView->inverseTransformPoint(platform::Point(pixel.x(), pixel.y()));
}

platform::Rect EditWindow::firstPage() const
{
    return host->docView->sheetViews().first()->transformedBounds();
}

namespace {

std::shared_ptr<KPXAbstractView> layerViewAt(const KPLDocViewPtr &docView, const platform::Point &p)
{
    return docView->createPosDescriptorForPoint(p, 17)->selectedPageContainerLayerViewWithRelPos();
}

KPLPageContainerLayerRepresentationPtr firstLayer(const VRNDocumentPtr &document)
{
    const auto model = document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    return layout->pageContainerRepresentations()
        .first()
        ->pageContainer()
        ->containerLayerRepresentationForLayerIndex(0);
}

} // namespace

QList<KPLRepresentationPtr> EditWindow::framesOfFirstSpread() const
{
    QList<KPLRepresentationPtr> frames;
    // Master frames share the layer with ordinary ones and are skipped, so the tests can count
    // only the frames they added.
    for (const auto &item : firstLayer(document)->pageContainerLayer()->subRepresentations())
        if (!std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(item))
            frames.append(item);
    return frames;
}

platform::Rect EditWindow::toLayer(const platform::Rect &documentRect) const
{
    // The layer under the rectangle's centre decides, even if its edges reach beyond that layer.
    auto layerView = layerViewAt(host->docView, documentRect.center());
    return host->docView->convertRectToView(documentRect, layerView.get());
}

platform::Rect EditWindow::toDocument(const platform::Rect &layerRect) const
{
    // A rectangle in layer coordinates can't tell which layer it belongs to, so the one under the
    // middle of the first page is used; the result holds for frames of that layer only.
    auto layerView = layerViewAt(host->docView, firstPage().center());
    return layerView->convertRectToView(layerRect, host->docView.get());
}

KPLFrameRepresentationPtr EditWindow::addFrame(const platform::Rect &documentRect,
                                               const std::optional<QString> &text)
{
    // The path is centred on the origin and the prefix moves it into place. A layer rectangle
    // (100, 200, 80, 40) gives the path (-40, -20, 80, 40) moved to (140, 220), so its corner
    // lands on (100, 200) again.
    const platform::Rect inLayer = toLayer(documentRect);
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(inLayer.center());
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(
            {-inLayer.width() / 2, -inLayer.height() / 2, inLayer.width(), inLayer.height()})),
        prefix, document->model());
    frame->setSelectable(true);
    // An empty string still gives the frame a string content; only a missing text leaves the
    // content unset.
    if (text)
        frame->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
            coretests::stringContent(*text)));
    // The frame goes to layer 0 of the first spread whatever the rectangle, so callers should pass
    // one that lies there.
    firstLayer(document)->pageContainerLayer()->addSubRepresentation(frame);
    testsupport::spinEventLoop(10);
    return frame;
}

void EditWindow::screenshot(const QString &name) const
{
    const QString path = testsupport::screenshotPath(name);
    // Grabs the whole window rather than the host, so that overlays above the scroll view are in
    // the picture.
    window->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
}

} // namespace edittests
