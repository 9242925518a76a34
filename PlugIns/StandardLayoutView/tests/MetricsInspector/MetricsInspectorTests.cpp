// The metrics inspector of the layout view plug-in in a real inspector
// panel beside a document window: its geometry pane shows and edits the
// selected frames through the layout document view, its align pane aligns
// and distributes them; the controls are worked with mouse and keyboard
// events, and every action is one named undo step.

#include "Inspectors/DDVGeometryInspectorPane/DDVGeometryInspectorPane.h"
#include "LayoutViewWindow.h"
#include "XServerEvents.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "AppKit/VRNReferencePointSelector/VRNReferencePointSelector.h"

#include "FieldTyping.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Geometry/BezierPath.h"
#include "Interface/Button.h"
#include "Interface/ComboBox.h"
#include "Interface/SplitView.h"
#include "Interface/TabView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct MetricsWindow
{
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    std::shared_ptr<VRNSorvinaDocumentView> view;
    VRNInspectorPanelControllerPtr panel;
    VRNInspectorControllerPtr inspector;
    VRNInspectorPaneControllerPtr geometry;
    VRNInspectorPaneControllerPtr align;

    ~MetricsWindow()
    {
        if (panel)
            panel->window()->close();
    }

    std::shared_ptr<UndoManager> undo() const { return shown->document->undoManager(); }

    // A frame of that rectangle (document coordinates) on the first page.
    KPLFrameRepresentationPtr addFrame(const Rect &rect) const
    {
        const auto document = shown->document;
        const auto layout =
            std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
        const auto layer = layout->pageContainerRepresentations()
                               .first()
                               ->pageContainer()
                               ->containerLayerRepresentationForLayerIndex(0);
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateTo(Point(rect.midX(), rect.midY()));
        auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(
                Rect(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()))),
            prefix, document->model());
        frame->setSelectable(true);
        layer->pageContainerLayer()->addSubRepresentation(frame);
        testsupport::spinEventLoop(20);
        return frame;
    }

    // Selects the frames through the document view's selection and lets
    // the inspectors see it.
    void select(const QList<KPLFrameRepresentationPtr> &frames) const
    {
        const auto root = view->documentView();
        for (const auto &frame : frames)
            for (const auto &shownView :
                 KPXAbstractView::viewsOfControlledRepresentation(*frame, root.get()))
                shownView->setSelected(true);
        view->selectionDescriptor()->update();
        refresh();
    }

    void refresh() const
    {
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        panel->updateInspectorPanel();
        testsupport::spinEventLoop(20);
    }

    template <typename T> std::shared_ptr<T> control(const QString &identifier) const
    {
        return std::dynamic_pointer_cast<T>(geometry->inspectorControls().value(identifier));
    }

    double value(const char *key) const { return geometry->values().value(key).toDouble(); }
};

std::unique_ptr<MetricsWindow> openMetricsInspector()
{
    auto shown = std::make_unique<MetricsWindow>();
    shown->shown = layoutviewtests::openDocument(1);
    if (!shown->shown || !shown->shown->imposed(1))
        return nullptr;
    shown->view = shown->shown->view();
    // Sizes in points, whatever the user's page unit.
    VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()->setMeasurementUnitType(
        VRNUnitPointType, VRNAppPageUnit);
    Error error;
    shown->panel = VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    if (!shown->panel)
        return nullptr;
    shown->inspector = shown->panel->inspectorControllerForIdentifier("MetricsInspector");
    if (!shown->inspector || shown->inspector->paneControllers().size() != 2)
        return nullptr;
    shown->panel->selectInspectorController(shown->inspector);
    const Rect frame = shown->panel->window()->frame();
    shown->panel->window()->setFrame(Rect(960, 100, frame.width(), frame.height()));
    shown->panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(shown->panel->window()->widget());
    shown->geometry = shown->inspector->paneControllers().at(0);
    shown->align = shown->inspector->paneControllers().at(1);
    // The main window stays the document's: the panes follow it.
    shown->shown->window->makeKeyAndOrderFront(nullptr);
    shown->refresh();
    return shown;
}

// Types into a combo box as the user does: click, select all, type, Return.
void typeIntoBox(ComboBox &box, const QString &text)
{
    auto *combo = qobject_cast<QComboBox *>(box.controlWidget());
    ASSERT_NE(combo, nullptr);
    QLineEdit *line = combo->lineEdit();
    QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    testsupport::spinEventLoop(20);
}

// A point of a view as a position in its top-level QWindow.
QPoint pointInWindow(const View &view, const Point &point)
{
    const Point pixel = view.transformToWidget().transformPoint(point);
    return view.widget()->mapTo(view.widget()->window(),
                                QPoint(int(std::floor(pixel.x)), int(std::floor(pixel.y))));
}

// Presses at the first point, moves through the others and releases at the
// last. The control tracks the mouse in a loop of its own, which returns only
// after the release, so the steps run from a timer inside that loop, each
// once the one before has had its effect: the move to points[i] once
// reached(i - 1) holds (reached(0): the press), `during` and the release once
// reached holds for the last point. Past the limit the button goes up anyway,
// and the caller's checks fail.
void dragThrough(
    const View &view, const std::vector<Point> &points, const std::function<void()> &during,
    const std::function<bool(size_t)> &reached = [](size_t) { return true; })
{
    QPointer<QWindow> handle = view.widget()->window()->windowHandle();
    std::vector<QPoint> at;
    for (const auto &p : points)
        at.push_back(pointInWindow(view, p));
    size_t next = 1; // the point the next move goes to
    bool released = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QElapsedTimer sincePress;
    QTimer poll(&timerScope);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (released || !handle)
            return;
        const bool late = sincePress.elapsed() > 20000;
        if (!reached(next - 1) && !late)
            return;
        if (next < at.size() && !late) {
            QTest::mouseMove(handle, at[next]);
            ++next;
            return;
        }
        during();
        released = true;
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at.back());
    });
    sincePress.start();
    poll.start(10);
    QTest::mousePress(handle, Qt::LeftButton, {}, at.front());
    testsupport::spinUntil([&] { return released; }, 30000);
    poll.stop();
    testsupport::spinEventLoop(50);
}

void saveMetricsScreenshot(const MetricsWindow &shown, const char *name)
{
    QWidget *widget = shown.panel->window()->widget();
    const QString path =
        testsupport::screenshotPath(QString::fromLatin1(name) + QStringLiteral(".png"));
    widget->grab().save(path);
}

// Buttons of the align pane by action and tag.
std::shared_ptr<Button> alignButton(const MetricsWindow &shown, const QString &action, long tag)
{
    std::function<std::shared_ptr<Button>(const View &)> find =
        [&](const View &parent) -> std::shared_ptr<Button> {
        for (const auto &sub : parent.subviews()) {
            if (auto button = std::dynamic_pointer_cast<Button>(sub))
                if (button->action() == action && button->tag() == tag)
                    return button;
            if (auto found = find(*sub))
                return found;
        }
        return nullptr;
    };
    return find(*shown.align->view());
}

void press(Button &button)
{
    QWidget *widget = button.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    testsupport::spinEventLoop(20);
}

Rect frameBounds(const KPLFrameRepresentationPtr &frame, const MetricsWindow &shown)
{
    const auto root = shown.view->documentView();
    const auto views = KPXAbstractView::viewsOfControlledRepresentation(*frame, root.get());
    return views.isEmpty() ? Rect() : views.first()->transformedBounds();
}

} // namespace

TEST(MetricsInspector, EveryPanelGetsItsOwnMetricsInspectorWithItsPanesAndIcon)
{
    const auto shown = openMetricsInspector();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->geometry->paneIdentifier(), "DDVGeometryInspectorPane");
    EXPECT_TRUE(shown->geometry->usesDataSource());
    EXPECT_EQ(shown->align->paneIdentifier(), "DDVAlignInspectorPane");
    EXPECT_FALSE(shown->align->usesDataSource());
    EXPECT_EQ(shown->inspector->tooltip(), "Metrics");
    // Fourteen controls under their identifiers, and the geometry keys.
    EXPECT_EQ(shown->geometry->inspectorControls().size(), 14);
    for (const char *id : {"GeometryInspectorXField", "DDVGeometryInspectorRefPointField",
                           "DDVGeometryInspectorAngleSlider", "DDVGeometryInspectorPaneYShearField",
                           "DDVGeometryInspectorHScaleBox", "DDVGeometryInspectorVFlipButton"})
        EXPECT_TRUE(shown->geometry->inspectorControls().contains(id)) << id;
    EXPECT_EQ(shown->geometry->dataKeys().size(), 11);
    const auto angles = shown->control<ComboBox>("DDVGeometryInspectorAngleField");
    ASSERT_TRUE(angles);
    EXPECT_EQ(angles->numberOfItems(), 38);
    EXPECT_EQ(angles->numberOfVisibleItems(), 38);

    // The tab shows the drawn icon and the tool tip.
    const auto tabs = shown->panel->tabView();
    const int index = tabs->indexOfTabViewItem(tabs->selectedTabViewItem().get());
    EXPECT_FALSE(tabs->tabBar()->tabIcon(index).isNull());
    EXPECT_EQ(tabs->tabBar()->tabToolTip(index), "Metrics");

    // The icon is drawn at the size it is shown: the same corner handles
    // at 13 and at 39 pixels (y up in the drawing, so the top-left handle
    // is at (1.5, 10.5) points).
    const QIcon icon = shown->inspector->icon();
    for (int scale : {1, 3}) {
        const QImage image = icon.pixmap(QSize(13 * scale, 13 * scale)).toImage();
        ASSERT_EQ(image.width(), 13 * scale);
        const auto dark = [&](double x, double yFromTop) {
            return qAlpha(image.pixel(int(x * scale), int(yFromTop * scale))) > 128;
        };
        EXPECT_TRUE(dark(2, 2)) << scale;      // top-left handle
        EXPECT_TRUE(dark(11, 11)) << scale;    // bottom-right handle
        EXPECT_FALSE(dark(6.5, 6.5)) << scale; // inside the outline
    }

    // A second panel: inspectors and icons of its own.
    Error error;
    auto second = VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    ASSERT_TRUE(second);
    const auto other = second->inspectorControllerForIdentifier("MetricsInspector");
    ASSERT_TRUE(other);
    EXPECT_NE(other, shown->inspector);
    EXPECT_NE(other->icon().cacheKey(), shown->inspector->icon().cacheKey());
    second->window()->close();
}

TEST(MetricsInspector, FieldsShowAndEditTheSelectedFrameOneUndoStepEach)
{
    const auto shown = openMetricsInspector();
    ASSERT_TRUE(shown);
    const auto frame = shown->addFrame(Rect(200, 200, 100, 50));
    shown->select({frame});
    const auto width = shown->control<TextField>("GeometryInspectorWidthField");
    const auto angle = shown->control<ComboBox>("DDVGeometryInspectorAngleField");
    const auto shear = shown->control<ComboBox>("DDVGeometryInspectorXShearField");
    const auto hScale = shown->control<ComboBox>("DDVGeometryInspectorHScaleBox");
    ASSERT_TRUE(width && angle && shear && hScale);
    EXPECT_NEAR(width->doubleValue(), 100, 0.01);
    EXPECT_NEAR(shown->control<TextField>("GeometryInspectorHeightField")->doubleValue(), 50, 0.01);
    EXPECT_TRUE(width->isEnabled());
    saveMetricsScreenshot(*shown, "metrics-inspector-selected");
    const auto undo = shown->undo();
    const auto selection = shown->view->selectionDescriptor();

    // Angles wrap once into 0 to 360: 370 turns by 10, -30 by 330.
    typeIntoBox(*angle, "370");
    EXPECT_NEAR(selection->angleOfSelectedGrabsIgnoreFixed(false), 10, 0.01);
    EXPECT_EQ(undo->undoActionName(), "Rotate");
    undo->undo();
    shown->refresh();
    EXPECT_NEAR(selection->angleOfSelectedGrabsIgnoreFixed(false), 0, 0.01);
    typeIntoBox(*angle, "-30");
    const double turned = selection->angleOfSelectedGrabsIgnoreFixed(false);
    EXPECT_NEAR(std::fmod(turned + 360, 360), 330, 0.01);
    EXPECT_NEAR(std::fmod(angle->doubleValue() + 360, 360), 330, 0.01);
    undo->undo();
    shown->refresh();

    // Shear angles are clamped to 89 degrees.
    typeIntoBox(*shear, "120");
    EXPECT_NEAR(selection->shearXAngleOfSelectedGrabsIgnoreFixed(false), 89, 0.01);
    EXPECT_NEAR(shear->doubleValue(), 89, 0.01);
    EXPECT_EQ(undo->undoActionName(), "Shear Horizontally");
    undo->undo();
    shown->refresh();
    EXPECT_NEAR(selection->shearXAngleOfSelectedGrabsIgnoreFixed(false), 0, 0.01);

    // A width typed at a horizontal scale of 2 is the scaled width: the
    // frame's own width becomes 50.
    typeIntoBox(*hScale, "2");
    EXPECT_NEAR(selection->scalingOfSelectedGrabsIgnoreFixed(false).width, 2, 0.01);
    EXPECT_NEAR(width->doubleValue(), 200, 0.01);
    testsupport::typeIntoTextField(*width, "100");
    EXPECT_NEAR(selection->sizeOfSelectedGrabsIgnoreFixed(false).width, 50, 0.01);
    EXPECT_NEAR(width->doubleValue(), 100, 0.01);
    EXPECT_EQ(undo->undoActionName(), "Change Width");
    undo->undo();
    shown->refresh();
    EXPECT_NEAR(selection->sizeOfSelectedGrabsIgnoreFixed(false).width, 100, 0.01);
    EXPECT_EQ(undo->undoActionName(), "Scale Width");
    undo->undo();
    shown->refresh();

    // A scale factor of 0 is refused, and a scale box that shows 0 leaves
    // widths alone (no division by 0).
    typeIntoBox(*hScale, "0");
    EXPECT_NEAR(selection->scalingOfSelectedGrabsIgnoreFixed(false).width, 1, 0.01);
    EXPECT_NEAR(hScale->doubleValue(), 1, 0.01);
    hScale->setDoubleValue(0);
    testsupport::typeIntoTextField(*width, "80");
    EXPECT_NEAR(selection->sizeOfSelectedGrabsIgnoreFixed(false).width, 100, 0.01);
    EXPECT_NE(undo->undoActionName(), "Change Width");
    EXPECT_NE(undo->undoActionName(), "Scale Width");
    shown->refresh();

    // The x field sends both coordinates: the top-left corner goes to the
    // typed x, its y stays.
    const auto x = shown->control<TextField>("GeometryInspectorXField");
    const double y = shown->value("yPos");
    const double left = shown->value("xPos");
    testsupport::typeIntoTextField(*x, QString::number(left + 40));
    EXPECT_NEAR(shown->value("xPos"), left + 40, 0.01);
    EXPECT_NEAR(shown->value("yPos"), y, 0.01);
    EXPECT_NEAR(frameBounds(frame, *shown).minX(), 240, 0.01);
    EXPECT_EQ(undo->undoActionName(), "Move");
    undo->undo();
    shown->refresh();

    // A click on the centre of the reference grid measures from the centre
    // and moves nothing.
    const auto grid =
        shown->control<VRNReferencePointSelector>("DDVGeometryInspectorRefPointField");
    const Rect centreCell = VRNReferencePointSelectorCell::rectList()[8];
    const Point inGrid = grid->selectorCell()->gridTransform().transformPoint(
        Point(centreCell.midX(), centreCell.midY()));
    // The grid follows the mouse in a loop of its own until the release.
    dragThrough(*grid, {inGrid}, [] {});
    EXPECT_EQ(grid->referencePoint(), 8);
    EXPECT_NEAR(shown->value("xPos"), left + 50, 0.01);
    EXPECT_NEAR(shown->value("yPos"), y + 25, 0.01);
    EXPECT_NEAR(frameBounds(frame, *shown).minX(), 200, 0.01);

    // The action menu: its title item and the six adjust rules around a
    // separator, after every opening; a plain frame has no content to adjust.
    const auto actions = [&]() -> std::shared_ptr<Button> {
        for (const auto &sub : shown->geometry->view()->subviews())
            if (auto button = std::dynamic_pointer_cast<Button>(sub))
                if (button->action() == "showActionMenu:")
                    return button;
        return nullptr;
    }();
    ASSERT_TRUE(actions);
    for (int opening = 0; opening < 2; ++opening) {
        press(*actions);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        const QList<QAction *> entries = menu->actions();
        ASSERT_EQ(entries.size(), 8);
        EXPECT_TRUE(entries[3]->isSeparator());
        EXPECT_EQ(entries[1]->text(), "Fit Frame to Content");
        for (QAction *entry : entries.mid(1)) {
            if (!entry->isSeparator()) {
                EXPECT_FALSE(entry->isEnabled()) << entry->text().toStdString();
            }
        }
        menu->close();
        testsupport::spinEventLoop(20);
    }

    // A flip box sends its new state.
    const auto flip = shown->control<Button>("DDVGeometryInspectorHFlipButton");
    press(*flip);
    EXPECT_TRUE(selection->hFlipStateOfSelectedGrabsIgnoreFixed(false));
    EXPECT_EQ(undo->undoActionName(), "Flip Horizontally");
    undo->undo();
    shown->refresh();
    saveMetricsScreenshot(*shown, "metrics-inspector-edited");
    // A field still being edited shows the model's value, not the text typed
    // before the model changed.
    ASSERT_TRUE(x->currentEditor());
    EXPECT_EQ(x->currentEditor()->string(), x->stringValue());
}

TEST(MetricsInspector, TheDialTurnsTheFrameLiveAndNamesOneStepAtRelease)
{
    const auto shown = openMetricsInspector();
    ASSERT_TRUE(shown);
    const auto frame = shown->addFrame(Rect(200, 200, 100, 50));
    shown->select({frame});
    const auto dial = shown->control<VRNCircleSlider>("DDVGeometryInspectorAngleSlider");
    ASSERT_TRUE(dial);
    ASSERT_TRUE(dial->isEnabled());
    const auto selection = shown->view->selectionDescriptor();
    const auto undo = shown->undo();
    shown->panel->window()->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(50);

    // From three o'clock (0) to six o'clock (90) through half past four.
    const Rect b = dial->bounds();
    const Point centre(b.midX(), b.midY());
    const double r = b.width() / 2 - 4;
    double during = -1;
    QString nameDuring = QStringLiteral("unset");
    dragThrough(
        *dial,
        {Point(centre.x + r, centre.y),
         Point(centre.x + r * std::cos(M_PI / 4), centre.y - r * std::sin(M_PI / 4)),
         Point(centre.x, centre.y - r)},
        [&] {
            during = selection->angleOfSelectedGrabsIgnoreFixed(false);
            nameDuring = undo->canUndo() ? undo->undoActionName() : QString();
        },
        [&](size_t i) {
            // The frame turns to each point's angle as the dial takes it.
            const double angle = selection->angleOfSelectedGrabsIgnoreFixed(false);
            return std::abs(angle - 45.0 * double(i)) < 2;
        });
    // The frame followed the dial while the button was down...
    EXPECT_NEAR(during, 90, 1);
    // ...and the step was named only when it came up.
    EXPECT_NE(nameDuring, "Rotate");
    EXPECT_NEAR(selection->angleOfSelectedGrabsIgnoreFixed(false), 90, 1);
    EXPECT_EQ(undo->undoActionName(), "Rotate");
    undo->undo();
    EXPECT_NEAR(selection->angleOfSelectedGrabsIgnoreFixed(false), 0, 0.01);
    EXPECT_FALSE(undo->canUndo() && undo->undoActionName() == "Rotate");
}

// The field beside the dial takes a typed angle (with or without the degree
// sign) from the X server's keyboard and turns the frame as the dial does,
// one undo step each time.
TEST(MetricsInspector, TheAngleTypedBesideTheDialTurnsTheFrameUndoably)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const auto shown = openMetricsInspector();
    ASSERT_TRUE(shown);
    const auto frame = shown->addFrame(Rect(200, 200, 100, 50));
    shown->select({frame});
    const auto field = shown->control<TextField>("DDVGeometryInspectorAngleDisplayField");
    const auto dial = shown->control<VRNCircleSlider>("DDVGeometryInspectorAngleSlider");
    ASSERT_TRUE(field && dial);
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->stringValue(), QStringLiteral("0\u00B0"));
    const auto selection = shown->view->selectionDescriptor();
    const auto undo = shown->undo();
    shown->panel->window()->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(50);

    const Rect b = field->bounds();
    const QPoint centre = testsupport::screenPointOfView(*field, Point(b.midX(), b.midY()));
    // Click, select all, the keys (X key names), Return.
    const auto typeAngle = [&](const QStringList &keys) {
        return testsupport::xdo(testsupport::xdoMoveTo(centre) + testsupport::xdoPause(0.1) +
                                QStringList{"click", "1", "key", "ctrl+a"} + keys +
                                QStringList{"Return"} + testsupport::xdoPause(0.2));
    };
    ASSERT_TRUE(typeAngle({"4", "5"}));
    EXPECT_NEAR(selection->angleOfSelectedGrabsIgnoreFixed(false), 45, 0.01);
    EXPECT_EQ(undo->undoActionName(), "Rotate");
    EXPECT_EQ(field->stringValue(), QStringLiteral("45\u00B0"));
    EXPECT_NEAR(dial->doubleValue(), 45, 0.01);
    saveMetricsScreenshot(*shown, "metrics-inspector-angle-typed");

    ASSERT_TRUE(typeAngle({"1", "2", "0", "degree"}));
    EXPECT_NEAR(selection->angleOfSelectedGrabsIgnoreFixed(false), 120, 0.01);
    undo->undo();
    shown->refresh();
    EXPECT_NEAR(selection->angleOfSelectedGrabsIgnoreFixed(false), 45, 0.01);
    undo->undo();
    shown->refresh();
    EXPECT_NEAR(selection->angleOfSelectedGrabsIgnoreFixed(false), 0, 0.01);
    EXPECT_EQ(field->stringValue(), QStringLiteral("0\u00B0"));
    EXPECT_FALSE(undo->canUndo() && undo->undoActionName() == "Rotate");
}

// Undo and redo of a turn show the restored angle at once, as the user
// sees it: no other refresh of the inspector than the undo's own.
TEST(MetricsInspector, UndoAndRedoOfATurnShowTheAngleTheyRestore)
{
    const auto shown = openMetricsInspector();
    ASSERT_TRUE(shown);
    const auto frame = shown->addFrame(Rect(200, 200, 100, 50));
    shown->select({frame});
    const auto angle = shown->control<ComboBox>("DDVGeometryInspectorAngleField");
    const auto field = shown->control<TextField>("DDVGeometryInspectorAngleDisplayField");
    ASSERT_TRUE(angle && field);
    const auto undo = shown->undo();
    typeIntoBox(*angle, "30");
    testsupport::spinEventLoop(50);
    EXPECT_NEAR(angle->doubleValue(), 30, 0.01);
    undo->undo();
    testsupport::spinEventLoop(100);
    EXPECT_NEAR(angle->doubleValue(), 0, 0.01);
    EXPECT_EQ(field->stringValue(), QStringLiteral("0\u00B0"));
    undo->redo();
    testsupport::spinEventLoop(100);
    EXPECT_NEAR(angle->doubleValue(), 30, 0.01);
    EXPECT_EQ(field->stringValue(), QStringLiteral("30\u00B0"));
}

TEST(MetricsInspector, AlignAndDistributeMoveTheFramesOneStepEach)
{
    const auto shown = openMetricsInspector();
    ASSERT_TRUE(shown);
    const auto defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(false, "DDVAlignOnPage");
    defaults->setBool(false, "DDVUseSpaceForDistributeSpacing");
    // Widths 10, 20 and 30 spanning 100 points, at different heights.
    const auto a = shown->addFrame(Rect(100, 100, 10, 20));
    const auto b = shown->addFrame(Rect(135, 150, 20, 20));
    const auto c = shown->addFrame(Rect(170, 220, 30, 20));
    shown->select({a, b, c});
    const auto undo = shown->undo();
    EXPECT_TRUE(shown->align->valueForKey("canAlign").toBool());
    EXPECT_TRUE(shown->align->valueForKey("canDistributeHorSpacing").toBool());

    const auto spacing = alignButton(*shown, "distributeSpacing:", 0);
    ASSERT_TRUE(spacing);
    ASSERT_TRUE(spacing->isEnabled());
    press(*spacing);
    // Gaps of (100 - 60) / 2 = 20 from the union's left edge.
    EXPECT_NEAR(frameBounds(a, *shown).minX(), 100, 0.01);
    EXPECT_NEAR(frameBounds(b, *shown).minX(), 130, 0.01);
    EXPECT_NEAR(frameBounds(c, *shown).minX(), 170, 0.01);
    EXPECT_EQ(undo->undoActionName(), "Distribute Spacing");
    undo->undo();
    EXPECT_NEAR(frameBounds(b, *shown).minX(), 135, 0.01);
    saveMetricsScreenshot(*shown, "metrics-inspector-align");

    // Left edges go to the smallest left edge, all in one undo step.
    shown->refresh();
    const auto left = alignButton(*shown, "alignSelectedObjects:", 0);
    ASSERT_TRUE(left && left->isEnabled());
    press(*left);
    for (const auto &frame : {a, b, c})
        EXPECT_NEAR(frameBounds(frame, *shown).minX(), 100, 0.01);
    EXPECT_NEAR(frameBounds(c, *shown).minY(), 220, 0.01);
    EXPECT_EQ(undo->undoActionName(), "Align Left Edges");
    undo->undo();
    EXPECT_NEAR(frameBounds(b, *shown).minX(), 135, 0.01);
    EXPECT_NEAR(frameBounds(c, *shown).minX(), 170, 0.01);

    // Distributing left edges at a step of 28.35 points from the first.
    shown->refresh();
    defaults->setDouble(28.35, "DDVObjectDistributionSpace");
    const auto distribute = alignButton(*shown, "distributeSelectedObjects:", 0);
    ASSERT_TRUE(distribute && distribute->isEnabled());
    press(*distribute);
    EXPECT_NEAR(frameBounds(a, *shown).minX(), 100, 0.01);
    EXPECT_NEAR(frameBounds(b, *shown).minX(), 128.35, 0.01);
    EXPECT_NEAR(frameBounds(c, *shown).minX(), 156.7, 0.01);
    undo->undo();
    EXPECT_NEAR(frameBounds(c, *shown).minX(), 170, 0.01);
    defaults->removeObjectForKey("DDVObjectDistributionSpace");

    // Vertical centres meet halfway between the first and the last object
    // in centre order (100 to 200); bottom edges meet the lowest one.
    shown->refresh();
    press(*alignButton(*shown, "alignSelectedObjects:", 1));
    for (const auto &frame : {a, b, c})
        EXPECT_NEAR(frameBounds(frame, *shown).midX(), 150, 0.01);
    EXPECT_EQ(undo->undoActionName(), "Align Vertical Centres");
    undo->undo();
    shown->refresh();
    press(*alignButton(*shown, "alignSelectedObjects:", 5));
    for (const auto &frame : {a, b, c})
        EXPECT_NEAR(frameBounds(frame, *shown).maxY(), 240, 0.01);
    undo->undo();
    EXPECT_NEAR(frameBounds(a, *shown).maxY(), 120, 0.01);

    // With Option, left edges go to the largest left edge.
    shown->refresh();
    QWidget *leftWidget = left->controlWidget();
    QTest::mouseClick(leftWidget, Qt::LeftButton, Qt::AltModifier, leftWidget->rect().center());
    testsupport::spinEventLoop(20);
    for (const auto &frame : {a, b, c})
        EXPECT_NEAR(frameBounds(frame, *shown).minX(), 170, 0.01);
    undo->undo();
    EXPECT_NEAR(frameBounds(a, *shown).minX(), 100, 0.01);

    // Two frames and no fixed gap: spreading space is not offered.
    for (const auto &shownView :
         KPXAbstractView::viewsOfControlledRepresentation(*c, shown->view->documentView().get()))
        shownView->setSelected(false);
    shown->select({a, b});
    EXPECT_FALSE(shown->align->valueForKey("canDistributeSpacing").toBool());
    EXPECT_TRUE(shown->align->valueForKey("canDistribute").toBool());
    // Changing a default recomputes the flags at once.
    defaults->setBool(true, "DDVUseSpaceForDistributeSpacing");
    EXPECT_TRUE(shown->align->valueForKey("canDistributeSpacing").toBool());
    defaults->setBool(false, "DDVUseSpaceForDistributeSpacing");
}

TEST(MetricsInspector, WithNothingSelectedThePositionFollowsThePointer)
{
    const auto shown = openMetricsInspector();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->geometry->values().contains("width"));
    const auto view = shown->view;
    QWidget *widget = view->widget();
    const QPoint middle = widget->mapToGlobal(widget->rect().center());
    QCursor::setPos(middle);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return shown->geometry->values().contains("xPos"); }, 2000));
    // The pointer has come to rest there.
    testsupport::spinEventLoop(400);
    const double first = shown->value("xPos");
    QCursor::setPos(middle + QPoint(40, 0));
    // About every 0.15 seconds the fields follow, 40 pixels to the right.
    EXPECT_TRUE(testsupport::spinUntil([&] { return shown->value("xPos") > first + 1; }, 2000));
    EXPECT_FALSE(shown->geometry->values().contains("width"));
    // Outside the view: no position.
    QCursor::setPos(widget->mapToGlobal(QPoint(-200, -200)));
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return !shown->geometry->values().contains("xPos"); }, 2000));

    // A selection stops the timer: the fields then stay on the frame.
    const auto frame = shown->addFrame(Rect(200, 200, 100, 50));
    shown->select({frame});
    const double left = shown->value("xPos");
    QCursor::setPos(middle);
    testsupport::spinEventLoop(400);
    EXPECT_NEAR(shown->value("xPos"), left, 0.01);
    EXPECT_NEAR(shown->value("width"), 100, 0.01);

    // Without a selection the timer runs again, until the pane leaves its
    // inspector.
    ASSERT_TRUE(shown->geometry);
    const auto geometry = std::static_pointer_cast<DDVGeometryInspectorPane>(shown->geometry);
    EXPECT_FALSE(geometry->isPointerDisplayRunning());
    for (const auto &shownView : KPXAbstractView::viewsOfControlledRepresentation(
             *frame, shown->view->documentView().get()))
        shownView->setSelected(false);
    shown->view->selectionDescriptor()->update();
    shown->refresh();
    ASSERT_TRUE(testsupport::spinUntil([&] { return geometry->isPointerDisplayRunning(); }, 2000));
    shown->inspector->removePaneController(geometry);
    EXPECT_FALSE(geometry->isPointerDisplayRunning());
    EXPECT_FALSE(geometry->inspectorController());
}

TEST(MetricsInspector, AlignOnPageMovesASingleFrameToItsPage)
{
    const auto shown = openMetricsInspector();
    ASSERT_TRUE(shown);
    const auto defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(true, "DDVAlignOnPage");
    const auto frame = shown->addFrame(Rect(130, 160, 40, 30));
    shown->select({frame});
    EXPECT_TRUE(shown->align->valueForKey("canAlign").toBool());
    const auto left = alignButton(*shown, "alignSelectedObjects:", 0);
    const auto top = alignButton(*shown, "alignSelectedObjects:", 3);
    ASSERT_TRUE(left && top && left->isEnabled());
    press(*left);
    press(*top);
    shown->refresh();
    // Positions are measured from the page's top-left corner.
    EXPECT_NEAR(shown->value("xPos"), 0, 0.01);
    EXPECT_NEAR(shown->value("yPos"), 0, 0.01);
    EXPECT_NEAR(frameBounds(frame, *shown).width(), 40, 0.01);
    EXPECT_EQ(shown->undo()->undoActionName(), "Align Top Edges");
    shown->undo()->undo();
    EXPECT_NEAR(frameBounds(frame, *shown).minY(), 160, 0.01);
    shown->undo()->undo();
    EXPECT_NEAR(frameBounds(frame, *shown).minX(), 130, 0.01);
    EXPECT_NEAR(frameBounds(frame, *shown).minY(), 160, 0.01);
    defaults->setBool(false, "DDVAlignOnPage");
}
