// A document window of the layout view with its text tool.

#include "TextPaneFixture.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShapeCreatorProtocol.h"
#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNFrameCreationPanelController.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"
#include "TextSystem/KPLTextContainerController/KPLTextContainerController.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNImageAttachmentDialog/VRNImageAttachmentDialog.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextRulerOverlayViewController/VRNTextRulerOverlayViewController.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "VRNSorvinaAppKit.h"

#include "AppKit/TextAttachments/VRNLinkBackTextAttachment/VRNLinkBackTextAttachment.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"
#include "Commands/ApplicationCommands.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "Foundation/PropertyList.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Geometry/BezierPath.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Event.h"
#include "Interface/FontPanel.h"
#include "Interface/Hosts.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/TextInputClient.h"
#include "Interface/Window.h"
#include "LiveLink/LiveLink.h"
#include "LiveLinkTestSupport.h"
#include "LogCapture.h"
#include "Runtime/Log.h"
#include "TestPictures.h"
#include "TestSupport.h"
#include "Text/Font.h"
#include "Text/FontManager.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace texttooltests {

// stock list that these tests register in place of the stock shape lists.
class TextToolRectangleCreatorSide : public KPLVectorShapeCreatorProtocol
{
public:
    // Answers only to identifier 1 and returns null for any other number, so a caller has to check
    // the result before using it.
    KPLVectorShapePtr shape(quint64 identifier, const Size &size) override
    {
        if (identifier != 1)
            return nullptr;
        // The class name and identifier written into the shape are the same pair that
        // registerStockRectangle() puts in its list entry, so a change to one has to be made in
        // the other. The path comes last, from the requested size.
        auto made = KPLVectorShape::shape();
        made->setCreatorClassName(QStringLiteral("TextToolRectangleCreator"));
        made->setShapeIdentifier(1);
        build(*made, size);
        return made;
    }
    // Resizing and updating both replace the whole path instead of scaling the old one, so nothing
    // of the earlier outline survives.
    void setSizeOfShape(KPLVectorShape &shape, const Size &size) override { build(shape, size); }
    void updateShape(KPLVectorShape &shape, const Size &size) override { build(shape, size); }
    // With no size given, the shape's current bounds supply it. The size stays the same, but the
    // outline is rebuilt around the origin.
    void updateShape(KPLVectorShape &shape) override { build(shape, shape.bounds().size); }
    // The rectangle has no settings beyond its size, so decoding needs no follow-up and the two
    // getters below return null.
    void shapeHasBeenInitedWithCoder(KPLVectorShape &) override {}
    ObjectPtr vectorShapeViewModelForShape(KPLVectorShape &) override { return {}; }
    ObjectPtr editorViewControllerForShape(KPLVectorShape &) override { return {}; }

private:
    static void build(KPLVectorShape &shape, const Size &size)
    {
        // The rectangle is centred on the origin: a size of 40 by 20 runs from -20 to 20 across
        // and from -10 to 10 down.
        shape.setBezierPath(
            BezierPath::withRect({-size.width / 2, -size.height / 2, size.width, size.height}));
    }
};

// Empty on purpose: instances hold nothing, and the shape building is done by the class side
// attached to this class below.
class TextToolRectangleCreator : public Object
{
    PLATFORM_OBJECT(TextToolRectangleCreator, Object)
};

// Connects the class to the creator protocol. The class is also spelled out as a string in shape()
// and in registerStockRectangle(), so a rename has to reach those too.
PLATFORM_DEFINE_CLASS(TextToolRectangleCreator, [](Class &c) {
    c.setClassSide<KPLVectorShapeCreatorProtocol>(std::make_shared<TextToolRectangleCreatorSide>());
})

void registerStockRectangle()
{
    // A static local is initialised once per process, so the list is registered on the first call
    // only, although openTextPane() calls this for each pane.
    static const bool registered = [] {
        auto shapes = KPLVectorShapeList::createWithName(QStringLiteral("Text tool shapes"), 1,
                                                         KPLVectorShapeServerStockListsOwner);
        shapes->addEntry(KPLVectorShapeListEntry::createWithCreator(
            QStringLiteral("TextToolRectangleCreator"), 1));
        KPLVectorShapeServer::sharedVectorShapeServer()->registerList(shapes);
        return true;
    }();
    (void)registered;
}

// Returns null as soon as a step fails, so a test has to check the pane before using it. On
// success the creation tool is the active mode, the canvas is the first responder and the manager
// treats the canvas as its current document view.
std::unique_ptr<TextPane> openTextPane(quint64 pages, bool facing)
{
    if (!layoutviewtests::loadLayoutViewPlugIn())
        return nullptr;
    registerStockRectangle();
    // Whatever an earlier test of this process left pushed goes.
    VRNEditModeManager::sharedEditModeManager()->fallbackToTool();
    auto pane = std::make_unique<TextPane>();
    pane->shown = layoutviewtests::openDocument(pages, 0, facing);
    if (!pane->shown)
        return nullptr;
    // A sheet for each spread.
    const auto spreads = std::dynamic_pointer_cast<KPLPageLayoutManager>(
        pane->shown->document->model()->layoutPageManager());
    // The expected number is read from the layout manager and not taken from the pages argument,
    // because with facing pages two pages can share a spread and the two counts then differ.
    if (!spreads || !pane->shown->imposed(quint64(spreads->countPageContainerRepresentations())))
        return nullptr;
    pane->canvas = pane->shown->view();
    // The manager is shared by the whole process, so its modes and active tool outlive a pane.
    // That is why the steps below look before they add or switch anything.
    pane->manager = VRNEditModeManager::sharedEditModeManager();
    // The program registers the framework's creation mode at launch.
    if (!pane->manager->editModeWithIdentifier(VRNFrameCreationEditModeIdentifier)) {
        // Added only when the lookup found nothing, so a second pane in the same process does not
        // register the mode twice.
        pane->manager->addEditMode(create<VRNFrameCreationEditMode>());
        pane->manager->processChanges();
    }
    pane->tool =
        pane->manager->editModeWithIdentifier(QStringLiteral("DDVTextCreationToolIdentifier"));
    pane->textMode =
        pane->manager->editModeWithIdentifier(QStringLiteral("DDVTextEditModeIdentifier"));
    if (!pane->tool || !pane->textMode)
        return nullptr;
    // An earlier test in this process may have left the tool active.
    if (pane->manager->activeEditMode() != pane->tool)
        pane->manager->setBaseEditMode(pane->tool);
    // Checked again after the switch, because the tests rely on the tool really being active and
    // not just on having asked for it.
    if (pane->manager->activeEditMode() != pane->tool)
        return nullptr;
    pane->shown->window->makeFirstResponder(pane->canvas);
    (void)QTest::qWaitForWindowExposed(pane->shown->window->widget());
    // What the inspector registry tells the manager about the main window.
    pane->manager->inspectDocument(pane->shown->document);
    // The document, its editor controller and the focused view are reported in that order, and the
    // check below confirms that the manager ended up with this pane's canvas.
    pane->manager->inspectEditorViewController(pane->shown->pane());
    pane->manager->inspectedFirstResponderChanged(pane->canvas);
    if (pane->manager->currentDocumentView() != pane->canvas)
        return nullptr;
    testsupport::spinEventLoop(50);
    return pane;
}

// Text frames (document rectangles) on the first page, linked into one
// flow in the given order, holding the text in 12 pt Nimbus Sans.
QList<KPLFrameRepresentationPtr> addTextFrames(TextPane &pane, const QList<Rect> &rects,
                                               const QString &text)
{
    // The result is in the order of the rectangles. An empty list means that a step failed, but
    // frames added in earlier passes stay in the document. The caller must pass at least one
    // rectangle, since the text goes into the first frame's storage.
    QList<KPLFrameRepresentationPtr> frames;
    const auto docView = pane.docView();
    const auto model = docView->documentModel();
    for (const Rect &rect : rects) {
        // The layer is looked up at the centre of the rectangle, so the centre has to lie over the
        // page that is to receive the frame.
        auto position = docView->createPosDescriptorForPoint(Point(rect.midX(), rect.midY()), 17);
        auto layerView = position->selectedPageContainerLayerViewWithRelPos();
        auto layer = VRNGenericEditMode::pageContainerLayerOfView(layerView);
        if (!layer)
            return {};
        // The rectangle is split in two: the prefix carries its origin in layer coordinates and
        // the path starts at zero. A converted rectangle at (50, 50) sized 300 by 100 becomes a
        // translation by (50, 50) and a path from (0, 0) to (300, 100).
        const Rect converted = docView->convertRectToView(rect, layerView.get());
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateTo(converted.origin);
        auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(
                BezierPath::withRect(Rect(Point(), converted.size))),
            prefix, model);
        // Each frame starts with a text content of its own; the frames after the first are then
        // joined to the first one's pipe.
        auto content =
            KPLContent::contentOfContentType(model->contentTypeForKey(KPLTextContentType));
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        if (!frames.isEmpty()) {
            // Inserting at the current count appends, which keeps the flow in the order of the
            // rectangles.
            const auto pipe = frames.first()->contentRepresentation()->contentPipe();
            pipe->insertContentRepresentation(frame->contentRepresentation(),
                                              pipe->countOfPipedContentRepresentations());
        }
        auto command = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
        Error error;
        // The command is processed only if preparing it succeeded, because the or stops at the
        // first failure.
        if (!command->prepareWithDestination(layer, frame, &error) ||
            !VRNAppKit::processCommand(command, &error))
            return {};
        frames.append(frame);
    }
    const auto storage = KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
        frames.first()->contentRepresentation()->content().get());
    // If the font is not installed a default Font is used instead, so the text still appears but
    // glyph positions and line breaks can differ.
    const auto font = Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), 12);
    // The range covers the whole storage, so whatever it held before is replaced and not added to.
    storage->replaceCharactersInRange(
        Range(0, storage->length()),
        AttributedString(text, {{FontAttributeName, QVariant::fromValue(font ? *font : Font())}}));
    // Lets queued work run before callers ask for container views or glyph positions.
    testsupport::spinEventLoop(100);
    return frames;
}

VRNTextStoragePtr storageOf(const KPLFrameRepresentationPtr &frame)
{
    return KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
        frame->contentRepresentation()->content().get());
}

// The text container view of the frame's first column in the pane.
KPLTextContainerViewPtr containerViewOf(TextPane &pane, const KPLFrameRepresentationPtr &frame)
{
    // Only the first column is considered; a frame without columns gives null.
    const auto columns =
        KPLTextFrameTypeHandler::textContainerRepresentationsOfContentRepresentation(
            *frame->contentRepresentation());
    if (columns.isEmpty())
        return nullptr;
    // A column can have several controllers, and not each one need be a text container controller
    // or belong to this pane. The view is accepted only if its document view is the pane's own.
    for (const KPLObjectPtr &owner : columns.first()->controllers())
        if (auto *controller = dynamic_cast<KPLTextContainerController *>(owner.get()))
            if (auto view = std::dynamic_pointer_cast<KPLTextContainerView>(controller->view()))
                if (view->documentView() == pane.docView().get())
                    return view;
    return nullptr;
}

// The document point at the fraction (0 left, 1 right) across the glyph of
// the character, on its line's middle.
Point pointInCharacter(const KPLTextContainerViewPtr &view, qint64 character, double fraction)
{
    // Goes from character to glyph to the glyph's rectangle in the container. With a left edge of
    // 10, a width of 8 and a fraction of 0.25 the x is 12; fractions 0 and 1 give the two edges.
    VRNLayoutManager *manager = view->textLayoutManager();
    const qint64 glyph = manager->glyphIndexForCharacterAtIndex(character);
    const Rect r = manager->boundingRectForGlyphRange(Range(glyph, 1), view->textContainer());
    const Point inContainer(r.minX() + r.width() * fraction, r.midY());
    // Container coordinates start at the corner of the path's bounds, so that corner is added
    // before converting. With bounds starting at (5, 3), container point (12, 7) becomes (17, 10)
    // in the view.
    const Point inView(inContainer.x + view->pathBounds().minX(),
                       inContainer.y + view->pathBounds().minY());
    return view->convertPointToView(inView, nullptr);
}

void click(TextPane &pane, const Point &p, Qt::KeyboardModifiers modifiers)
{
    // The pointer is moved and the move handled first, so the view already has it over the target
    // when the button goes down.
    QTest::mouseMove(pane.handle(), pane.at(p));
    testsupport::spinEventLoop(20);
    QTest::mouseClick(pane.handle(), Qt::LeftButton, modifiers, pane.at(p));
    // Past the double-click interval.
    testsupport::spinEventLoop(450);
}

// Presses at the first point, visits the others and releases at the last. The list needs at least
// one point.
void drag(TextPane &pane, const QList<Point> &points)
{
    QList<QPoint> path;
    for (const Point &p : points)
        path.append(pane.at(p));
    bool released = false;
    QTest::mouseMove(pane.handle(), path.first());
    QTest::mousePress(pane.handle(), Qt::LeftButton, {}, path.first());
    // Timers deliver the moves and the release, so they also arrive if handling one of them runs
    // an event loop of its own. With three points the moves come at 150 and 230 ms and the release
    // at 390 ms.
    int delay = 150;
    for (qsizetype i = 1; i < path.size(); ++i, delay += 80) {
        const QPoint p = path.at(i);
        QTimer::singleShot(delay, [&pane, p] { QTest::mouseMove(pane.handle(), p); });
    }
    const QPoint last = path.last();
    QTimer::singleShot(delay + 80, [&pane, &released, last] {
        QTest::mouseRelease(pane.handle(), Qt::LeftButton, {}, last);
        released = true;
    });
    // The release timer writes to a local variable, so it has to fire before this function
    // returns. With up to 60 points it is due at 4950 ms at the latest, within the limit; longer
    // paths need a larger one.
    testsupport::spinUntil([&] { return released; }, 5000);
    testsupport::spinEventLoop(450);
}

// The flow's current container view while a flow of the document view is
// being edited, else null.
KPLTextContainerView *editedView(TextPane &pane)
{
    for (const KPLObjectPtr &owner :
         pane.docView()->ownersOfKind(KPLTextContainerViewSharing::staticClass())) {
        // Both conditions count: a flow may be in editing without a current view. The first match
        // wins, and the caller gets a plain pointer that it does not own.
        auto sharing = std::static_pointer_cast<KPLTextContainerViewSharing>(owner);
        if (sharing->isEditing() && sharing->currentTextContainerView())
            return sharing->currentTextContainerView();
    }
    return nullptr;
}

Range selectionOf(TextPane &pane)
{
    KPLTextContainerView *view = editedView(pane);
    // NotFound with length 0 means that nothing is being edited, which keeps it apart from a caret
    // at the start of the text, a range at 0 with length 0.
    return view ? view->selectedRange() : Range(Range::NotFound, 0);
}

// Despite the name no key is pressed: the text is put in by addTextFrames() and one click then
// starts editing at the chosen character. A null view in the result means that editing did not
// start, even if the frame was made.
TypedFrame typeIntoNewFrame(TextPane &pane, const QString &text, qint64 character, double fraction)
{
    const Rect page = pane.pageRect();
    TypedFrame typed;
    typed.frames = addTextFrames(pane, {Rect(page.minX() + 50, page.minY() + 50, 300, 100)}, text);
    const auto view =
        typed.frames.isEmpty() ? nullptr : containerViewOf(pane, typed.frames.first());
    if (!view)
        return typed;
    // The click is made with the creation tool that openTextPane() left active; hitting existing
    // text is expected to switch to the text mode, which the next line checks.
    click(pane, pointInCharacter(view, character, fraction));
    if (pane.manager->activeEditMode() == pane.textMode)
        typed.view = view;
    return typed;
}

namespace {

// Walks the tree depth first and adds a frame before anything nested in it. A frame counts as text
// if the handler finds a text storage for its content, so picture frames are passed over but still
// searched.
void collectTextFrames(const KPLObjectPtr &container, QList<KPLFrameRepresentationPtr> &frames)
{
    // An object that is not a container gives a null wrapper, which is tested before the count and
    // ends the recursion at the leaves.
    const VRNRepresentationContainer subs(container);
    for (qint64 i = 0; !subs.isNull() && i < subs.count(); ++i) {
        const KPLRepresentationPtr sub = subs.at(i);
        const auto frame = std::dynamic_pointer_cast<KPLFrameRepresentation>(sub);
        const auto content = frame ? frame->contentRepresentation() : nullptr;
        if (content && KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
                           content->content().get()))
            frames.append(frame);
        collectTextFrames(sub, frames);
        // Frames can be nested in a frame's content as well as directly below a representation, so
        // both branches are followed.
        if (content && content->content())
            collectTextFrames(content->content(), frames);
    }
}

} // namespace

QList<KPLFrameRepresentationPtr> textFramesOfFirstPage(const KPLDoc &model)
{
    QList<KPLFrameRepresentationPtr> frames;
    const auto spreads = std::dynamic_pointer_cast<KPLPageLayoutManager>(model.layoutPageManager());
    // An empty list stands for a layout of another kind, a document without page containers, or a
    // page without text frames alike.
    if (!spreads || spreads->pageContainerRepresentations().isEmpty())
        return frames;
    const auto page = spreads->pageContainerRepresentations().first()->pageContainer();
    // The result follows the order of the layers first, then the order within each layer.
    for (const auto &layer : page->containerLayerRepresentationsOfDocumentLayers())
        collectTextFrames(layer->pageContainerLayer(), frames);
    return frames;
}

QList<KPLFrameRepresentationPtr> textFramesOfFirstPage(TextPane &pane)
{
    return textFramesOfFirstPage(*pane.shown->document->model());
}

void saveScreenshot(TextPane &pane, const QString &name)
{
    // Gives pending repaints time to run, so that the picture shows the state after the last
    // action. grab() renders the widget itself, so other windows on the screen do not appear in
    // it.
    testsupport::spinEventLoop(100);
    const QString path = testsupport::screenshotPath(name);
    pane.shown->window->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
}

} // namespace texttooltests
