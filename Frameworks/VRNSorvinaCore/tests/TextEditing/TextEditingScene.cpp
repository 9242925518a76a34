/*
 * Builds a live text-editing scene for tests: a document with text frames chained in one content
 * pipe, shown in one or two real windows. The constructor makes the document and frames, then
 * opens the first window, whose host view routes key and mouse events to the text container views
 * the document view knows. Tests set text through the storage of the first frame's content, then
 * look up views per frame and window, or grab pixels. Both windows draw on the same document, so
 * the destructor detaches their document views from the model before closing them.
 */
#include "TextEditingScene.h"

#include "TextSystem/VRNImageAttachmentDialog/VRNImageAttachmentDialog.h"

#include "Interface/Application.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "TextSystem/KPLTextContainerController/KPLTextContainerController.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"

#include "AppKit/Views/VRNScrollView/VRNScrollView.h"

#include "Foundation/UndoManager.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Event.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"

#include "TestSupport.h"

#include <QWidget>
#include <functional>

namespace texteditingtests {

using platform::Rect;

PLATFORM_DEFINE_CLASS(TextHost, [](platform::Class &) {})

std::shared_ptr<KPLTextContainerViewSharing> TextHost::editedSharing() const
{
    if (!docView)
        return nullptr;
    // The query filters by class, which is what makes the unchecked static cast below valid. The
    // first owner with a current text container view wins; with none, nothing is being edited and
    // the result is null.
    for (const KPLObjectPtr &owner :
         docView->ownersOfKind(KPLTextContainerViewSharing::staticClass())) {
        auto sharing = std::static_pointer_cast<KPLTextContainerViewSharing>(owner);
        if (sharing->currentTextContainerView())
            return sharing;
    }
    return nullptr;
}

// Keys go to whichever view is being edited, not to the one last pressed, and are dropped while no
// text is being edited.
void TextHost::keyDown(const platform::Event &event)
{
    if (const auto sharing = editedSharing())
        sharing->currentTextContainerView()->keyDown(event);
}

void TextHost::mouseDown(const platform::Event &event)
{
    // A click into a text container starts editing there (the text edit
    // tool's part, reduced to what the tests need).
    if (!docView)
        return;
    // Two steps of conversion: window coordinates to this host view, then through the document
    // view's inverse transform to document coordinates. The hit test below compares in that space,
    // so it holds at any zoom.
    const platform::Point inDocument =
        docView->inverseTransformPoint(convertPointFromView(event.locationInWindow(), nullptr));
    for (const KPLObjectPtr &owner :
         docView->ownersOfKind(KPLTextContainerViewSharing::staticClass())) {
        auto sharing = std::static_pointer_cast<KPLTextContainerViewSharing>(owner);
        for (const auto &view : sharing->viewsOfPipe()) {
            // The test uses the bounding rectangle of the container's path, so for a
            // non-rectangular shape a click just outside the outline still counts.
            const Rect bounds = view->convertRectToView(view->pathBounds(), nullptr);
            if (bounds.containsPoint(inDocument)) {
                // Remembered so that the drag and release reach the view that got the press, even
                // when the pointer has left its bounds.
                m_pressed = view;
                view->mouseDown(event);
                return;
            }
        }
    }
}

void TextHost::mouseDragged(const platform::Event &event)
{
    if (const auto view = m_pressed.lock())
        view->mouseDragged(event);
}

void TextHost::mouseUp(const platform::Event &event)
{
    // The lock yields null if the view was destroyed since the press; the release is then ignored,
    // and the reset below ends the gesture either way.
    if (const auto view = m_pressed.lock())
        view->mouseUp(event);
    m_pressed.reset();
}

TextScene::TextScene(int frameCount, double zoomFactor)
{
    document = domains.makeDocument(coretests::defaultDocumentSettings(2));
    model = document->model();
    // As in the program: what one event does is one undo step.
    document->undoManager()->setGroupsByEvent(true);
    layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    layout->ensureGlobalPageIndices();
    const auto pages = layout->pageRepresentations();
    for (int i = 0; i < frameCount; ++i) {
        // The first two frames go on the first page and all later ones on the second, with slots
        // restarting there: frame 1 is page 0, slot 1, and frame 2 is page 1, slot 0. More than
        // two frames therefore need a document with two pages.
        const int pageIndex = i < 2 ? 0 : 1;
        const KPLPageRepresentationPtr page = pages.at(pageIndex);
        const Rect paper = page->transformedBounds();
        const int slot = i < 2 ? i : i - 2;
        auto prefix = VRNTransformPrefix::prefix();
        // The path is centred on its origin, so the offsets add half its size: 60 + 75 puts the
        // left edge 60 from the paper's edge. Slots are 90 apart and frames 60 high, so slot 0
        // spans 60 to 120 and slot 1 spans 150 to 210.
        prefix->translateRelativeBy({paper.minX() + 60 + 75, paper.minY() + 60 + slot * 90 + 30});
        auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(
                platform::BezierPath::withRect({-75, -30, 150, 60})),
            prefix, model);
        auto content =
            KPLContent::contentOfContentType(model->contentTypeForKey(KPLTextContentType));
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        // A page is reached through the spread that contains it, and the frame is added to that
        // spread's layer 0.
        for (const auto &spread : layout->pageContainerRepresentations())
            if (spread->pageContainer()->pageRepresentations().contains(page))
                spread->pageContainer()
                    ->containerLayerRepresentationForLayerIndex(0)
                    ->pageContainerLayer()
                    ->addSubRepresentation(frame);
        // The first frame owns the head of the chain. Each later one is inserted at the current
        // count, which means at the end, so pipe order equals frame order.
        if (!frames.isEmpty()) {
            const auto pipe = frames.first()->contentRepresentation()->contentPipe();
            pipe->insertContentRepresentation(frame->contentRepresentation(),
                                              pipe->countOfPipedContentRepresentations());
        }
        frames.append(frame);
    }

    showInWindow(Rect(40, 40, 1000, 900), zoomFactor, &window, &host);
}

// Writes through the two out-pointers, so the same const method can fill either the first or the
// second window and host.
void TextScene::showInWindow(const Rect &frame, double zoomFactor,
                             std::shared_ptr<platform::Window> *shownWindow,
                             std::shared_ptr<TextHost> *shownHost) const
{
    auto &window = *shownWindow;
    auto &host = *shownHost;
    window = platform::create<platform::Window>(frame, 1u | 2u | 8u);
    auto scroller = platform::create<VRNScrollView>(Rect(0, 0, frame.width(), frame.height()));
    scroller->setWantsViewOverlayContainer(true);
    window->contentView()->addSubview(scroller);
    host = platform::create<TextHost>(Rect(0, 0, frame.width(), frame.height()));
    host->zoom = zoomFactor;
    host->imposesSpreads = true;
    host->scroller = scroller;
    host->model = document->documentViewModel();
    host->imposing = platform::create<VRNPrintImposingController>();
    scroller->setDocumentView(host);
    // The host's zoom, scroller, model and imposing controller are set before this call, since the
    // document view is created on top of the host.
    host->docView = KPLDocView::createForSystemView(host, host->model.lock());
    host->docView->impose();
    window->makeKeyAndOrderFront(nullptr);
    window->makeFirstResponder(host);
    // Lets the event loop handle showing and layout first, so that the visible rectangle reported
    // next is that of the window on screen.
    settle(50);
    host->docView->documentVisibleRectChanged(
        host->docView->inverseTransformRect(*host->visibleRect()));
}

void TextScene::openSecondWindow()
{
    showInWindow(Rect(80, 60, 1000, 900), host ? host->zoom : 1.0, &secondWindow, &secondHost);
}

TextScene::~TextScene()
{
    // Detaching comes first, while windows and hosts still exist. Null entries are skipped, as the
    // second window is optional.
    for (const auto &shown : {secondHost, host})
        if (shown && shown->docView)
            shown->docView->setDocumentViewModel(nullptr);
    for (const auto &shown : {secondWindow, window})
        if (shown)
            shown->close();
}

// Needs at least one frame, as it reads the first one's content.
VRNTextStoragePtr TextScene::storage() const
{
    return KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(
        frames.first()->contentRepresentation()->content().get());
}

void TextScene::setText(const QString &text)
{
    // Falls back to a default font if the named one isn't found, in which case text metrics may
    // differ.
    const auto font = platform::Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), 12);
    storage()->replaceCharactersInRange(
        platform::Range(0, storage()->length()),
        platform::AttributedString(text, {{platform::FontAttributeName,
                                           QVariant::fromValue(font ? *font : platform::Font())}}));
}

KPLTextContainerViewPtr TextScene::viewOfFrame(int index, bool inSecondWindow) const
{
    const auto &shownBy = inSecondWindow ? secondHost : host;
    if (!shownBy)
        return nullptr;
    // Only the first column of the frame is considered. Its representation can have a controller
    // for each window showing it, so the document view decides which view belongs to the requested
    // one.
    const auto columns =
        KPLTextFrameTypeHandler::textContainerRepresentationsOfContentRepresentation(
            *frames.at(index)->contentRepresentation());
    if (columns.isEmpty()) {
        return nullptr;
    }
    for (const KPLObjectPtr &owner : columns.first()->controllers())
        if (auto *controller = dynamic_cast<KPLTextContainerController *>(owner.get()))
            if (auto view = std::dynamic_pointer_cast<KPLTextContainerView>(controller->view()))
                if (view->documentView() == shownBy->docView.get())
                    return view;
    return nullptr;
}

// Builds a fresh view tree instead of finding the displayed one. The root is handed out through
// the pointer so that the caller can keep the tree alive while using the returned view.
KPLTextContainerViewPtr TextScene::viewInNewTreeOfFrame(int index, KPXAbstractViewPtr *tree) const
{
    *tree = static_cast<KPLRepresentation &>(*frames.at(index))
                .createViewTreeForDocumentView(host->docView);
    KPLTextContainerViewPtr found;
    // Held in a std::function because the lambda calls itself. The walk doesn't stop at a match,
    // so the last text view in depth-first order is returned.
    std::function<void(const KPXAbstractViewPtr &)> find = [&](const KPXAbstractViewPtr &view) {
        if (auto text = std::dynamic_pointer_cast<KPLTextContainerView>(view))
            found = text;
        for (const auto &sub : view->subviews())
            find(sub);
    };
    if (*tree)
        find(*tree);
    return found;
}

std::shared_ptr<KPLTextContainerViewSharing> TextScene::sharing() const
{
    const auto view = viewOfFrame(0);
    return view ? view->sharedData() : nullptr;
}

QImage TextScene::grab() const
{
    return window->contentView()->widget()->grab().toImage();
}

QImage TextScene::grabSecondWindow() const
{
    // Gives a null image when no second window was opened.
    return secondWindow ? secondWindow->contentView()->widget()->grab().toImage() : QImage();
}

void TextScene::settle(int ms) const
{
    testsupport::spinEventLoop(ms);
}

std::shared_ptr<VRNImageAttachmentDialog> runningImageDialog()
{
    // Null if no modal window is running or if its controller is of another kind.
    const auto window = platform::Application::sharedApplication()->modalWindow();
    return window ? std::dynamic_pointer_cast<VRNImageAttachmentDialog>(window->windowController())
                  : nullptr;
}

} // namespace texteditingtests
