#include "ControlTestSupport.h"
#include "TestSupport.h"

#include "AppKit/VRNReferencePointSelector/VRNReferencePointSelector.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;

namespace {

// Centres of the nine cells, unrotated (y up).
const Point kTopMiddle(22.5, 34.5), kLeftMiddle(10.5, 22.5), kBottomMiddle(22.5, 10.5),
    kRightMiddle(34.5, 22.5), kTopLeft(10.5, 34.5), kCentre(22.5, 22.5), kBottomRight(34.5, 10.5);

TEST(ReferencePointSelector, ValuesOutsideTheNinePointsMeanNone)
{
    auto selector = create<VRNReferencePointSelector>(Rect(0, 0, 45, 45));
    EXPECT_EQ(selector->referencePoint(), 4);
    EXPECT_EQ(selector->angle(), 0);
    EXPECT_FALSE(selector->horizontalFlipped() || selector->verticalFlipped());
    const std::pair<QVariant, long> cases[] = {
        {qlonglong(9), -1}, {qlonglong(-7), -1}, {qlonglong(-1), -1},
        {qlonglong(8), 8},  {8.5, -1},           {3.7, 3},
        {7.9, 7},           {-0.5, 0},           {-1.5, -1},
    };
    for (const auto &[value, stored] : cases) {
        selector->setObjectValue(value);
        EXPECT_EQ(selector->referencePoint(), stored) << value.toString().toStdString();
    }
    auto cell = selector->selectorCell();
    cell->setAngle(30);
    cell->setVerticalFlipped(true);
    cell->setReferencePoint(6);
    auto copy = cell->copy();
    EXPECT_EQ(copy->referencePoint(), 6);
    EXPECT_EQ(copy->angle(), 30);
    EXPECT_TRUE(copy->verticalFlipped());
}

// Which cell a point falls in, for the grid's orientations.
TEST(ReferencePointSelector, TheGridTurnsAndMirrorsWithTheObject)
{
    auto cell = create<VRNReferencePointSelectorCell>();
    struct Case
    {
        double angle;
        bool hFlip, vFlip;
        Point point;
        int index;
    };
    const Case cases[] = {
        {0, false, false, {10, 34}, 4},
        {0, false, false, {22, 22}, 8},
        {0, false, false, {35, 10}, 6},
        {0, false, false, {16, 34}, -1},    // between two cells
        {0, false, true, kBottomMiddle, 0}, // mirrored top to bottom
        {0, true, false, kTopLeft + Point(24, 0), 4},
        {90, false, false, kRightMiddle, 0}, // a quarter turn clockwise
        {90, false, false, kBottomMiddle, 3},
        {90, false, false, kTopLeft + Point(24, 0), 4},
        {180, false, false, kBottomMiddle, 0},
        {270, false, false, kLeftMiddle, 0},
    };
    for (const auto &c : cases) {
        cell->setAngle(c.angle);
        cell->setHorizontalFlipped(c.hFlip);
        cell->setVerticalFlipped(c.vFlip);
        EXPECT_EQ(cell->indexAtPoint(c.point), c.index)
            << c.angle << " " << c.hFlip << c.vFlip << " at " << c.point.x << "," << c.point.y;
    }
}

struct SelectorWindow
{
    std::shared_ptr<Window> window = shownWindow(120, 100);
    std::shared_ptr<VRNReferencePointSelector> selector =
        create<VRNReferencePointSelector>(Rect(30, 20, 45, 45));
    std::shared_ptr<ActionRecorder> recorder = create<ActionRecorder>();
    std::vector<long> sent;

    SelectorWindow()
    {
        window->contentView()->addSubview(selector);
        selector->setTarget(recorder);
        selector->setAction(QStringLiteral("act:"));
        recorder->onAction = [this](Object *) { sent.push_back(selector->referencePoint()); };
        QCoreApplication::processEvents();
    }
    ~SelectorWindow() { window->close(); }

    bool darkAt(const QImage &image, const Point &p) const
    {
        return qGray(pixelAt(image, *selector, p).rgb()) < 128;
    }
};

// At a quarter turn the top-middle point is drawn at the right middle and a
// click there selects it; a drag across cells sends for every cell, a drag
// into a gap stops following.
TEST(ReferencePointSelector, ClicksAndDragsSelectTheCellsUnderThePointer)
{
    SelectorWindow w;
    w.selector->setAngle(90);
    w.selector->setReferencePoint(0);
    QImage image = grabView(*w.selector);
    image.save(testsupport::screenshotPath(QStringLiteral("reference-point-90.png")));
    EXPECT_TRUE(w.darkAt(image, kRightMiddle)); // the mark of point 0
    EXPECT_FALSE(w.darkAt(image, kTopMiddle));  // inside the outlined top square
    w.selector->setReferencePoint(8);
    drag(*w.selector, {kRightMiddle});
    EXPECT_EQ(w.selector->referencePoint(), 0);
    EXPECT_EQ(w.sent, std::vector<long>{0});

    w.selector->setAngle(0);
    w.sent.clear();
    drag(*w.selector, {kTopLeft, kTopMiddle, kCentre, kBottomRight});
    EXPECT_EQ(w.sent, (std::vector<long>{4, 0, 8, 6}));

    // Into the gap between cells: the last cell passed stays selected and
    // the rest of the drag goes unheeded.
    w.sent.clear();
    drag(*w.selector, {kTopLeft, Point(16.5, 34.5), kCentre});
    EXPECT_EQ(w.sent, std::vector<long>{4});
    EXPECT_EQ(w.selector->referencePoint(), 4);

    // A click in a gap changes nothing and sends nothing.
    w.sent.clear();
    drag(*w.selector, {Point(16.5, 16.5)});
    EXPECT_TRUE(w.sent.empty());
    EXPECT_EQ(w.selector->referencePoint(), 4);
}

TEST(ReferencePointSelector, SinglePointModeHidesTheGridButStillTracks)
{
    SelectorWindow w;
    w.selector->setVerticalFlipped(true);
    w.selector->setReferencePoint(0);
    QImage image = grabView(*w.selector);
    EXPECT_TRUE(w.darkAt(image, kBottomMiddle)); // the mark, mirrored down

    w.selector->setSinglePointMode(true);
    image = grabView(*w.selector);
    EXPECT_FALSE(w.darkAt(image, kBottomMiddle));
    EXPECT_FALSE(w.darkAt(image, kTopLeft + Point(-3, 3)));
    drag(*w.selector, {kBottomMiddle});
    EXPECT_EQ(w.selector->referencePoint(), 0);
    EXPECT_EQ(w.sent, std::vector<long>{0});

    // Nothing is marked for an index of -1; a disabled grid is paler.
    w.selector->setSinglePointMode(false);
    w.selector->setVerticalFlipped(false);
    w.selector->setReferencePoint(9);
    image = grabView(*w.selector);
    EXPECT_FALSE(w.darkAt(image, kTopLeft));
    const int enabledGrey = qGray(pixelAt(image, *w.selector, Point(7.5, 31.5 + 3)).rgb());
    w.selector->setEnabled(false);
    image = grabView(*w.selector);
    EXPECT_GT(qGray(pixelAt(image, *w.selector, Point(7.5, 31.5 + 3)).rgb()), enabledGrey);
}

} // namespace
