// The shape parameter panel with the stock shapes' editors, worked with real
// mouse and key events on the X server: it edits the selected frames of one
// parametric shape together, each change one undo step that rebuilds the
// shapes, and its reset button gives them their defaults again.

#include "StockShapesPlugIn.h"

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "EditModes/VRNShapeEditor/VRNShapeEditorController.h"
#include "EditModes/VRNShapeEditor/VRNShapeEditorWindowController.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"

#include "Documents/ViewController.h"
#include "Documents/WindowController.h"
#include "FieldTyping.h"
#include "Foundation/UndoManager.h"
#include "Graphics/CairoContext.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"
#include "TestSupport.h"
#include "Text/TextView.h"

#include <QComboBox>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace stockshapetests;
using namespace coretests;

namespace {

// The controller of a document window whose selection is the frame views
// it lists: what the inspector registry collects from the main window.
class SelectedFramesController : public platform::WindowController,
                                 public VRNInspectableControllerProtocol
{
    PLATFORM_OBJECT(SelectedFramesController, platform::WindowController)
    void addInspectedObjects(VRNInspectionSet &set) override
    {
        set.addObjectsFromArray(selectedFrameViews);
    }
    QList<platform::ObjectPtr> selectedFrameViews;
};

} // namespace

PLATFORM_DEFINE_CLASS(SelectedFramesController, [](platform::Class &) {})

namespace {

struct PanelFrame
{
    KPLVectorShapePtr shape;
    KPLFrameRepresentationPtr frame;
    platform::ObjectPtr view;
};

PanelFrame panelFrame(const VRNDocumentPtr &document, const KPLVectorShapePtr &shape)
{
    PanelFrame made{shape, nullptr, nullptr};
    made.frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        shape, VRNTransformPrefix::prefix(), document->model());
    made.view = made.frame->createViewTreeForDocumentView(nullptr);
    return made;
}

std::shared_ptr<VRNNumberField> outlet(const platform::ViewController &editor, const char *name)
{
    return platform::objectFromVariant<VRNNumberField>(
        editor.valueForKey(QString::fromLatin1(name)));
}

// The unit menu of a length's row.
std::shared_ptr<platform::PopUpButton> unitMenuBeside(const VRNNumberField &field)
{
    for (const auto &view : field.superview()->subviews())
        if (auto menu = std::dynamic_pointer_cast<platform::PopUpButton>(view))
            return menu;
    return nullptr;
}

double xInset(const KPLVectorShapePtr &shape)
{
    return shape->shapeCreatorAttributes().value(QStringLiteral("XInsetValue")).toDouble();
}

quint64 xInsetType(const KPLVectorShapePtr &shape)
{
    return shape->shapeCreatorAttributes().value(QStringLiteral("XInsetType")).toULongLong();
}

// The frames drawn side by side at one pixel a point, for a person to look at.
void saveFramesPicture(const QList<PanelFrame> &frames, const QString &name)
{
    QImage image(360, 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    platform::CairoContext context(image, 1.0, true, true);
    platform::GraphicsContextScope scope(context);
    double x = 10;
    for (const PanelFrame &frame : frames) {
        const platform::Rect bounds = frame.shape->bezierPath().bounds();
        context.saveGState();
        context.translateCTM(x - bounds.minX(), 20 - bounds.minY());
        context.setStrokeColor(platform::Color::deviceGray(0));
        context.setLineWidth(1);
        context.addPath(frame.shape->bezierPath());
        context.strokePath();
        context.restoreGState();
        x += bounds.size.width + 20;
    }
    image.save(testsupport::screenshotPath(name));
}

} // namespace

TEST(ShapeParameterPanel, EditsTheSelectedShapesOfOneKindWithRealEvents)
{
    // Controls send their actions through the application.
    platform::Application::sharedApplication();
    ASSERT_TRUE(loadStockShapesPlugIn());
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    ASSERT_TRUE(document);
    const auto undo = document->undoManager();
    undo->setGroupsByEvent(true);
    const PanelFrame wide = panelFrame(document, stockShape(107, {200, 100}));
    const PanelFrame star = panelFrame(document, stockShape(109, {80, 80}));
    const PanelFrame narrow = panelFrame(document, stockShape(107, {120, 80}));

    // The document window whose selection the registry inspects.
    const auto documentWindow = platform::create<platform::Window>(
        platform::Rect(40, 300, 400, 300), platform::TitledWindowMask);
    const auto selection = platform::create<SelectedFramesController>();
    selection->setWindow(documentWindow);
    documentWindow->makeKeyAndOrderFront(nullptr);
    const auto &registry = VRNInspectorRegistry::sharedRegistry();
    const auto select = [&](const QList<platform::ObjectPtr> &frameViews) {
        selection->selectedFrameViews = frameViews;
        registry->inspectWindow(documentWindow, false, false, false);
    };

    const auto &shapeEditor = VRNShapeEditorController::sharedShapeEditorController();
    const auto panel = shapeEditor->windowController();
    shapeEditor->setVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()->widget()));
    EXPECT_TRUE(shapeEditor->isVisible());
    // The star is another kind of shape: only the two triangles are edited.
    select({wide.view, star.view, narrow.view});
    ASSERT_EQ(panel->inspectedObjects().size(), 2);
    EXPECT_EQ(panel->inspectedObjects().at(1)->vectorShape(), narrow.shape);
    EXPECT_TRUE(shapeEditor->canEditShapeViewModels(panel->inspectedObjects()));
    const auto editor = panel->currentViewController();
    ASSERT_TRUE(editor);
    EXPECT_EQ(platform::ObjectPtr(editor),
              stockCreator()->editorViewControllerForShape(*wide.shape));
    EXPECT_TRUE(panel->resetButton()->isEnabled());
    testsupport::spinEventLoop(30);

    const auto percent = outlet(*editor, "xInsetPercentageField");
    const auto absolute = outlet(*editor, "xInsetAbsoluteField");
    ASSERT_TRUE(percent && absolute);
    EXPECT_TRUE(percent->isEnabled());
    EXPECT_FALSE(absolute->isEnabled());
    EXPECT_DOUBLE_EQ(percent->doubleValue(), 0.25);

    // Typing a percentage changes both triangles in one undo step.
    const platform::BezierPath wideBefore = wide.shape->bezierPath();
    testsupport::typeIntoTextField(*percent, QStringLiteral("40"), 30);
    EXPECT_DOUBLE_EQ(xInset(wide.shape), 40);
    EXPECT_DOUBLE_EQ(xInset(narrow.shape), 40);
    EXPECT_NE(wide.shape->bezierPath(), wideBefore);
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("StockShapeParameterPanel.png")));
    saveFramesPicture({wide, narrow}, QStringLiteral("StockShapeParameterPanelFrames.png"));
    undo->undo();
    EXPECT_DOUBLE_EQ(xInset(wide.shape), 25);
    EXPECT_DOUBLE_EQ(xInset(narrow.shape), 25);
    EXPECT_EQ(wide.shape->bezierPath(), wideBefore);
    EXPECT_DOUBLE_EQ(percent->doubleValue(), 0.25);
    undo->redo();
    EXPECT_DOUBLE_EQ(xInset(narrow.shape), 40);

    // Switching the unit to points keeps the drawn shapes and moves the
    // keyboard to the points field, which shows that the values differ.
    const platform::BezierPath wideAt40 = wide.shape->bezierPath();
    const auto unit = unitMenuBeside(*percent);
    ASSERT_TRUE(unit);
    auto *combo = qobject_cast<QComboBox *>(unit->controlWidget());
    ASSERT_TRUE(combo);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    testsupport::spinEventLoop(50);
    EXPECT_EQ(xInsetType(wide.shape), 0u);
    EXPECT_DOUBLE_EQ(xInset(wide.shape), 80);
    EXPECT_DOUBLE_EQ(xInset(narrow.shape), 48);
    EXPECT_EQ(wide.shape->bezierPath(), wideAt40);
    EXPECT_TRUE(absolute->isEnabled());
    EXPECT_FALSE(percent->isEnabled());
    EXPECT_EQ(panel->window()->firstResponder(), absolute);
    EXPECT_TRUE(absolute->stringValue().isEmpty());
    EXPECT_EQ(absolute->placeholderString(), QStringLiteral("Multiple"));

    // The reset button gives both their defaults: percent again.
    QWidget *reset = panel->resetButton()->controlWidget();
    QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
    testsupport::spinEventLoop(30);
    EXPECT_EQ(xInsetType(wide.shape), 1u);
    EXPECT_DOUBLE_EQ(xInset(wide.shape), 25);
    EXPECT_DOUBLE_EQ(xInset(narrow.shape), 25);
    EXPECT_EQ(wide.shape->bezierPath(), wideBefore);
    undo->undo();
    EXPECT_EQ(xInsetType(narrow.shape), 0u);
    EXPECT_DOUBLE_EQ(xInset(narrow.shape), 48);

    // Another triangle alone keeps the editor and only hands it over.
    select({narrow.view});
    EXPECT_EQ(panel->currentViewController(), editor);
    EXPECT_EQ(editor->representedObject().toList().size(), 1);
    EXPECT_DOUBLE_EQ(absolute->doubleValue(), 48);

    // A plain path has no editor: the no-selection view, reset disabled.
    const PanelFrame plain = panelFrame(
        document,
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 50, 50})));
    select({plain.view});
    EXPECT_TRUE(panel->inspectedObjects().isEmpty());
    EXPECT_EQ(panel->currentViewController(), panel->noSelectionViewController());
    EXPECT_FALSE(panel->resetButton()->isEnabled());
    EXPECT_FALSE(editor->representedObject().isValid());
    EXPECT_FALSE(shapeEditor->canEditShapeViewModels({}));
    shapeEditor->setVisible(false);
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(shapeEditor->isVisible());
    documentWindow->close();
}

namespace {

// The controls of a kind in an editor's view, top row first.
template <class T> QList<std::shared_ptr<T>> controlsOfEditor(platform::ViewController &editor)
{
    QList<std::shared_ptr<T>> found;
    for (const auto &row : editor.view()->subviews())
        for (const auto &view : row->subviews())
            if (auto control = std::dynamic_pointer_cast<T>(view))
                found.append(control);
    return found;
}

// A point of a view (its own coordinates) in its top-level QWindow.
QPoint windowPointOf(const platform::View &view, const platform::Point &point)
{
    const platform::Point pixel = view.transformToWidget().transformPoint(point);
    return view.widget()->mapTo(view.widget()->window(),
                                QPoint(int(std::floor(pixel.x)), int(std::floor(pixel.y))));
}

// A drag on the dial from three o'clock (0 degrees) through half past four
// to six o'clock (90). The dial tracks the mouse in a loop of its own, so the
// moves and the release are queued before the press; during runs before
// the release.
void dragDialToSixOClock(const VRNCircleSlider &dial, const std::function<void()> &during)
{
    const platform::Rect b = dial.bounds();
    const double r = b.size.width / 2 - 4, cx = b.midX(), cy = b.midY();
    const double diagonal = r * std::numbers::sqrt2 / 2;
    const QPoint from = windowPointOf(dial, {cx + r, cy});
    const QPoint through = windowPointOf(dial, {cx + diagonal, cy - diagonal});
    const QPoint to = windowPointOf(dial, {cx, cy - r});
    QPointer<QWindow> handle = dial.widget()->window()->windowHandle();
    QTimer::singleShot(30, [handle, through] {
        if (handle)
            QTest::mouseMove(handle, through);
    });
    QTimer::singleShot(60, [handle, to] {
        if (handle)
            QTest::mouseMove(handle, to);
    });
    QTimer::singleShot(70, during);
    QTimer::singleShot(100, [handle, to] {
        if (handle)
            QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    });
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    testsupport::spinEventLoop(150);
}

double parameter(const KPLVectorShapePtr &shape, const char *key)
{
    return shape->shapeCreatorAttributes().value(QString::fromLatin1(key)).toDouble();
}

} // namespace

// Angles by the dial and by typing, counts and percentages typed, switches
// clicked: each change one undo step for the shape, which the undo takes
// back whole.
TEST(ShapeParameterPanel, DialsFieldsAndSwitchesChangeOneStepEach)
{
    platform::Application::sharedApplication();
    ASSERT_TRUE(loadStockShapesPlugIn());
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    ASSERT_TRUE(document);
    const auto undo = document->undoManager();
    undo->setGroupsByEvent(true);
    const PanelFrame arc = panelFrame(document, stockShape(101, {100, 50}));
    const PanelFrame star = panelFrame(document, stockShape(109, {80, 80}));
    const PanelFrame lines = panelFrame(document, stockShape(901, {100, 40}));

    const auto documentWindow = platform::create<platform::Window>(
        platform::Rect(40, 300, 400, 300), platform::TitledWindowMask);
    const auto selection = platform::create<SelectedFramesController>();
    selection->setWindow(documentWindow);
    documentWindow->makeKeyAndOrderFront(nullptr);
    const auto select = [&](const PanelFrame &frame) {
        selection->selectedFrameViews = {frame.view};
        VRNInspectorRegistry::sharedRegistry()->inspectWindow(documentWindow, false, false, false);
        testsupport::spinEventLoop(30);
    };
    const auto &shapeEditor = VRNShapeEditorController::sharedShapeEditorController();
    const auto panel = shapeEditor->windowController();
    shapeEditor->setVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()->widget()));

    // The arc's start angle dragged round to six o'clock: stored once, when
    // the mouse goes up.
    select(arc);
    const auto arcEditor = panel->currentViewController();
    ASSERT_TRUE(arcEditor);
    const auto dial =
        platform::objectFromVariant<VRNCircleSlider>(arcEditor->valueForKey("startAngleSlider"));
    ASSERT_TRUE(dial);
    const QList<std::shared_ptr<VRNNumberField>> angleFields =
        controlsOfEditor<VRNNumberField>(*arcEditor);
    ASSERT_EQ(angleFields.size(), 2);
    int steps = undo->undoCount();
    double startDuringDrag = -1, shownDuringDrag = -1;
    dragDialToSixOClock(*dial, [&] {
        startDuringDrag = parameter(arc.shape, "StartAngle");
        shownDuringDrag = angleFields[0]->doubleValue();
    });
    // The field follows the dial; the shape waits for the mouse to go up.
    EXPECT_EQ(startDuringDrag, 0);
    EXPECT_NEAR(shownDuringDrag, 90, 1);
    EXPECT_NEAR(parameter(arc.shape, "StartAngle"), 90, 1);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    // From 90 to 360 degrees: three quarters of the ellipse, and its centre.
    EXPECT_TRUE(arc.shape->bezierPath().containsPoint({-25, -10}));
    EXPECT_FALSE(arc.shape->bezierPath().containsPoint({25, 10}));

    // The end angle typed beside its dial.
    steps = undo->undoCount();
    testsupport::typeIntoTextField(*angleFields[1], QStringLiteral("180"), 30);
    EXPECT_DOUBLE_EQ(parameter(arc.shape, "EndAngle"), 180);
    EXPECT_EQ(undo->undoCount(), steps + 1);
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("StockShapeArcEditor.png")));
    undo->undo();
    EXPECT_DOUBLE_EQ(parameter(arc.shape, "EndAngle"), 360);
    EXPECT_NEAR(parameter(arc.shape, "StartAngle"), 90, 1);
    undo->undo();
    EXPECT_DOUBLE_EQ(parameter(arc.shape, "StartAngle"), 0);
    EXPECT_NEAR(dial->doubleValue(), 0, 1e-9);

    // The star's rays and inner radius typed.
    select(star);
    const auto starEditor = panel->currentViewController();
    ASSERT_TRUE(starEditor && starEditor != arcEditor);
    const QList<std::shared_ptr<VRNNumberField>> starFields =
        controlsOfEditor<VRNNumberField>(*starEditor);
    ASSERT_EQ(starFields.size(), 2);
    steps = undo->undoCount();
    testsupport::typeIntoTextField(*starFields[0], QStringLiteral("7"), 30);
    EXPECT_EQ(star.shape->shapeCreatorAttributes().value("NumberOfRays").toUInt(), 7u);
    EXPECT_EQ(subpathsOf(star.shape->bezierPath()).front().points.size(), 14u);
    EXPECT_DOUBLE_EQ(starFields[0]->doubleValue(), 7);
    testsupport::typeIntoTextField(*starFields[1], QStringLiteral("30"), 30);
    EXPECT_DOUBLE_EQ(parameter(star.shape, "InteriorRadiusInPercent"), 30);
    EXPECT_EQ(undo->undoCount(), steps + 2);
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("StockShapeStarEditor.png")));
    undo->undo();
    EXPECT_DOUBLE_EQ(parameter(star.shape, "InteriorRadiusInPercent"), 50);
    EXPECT_EQ(star.shape->shapeCreatorAttributes().value("NumberOfRays").toUInt(), 7u);
    EXPECT_DOUBLE_EQ(starFields[1]->doubleValue(), 0.5);

    // The parallel lines' direction switched with the mouse, and a single
    // line typed.
    select(lines);
    const auto linesEditor = panel->currentViewController();
    ASSERT_TRUE(linesEditor);
    const auto switches = controlsOfEditor<platform::Button>(*linesEditor);
    const auto linesFields = controlsOfEditor<VRNNumberField>(*linesEditor);
    ASSERT_EQ(switches.size(), 1);
    ASSERT_EQ(linesFields.size(), 1);
    steps = undo->undoCount();
    QWidget *box = switches[0]->controlWidget();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    testsupport::spinEventLoop(30);
    EXPECT_TRUE(lines.shape->shapeCreatorAttributes().value("AltDir").toBool());
    EXPECT_EQ(undo->undoCount(), steps + 1);
    testsupport::typeIntoTextField(*linesFields[0], QStringLiteral("1"), 30);
    EXPECT_EQ(lines.shape->shapeCreatorAttributes().value("LineNumber").toUInt(), 1u);
    const std::vector<Subpath> single = subpathsOf(lines.shape->bezierPath());
    ASSERT_EQ(single.size(), 1u);
    for (const platform::Point &p : single.front().points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_EQ(undo->undoCount(), steps + 2);
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("StockShapeLinesEditor.png")));
    undo->undo();
    undo->undo();
    EXPECT_FALSE(lines.shape->shapeCreatorAttributes().value("AltDir").toBool());
    EXPECT_EQ(lines.shape->shapeCreatorAttributes().value("LineNumber").toUInt(), 3u);
    EXPECT_EQ(switches[0]->state(), 0L);

    shapeEditor->setVisible(false);
    testsupport::spinEventLoop(20);
    documentWindow->close();
}
