// The layout view's select tool and tool registration, worked with real
// mouse events in a layout document window on the X server.

#include "SelectToolFixture.h"

#include "EditModes/DDVSelectTool/DDVSelectTool.h"
#include "EditModes/VRNSelectEditMode/VRNSelectEditMode.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolBoxPanel.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"
#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionView.h"

#include "Foundation/UndoManager.h"
#include "Interface/Event.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QImage>
#include <QTest>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using namespace selecttooltests;

namespace {

// Stands in for the text tool where the program has none: records how it
// was asked to start typing.
class RecordingTextTool : public VRNGenericEditMode, public DDVTextEditingStarter
{
    PLATFORM_OBJECT(RecordingTextTool, VRNGenericEditMode)

public:
    void startTextEditingWithEvent(const Event *event,
                                   const std::shared_ptr<KPXAbstractView> &frameView,
                                   VRNEditMode &activeMode) override
    {
        ++calls;
        clickCount = event ? event->clickCount() : -1;
        modifierFlags = event ? quint64(event->modifierFlags()) : ~0ull;
        frame = frameView;
        asker = &activeMode;
    }

    int calls = 0;
    int clickCount = 0;
    quint64 modifierFlags = 0;
    std::shared_ptr<KPXAbstractView> frame;
    VRNEditMode *asker = nullptr;
};

PLATFORM_DEFINE_CLASS(RecordingTextTool, [](Class &) {})

const QStringList AcceptedTools = {
    QStringLiteral("DDVSelectToolIdentifier"),
    QStringLiteral("DDVVectorPathEditToolIdentifier"),
    QStringLiteral("DDVRotationToolIdentifier"),
    QStringLiteral("DDVLineCreationToolGroupIdentifier"),
    QStringLiteral("DDVVectorCreationToolIdentifier"),
    QStringLiteral("DDVTextCreationToolIdentifier"),
    QStringLiteral("DDVImageCreationToolIdentifier"),
    QStringLiteral("DDVHandToolIdentifier"),
    QStringLiteral("DDVMagnifierToolIdentifier"),
    QStringLiteral("DDVSingleLineCreationToolIdentifier"),
    QStringLiteral("DDVEmptyShapeCreationToolIdentifier"),
    QStringLiteral("DDVScaleToolIdentifier"),
    QStringLiteral("DDVShearToolIdentifier"),
};

} // namespace

// The select tool is the default tool and active after launch; the layout
// view accepts exactly the thirteen tool identifiers, so the buttons of the
// text edit mode, the guide modes and the application's own modes show
// disabled in it.
TEST(LayoutViewTools, SelectToolIsTheDefaultAndOnlyTheToolBoxToolsAreAccepted)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto manager = editModeManager();
    const auto select = manager->defaultTool();
    ASSERT_TRUE(select);
    EXPECT_EQ(select->objectClass().name(), QStringLiteral("DDVSelectTool"));
    EXPECT_EQ(select->identifier(), AcceptedTools[0]);
    EXPECT_TRUE(select->isBaseTool());
    EXPECT_EQ(manager->activeEditMode(), select);
    EXPECT_EQ(select->keyEquivalent(), QStringLiteral("V"));
    EXPECT_EQ(select->displayGroupNumber(), 0u);
    EXPECT_EQ(select->displayOrderInGroup(), 0u);
    EXPECT_EQ(select->title(), QStringLiteral("Select"));
    EXPECT_FALSE(select->toolTip().isEmpty());
    EXPECT_FALSE(select->toolImage().isNull());
    // The tools of the navigation and text groups draw their own pictures.
    for (const char *identifier :
         {"DDVHandToolIdentifier", "DDVMagnifierToolIdentifier", "DDVTextCreationToolIdentifier"}) {
        const auto tool = manager->editModeWithIdentifier(QString::fromLatin1(identifier));
        ASSERT_TRUE(tool) << identifier;
        const QImage picture = tool->toolImage().pixmap(24, 24).toImage();
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 128 && qGray(picture.pixel(x, y)) < 80;
        EXPECT_GT(inked, 20) << identifier << " shows no picture";
    }

    // The path edit tool with its four sub-tools under one button.
    const auto path = manager->editModeWithIdentifier(AcceptedTools[1]);
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->isBaseTool());
    EXPECT_EQ(path->displayGroupNumber(), 1u);
    EXPECT_EQ(path->displayOrderInGroup(), 10u);
    QStringList subTools, keys;
    for (const auto &child : path->childrenArray()) {
        subTools.append(child->subIdentifier());
        keys.append(child->keyEquivalent());
        EXPECT_TRUE(child->isBaseTool());
        EXPECT_TRUE(child->checkEditModeFlag(VRNEditModeFlag::StandsForParent));
        EXPECT_FALSE(child->title().isEmpty());
        EXPECT_TRUE(child->defaultCursor());
        EXPECT_FALSE(child->toolImage().isNull());
    }
    EXPECT_EQ(
        subTools,
        QStringList({"DDVVectorPathEditIdentifier", "DDVVectorPathEditPlusIdentifier",
                     "DDVVectorPathEditMinusIdentifier", "DDVVectorPathEditConvertIdentifier"}));
    EXPECT_EQ(keys, QStringList({"P", "+", "-", "C"}));

    const auto accepts = [&](const QString &identifier) {
        auto probe = VRNEditMode::tool<VRNEditMode>();
        probe->setIdentifier(identifier);
        return manager->validateEditMode(*probe);
    };
    for (const QString &identifier : AcceptedTools)
        EXPECT_TRUE(accepts(identifier)) << qPrintable(identifier);
    for (const char *identifier :
         {"DDVTextEditModeIdentifier", "DDVHorHelplineCreationEditModeIdentifier",
          "DDVVerHelplineCreationEditModeIdentifier", "VRNHandEditModeIdentifier",
          "VRNVectorPathCreationEditMode", "VRNFrameMaskEditMode"})
        EXPECT_FALSE(accepts(QString::fromLatin1(identifier))) << identifier;
}

// Clicks select one object, Shift toggles only the clicked one, clicks on
// empty space deselect, and a rubber band selects what it meets.
TEST(SelectTool, ClicksShiftClicksAndRubberBandSelect)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    const Rect ra(c + Point(-220, -120), Size(110, 80)), rb(c + Point(-40, -120), Size(110, 80)),
        rc(c + Point(140, -120), Size(110, 80));
    const auto a = addFrame(*window, ra), b = addFrame(*window, rb), d = addFrame(*window, rc);
    ASSERT_TRUE(a && b && d);
    const Point inA(ra.midX(), ra.midY()), inB(rb.midX(), rb.midY()), inC(rc.midX(), rc.midY());
    const Point empty = c + Point(0, 200);

    click(*window, empty);
    EXPECT_TRUE(selectedFrames(*window).isEmpty());
    click(*window, inA);
    EXPECT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({a}));
    click(*window, inB, Qt::ShiftModifier);
    click(*window, inC, Qt::ShiftModifier);
    EXPECT_EQ(selectedFrames(*window).size(), 3);
    // Shift takes away only the clicked one.
    click(*window, inB, Qt::ShiftModifier);
    auto selected = selectedFrames(*window);
    EXPECT_EQ(selected.size(), 2);
    EXPECT_TRUE(selected.contains(a) && selected.contains(d) && !selected.contains(b));
    click(*window, inB, Qt::ShiftModifier);
    EXPECT_EQ(selectedFrames(*window).size(), 3);
    click(*window, empty);
    EXPECT_TRUE(selectedFrames(*window).isEmpty());

    // A rubber band over A and B but not C.
    drag(*window, c + Point(-250, -150), c + Point(90, -20));
    selected = selectedFrames(*window);
    EXPECT_EQ(selected.size(), 2);
    EXPECT_TRUE(selected.contains(a) && selected.contains(b));
    window->screenshot(QStringLiteral("select-tool-rubber-band.png"));
    click(*window, empty);
}

// Repeated clicks on a stack of overlapping frames step down through them
// and wrap to the top; a click on a frame lying under others at a place
// where it is alone selects it (click-through is by position).
TEST(SelectTool, RepeatedClicksStepDownAStackAndWrap)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    const auto bottom = addFrame(*window, Rect(c + Point(-80, -80), Size(140, 140)));
    const auto middle = addFrame(*window, Rect(c + Point(-50, -50), Size(140, 140)));
    const auto top = addFrame(*window, Rect(c + Point(-20, -20), Size(140, 140)));
    ASSERT_TRUE(bottom && middle && top);
    const Point all = c + Point(20, 20);
    click(*window, c + Point(0, 260));
    click(*window, all);
    EXPECT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({top}));
    click(*window, all);
    EXPECT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({middle}));
    click(*window, all);
    EXPECT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({bottom}));
    click(*window, all);
    EXPECT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({top})) << "wraps to the top";
    // Where only the bottom frame lies, a click reaches it through nothing.
    click(*window, c + Point(-70, -70));
    EXPECT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({bottom}));
}

// Dragging a selected frame moves it as one undo step named "Move"; Escape
// during a drag puts it back and leaves no step.
TEST(SelectTool, HandleDragsAreOneNamedUndoStep)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const Point c = window->centre();
    const Rect r(c + Point(-60, -60), Size(120, 100));
    const auto frame = addFrame(*window, r);
    ASSERT_TRUE(frame);
    const auto view = viewOfFrame(*window, frame);
    ASSERT_TRUE(view);
    const Point inside(r.midX(), r.midY());
    click(*window, inside);
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({frame}));
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();
    const Rect before = view->transformedBounds();
    drag(*window, inside, inside + Point(50, 40));
    const Rect after = view->transformedBounds();
    EXPECT_NEAR(after.minX() - before.minX(), 50, 2);
    EXPECT_NEAR(std::abs(after.minY() - before.minY()), 40, 2);
    EXPECT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoMenuItemTitle(), QStringLiteral("Undo Move"));
    undo->undo();
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(undo->canUndo()) << "the whole drag was one step";
    EXPECT_NEAR(view->transformedBounds().minX(), before.minX(), 0.01);
    EXPECT_NEAR(view->transformedBounds().minY(), before.minY(), 0.01);

    // Escape while dragging.
    click(*window, inside);
    drag(*window, inside, inside + Point(70, 0), {},
         [&] { QTest::keyClick(window->handle(), Qt::Key_Escape); });
    EXPECT_NEAR(view->transformedBounds().minX(), before.minX(), 0.01);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(editModeManager()->activeEditMode(), editModeManager()->defaultTool());
}

// A double click on a selected, closed text frame asks the text tool to
// start typing there with a plain single click; a double click on a
// graphics frame, or a triple click, stays with the select mode (which
// opens a graphics frame for editing).
TEST(SelectTool, DoubleClickOnATextFrameStartsTyping)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto manager = editModeManager();
    const Point c = window->centre();
    const Rect textRect(c + Point(-200, -60), Size(150, 100));
    const Rect graphicsRect(c + Point(60, -60), Size(150, 100));
    const auto text = addFrame(*window, textRect, FrameKind::Text);
    const auto graphics = addFrame(*window, graphicsRect);
    ASSERT_TRUE(text && graphics);
    const Point inText(textRect.midX(), textRect.midY());
    const Point inGraphics(graphicsRect.midX(), graphicsRect.midY());

    const auto registered =
        manager->editModeWithIdentifier(QStringLiteral("DDVTextCreationToolIdentifier"));
    std::shared_ptr<RecordingTextTool> recorder;
    if (!registered) {
        recorder = VRNEditMode::baseTool<RecordingTextTool>();
        recorder->setIdentifier(QStringLiteral("DDVTextCreationToolIdentifier"));
        manager->addEditMode(recorder);
    }

    click(*window, inText);
    multiClick(*window, inText, 2);
    if (recorder) {
        EXPECT_EQ(recorder->calls, 1);
        EXPECT_EQ(recorder->clickCount, 1);
        EXPECT_EQ(recorder->modifierFlags, 0u);
        EXPECT_EQ(recorder->frame, viewOfFrame(*window, text));
        EXPECT_EQ(recorder->asker, manager->defaultTool().get());
    } else {
        // The program's own text tool: typing goes to the text edit mode.
        const auto active = manager->activeEditMode();
        ASSERT_TRUE(active);
        EXPECT_EQ(active->identifier(), QStringLiteral("DDVTextEditModeIdentifier"));
        manager->fallbackToTool();
        manager->setBaseEditMode(manager->defaultTool());
    }

    // A triple click is never "start typing"; the same click counted twice is.
    if (recorder) {
        const auto select = std::dynamic_pointer_cast<VRNGenericEditMode>(manager->defaultTool());
        ASSERT_TRUE(select);
        const int callsBefore = recorder->calls;
        for (int count : {3, 2}) {
            select->setPosDescriptor(window->docView()->createPosDescriptorForPoint(inText, 17));
            select->handleMultiClick(Event::mouseEvent(EventType::LeftMouseUp, Point(), 0,
                                                       Event::currentTimestamp(),
                                                       window->shown->window, count));
            select->setPosDescriptor(nullptr);
            EXPECT_EQ(recorder->calls, callsBefore + (count == 2 ? 1 : 0)) << count;
        }
    }

    // A graphics frame opens for editing as in the select mode.
    click(*window, c + Point(0, 250));
    click(*window, inGraphics);
    const auto graphicsView = viewOfFrame(*window, graphics);
    ASSERT_TRUE(graphicsView);
    const int callsThen = recorder ? recorder->calls : 0;
    multiClick(*window, inGraphics, 2);
    if (recorder) {
        EXPECT_EQ(recorder->calls, callsThen);
    }
    EXPECT_NE(graphicsView->editState(), KPXEditState::Closed) << "opened for content editing";
    window->screenshot(QStringLiteral("select-tool-double-click.png"));
    if (recorder)
        manager->removeEditMode(recorder);
}

// The tool box shows the layout view's tools with their images; a click on
// the path tool's button makes it current, and the key equivalents typed in
// the document window switch between the path edit sub-tools and back to
// the select tool.
TEST(LayoutViewTools, TheToolBoxAndKeyEquivalentsSwitchTools)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto manager = editModeManager();
    const auto select = manager->defaultTool();
    const auto path = manager->editModeWithIdentifier(AcceptedTools[1]);
    ASSERT_TRUE(select && path);
    auto panel = create<VRNToolBoxPanel>();
    const auto controller = panel->collectionViewController();
    panel->showWindow(nullptr);
    const auto panelWindow = panel->window();
    (void)QTest::qWaitForWindowExposed(panelWindow->widget());
    testsupport::spinEventLoop(50);
    const auto view = controller->collectionView();
    const auto selectButton = view->buttonForItemAtIndexPath(controller->indexPathForTool(select));
    const auto pathButton = view->buttonForItemAtIndexPath(controller->indexPathForTool(path));
    ASSERT_TRUE(selectButton && pathButton);
    EXPECT_TRUE(selectButton->isEnabled());
    EXPECT_TRUE(pathButton->isEnabled());
    EXPECT_EQ(selectButton->state(), platform::ControlStateValue::On);
    // Each tool tip names the tool's key once and this platform's keys
    // (Alt, not Option).
    const QRegularExpression twice(QStringLiteral("\\(([^)]+)\\).*\\(\\1\\)"));
    for (const auto &tool : manager->toolRepresentationEditModesArray()) {
        const auto button = view->buttonForItemAtIndexPath(controller->indexPathForTool(tool));
        if (!button)
            continue;
        const QString tip = button->toolTip();
        EXPECT_FALSE(twice.match(tip).hasMatch()) << tip.toStdString();
        EXPECT_FALSE(tip.contains(QStringLiteral("Option"))) << tip.toStdString();
    }

    QTest::mouseClick(pathButton->widget(), Qt::LeftButton, {}, QPoint(10, 10));
    testsupport::spinEventLoop(50);
    auto active = manager->activeEditMode();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->identifier(), AcceptedTools[1]);
    EXPECT_EQ(pathButton->state(), platform::ControlStateValue::On);
    const QString shot = testsupport::screenshotPath(QStringLiteral("select-tool-toolbox.png"));
    panelWindow->widget()->grab().save(shot);
    std::printf("screenshot: %s\n", qPrintable(shot));

    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    testsupport::spinEventLoop(50);
    pressKey(*window, Qt::Key_C);
    active = manager->activeEditMode();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->subIdentifier(), QStringLiteral("DDVVectorPathEditConvertIdentifier"));
    pressKey(*window, Qt::Key_V);
    EXPECT_EQ(manager->activeEditMode(), select);
    panelWindow->close();
}
