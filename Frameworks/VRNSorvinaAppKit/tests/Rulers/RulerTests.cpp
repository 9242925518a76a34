/*
 * Checks the rulers of an editor scroll view by two routes: the distances they compute, and the
 * dark pixels found when a ruler is drawn into an image. The first tests cover mark spacing,
 * labels, unit registration and the separate scales per sheet; the later ones cover how the scroll
 * view follows the measurement centre, pages between sheets and moves the ruler origin. The beep
 * handler and the centre's units are shared by the process, so the tests that change them put the
 * old values back.
 */
#include "RulerFixture.h"

#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"

#include "Interface/Alert.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using namespace rulertests;

namespace {

// The columns (horizontal ruler) or rows (vertical ruler) where a dark pixel
// crosses the line `across` pixels into the ruler.
QList<int> darkLines(const QImage &image, bool horizontal, int across)
{
    QList<int> found;
    const int length = horizontal ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        // `across` picks the row of a horizontal ruler or the column of a vertical one. Grey below
        // 100 of 255 counts as dark, and positions come out in ascending order, which
        // meanSpacing() relies on.
        const QRgb pixel = horizontal ? image.pixel(i, across) : image.pixel(across, i);
        if (qGray(pixel) < 100)
            found.append(i);
    }
    return found;
}

double meanSpacing(const QList<int> &lines)
{
    if (lines.size() < 2)
        return 0;
    // Only the outer lines matter, so the rounding of single marks to pixels evens out: lines at
    // 0, 14, 28 and 43 give 43 / 3, about 14.33. A single line has no spacing, hence the 0 above,
    // which also avoids a division by zero.
    return double(lines.last() - lines.first()) / double(lines.size() - 1);
}

} // namespace

TEST(MultiRuler, SpacingFollowsUnitAndMagnification)
{
    auto shown = showSheets(3);
    ASSERT_NE(shown, nullptr);
    const auto ruler = shown->scroll->horizontalMultiRuler();
    ASSERT_NE(ruler, nullptr);
    // The expected values agree with a centimetre of 28.35 at magnification 1: four marks of
    // 14.175 put a label every 56.7, or 2 cm, so labels need no decimals. At magnification 4 a
    // centimetre is 113.4, and ten marks of 5.67 again make 56.7, now half a centimetre, hence
    // "%.1f".
    struct Case
    {
        const char *unit;
        double magnification;
        double markDistance;
        qint64 toMid, toBig, toLabel;
        const char *format;
        double labelDistance;
    } cases[] = {
        {"Centimeters", 1, 14.175, 2, 4, 4, "%1.f", 56.7},
        {"VRNUnitCentimeterType", 4, 5.67, 2, 10, 10, "%.1f", 56.7},
        {"Points", 1, 10, 10, 100, 10, "%1.f", 100},
        {"VRNUnitPointType", 1, 10, 10, 100, 10, "%1.f", 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.unit);
        SCOPED_TRACE(c.magnification);
        shown->scroll->setMagnification(c.magnification);
        shown->scroll->setMeasurementUnits(QString::fromLatin1(c.unit));
        ASSERT_TRUE(ruler->verifyCachedValues());
        EXPECT_NEAR(ruler->markDistance(), c.markDistance, 1e-4);
        EXPECT_EQ(ruler->marksToMidMark(), c.toMid);
        EXPECT_EQ(ruler->marksToBigMark(), c.toBig);
        EXPECT_EQ(ruler->marksToLabel(), c.toLabel);
        EXPECT_NEAR(ruler->labelDistance(), c.labelDistance, 1e-3);
        EXPECT_EQ(ruler->labelFormat(), QString::fromLatin1(c.format));

        // What is drawn: every mark crosses the first rows, only middle, big
        // and label marks (4 long or more) the fourth; labels begin below.
        const QImage image = renderView(*ruler);
        const QList<int> all = darkLines(image, true, 1);
        const QList<int> middle = darkLines(image, true, 3);
        // More than 20 lines means at least 20 gaps, so a pixel of rounding at the ends shifts the
        // mean by no more than 1 / 20 = 0.05, inside the tolerance of 0.1 below.
        ASSERT_GT(all.size(), 20);
        EXPECT_NEAR(meanSpacing(all), c.markDistance, 0.1);
        EXPECT_NEAR(meanSpacing(middle), c.markDistance * double(c.toMid), 0.3);
    }
    shown->scroll->setMagnification(1);
}

TEST(MultiRuler, LabelsCountUnitsFromTheOrigin)
{
    auto shown = showSheets(1);
    ASSERT_NE(shown, nullptr);
    const auto ruler = shown->scroll->horizontalMultiRuler();
    shown->scroll->setMeasurementUnits(QStringLiteral("Centimeters"));
    shown->scroll->setXOffset(100);
    const QImage image = renderView(*ruler);
    // The scale's zero lies at x 100 of the document view, so that point is converted into the
    // ruler's coordinates before pixels are looked up.
    const double zero = ruler->convertPointFromView(Point(100, 0), shown->view.get()).x;
    // Text lies right of each label mark (every 2 cm), none right of the
    // big mark between two labels.
    auto inkRightOf = [&](double x) {
        int ink = 0;
        // The box begins 4 columns past the mark so that the mark's own line is not counted as
        // text; it covers 6 columns and 10 rows.
        for (int col = int(std::floor(x)) + 4; col < int(std::floor(x)) + 10; ++col)
            for (int row = 5; row < 15; ++row)
                ink += qGray(image.pixel(col, row)) < 100;
        return ink;
    };
    const double label = ruler->labelDistance();
    EXPECT_GT(inkRightOf(zero), 0);
    EXPECT_GT(inkRightOf(zero + label), 0);
    EXPECT_EQ(inkRightOf(zero + label / 2), 0);
}

TEST(MultiRuler, AUnitWithoutLengthDrawsNothing)
{
    auto shown = showSheets(1);
    ASSERT_NE(shown, nullptr);
    // A length of 0 is accepted at registration; it is verifyCachedValues() that later answers
    // false, and drawing then leaves the mark row empty.
    VRNMultiRulerView::registerUnitWithName(QStringLiteral("Nothing"), QStringLiteral("no"), 0,
                                            {2.0f}, {0.5f});
    const auto ruler = shown->scroll->horizontalMultiRuler();
    ruler->setMeasurementUnits(QStringLiteral("Nothing"));
    EXPECT_FALSE(ruler->verifyCachedValues());
    EXPECT_TRUE(darkLines(renderView(*ruler), true, 1).isEmpty());

    // Cycles that never settle a scale are refused.
    EXPECT_THROW(
        VRNMultiRulerView::registerUnitWithName(QStringLiteral("Stuck"), {}, 1, {1.0f}, {0.5f}),
        Exception);
    // Above, a factor of 1 would leave the scale unchanged however often it is applied; here the
    // second list has no factor to apply at all.
    EXPECT_THROW(
        VRNMultiRulerView::registerUnitWithName(QStringLiteral("Stuck"), {}, 1, {2.0f}, {}),
        Exception);
}

TEST(MultiRuler, UnknownUnitsRaiseAndRegisteredOnesReplace)
{
    auto shown = showSheets(1);
    ASSERT_NE(shown, nullptr);
    const auto ruler = shown->scroll->horizontalMultiRuler();
    // A known unit goes in first, so that the check after the exception can tell that the failed
    // call left the old value in place.
    ruler->setMeasurementUnits(QStringLiteral("Inches"));
    try {
        ruler->setMeasurementUnits(QStringLiteral("Furlongs"));
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), InvalidArgumentException);
        EXPECT_EQ(e.reason(), QStringLiteral("Unknown measurement unit Furlongs"));
    }
    EXPECT_EQ(ruler->measurementUnits(), QStringLiteral("Inches"));

    VRNMultiRulerView::registerUnitWithName(QStringLiteral("Half"), QStringLiteral("h"), 50, {2.0f},
                                            {0.5f});
    VRNMultiRulerView::registerUnitWithName(QStringLiteral("Half"), QStringLiteral("h"), 100,
                                            {10.0f}, {0.5f});
    ruler->setMeasurementUnits(QStringLiteral("Half"));
    ASSERT_TRUE(ruler->verifyCachedValues());
    EXPECT_DOUBLE_EQ(ruler->unitToRuler(), 100);
}

TEST(MultiRuler, VerticalRulerStartsAScaleAtEachVisibleSheet)
{
    auto shown = showSheets(3);
    ASSERT_NE(shown, nullptr);
    // A quarter of the size lets more than one sheet fit into the window's height of 700, and the
    // inner view must then be told the new visible part before its visible sheets are read.
    shown->scroll->setMagnification(0.25);
    shown->syncVisibleSheets();
    KPLDocView &inner = *shown->view->docView;
    const QList<KPLSheetViewPtr> visible = inner.visibleSheetViews();
    ASSERT_GE(visible.size(), 2);
    const auto ruler = shown->scroll->verticalMultiRuler();
    shown->scroll->setMeasurementUnits(QStringLiteral("Points"));
    const QImage image = renderView(*ruler);
    const QList<int> marks = darkLines(image, false, 1);

    // The marks of each sheet, relative to its top, in ruler rows.
    auto relativeMarks = [&](const KPLSheetViewPtr &sheet) {
        const Rect top = ruler->convertRectFromView(
            inner.convertRectToHost(sheet->transformedBounds()), shown->view.get());
        const Rect area = ruler->convertRectFromView(
            inner.convertRectToHost(sheet->transformedBoundsWithWorkArea()), shown->view.get());
        QList<int> relative;
        // Rows must lie in the sheet's work area and within 100 of its top. With a top at 12.5,
        // rows 12 to 112 qualify and become 0 to 100; rounding the top down keeps a mark drawn in
        // the row that holds the top edge.
        for (int row : marks)
            if (row >= area.minY() && row < area.maxY() && row >= std::floor(top.minY()) &&
                row < top.minY() + 100)
                relative.append(row - int(std::floor(top.minY())));
        return relative;
    };
    const QList<int> first = relativeMarks(visible.at(0));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.first(), 0); // a mark at the sheet's top
    for (qsizetype i = 1; i < visible.size(); ++i) {
        const QList<int> other = relativeMarks(visible.at(i));
        // The bottom sheet may be cut by the window.
        const qsizetype n = std::min(first.size(), other.size());
        // An empty common part would compare equal for any two sheets, so it is refused first.
        ASSERT_GT(n, 0);
        EXPECT_EQ(first.mid(0, n), other.mid(0, n)) << "sheet " << i;
    }

    // Between two sheets' work areas: the scroll view's background colour
    // (stacked sheets share their work areas' edge, leaving no gap).
    const Rect a = ruler->convertRectFromView(
        inner.convertRectToHost(visible.at(0)->transformedBoundsWithWorkArea()), shown->view.get());
    const Rect c = ruler->convertRectFromView(
        inner.convertRectToHost(visible.at(1)->transformedBoundsWithWorkArea()), shown->view.get());
    // With a gap of at least 2, the row at the rounded-up edge lies wholly within it: between 80.4
    // and 82.4 that is row 81. With less, the colour check is skipped.
    if (c.minY() - a.maxY() >= 2) {
        const QColor gap = image.pixelColor(2, int(std::ceil(a.maxY())));
        const Color background = VRNDocEditorScrollView::defaultBackgroundColor();
        EXPECT_NEAR(gap.redF(), background.component(0), 0.02);
    }

    // A horizontal ruler shows one scale.
    const QList<int> horizontal =
        darkLines(renderView(*shown->scroll->horizontalMultiRuler()), true, 1);
    ASSERT_GT(horizontal.size(), 2);
    EXPECT_NEAR(meanSpacing(horizontal), shown->scroll->horizontalMultiRuler()->markDistance(),
                0.1);
}

TEST(EditorScrollView, FollowsThePageUnitOnly)
{
    auto shown = showSheets(1);
    ASSERT_NE(shown, nullptr);
    const auto center = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    const VRNUnitType page = center->measurementUnitTypeForAppUnitType(0);
    const VRNUnitType font = center->measurementUnitTypeForAppUnitType(1);
    EXPECT_EQ(shown->scroll->measurementUnits(), VRNUnitTypeAsString(page));

    // Type 1 is the font unit. Changing it must leave the rulers alone, and the event loop runs
    // before the check so that a late reaction would be seen as well.
    center->setMeasurementUnitType(VRNUnitMillimeterType, 1);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(shown->scroll->measurementUnits(), VRNUnitTypeAsString(page));

    center->setMeasurementUnitType(VRNUnitCentimeterType, 0);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(shown->scroll->horizontalMultiRuler()->measurementUnits(),
              QStringLiteral("VRNUnitCentimeterType"));
    EXPECT_EQ(shown->scroll->verticalMultiRuler()->measurementUnits(),
              QStringLiteral("VRNUnitCentimeterType"));

    // The measurement centre is shared by the process, so both units get their former values back
    // for the tests that follow.
    center->setMeasurementUnitType(page, 0);
    center->setMeasurementUnitType(font, 1);
    testsupport::spinEventLoop(20);

    shown->scroll->setHasHorizontalRuler(false);
    shown->scroll->setHasVerticalRuler(false);
    EXPECT_EQ(shown->scroll->measurementUnits(), QStringLiteral("Points"));

    // Another ruler class is ignored: new scroll views still get multi-rulers.
    VRNDocEditorScrollView::setRulerViewClass(View::staticClass());
    auto other = create<VRNDocEditorScrollView>(Rect(0, 0, 300, 200));
    EXPECT_NE(other->horizontalMultiRuler(), nullptr);
    EXPECT_NE(other->verticalMultiRuler(), nullptr);
    EXPECT_EQ(&VRNDocEditorScrollView::rulerViewClass(), &VRNMultiRulerView::staticClass());
}

TEST(EditorScrollView, PagesFromSheetToSheet)
{
    auto shown = showSheets(3);
    ASSERT_NE(shown, nullptr);
    int beeps = 0;
    // The handler holds a reference to the local `beeps`, so the previous one must be back before
    // this function returns. The checks from here on are EXPECTs, which carry on after a failure
    // and so reach the last line.
    const auto previous = setBeepHandler([&] { ++beeps; });
    VRNDocEditorScrollView &scroll = *shown->scroll;
    KPLDocView &inner = *shown->view->docView;
    struct Step
    {
        const char *action;
        quint64 expected;
        int beeps;
    } steps[] = {
        {"scrollPageUp:", 0, 1},
        {"scrollPageDown:", 1, 1},
        {"scrollPageDown:", 2, 1},
        {"scrollPageDown:", 2, 2},
        {"scrollToBeginningOfDocument:", 0, 2},
        {"scrollToEndOfDocument:", 2, 2},
        {"scrollPageUp:", 1, 2},
    };
    // The beep counts are running totals: paging up on sheet 0 gives the first, and paging down on
    // the last sheet, 2, gives the second, with the current sheet unchanged in both cases.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.action);
        EXPECT_TRUE(scroll.tryToPerform(QString::fromLatin1(step.action), nullptr));
        EXPECT_EQ(inner.currentSheetIndex(), step.expected);
        EXPECT_EQ(beeps, step.beeps);
    }

    // The ruler origin follows the current sheet.
    const Rect sheet = inner.convertRectToHost(inner.currentSheet()->transformedBounds());
    EXPECT_DOUBLE_EQ(scroll.verticalMultiRuler()->originOffset(), sheet.minY());

    // A document view without sheets beeps for every action.
    beeps = 0;
    auto plain = create<View>(Rect(0, 0, 400, 400));
    auto bare = create<VRNDocEditorScrollView>(Rect(0, 0, 300, 200));
    bare->setDocumentView(plain);
    for (const char *action : {"scrollPageUp:", "scrollPageDown:", "scrollToBeginningOfDocument:",
                               "scrollToEndOfDocument:"})
        bare->tryToPerform(QString::fromLatin1(action), nullptr);
    EXPECT_EQ(beeps, 4);
    setBeepHandler(previous);
}

TEST(EditorScrollView, ScrollingUpdatesTheRulerOrigin)
{
    auto shown = showSheets(2);
    ASSERT_NE(shown, nullptr);
    VRNDocEditorScrollView &scroll = *shown->scroll;
    KPLDocView &inner = *shown->view->docView;
    scroll.updateRulerOrigin();
    const double x = scroll.horizontalMultiRuler()->originOffset();
    // The display origin of the first sheet's spread, in the view's terms.
    Point origin = inner.transformPoint({0, 0});
    if (const auto from = inner.fromCurrentDisplayOriginTransform())
        origin = from->transformPoint(origin);
    EXPECT_DOUBLE_EQ(x, origin.x);

    // -999 serves as a marker: if scrolling recomputes the offset, it is overwritten with x, and
    // if not, it stays. The second scroll below uses it the other way round.
    scroll.setXOffset(-999);
    scroll.contentView()->scrollToPoint({0, 40});
    EXPECT_DOUBLE_EQ(scroll.horizontalMultiRuler()->originOffset(), x);

    // Without a current sheet the offsets keep their values.
    inner.setCurrentSheetIndex(KPLDocView::NotFound);
    scroll.setXOffset(-999);
    scroll.contentView()->scrollToPoint({0, 80});
    EXPECT_DOUBLE_EQ(scroll.horizontalMultiRuler()->originOffset(), -999);
}

TEST(EditorScrollView, ShowsRulersInAWindowAndPagesWithTheKeyboard)
{
    auto shown = showSheets(3);
    ASSERT_NE(shown, nullptr);
    shown->scroll->setMeasurementUnits(QStringLiteral("VRNUnitMillimeterType"));
    shown->scroll->setMagnification(0.4);
    shown->syncVisibleSheets();
    // Keys are sent to the window's widget, so the document view has to be first responder to
    // receive them.
    ASSERT_TRUE(shown->window->makeFirstResponder(shown->view));
    testsupport::spinEventLoop(100);
    QWidget *widget = shown->window->widget();
    widget->grab().save(testsupport::screenshotPath(QStringLiteral("rulers-three-sheets.png")));

    QTest::keyClick(widget, Qt::Key_PageDown);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(shown->view->docView->currentSheetIndex(), 1u);
    QTest::keyClick(widget, Qt::Key_End);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(shown->view->docView->currentSheetIndex(), 2u);
    QTest::keyClick(widget, Qt::Key_PageUp);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(shown->view->docView->currentSheetIndex(), 1u);
}
