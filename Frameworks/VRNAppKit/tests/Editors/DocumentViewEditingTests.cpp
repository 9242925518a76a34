// The document view as edit modes and grab-point operations use it: a real
// drag through a pushed creation mode in a real document window marks the
// dragged extent on the rulers, grab-point operations do the same, the exact
// hit test of a grab point, the document cursor and grab points on a
// pasteboard.
#include "EditorFixtures.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentRulerView.h"
#include "AppKit/GenericEditorSystem/VRNGrabpointRepresentationPasteboard.h"
#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointDelegate.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "Documents/Document.h"
#include "Foundation/PropertyList.h"
#include "Graphics/CairoContext.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Pasteboard.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPointF>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>

using namespace platform;

namespace {

// A creation tool as the layout tools are built: it begins the creation at
// the mouse-down, follows the drag and ends at the mouse-up, and notes what
// the horizontal ruler shows during the drag.
class CreationMode : public VRNEditMode
{
    PLATFORM_OBJECT(CreationMode, VRNEditMode)

    VRNDocumentEditorDocumentView *documentView() const
    {
        return dynamic_cast<VRNDocumentEditorDocumentView *>(currentDocumentView().get());
    }
    bool prepareDragging(const Event &, Error *) override { return true; }
    void mouseDown(const Event &) override
    {
        if (auto *view = documentView())
            view->beginObjectCreation(this);
    }
    void mouseDragged(const Event &) override
    {
        auto *view = documentView();
        if (!view)
            return;
        view->updateObjectCreationDragging(this);
        draggedRects.append(draggingDescriptor()->mouseDraggedRect);
        if (ruler)
            linesDuringDrag = ruler->rulerlineLocations();
        counterDuringDrag = view->creationCounter();
    }
    void mouseUp(const Event &) override
    {
        if (auto *view = documentView())
            view->endObjectCreation(this);
        ++ups;
    }

    std::shared_ptr<VRNDocumentRulerView> ruler;
    QList<Rect> draggedRects;
    QList<double> linesDuringDrag;
    unsigned long long counterDuringDrag = 0;
    int ups = 0;
};
PLATFORM_DEFINE_CLASS(CreationMode, [](Class &) {})

struct Rulers
{
    std::shared_ptr<VRNDocumentRulerView> horizontal;
    std::shared_ptr<VRNDocumentRulerView> vertical;
};

Rulers addRulers(VRNDocumentEditorScrollView &scroll, const ViewPtr &document)
{
    Rulers r;
    r.horizontal =
        create<VRNDocumentRulerView>(Rect(0, 0, 100, VRNDocumentRulerView::Thickness), true);
    r.vertical =
        create<VRNDocumentRulerView>(Rect(0, 0, VRNDocumentRulerView::Thickness, 100), false);
    r.horizontal->setClientView(document);
    r.vertical->setClientView(document);
    scroll.setHorizontalRulerView(r.horizontal);
    scroll.setVerticalRulerView(r.vertical);
    scroll.setHasHorizontalRuler(true);
    scroll.setHasVerticalRuler(true);
    scroll.setRulersVisible(true);
    scroll.tile();
    return r;
}

// The ends of a rectangle of the document view along a ruler.
QList<double> marks(const VRNDocumentRulerView &ruler, const View &document, const Rect &rect)
{
    const Point a = ruler.convertPointFromView(Point(rect.minX(), rect.minY()), &document);
    const Point b = ruler.convertPointFromView(
        ruler.isHorizontal() ? Point(rect.maxX(), rect.minY()) : Point(rect.maxX(), rect.maxY()),
        &document);
    return ruler.isHorizontal() ? QList<double>{a.x, b.x} : QList<double>{a.y, b.y};
}

void saveEditingScreenshot(QWidget *widget, const QString &name)
{
    const QString path = testsupport::screenshotPath(name);
    widget->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
}

} // namespace

// The inspected document window's document view becomes the edit-mode
// manager's; a pushed creation mode then gets the real mouse drag, and the
// document view marks the dragged rectangle on both rulers while it runs and
// takes the marks away at the end. The window controller shows the mode's
// cursor over the document.
TEST(DocumentViewEditing, ADragThroughAPushedModeMarksTheRulersInARealDocumentWindow)
{
    Application::sharedApplication();
    auto controller = makeEditorWindow("A");
    auto document = create<Document>();
    controller->setDocument(document);
    document->addWindowController(controller);
    controller->showWindow(nullptr);
    auto window = controller->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    auto pane = std::dynamic_pointer_cast<TestPane>(controller->currentEditorViewController());
    ASSERT_TRUE(pane);
    auto view = pane->documentView();
    auto scroll = pane->documentScrollView();
    const Rulers rulers = addRulers(*scroll, view);
    ASSERT_TRUE(window->makeFirstResponder(view));

    // The registry names the window; the manager follows it to its document
    // view.
    auto manager = VRNEditModeManager::sharedEditModeManager();
    auto registry = VRNInspectorRegistry::sharedRegistry();
    registry->setupInspectorPanels();
    registry->inspectWindow(window, false, false, false);
    EXPECT_EQ(manager->currentDocumentView(), view);
    EXPECT_EQ(manager->currentDocument(), document);
    EXPECT_EQ(manager->currentEditorViewController(), pane);

    auto base = VRNEditMode::baseTool();
    base->setIdentifier("base");
    manager->registerDefaultTool(base);
    manager->setBaseEditMode(base);
    auto mode = create<CreationMode>();
    mode->setIdentifier("create");
    mode->setDefaultCursor(Cursor::crosshairCursor());
    mode->ruler = rulers.horizontal;
    ASSERT_TRUE(manager->pushEditModeToStack(mode, nullptr));
    // The mode's cursor reaches the pane and shows over the document view.
    ASSERT_TRUE(pane->documentCursor());
    EXPECT_EQ(pane->documentCursor()->qCursor().shape(), Qt::CrossCursor);
    testsupport::spinEventLoop(20);
    ASSERT_FALSE(view->cursorRects().empty());
    EXPECT_EQ(view->cursorRects().front().cursor->qCursor().shape(), Qt::CrossCursor);

    QWindow *handle = window->widget()->windowHandle();
    auto at = [&](int x, int y) {
        return view->widget()->mapTo(view->widget()->window(), QPoint(x, y));
    };
    const QPoint start = at(40, 50);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTimer::singleShot(150, [&] { QTest::mouseMove(handle, at(120, 90)); });
    QTimer::singleShot(220, [&] { QTest::mouseMove(handle, at(160, 130)); });
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope, [&] {
        saveEditingScreenshot(window->widget(), "document-view-ruler-feedback.png");
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at(160, 130));
    });
    QTest::mouseMove(handle, start + QPoint(1, 1));
    testsupport::spinUntil([&] { return mode->ups > 0; }, 5000);

    ASSERT_EQ(mode->ups, 1);
    ASSERT_FALSE(mode->draggedRects.isEmpty());
    const Rect last = mode->draggedRects.last();
    EXPECT_EQ(last.origin, Point(40, 50));
    EXPECT_EQ(last.size, Size(120, 80));
    // During the drag: two lines per ruler at the rectangle's ends, moved
    // along with it (no stale lines of earlier steps), one creation open.
    EXPECT_EQ(mode->linesDuringDrag, marks(*rulers.horizontal, *view, last));
    EXPECT_EQ(mode->counterDuringDrag, 1u);
    // After the mouse-up: no lines, no creation.
    EXPECT_TRUE(rulers.horizontal->rulerlineLocations().isEmpty());
    EXPECT_TRUE(rulers.vertical->rulerlineLocations().isEmpty());
    EXPECT_FALSE(view->isObjectCreationInProgress());
    EXPECT_EQ(view->previousGrabOperationRect(), Rect());

    manager->popEditModeFromStack();
    registry->inspectWindow(nullptr, false, false, false);
    EXPECT_FALSE(manager->currentDocumentView());
    controller->close();
}

// A grab-point operation marks the union of its grab points while it runs:
// drawn at prepare, moved at every update, erased at the end or abort;
// without an enclosing scroll view only the creation counter counts.
TEST(DocumentViewEditing, GrabpointOperationsMarkTheirExtentOnTheRulers)
{
    auto [window, scroll, view] =
        showDocumentInScrollView(Rect(40, 40, 500, 400), Size(1200, 900), Color::white());
    const Rulers rulers = addRulers(*scroll, view);
    auto a = grabpoint({10, 20}, 0);
    auto b = grabpoint({110, 70}, 0);
    for (const auto &g : {a, b})
        g->setOperationMask(VRNGrabpointOperationType::MoveHorizontally);
    auto operation = create<VRNGrabpointOperation>();
    operation->setType(VRNGrabpointOperationType::MoveHorizontally);
    operation->setGrabpoints({a, b});
    const Rect before = operation->transformedUnionRectOfGrabpoints();

    view->prepareForGrabpointOperation(*operation);
    EXPECT_EQ(rulers.horizontal->rulerlineLocations(), marks(*rulers.horizontal, *view, before));
    EXPECT_EQ(rulers.vertical->rulerlineLocations(), marks(*rulers.vertical, *view, before));
    EXPECT_EQ(view->previousGrabOperationRect(), before);

    b->setPosition({150, 90});
    view->updateGrabpointOperation(*operation);
    const Rect after = operation->transformedUnionRectOfGrabpoints();
    ASSERT_FALSE(after == before);
    QList<double> horizontal = rulers.horizontal->rulerlineLocations();
    std::sort(horizontal.begin(), horizontal.end());
    EXPECT_EQ(horizontal, marks(*rulers.horizontal, *view, after));
    view->typeOfGrabpointOperationChanged(*operation); // changes nothing
    EXPECT_EQ(rulers.horizontal->rulerlineLocations().size(), 2);

    view->grabpointOperationAborted(*operation);
    EXPECT_TRUE(rulers.horizontal->rulerlineLocations().isEmpty());
    EXPECT_TRUE(rulers.vertical->rulerlineLocations().isEmpty());
    view->prepareForGrabpointOperation(*operation);
    view->grabpointOperationFinished(*operation);
    EXPECT_TRUE(rulers.horizontal->rulerlineLocations().isEmpty());

    // Hidden rulers get no lines.
    scroll->setHasVerticalRuler(false);
    view->prepareForGrabpointOperation(*operation);
    EXPECT_EQ(rulers.horizontal->rulerlineLocations().size(), 2);
    EXPECT_TRUE(rulers.vertical->rulerlineLocations().isEmpty());
    view->grabpointOperationFinished(*operation);

    // Outside a scroll view: the counter only.
    auto loose = create<SwatchDocumentView>(Rect(0, 0, 100, 100), Color::white());
    loose->endObjectCreation(nullptr);
    EXPECT_EQ(loose->creationCounter(), 0u);
    loose->beginObjectCreation(nullptr);
    EXPECT_TRUE(loose->isObjectCreationInProgress());
    window->close();
}

// The exact test of a grab point's area: an extent of fixed screen size is
// centred on the position with the size it has on screen; any other extent
// is the grab point's own oversize around the position. Grab-point x counts
// from the view's horizontal centre.
TEST(DocumentViewEditing, TheExactHitTestFollowsTheGrabpointsOwnExtent)
{
    auto [window, scroll, view] =
        showDocumentInScrollView(Rect(40, 40, 400, 300), Size(400, 300), Color::white());
    scroll->setDocumentMagnification(2.0);
    testsupport::spinEventLoop(20);
    // At magnification 2 one window unit is half a view unit: a fixed extent
    // of 14 points covers 7 units of the view.
    ASSERT_NEAR(view->convertSizeFromView(Size(1, 1), nullptr).width, 0.5, 1e-9);

    struct Case
    {
        const char *name;
        quint64 flags;
        Point point; // view coordinates
        bool hit;
    };
    const Case cases[] = {
        // The oversize is the bounds grown by 2 on every side: -7 to 7.
        {"free extent, inside", 0, {104, 100}, true},
        {"free extent, in the margin", 0, {106, 100}, true},
        {"free extent, outside", 0, {108, 100}, false},
        {"fixed extent, inside", 0x6000, {102, 101}, true},
        {"fixed extent, beyond the screen size", 0x6000, {104, 100}, false},
        {"fixed width only", 0x2000, {101, 104}, true},
        {"fixed width only, beyond in x", 0x2000, {104, 101}, false},
    };
    for (const Case &c : cases) {
        auto g = grabpoint({-100, 100}, 0x800 | c.flags);
        QVariantMap info;
        info.insert("Grabpoint", toVariant(std::static_pointer_cast<Object>(g)));
        auto area = create<TrackingArea>(Rect(80, 80, 40, 40), TrackingMouseEnteredAndExited,
                                         std::static_pointer_cast<Responder>(view), info);
        EXPECT_EQ(view->pointInTrackingArea(c.point, *area), c.hit) << c.name;
    }
    // An area without a grab point: its rectangle.
    auto plain = create<TrackingArea>(Rect(10, 10, 20, 20), TrackingMouseEnteredAndExited,
                                      std::static_pointer_cast<Responder>(view), QVariantMap());
    EXPECT_TRUE(view->pointInTrackingArea({15, 15}, *plain));
    EXPECT_FALSE(view->pointInTrackingArea({35, 15}, *plain));
    window->close();
}

namespace {

struct PasteboardDelegate : VRNGrabpointDelegate
{
    QStringList writeableTypesForPasteboard(const Pasteboard *, Handle &) override
    {
        return {"org.vrn.test.grabpoint", "org.vrn.test.broken"};
    }
    QVariant pasteboardPropertyListForType(const QString &type, Handle &handle) override
    {
        if (type == "org.vrn.test.broken")
            return QVariant(QPointF(1, 2)); // no property list
        return QVariantMap{{"x", handle.position().x}, {"y", handle.position().y}};
    }
};

} // namespace

// Grab points go on a pasteboard with the types their delegate offers, each
// as a property list; without a delegate they offer nothing.
TEST(DocumentViewEditing, GrabpointsGoOnAPasteboardThroughTheirDelegate)
{
    auto pasteboard = Pasteboard::pasteboardWithName("org.vrn.test.grabpoints");
    auto plain = grabpoint({1, 2}, 0);
    EXPECT_TRUE(plain->writableTypesForPasteboard(pasteboard.get()).isEmpty());
    EXPECT_FALSE(plain->pasteboardPropertyListForType("org.vrn.test.grabpoint").isValid());
    EXPECT_FALSE(VRNAppKit::writeGrabpointsToPasteboard(*pasteboard, {plain}));
    EXPECT_TRUE(pasteboard->types().isEmpty());

    auto delegate = std::make_shared<PasteboardDelegate>();
    auto first = grabpoint({3, 4}, 0);
    auto second = grabpoint({5, 6}, 0);
    first->setDelegate(delegate);
    second->setDelegate(delegate);
    ASSERT_TRUE(VRNAppKit::writeGrabpointsToPasteboard(*pasteboard, {plain, first, second}));
    // The broken type is left out; the first grab point's list wins.
    EXPECT_EQ(pasteboard->types(), QStringList{"org.vrn.test.grabpoint"});
    const QVariant list = PropertyList::read(pasteboard->dataForType("org.vrn.test.grabpoint"));
    EXPECT_EQ(list.toMap().value("x").toDouble(), 3.0);
    EXPECT_EQ(list.toMap().value("y").toDouble(), 4.0);
}

// The ruler's ticks: every 10 document points at 100 %, coarser steps when
// the document is zoomed out so far that they would crowd, and a finite
// drawing however far from zero the document is scrolled.
TEST(DocumentViewEditing, RulerTicksStayReadableAtAnyZoomAndScrollPosition)
{
    struct Case
    {
        const char *name;
        Point origin;
        double zoom; // document points per ruler point
        int minTicks;
        int maxTicks;
    };
    const Case cases[] = {
        {"actual size", Point(0, 0), 1, 19, 21},
        {"zoomed out 1000 times", Point(0, 0), 1000, 1, 101},
        {"scrolled far from zero", Point(1e17, 0), 1, 1, 101},
        {"far and zoomed out", Point(-3e15, 0), 1e6, 1, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto container = create<View>(Rect(0, 0, 200, 200));
        auto ruler =
            create<VRNDocumentRulerView>(Rect(0, 0, 200, VRNDocumentRulerView::Thickness), true);
        auto document = create<View>(Rect(0, 0, 200, 100));
        document->setBounds(Rect(c.origin.x, c.origin.y, 200 * c.zoom, 100 * c.zoom));
        container->addSubview(ruler);
        container->addSubview(document);
        ruler->setClientView(document);

        QImage image(200, int(VRNDocumentRulerView::Thickness),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            CairoContext context(image, 1.0, true);
            ruler->drawRect(ruler->bounds(), context);
        }
        // Count the tick marks crossing a row near the ruler's inner edge.
        const int row = int(VRNDocumentRulerView::Thickness) - 3;
        int ticks = 0;
        int darkColumns = 0;
        bool inTick = false;
        for (int x = 0; x < image.width(); ++x) {
            const bool dark = qGray(image.pixel(x, row)) < 120;
            if (dark && !inTick)
                ++ticks;
            darkColumns += dark ? 1 : 0;
            inTick = dark;
        }
        EXPECT_GE(ticks, c.minTicks);
        EXPECT_LE(ticks, c.maxTicks);
        // Each tick stands apart, one pixel wide: none run together.
        EXPECT_EQ(darkColumns, ticks);
    }
}
