/*
 * Exercises AppKit controls through GoogleTest: unit, resolution, encoding and blend-mode menus,
 * number fields, colour labels, the export accessory and the encodings panel. Most tests build a
 * control, act on it by direct calls, by QTest events or, in one case, by xdotool, and then
 * compare the control's state with that of the model, controller or manager behind it. The
 * measurement centre and the encoding manager are shared between tests, so tests that depend on
 * their settings set them first or put them back afterwards. Views that must be on screen are
 * placed in a window, and several tests save a screenshot along the way.
 */
#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/Controls/VRNBlendModeMenu.h"
#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Controls/VRNUnitPopupButton.h"
#include "AppKit/Encodings/VRNEncodingManager.h"
#include "AppKit/Encodings/VRNEncodingPopUpButtonCell.h"
#include "AppKit/EncodingsPanel/VRNSelectEncodingsPanel.h"
#include "AppKit/Export/VRNExportAccessoryViewController.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "ApplicationEnvironment.h"

#include "Interface/Application.h"
#include "Interface/SavePanel.h"
#include "Interface/Window.h"
#include "TestSupport.h"
#include "XServerEvents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QSizeF>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The initialiser runs while the program's globals are set up, before main starts the tests.
// Nothing reads the pointer afterwards, hence maybe_unused.
[[maybe_unused]] ::testing::Environment *const applicationEnvironment =
    testsupport::addApplicationEnvironment();

// A model object with an image resolution.
class ImageItem : public Object
{
    PLATFORM_OBJECT(ImageItem, Object)
public:
    QVariant resolution() const { return m_resolution; }
    // The assignment sits between the two notifications, and both use the key under which the
    // property is registered. A bound pop-up learns of a new resolution this way, so a plain write
    // to the member would leave its face stale.
    void setResolution(const QVariant &value)
    {
        willChangeValueForKey(QStringLiteral("resolution"));
        m_resolution = value;
        didChangeValueForKey(QStringLiteral("resolution"));
    }
    // An invalid QVariant until the first set, which stands for no resolution at all.
    QVariant m_resolution;
};
// Makes the getter and setter reachable by the name "resolution", the same string the pop-up test
// passes when it binds. The three spellings of the key must stay equal.
PLATFORM_DEFINE_CLASS(ImageItem, [](Class &cls) {
    cls.addProperty(QStringLiteral("resolution"), &ImageItem::resolution,
                    &ImageItem::setResolution);
})

// A shown window that closes when the test is done with it: a window left
// ordered in would outlive Qt and take its widgets with it.
struct ShownControls
{
    std::shared_ptr<Window> window;
    explicit ShownControls(std::shared_ptr<Window> shown) : window(std::move(shown)) {}
    // Not copyable, because each copy would close the same window in its destructor, the first one
    // while the test still uses it.
    ShownControls(const ShownControls &) = delete;
    ShownControls &operator=(const ShownControls &) = delete;
    ~ShownControls() { window->close(); }
    Window *operator->() const { return window.get(); }
};

// Puts the views into a new window, shows it and lets the event loop run briefly, so that showing
// has been processed before a test sends events or grabs an image. The caller must keep the result
// in a named variable: a discarded one closes the window at once.
ShownControls windowWith(const std::vector<std::shared_ptr<View>> &views)
{
    auto window = create<Window>(Rect(100, 100, 360, 160), 1u);
    for (const auto &view : views)
        window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(30);
    // Returned as a temporary, which C++17 builds directly in the caller's variable. That is why
    // this works although the type can't be copied, and why the window isn't closed on the way
    // out.
    return ShownControls(window);
}

TEST(UnitPopUp, ListsTheUnitsWithTheirTags)
{
    auto plain = create<VRNUnitPopupButton>(Rect(10, 10, 150, 26));
    ASSERT_EQ(plain->numberOfItems(), 5);
    // Without the automatic entry, tag and index agree, so a tag can be read as the unit type:
    // item 2 carries the centimetre name.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(plain->tagOfItem(i), i);
    EXPECT_EQ(plain->indexOfSelectedItem(), 0);
    EXPECT_EQ(plain->itemTitles()[2], VRNUnitName(VRNUnitCentimeterType));

    // The extra flag puts an entry with tag -1 in front, which moves the units down by one. The
    // initial selection is therefore index 1 with tag 0, the same unit that the plain button
    // selects at index 0.
    auto automatic = create<VRNUnitPopupButton>(Rect(10, 40, 150, 26), true);
    ASSERT_EQ(automatic->numberOfItems(), 6);
    EXPECT_EQ(automatic->tagOfItem(0), -1);
    EXPECT_EQ(automatic->indexOfSelectedItem(), 1);
    EXPECT_EQ(automatic->selectedTag(), 0);
    // Selection goes by tag and not by index; with the automatic entry present the two differ.
    automatic->setupCellAndSelectedUnit(3, true);
    EXPECT_EQ(automatic->selectedTag(), 3);
}

TEST(DPIPopUp, FaceFollowsTheModelAndChoicesGoToIt)
{
    auto item = create<ImageItem>();
    item->setResolution(QSizeF(300, 300));
    auto popUp = create<VRNDPIPopUpButton>(Rect(10, 10, 200, 26));
    popUp->setOfferedResolutions({QSizeF(72, 72), QSizeF(150, 150), QSizeF(300, 300)});
    auto window = windowWith({popUp});
    popUp->bindSelectedObject(item, QStringLiteral("resolution"));
    // 300 by 300 is the third of the offered resolutions, so index 2 is marked as soon as the
    // binding is made, without any further change to the model.
    EXPECT_EQ(popUp->markedIndex(), 2);
    EXPECT_FALSE(popUp->faceIsBold());
    EXPECT_TRUE(popUp->faceText().contains(QStringLiteral("300")));

    item->setResolution(QSizeF(100, 100)); // not offered: orange, bold, nothing marked
    EXPECT_EQ(popUp->markedIndex(), -1);
    EXPECT_TRUE(popUp->faceIsBold());
    EXPECT_TRUE(popUp->faceText().contains(QStringLiteral("100")));

    // Choosing writes to the model; the face follows from it.
    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    // Qt sends activated for a choice by the user and not for a change of index made in code, so
    // the signal is emitted directly to stand for picking the first entry, 72 by 72.
    Q_EMIT combo->activated(0);
    EXPECT_EQ(item->resolution().toSizeF(), QSizeF(72, 72));
    EXPECT_EQ(popUp->markedIndex(), 0);
    window->widget()->grab().save(testsupport::screenshotPath(QStringLiteral("dpi-popup.png")));
    // The binding is undone while both the item and the pop-up are still alive.
    popUp->unbindSelectedObject();
}

TEST(NumberField, NormalisedFieldsShowTheirUnitAndStepWithinTheLimits)
{
    auto centre = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    // The centre is shared by the whole process, so the unit is set here instead of relying on
    // what an earlier test left behind.
    centre->setMeasurementUnitType(VRNUnitMillimeterType, 0);
    auto field = create<VRNNumberField>(Rect(10, 10, 160, 24));
    field->setNormalizeToPointUnitType(true);
    field->setFieldStyle(1); // page unit
    // The field holds points whatever unit it shows: 72 points are one inch, which reads as 25.4
    // in millimetres.
    field->setDoubleValue(72);
    auto window = windowWith({field});
    EXPECT_EQ(field->unitType(), VRNUnitMillimeterType);
    EXPECT_TRUE(field->stringValue().startsWith(QStringLiteral("25.4")))
        << field->stringValue().toStdString();

    // Shift-Up adds one millimetre in points.
    auto *line = qobject_cast<QLineEdit *>(field->controlWidget());
    ASSERT_TRUE(line);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Up, Qt::ShiftModifier);
    // One millimetre is 72 / 25.4 = 2.8346 points. The tolerance leaves room for rounding on the
    // way through the displayed unit.
    EXPECT_NEAR(field->doubleValue(), 72 + 2.834645669291339, 1e-4);
    // Option-Up is swallowed.
    const double before = field->doubleValue();
    QTest::keyClick(line, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(field->doubleValue(), before);

    // Stepping stops at the limits.
    field->setMaximum(80);
    field->setMinimum(70);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(line, Qt::Key_Up, Qt::ShiftModifier);
    // From 74.83 the first press gives about 77.67 and the second would pass 80, so the value
    // stops there and the remaining presses change nothing. The comparison can be exact because
    // the result is the limit itself, not a sum.
    EXPECT_EQ(field->doubleValue(), 80);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(line, Qt::Key_Down, Qt::ShiftModifier);
    // Downwards from 80, three steps reach about 71.5 and the fourth would fall below 70. Ten
    // presses leave plenty to show that the value stays put.
    EXPECT_EQ(field->doubleValue(), 70);

    // The page unit changes: the field follows.
    centre->setMeasurementUnitType(VRNUnitInchType, 0);
    EXPECT_EQ(field->unitType(), VRNUnitInchType);
    window->widget()->grab().save(testsupport::screenshotPath(QStringLiteral("number-field.png")));
    // Later tests see the same centre, so the unit goes back to millimetres.
    centre->setMeasurementUnitType(VRNUnitMillimeterType, 0);
}

TEST(NumberField, StepsOfNumberAndPercentFields)
{
    auto numbers = create<VRNNumberField>(Rect(10, 10, 100, 24));
    EXPECT_EQ(numbers->stepSize(false), 1);
    // The argument asks for the large step, ten times the small one for a plain number.
    EXPECT_EQ(numbers->stepSize(true), 10);
    numbers->setNumberStyle(3);
    // The step is a float widened to double, which isn't equal to the double 0.01. Writing the
    // expected value the same way allows an exact comparison.
    EXPECT_EQ(numbers->stepSize(false), double(0.01f));
    auto fixed = create<VRNNumberField>(Rect(10, 10, 100, 24));
    fixed->setUnitType(VRNUnitCentimeterType);
    EXPECT_EQ(fixed->stepSize(false), double(0.1f));
    // A field of style 0 ignores unit changes.
    VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()->setMeasurementUnitType(
        VRNUnitInchType, 0);
    EXPECT_EQ(fixed->unitType(), VRNUnitCentimeterType);
}

TEST(ColorLabels, TablesAndThePickerWidget)
{
    // Label types run from 1 to 7. Type 0 means no label and 8 is past the end, and both give an
    // invalid colour.
    EXPECT_FALSE(VRNColorLabelColors::getLabelColorForLabelType(0).isValid());
    EXPECT_FALSE(VRNColorLabelColors::getLabelColorForLabelType(8).isValid());
    EXPECT_TRUE(VRNColorLabelColors::getLabelColorForLabelType(7).isValid());
    EXPECT_EQ(VRNColorLabelColors::letteringColorForLabelType(3), Color::black());
    EXPECT_EQ(VRNColorLabelColors::letteringColorForLabelType(4), Color::white());
    EXPECT_EQ(VRNColorLabelColors::letteringColorForLabelType(7), Color::black());

    // A width of zero makes the image size empty, which gives a menu with titles and no icons. The
    // second menu, with a real size, shows that the same entry then has one.
    auto plain = VRNGUIColor::GUIColorTypeMenuWithImageSize(QSize(0, 12));
    ASSERT_EQ(plain->numberOfItems(), 14);
    EXPECT_TRUE(plain->itemAtIndex(3)->qAction()->icon().isNull());
    EXPECT_EQ(plain->itemAtIndex(11)->title(), QStringLiteral("Blue"));
    auto swatches = VRNGUIColor::GUIColorTypeMenuWithImageSize(QSize(12, 12));
    EXPECT_FALSE(swatches->itemAtIndex(3)->qAction()->icon().isNull());
    const QImage swatch = VRNGUIColor::colorImageForGUIColorType(9, QSize(12, 12));
    // The corner pixel belongs to the black frame and the middle one to the fill, so the two
    // samples tell frame and colour apart.
    EXPECT_EQ(QColor(swatch.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(swatch.pixel(6, 6)), QColor(Qt::red));

    auto widget = create<VRNColorLabelWidget>(Rect(10, 10, 128, 16));
    auto window = windowWith({widget});
    std::vector<long> picked;
    // Records each reported value in order, so that the test can check the notifications as well
    // as the final value.
    widget->valueChanged = [&](long value) { picked.push_back(value); };
    QWidget *host = widget->widget();
    // The expected values fit eight cells of 16 pixels across the width of 128: x = 40 lies in
    // cell 2, 127 in cell 7 and 60 in cell 3.
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(40, 8));
    EXPECT_EQ(widget->integerValue(), 2);
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(127, 8));
    EXPECT_EQ(widget->integerValue(), 7);
    QTest::mousePress(host, Qt::LeftButton, {}, QPoint(60, 8));
    // Built by hand so that the move carries the left button as held down, which makes it a drag.
    // The position lies left of the widget, and the value is expected to stop at 0 there.
    QMouseEvent drag(QEvent::MouseMove, QPointF(-5, 8), host->mapToGlobal(QPointF(-5, 8)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host, &drag);
    QTest::mouseRelease(host, Qt::LeftButton, {}, QPoint(-5, 8));
    EXPECT_EQ(widget->integerValue(), 0);
    // The press at 60 reports 3 before the drag reports 0, so values are reported while the button
    // is down. The release at the same place adds no second 0.
    EXPECT_EQ(picked, (std::vector<long>{2, 7, 3, 0}));
    // Keyboard: Right steps to the next label.
    window->makeFirstResponder(widget);
    QTest::keyClick(host, Qt::Key_Right);
    EXPECT_EQ(widget->integerValue(), 1);
    // Values above the last label are brought down to it: 12 becomes 7.
    widget->setIntegerValue(12);
    EXPECT_EQ(widget->integerValue(), 7);
    EXPECT_EQ(widget->stringValue(), QStringLiteral("7"));
    // An invalid variant is kept as having no value, which differs from label 0.
    widget->setObjectValue(QVariant());
    EXPECT_FALSE(widget->objectValue().isValid());
    widget->setIntegerValue(5);
    testsupport::spinEventLoop(20);
    window->widget()->grab().save(testsupport::screenshotPath(QStringLiteral("color-labels.png")));
}

TEST(ExportAccessory, FormatsPagesAndThePanelsTypes)
{
    auto controller = create<VRNExportAccessoryViewController>();
    EXPECT_EQ(controller->selectedExportFormat()->identifier(), QStringLiteral("JPEG"));
    EXPECT_EQ(controller->exportFormatWithIdentifier(QStringLiteral("PDF"))->identifier(),
              QStringLiteral("PDF"));
    // An unknown identifier falls back to PDF, not to the JPEG format selected at the start, so
    // callers get a usable format even for a name they can't match.
    EXPECT_EQ(controller->exportFormatWithIdentifier(QStringLiteral("XYZ"))->identifier(),
              QStringLiteral("PDF"));

    // Transparency only for colour models other than grey and CMYK.
    struct Case
    {
        int model;
        bool alpha;
    };
    for (const Case &c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
        controller->selectedExportFormat()->exportParameters().insert(QStringLiteral("ColorModel"),
                                                                      c.model);
        EXPECT_EQ(controller->canExportWithAlpha(), c.alpha) << c.model;
    }
    // The loop ends on a model without transparency, so model 1 is put back for the steps that
    // follow.
    controller->selectedExportFormat()->exportParameters().insert(QStringLiteral("ColorModel"), 1);

    // Page validation with ten pages.
    controller->setMaximumPages(10);
    controller->setEndPageNumber(4);
    EXPECT_EQ(controller->validateStartPageNumber(12), 9u);
    // A start beyond the end is kept: the export takes the pages between.
    EXPECT_EQ(controller->validateStartPageNumber(6), 6u);
    EXPECT_EQ(controller->validateStartPageNumber(2), 2u);
    EXPECT_EQ(controller->validateEndPageNumber(10), 9u);

    // The panel's types follow the format and the separate-files switch.
    SavePanel panel;
    QWidget *view = controller->view();
    panel.setAccessoryView(view);
    controller->setSavePanel(&panel);
    EXPECT_EQ(panel.allowedContentTypes(), QStringList{QStringLiteral("public.jpeg")});
    controller->separateFilesCheckBox()->setChecked(true);
    EXPECT_EQ(panel.allowedContentTypes(), QStringList{QStringLiteral("public.folder")});
    controller->setSelectedExportFormat(
        controller->exportFormatWithIdentifier(QStringLiteral("PNG")));
    // While separate files are on, the panel asks for a folder, so changing the format to PNG
    // doesn't show in its types yet. It does once the switch goes off, which proves that the new
    // format was kept.
    EXPECT_EQ(panel.allowedContentTypes(), QStringList{QStringLiteral("public.folder")});
    controller->setForceSeparateFiles(false);
    EXPECT_EQ(panel.allowedContentTypes(), QStringList{QStringLiteral("public.png")});

    // The selection is offered only while frames are selected.
    EXPECT_EQ(controller->sourceTabs()->count(), 1);
    controller->setNumberOfSelectedItems(3);
    EXPECT_EQ(controller->sourceTabs()->count(), 2);
    // The second tab exists only while the number of selected items isn't zero, so the tab may be
    // chosen only after that number is set.
    controller->sourceTabs()->setCurrentIndex(1);
    EXPECT_EQ(controller->currentExportSourceType(),
              VRNExportAccessoryViewController::SourceType::Selection);
    controller->setNumberOfSelectedItems(0);
    EXPECT_EQ(controller->sourceTabs()->count(), 1);
    // The alpha box follows the colour model.
    controller->selectedExportFormat()->exportParameters().insert(QStringLiteral("ColorModel"), 2);
    // The same format is set again after its parameters have changed, so that the check box is
    // tested as this setter leaves it with the new colour model.
    controller->setSelectedExportFormat(controller->selectedExportFormat());
    EXPECT_FALSE(controller->alphaCheckBox()->isEnabled());
    view->adjustSize();
    view->grab().save(testsupport::screenshotPath(QStringLiteral("export-accessory.png")));
    // The controller was created before the panel and outlives it, so it lets go of the panel
    // before the panel is destroyed at the end of the test.
    controller->setSavePanel(nullptr);
}

// Pages typed into the panel's fields stay as typed, in either order: the
// end first, then a start beyond it, is a range of four pages, not one.
TEST(ExportAccessory, APageRangeTypedEndFirstKeepsBothPages)
{
    auto controller = create<VRNExportAccessoryViewController>();
    controller->setMaximumPages(10);
    QWidget *view = controller->view();
    view->setWindowTitle("Export");
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Finds a spin box through the label whose buddy it is, so the test depends on the visible
    // text and on that link, not on object names. Returns null when no label matches or its buddy
    // isn't a spin box.
    const auto field = [view](const QString &label) -> QSpinBox * {
        for (QLabel *found : view->findChildren<QLabel *>())
            if (found->text() == label)
                return qobject_cast<QSpinBox *>(found->buddy());
        return nullptr;
    };
    QSpinBox *from = field("From page:");
    QSpinBox *to = field("To page:");
    ASSERT_TRUE(from && to);
    // Types as a user would: the click near the left edge lands in the text and not on the arrows,
    // selecting everything makes the digits replace the old number, and Return commits it.
    const auto type = [](QSpinBox *box, const char *text) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    type(to, "2");
    type(from, "5");
    // The fields show pages from one and the controller counts from zero, so 2 and 5 become 1 and
    // 4. The start may lie beyond the end: the range covers pages 2 to 5.
    EXPECT_EQ(controller->endPageNumber(), 1u);
    EXPECT_EQ(controller->startPageNumber(), 4u);
    EXPECT_EQ(from->value(), 5);
    EXPECT_EQ(to->value(), 2);
    // And the usual order.
    type(from, "3");
    type(to, "7");
    EXPECT_EQ(controller->startPageNumber(), 2u);
    EXPECT_EQ(controller->endPageNumber(), 6u);
    view->hide();
}

// The document view keeps one accessory controller for every export, while
// each export's panel (and its dialog, which owns the accessory view) is
// gone once it closes.
// In the save panel, with and without a selection to offer, no text or
// control of the accessory lies over another, at the panel's first size
// and at its smallest.
TEST(ExportAccessory, NoControlOfThePanelLiesOverAnother)
{
    auto controller = create<VRNExportAccessoryViewController>();
    // One controller serves both rounds, each with a panel of its own, so the second round also
    // checks the layout after the controller has been moved to another panel.
    for (const unsigned selected : {0u, 2u}) {
        controller->setNumberOfSelectedItems(selected);
        controller->setMaximumPages(8);
        SavePanel panel;
        QWidget *view = controller->view();
        controller->setSavePanel(&panel);
        panel.setAccessoryView(view);
        QFileDialog *dialog = panel.dialog();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        for (const bool smallest : {false, true}) {
            if (smallest)
                dialog->resize(dialog->minimumSizeHint().expandedTo(dialog->minimumSize()));
            testsupport::spinEventLoop(100);
            // Gathers visible labels and input controls but not plain containers, which would
            // overlap their own children and fail the check for no reason.
            QList<QWidget *> shown;
            for (QWidget *child : view->findChildren<QWidget *>())
                if (child->isVisible() &&
                    (qobject_cast<QLabel *>(child) || qobject_cast<QComboBox *>(child) ||
                     qobject_cast<QAbstractSpinBox *>(child) || qobject_cast<QCheckBox *>(child) ||
                     qobject_cast<QTabBar *>(child)))
                    shown.append(child);
            // Without this floor, a view that shows nothing would pass, as there would be no pair
            // to compare.
            ASSERT_GE(shown.size(), 8);
            for (int a = 0; a < shown.size(); ++a)
                for (int b = a + 1; b < shown.size(); ++b) {
                    // Positions are mapped into the accessory view because the widgets may have
                    // different parents. Rectangles that merely touch don't intersect, so controls
                    // may sit edge to edge.
                    const QRect ra(shown[a]->mapTo(view, QPoint()), shown[a]->size());
                    const QRect rb(shown[b]->mapTo(view, QPoint()), shown[b]->size());
                    EXPECT_FALSE(ra.intersects(rb))
                        << selected << " selected, smallest " << smallest << ": "
                        << shown[a]->metaObject()->className() << " \""
                        << qPrintable(shown[a]->property("text").toString()) << "\" over "
                        << shown[b]->metaObject()->className() << " \""
                        << qPrintable(shown[b]->property("text").toString()) << "\"";
                }
            dialog->grab().save(testsupport::screenshotPath(
                QStringLiteral("export-panel-%1-%2.png")
                    .arg(selected)
                    .arg(smallest ? QStringLiteral("smallest") : QStringLiteral("default"))));
        }
        dialog->hide();
        controller->setSavePanel(nullptr);
        // Qt deletes children along with their parent. The view is taken out of the dialog before
        // the panel goes at the end of the round, because the controller is used again in the next
        // one.
        view->setParent(nullptr);
    }
}

TEST(ExportAccessory, TwoExportsInARowReachOnlyLiveWidgets)
{
    auto controller = create<VRNExportAccessoryViewController>();
    QWidget *firstView = nullptr;
    for (int exportRound = 0; exportRound < 2; ++exportRound) {
        controller->setNumberOfSelectedItems(exportRound == 0 ? 2 : 0);
        controller->setMaximumPages(5);
        // Held by pointer so that the panel can be destroyed in the middle of a round, while the
        // controller lives on.
        auto panel = std::make_unique<SavePanel>();
        QWidget *view = controller->view();
        if (exportRound == 0)
            firstView = view;
        controller->setSavePanel(panel.get());
        panel->setAccessoryView(view);
        EXPECT_EQ(controller->sourceTabs()->count(), exportRound == 0 ? 2 : 1);
        // The second round starts with a folder type although the panel is new, because the tick
        // from the first export is state of the controller and must survive the loss of the check
        // box.
        EXPECT_EQ(panel->allowedContentTypes(),
                  QStringList{exportRound == 0 ? QStringLiteral("public.jpeg")
                                               : QStringLiteral("public.folder")});
        // The user ticks separate files in the first export; the choice stays.
        if (exportRound == 0)
            controller->separateFilesCheckBox()->setChecked(true);
        EXPECT_TRUE(controller->separateFilesCheckBox()->isChecked());
        // Destroys the panel and with it the dialog that owns the accessory view. From here to the
        // end of the round the controller has no widgets.
        panel.reset();
        // Between exports nothing the closed panel owned is reachable.
        EXPECT_EQ(controller->savePanel(), nullptr);
        EXPECT_EQ(controller->sourceTabs(), nullptr);
        // These setters would normally update tabs, fields and the panel's types. With none of
        // them left, each must store its value and touch no widget. Ending on JPEG leaves the
        // format as the round found it.
        controller->setNumberOfSelectedItems(1);
        controller->setMaximumPages(3);
        controller->setForceSeparateFiles(true);
        controller->setSelectedExportFormat(
            controller->exportFormatWithIdentifier(QStringLiteral("PNG")));
        controller->setSelectedExportFormat(
            controller->exportFormatWithIdentifier(QStringLiteral("JPEG")));
    }
    // The pointer is only compared: the widget it named went with the first panel.
    EXPECT_NE(firstView, nullptr);
    EXPECT_TRUE(controller->forceSeparateFiles());
}

TEST(EncodingsPanel, CheckBoxesEditTheEnabledList)
{
    auto manager = VRNEncodingManager::sharedInstance();
    auto panel = create<VRNSelectEncodingsPanel>();
    panel->showPanel(nullptr);
    testsupport::spinEventLoop(30);
    QListWidget *list = panel->list();
    ASSERT_GT(list->count(), 5);
    // The expected counts are taken relative to this number, so the test doesn't depend on how
    // many encodings the default list holds.
    const int enabledBefore = int(manager->enabledEncodings().size());
    int checked = 0;
    for (int row = 0; row < list->count(); ++row)
        checked += list->item(row)->checkState() == Qt::Checked;
    EXPECT_EQ(checked, enabledBefore);

    // Ticking an unticked encoding with the keyboard adds it.
    int row = 0;
    // The bound is tested first, so a list with every box ticked ends the loop at count instead of
    // asking for an item that doesn't exist. The assertion below then reports it.
    while (row < list->count() && list->item(row)->checkState() == Qt::Checked)
        ++row;
    ASSERT_LT(row, list->count());
    list->setFocus();
    list->setCurrentRow(row);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->item(row)->checkState(), Qt::Checked);
    EXPECT_EQ(int(manager->enabledEncodings().size()), enabledBefore + 1);
    // Rows of the list and entries of the encoding matrix share one order, so the row number finds
    // the encoding that was ticked.
    EXPECT_TRUE(manager->enabledEncodings().contains(manager->encodingMatrix().at(row).encoding));

    panel->clearAll(nullptr);
    EXPECT_TRUE(manager->enabledEncodings().isEmpty());
    EXPECT_EQ(list->item(row)->checkState(), Qt::Unchecked);
    panel->revertToDefault(nullptr);
    // Equal to the count at the start only if the test began with the default list, so tests that
    // change the shared manager must revert it.
    EXPECT_EQ(int(manager->enabledEncodings().size()), enabledBefore);
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("encodings-panel.png")));
}

// From a dialog that runs modally (an open or save panel's accessory, the
// text import dialog), the pop-up's "Customize Encodings List…" opens the
// encodings list above it, and a box ticked there with real events adds the
// encoding to the pop-up.
TEST(EncodingsPanel, CustomizeEntryOpensTheListFromAModalDialog)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool makes the clicks";
    auto manager = VRNEncodingManager::sharedInstance();
    // The manager is shared, so an earlier test's choices are dropped before items are counted.
    manager->revertToDefault();
    auto dialog = create<Window>(Rect(0, 0, 320, 90), TitledWindowMask);
    dialog->setTitle(QStringLiteral("Import Text"));
    auto popUp = create<VRNEncodingPopUpButton>(Rect(20, 30, 280, 26));
    dialog->contentView()->addSubview(popUp);
    // As a modal session shows it: the dialog alone takes the input.
    dialog->widget()->setWindowModality(Qt::ApplicationModal);
    const auto panel = VRNSelectEncodingsPanel::sharedPanel();
    // Whatever fails below, no modal window is left to block the tests
    // that follow.
    const std::shared_ptr<void> closing(nullptr, [&](void *) {
        if (panel->isWindowLoaded())
            panel->window()->close();
        dialog->close();
        testsupport::spinEventLoop(100);
        manager->revertToDefault();
    });
    dialog->makeKeyAndOrderFront(nullptr);
    QWidget *shown = dialog->widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    shown->raise();
    shown->activateWindow();
    (void)testsupport::xdo({"windowfocus", "--sync", QString::number(shown->winId())});
    (void)QTest::qWaitForWindowActive(shown);
    testsupport::spinEventLoop(200);
    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    // Count and selection before the click are the baseline: choosing the last entry must open the
    // list without becoming the selection, and one ticked encoding must add exactly one entry.
    const int itemsBefore = combo->count();
    const qsizetype selectedBefore = popUp->encodingCell().indexOfSelectedItem();

    // The pop-up opened with a click, its last entry chosen with the keys.
    const QPoint at = combo->mapToGlobal(combo->rect().center());
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoMoveTo(at) + testsupport::xdoPause(0.15) +
                                 QStringList{"click", "1"}));
    // The keys go to whatever has the focus, so they wait until the drop-down is visible. End then
    // moves to the last entry and Return chooses it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return combo->view()->isVisible(); }, 3000));
    ASSERT_TRUE(testsupport::xdo({"key", "End", "sleep", "0.2", "key", "Return"}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->window()->isVisible(); }, 3000));
    // The list goes above the dialog and takes the input; the pop-up keeps
    // its choice.
    EXPECT_EQ(QApplication::activeModalWidget(), panel->window()->widget());
    EXPECT_EQ(popUp->encodingCell().indexOfSelectedItem(), selectedBefore);

    // An encoding not in the list ticked: a click on its row, then Space.
    QListWidget *list = panel->list();
    int row = 0;
    while (row < list->count() && list->item(row)->checkState() == Qt::Checked)
        ++row;
    ASSERT_LT(row, list->count());
    // The row must be in view before its position is taken, and the event loop runs so that
    // scrolling has finished. Otherwise the click could land on another row or outside the list.
    list->scrollToItem(list->item(row));
    testsupport::spinEventLoop(100);
    const QPoint rowPoint =
        list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center());
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoMoveTo(rowPoint) + testsupport::xdoPause(0.15) +
                                 QStringList{"click", "1", "sleep", "0.2", "key", "space"}));
    const std::uint32_t added = manager->encodingMatrix().at(row).encoding;
    // The click and key arrive through the X server after xdotool has sent them, so the result is
    // waited for while events are processed, not read at once.
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return manager->enabledEncodings().contains(added); }, 3000));
    EXPECT_EQ(combo->count(), itemsBefore + 1);
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("encodings-panel-from-dialog.png")));

    // Closed here as well as in the guard above, so that the pop-up's return to its old length can
    // be checked after the revert.
    panel->window()->close();
    testsupport::spinEventLoop(100);
    manager->revertToDefault();
    EXPECT_EQ(combo->count(), itemsBefore);
}

TEST(BlendModeMenu, EntriesTagsAndSeparators)
{
    auto plain = VRNBlendModeMenu::blendModeMenuAddDontChangeModeEntry(false);
    // Sixteen modes with tags 0 to 15 and one separator make 17. Past the separator at index 12 an
    // item's index is one more than its tag, so index 13 holds tag 12.
    ASSERT_EQ(plain->numberOfItems(), 17);
    EXPECT_EQ(plain->itemAtIndex(0)->tag(), 0);
    EXPECT_EQ(plain->itemAtIndex(0)->title(), QStringLiteral("Normal"));
    EXPECT_TRUE(plain->itemAtIndex(12)->isSeparatorItem()); // between exclusion and hue
    EXPECT_EQ(plain->itemAtIndex(13)->tag(), 12);
    for (const MenuItemPtr &item : plain->itemArray())
        EXPECT_TRUE(item->action().isEmpty());

    auto full = VRNBlendModeMenu::blendModeMenuAddDontChangeModeEntry(true);
    // The extra entry and a separator after it add two to the 17. The entry has tag -1, and the
    // separator has a tag of its own, so a lookup for -1 can't end on the separator.
    ASSERT_EQ(full->numberOfItems(), 19);
    EXPECT_EQ(full->itemAtIndex(0)->tag(), -1);
    EXPECT_TRUE(full->itemAtIndex(1)->isSeparatorItem());
    EXPECT_EQ(full->itemAtIndex(1)->tag(), VRNBlendModeMenu::NotFoundTag);
    EXPECT_EQ(VRNBlendModeMenu::localizedNameKeyForBlendModeTag(15),
              QStringLiteral("VRNBlendModeMenukCGBlendModeLuminosity"));
    EXPECT_EQ(VRNBlendModeMenu::localizedNameKeyForBlendModeTag(-1),
              QStringLiteral("VRNBlendModeMenuDontChangeBlendMode"));
    // Tag 15 is the last mode. A tag past it gets the same key as -1, so an unknown tag reads as
    // leaving the mode unchanged.
    EXPECT_EQ(VRNBlendModeMenu::localizedNameKeyForBlendModeTag(16),
              QStringLiteral("VRNBlendModeMenuDontChangeBlendMode"));
    full->qMenu()->adjustSize();
    full->qMenu()->grab().save(testsupport::screenshotPath(QStringLiteral("blend-mode-menu.png")));
}

} // namespace
