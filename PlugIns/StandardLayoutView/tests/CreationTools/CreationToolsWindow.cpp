/*
 * Sets up the shapes, the window and the simulated input that the creation tools' tests run on.
 * TestShapeLists registers small shape lists with the shared shape server, openToolWindow opens a
 * document and points the shared edit mode manager at it, and ToolWindow translates document
 * points into widget pixels. The input helpers send QTest events through that translation and then
 * spin the event loop, so the program has had time to react when they return. Server and manager
 * outlive a single test, so the destructors of TestShapeLists and ToolWindow take back what was
 * registered or pushed.
 */
#include "CreationToolsWindow.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShapeCreatorProtocol.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNFrameCreationPanelController.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GUIRegistry/VRNGUIEditMode/VRNGUIEditMode.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Hosts.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <numbers>

using namespace platform;

namespace creationtests {

namespace {

// Rectangles (1) and five-pointed stars (2) centred on the origin; a
// diagonal line (3).
class CreationTestShapesSide : public KPLVectorShapeCreatorProtocol
{
public:
    KPLVectorShapePtr shape(quint64 identifier, const Size &size) override
    {
        // Only 1 to 3 pass here, so for shapes made by this method the default branch of build
        // means the diagonal line.
        if (identifier < 1 || identifier > 3)
            return nullptr;
        auto made = KPLVectorShape::shape();
        made->setCreatorClassName(QStringLiteral("CreationTestShapes"));
        // Must be set before build runs, because build picks the outline from the shape's own
        // identifier.
        made->setShapeIdentifier(qint64(identifier));
        build(*made, size);
        return made;
    }
    void setSizeOfShape(KPLVectorShape &shape, const Size &size) override { build(shape, size); }
    void updateShape(KPLVectorShape &shape, const Size &size) override { build(shape, size); }
    void updateShape(KPLVectorShape &shape) override { build(shape, shape.bounds().size); }
    void shapeHasBeenInitedWithCoder(KPLVectorShape &) override {}
    ObjectPtr vectorShapeViewModelForShape(KPLVectorShape &) override { return {}; }
    ObjectPtr editorViewControllerForShape(KPLVectorShape &) override { return {}; }

private:
    // Replaces the whole path and leaves the identifier alone, so creating and resizing a shape
    // share it.
    static void build(KPLVectorShape &shape, const Size &size)
    {
        const double w = size.width, h = size.height;
        BezierPath path;
        switch (shape.shapeIdentifier()) {
        case 1:
            path = BezierPath::withRect(Rect(-w / 2, -h / 2, w, h));
            break;
        case 2:
            for (int i = 0; i < 10; ++i) {
                // Ten points 36 degrees apart, even ones on the outer radius and odd ones on the
                // inner, give five tips. For a size of 100 by 100 the first point is (0, -50) and
                // the second about (22.3, -30.7). Width and height scale separately, so an oblong
                // size stretches the star.
                const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
                const double radius = i % 2 ? 0.38 : 0.5;
                const Point p(w * radius * std::cos(angle), h * radius * std::sin(angle));
                if (i == 0)
                    path.moveTo(p);
                else
                    path.lineTo(p);
            }
            path.closePath();
            break;
        default:
            // The line stays an open path from corner to corner: a size of 100 by 40 runs from
            // (-50, -20) to (50, 20).
            path.moveTo(Point(-w / 2, -h / 2));
            path.lineTo(Point(w / 2, h / 2));
            break;
        }
        shape.setBezierPath(path);
    }
};

// Holds nothing itself; the shape building sits in the class side attached below. The list entries
// refer to the class by its name as a string, so renaming it means changing those strings too.
class CreationTestShapes : public Object
{
    PLATFORM_OBJECT(CreationTestShapes, Object)
};

} // namespace

PLATFORM_DEFINE_CLASS(CreationTestShapes, [](Class &c) {
    c.setClassSide<KPLVectorShapeCreatorProtocol>(std::make_shared<CreationTestShapesSide>());
})

TestShapeLists::TestShapeLists()
{
    const auto server = KPLVectorShapeServer::sharedVectorShapeServer();
    lines = KPLVectorShapeList::createWithName(QStringLiteral("Test lines"), 0,
                                               QStringLiteral("CreationToolTests"));
    auto diagonal =
        KPLVectorShapeListEntry::createWithCreator(QStringLiteral("CreationTestShapes"), 3);
    diagonal->setName(QStringLiteral("Diagonal"));
    lines->addEntry(diagonal);
    // The areas stand for the stock list: its first entry is the default
    // shape of frames drawn without a shape of their own.
    areas = KPLVectorShapeList::createWithName(QStringLiteral("Test areas"), 1,
                                               KPLVectorShapeServerStockListsOwner);
    auto rectangle =
        KPLVectorShapeListEntry::createWithCreator(QStringLiteral("CreationTestShapes"), 1);
    rectangle->setName(QStringLiteral("Rectangle"));
    auto star = KPLVectorShapeListEntry::createWithCreator(QStringLiteral("CreationTestShapes"), 2);
    star->setName(QStringLiteral("Star"));
    // The star is parametric: a separator comes between the two.
    star->setShapeIsManagedByCreator(true);
    // The rectangle has to come before the star. Tests compare a frame's bounds with the size
    // typed or dragged, and a rectangle fills that size exactly, while build's star for 90 by 50
    // spans only about 86 by 45.
    areas->addEntry(rectangle);
    areas->addEntry(star);
    server->registerList(lines);
    server->registerList(areas);
}

TestShapeLists::~TestShapeLists()
{
    // The members are still alive while this body runs, so the raw pointers handed to the server
    // are valid.
    const auto server = KPLVectorShapeServer::sharedVectorShapeServer();
    server->unregisterList(areas.get());
    server->unregisterList(lines.get());
}

ToolWindow::~ToolWindow()
{
    // Whatever a test left pushed goes with the window.
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    // Runs before the member shown is destroyed, so the manager drops the tools while their window
    // still exists. This also happens when openToolWindow gives up and returns null.
    manager->fallbackToTool();
}

std::shared_ptr<KPLDocView> ToolWindow::docView() const
{
    return shown->view()->documentView();
}

QWindow *ToolWindow::handle() const
{
    return shown->window->widget()->windowHandle();
}

QPoint ToolWindow::at(const Point &documentPoint) const
{
    const auto view = shown->view();
    const Point inWindow =
        view->convertPointToView(docView()->transformPoint(documentPoint), nullptr);
    QWidget *content = shown->window->host()->contentArea();
    // Window coordinates count y upwards from the bottom and Qt counts it downwards from the top,
    // hence the flip: in a content area 600 high, y 450 becomes 150. mapTo then adds the content
    // area's offset within the window's widget, which is where the events are sent.
    return content->mapTo(
        shown->window->widget(),
        QPoint(int(std::lround(inWindow.x)), int(std::lround(content->height() - inWindow.y))));
}

Point ToolWindow::centre() const
{
    const auto *scroll = dynamic_cast<VRNScalingScrollView *>(shown->view()->enclosingScrollView());
    const Point p = docView()->inverseTransformPoint(scroll->currentCenterPoint());
    // Follows the current scroll position, so the result changes when the view scrolls. Rounding
    // keeps the offsets that tests add to it on whole document points.
    return Point(std::round(p.x), std::round(p.y));
}

std::shared_ptr<KPLPageContainerLayer> ToolWindow::layerAt(const Point &point) const
{
    const auto position = docView()->createPosDescriptorForPoint(point, 17);
    const auto layerView =
        position ? position->selectedPageContainerLayerViewWithRelPos() : nullptr;
    return VRNGenericEditMode::pageContainerLayerOfView(layerView);
}

// The point only selects the layer: the list holds all of that layer's frames, including those
// that do not lie under the point. Tests therefore compare counts or take the last entry. Without
// a layer the list is empty.
QList<KPLRepresentationPtr> ToolWindow::framesAt(const Point &point) const
{
    const auto layer = layerAt(point);
    return layer ? layer->subRepresentations() : QList<KPLRepresentationPtr>();
}

BezierPath ToolWindow::outlineInDocument(const KPLRepresentationPtr &frame) const
{
    const auto shape = std::dynamic_pointer_cast<KPLShapeRepresentation>(frame);
    const auto vector = shape ? shape->shape() : nullptr;
    if (!vector)
        return {};
    // The layer view is looked up at the centre of the visible area, not at the frame, so a frame
    // on another layer yields an empty path.
    const auto position = docView()->createPosDescriptorForPoint(centre(), 17);
    const auto layerView =
        position ? position->selectedPageContainerLayerViewWithRelPos() : nullptr;
    const auto views = layerView ? layerView->subviewsWithControlledObject(frame.get())
                                 : QList<KPXAbstractViewPtr>();
    if (views.isEmpty())
        return {};
    return vector->bezierPath().transformed(views.last()->toDocTransform());
}

bool ToolWindow::activate(const VRNEditModePtr &tool) const
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    if (!tool || !manager->pushEditModeToStack(tool, nullptr))
        return false;
    testsupport::spinEventLoop(30);
    // Pushing is not enough: a tool that has ended or been covered by another mode during the spin
    // counts as a failure.
    return manager->activeEditMode() == tool;
}

void ToolWindow::saveScreenshot(const QString &name) const
{
    const QString path = testsupport::screenshotPath(name);
    shown->window->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
}

std::unique_ptr<ToolWindow> openToolWindow()
{
    // The tool box, the framework's modes and the layout view's tools are
    // set up as at launch before the document opens.
    auto window = std::make_unique<ToolWindow>();
    window->shown = layoutviewtests::openDocument(1);
    if (!window->shown || !window->shown->imposed(1))
        return nullptr;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto view = window->shown->view();
    window->shown->window->makeFirstResponder(view);
    (void)QTest::qWaitForWindowExposed(window->shown->window->widget());
    window->shown->document->undoManager()->setGroupsByEvent(true);
    // What the inspector registry tells the manager about the main window.
    manager->inspectDocument(window->shown->document);
    manager->inspectEditorViewController(window->shown->pane());
    manager->inspectDocumentView(view);
    // A window the manager has not taken as current is useless to the tests, since they reach the
    // tools through the manager.
    if (manager->currentDocumentView() != view)
        return nullptr;
    testsupport::spinEventLoop(50);
    return window;
}

VRNEditModePtr layoutTool(const QString &identifier, const QString &subIdentifier)
{
    return VRNEditModeManager::sharedEditModeManager()->editModeWithIdentifier(identifier,
                                                                               subIdentifier);
}

void clickAt(ToolWindow &window, const Point &point, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseMove(window.handle(), window.at(point));
    // Gives the tool time to handle the move before the press arrives.
    testsupport::spinEventLoop(20);
    QTest::mouseClick(window.handle(), Qt::LeftButton, modifiers, window.at(point));
    // Past the double-click interval.
    testsupport::spinEventLoop(450);
}

void doubleClickAt(ToolWindow &window, const Point &point)
{
    QTest::mouseMove(window.handle(), window.at(point));
    // Two clicks whose own times are close together, however slowly the
    // first is handled.
    QTest::mouseDClick(window.handle(), Qt::LeftButton, {}, window.at(point));
    testsupport::spinEventLoop(450);
}

void moveTo(ToolWindow &window, const Point &point)
{
    QTest::mouseMove(window.handle(), window.at(point));
    testsupport::spinEventLoop(100);
}

void typeKey(ToolWindow &window, Qt::Key key)
{
    QTest::keyClick(window.handle(), key);
    testsupport::spinEventLoop(100);
}

void dragThrough(ToolWindow &window, const QList<Point> &points, Qt::KeyboardModifiers modifiers,
                 const std::function<void()> &during)
{
    // With fewer than two points nothing is sent, and during is not called either.
    if (points.size() < 2)
        return;
    // The drag runs in the manager's own event loop from the first move on:
    // every later step is queued before it starts.
    QWindow *handle = window.handle();
    // All points are converted before the press, so scrolling during the drag does not shift the
    // later ones.
    QList<QPoint> at;
    for (const Point &point : points)
        at.append(window.at(point));
    bool released = false;
    QTest::mouseMove(handle, at.first());
    QTest::mousePress(handle, Qt::LeftButton, modifiers, at.first());
    const int firstMove = 150, step = 8;
    for (qsizetype i = 1; i < at.size(); ++i)
        QTimer::singleShot(firstMove + int(i) * step,
                           [handle, p = at.at(i)] { QTest::mouseMove(handle, p); });
    // With three points the moves come at 158 and 166 ms and the release at 234 ms, leaving a
    // pause after the last move.
    const int end = firstMove + int(at.size()) * step + 60;
    QTimer::singleShot(end, [&] {
        if (during)
            during();
        // The release may open a modal panel and return only when that closes. This is why during
        // runs first, to queue an answer, and why released is set afterwards.
        QTest::mouseRelease(handle, Qt::LeftButton, modifiers, at.last());
        released = true;
    });
    testsupport::spinUntil([&] { return released; }, 20000);
    testsupport::spinEventLoop(450);
}

void answerRectanglePanel(const Size &size, bool *seen, const std::function<void()> &beforeOK)
{
    // Call this before the click that opens the panel. It looks just once, after 300 ms, and
    // leaves seen untouched if the panel is not up; seen must still exist by then.
    QTimer::singleShot(300, [size, seen, beforeOK] {
        const auto panel = Application::sharedApplication()->modalWindow();
        const auto controller = std::dynamic_pointer_cast<VRNFrameCreationPanelController>(
            panel ? panel->windowController() : nullptr);
        if (!controller)
            return;
        *seen = true;
        // One side of zero or less is enough to cancel, and beforeOK is then skipped.
        if (size.width <= 0 || size.height <= 0) {
            controller->cancelButton()->performClick(nullptr);
            return;
        }
        controller->wField()->setDoubleValue(size.width);
        controller->hField()->setDoubleValue(size.height);
        // Confirming can lead straight to another modal panel, so beforeOK is the place to queue
        // the answer to that one.
        if (beforeOK)
            beforeOK();
        controller->okButton()->performClick(nullptr);
    });
}

QList<Point> elementEnds(const BezierPath &path)
{
    QList<Point> ends;
    // The starting point of a move counts as an end too, so the test star gives ten points.
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i) != PathElement::ClosePath)
            ends.append(path.endPointOfElement(i));
    return ends;
}

bool isNear(const Point &a, const Point &b, double tolerance)
{
    // Each axis is checked on its own, limit included: with a tolerance of 1.6, an offset of (1.5,
    // 1.5) is near although the distance is about 2.1.
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

} // namespace creationtests
