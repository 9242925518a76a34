/*
 * Builds the windows, panes and grab points that the editor tests share. A test either asks for a
 * whole editor window, whose controller picks a registered pane class by identifier, or for a
 * plain window with just a scroll view and a swatch document. Both ways put a swatch document in a
 * document scroll view with an overlay container. The caller holds the returned objects and closes
 * the window itself.
 */
#include "EditorFixtures.h"

#include "SwatchDrawing.h"

#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(SwatchDocumentView, [](Class &) {})
PLATFORM_DEFINE_CLASS(TestPane, [](Class &) {})
PLATFORM_DEFINE_CLASS(TestPaneA, [](Class &c) {
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNEditorViewControllerClassSide>("A", "Editor A", 1));
})
PLATFORM_DEFINE_CLASS(TestPaneB, [](Class &c) {
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNEditorViewControllerClassSide>("B", "Editor B", 2));
})
PLATFORM_DEFINE_CLASS(TestPaneC, [](Class &c) {
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNEditorViewControllerClassSide>("C", "Editor C", 3));
})
PLATFORM_DEFINE_CLASS(TestPaneUnranked, [](Class &c) {
    // Passes no third argument, unlike A, B and C, and registerTestPanes() leaves this class out,
    // so a test that wants it in the registry has to add it.
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNEditorViewControllerClassSide>("Unranked", "Unranked Editor"));
})

void SwatchDocumentView::drawRect(const Rect &dirty, GraphicsContext &context)
{
    testsupport::drawSwatchWithGrid(context, dirty, m_color, 0.55);
}

void TestPane::loadView()
{
    // The base class runs first, since the root view used below comes from view().
    VRNDocumentEditorViewController::loadView();
    auto root = view();
    root->setFrame(Rect(0, 0, 400, 300));
    root->setAutoresizesSubviews(true);
    // Takes its size from the root's bounds, so the root's frame has to be set before; the 1200 by
    // 900 document then exceeds the 400 by 300 pane and can scroll.
    auto scroll = create<VRNDocumentEditorScrollView>(root->bounds());
    auto document = create<SwatchDocumentView>(Rect(0, 0, 1200, 900), paneColor());
    scroll->setDocumentView(document);
    scroll->setWantsViewOverlayContainer(true);
    root->addSubview(scroll);
    setDocumentView(document);
    setDocumentScrollView(scroll);
}

void registerTestPanes()
{
    // The registry is shared by the process and every makeEditorWindow() call comes through here,
    // so the classes are registered only once.
    static bool done = false;
    if (done)
        return;
    done = true;
    auto registry = VRNEditorViewControllerRegistry::sharedEditorViewControllerRegistry();
    registry->registerViewControllerClass(TestPaneA::staticClass());
    registry->registerViewControllerClass(TestPaneB::staticClass());
    registry->registerViewControllerClass(TestPaneC::staticClass());
}

std::shared_ptr<VRNDocumentEditorWindowController> makeEditorWindow(const QString &identifier)
{
    // Has to come before the controller is created, so that the identifier finds its pane class.
    // The window is returned unshown.
    registerTestPanes();
    auto controller = create<VRNDocumentEditorWindowController>(identifier);
    auto window = controller->window();
    window->setFrame(Rect(40, 40, 900, 640));
    return controller;
}

ShownDocument showDocumentInScrollView(const Rect &windowFrame, const Size &documentSize,
                                       const Color &color)
{
    ShownDocument s;
    s.window = create<Window>(windowFrame, TitledWindowMask | ResizableWindowMask);
    auto content = create<View>(Rect(Point(0, 0), windowFrame.size));
    s.window->setContentView(content);
    s.scroll = create<VRNDocumentEditorScrollView>(content->bounds());
    s.document = create<SwatchDocumentView>(Rect(Point(0, 0), documentSize), color);
    s.scroll->setDocumentView(s.document);
    s.scroll->setWantsViewOverlayContainer(true);
    content->addSubview(s.scroll);
    s.window->makeKeyAndOrderFront(nullptr);
    // Lets the events of showing the window be handled before the caller measures or hit tests.
    testsupport::spinEventLoop(20);
    return s;
}

std::shared_ptr<VRNGrabpointRepresentation> grabpoint(const platform::Point &at, quint64 flags)
{
    using namespace platform;
    auto kind = VRNGrabpoint::createWithDefaultSize(Size(10, 10));
    // The bounds are centred on the position: at (-100, 100) in a view 400 wide, the 10 by 10
    // extent covers 95 to 105 both ways.
    auto handle =
        VRNGrabpointRepresentation::createRepresentationOf(kind, at, Rect(-5, -5, 10, 10));
    handle->setFlags(flags);
    return handle;
}
