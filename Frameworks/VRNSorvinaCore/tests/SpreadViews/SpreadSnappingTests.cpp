/*
 * Checks how a spread view and its page views snap a point to the grid, guides, page edges,
 * margins and page centre. A PairScene supplies a spread of two pages, and in all tests but the
 * grid one a Performer says through its flags which kinds of target may be used. The snapping
 * calls move the point in place and return a mask of the axes they snapped, so a fresh point is
 * made for each call. Where a guide is added, the view tree is rebuilt before snapping is asked
 * for.
 */
#include "SpreadViewFixture.h"

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageController.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include <gtest/gtest.h>

using namespace spreadviews;

namespace {

// Answers what snapping asks of its requester from plain fields, so a test can change one answer
// between two calls on the same view.
class Performer : public VRNSnapTo
{
public:
    quint64 flags = 0;
    bool smart = false;
    bool centre = false;
    bool centerSmartGuidesEnabled() const override { return centre; }
    QList<VRNGrabpointRepresentationPtr> items;
    quint64 snappingFlags() const override { return flags; }
    bool shouldShowSmartGuides() const override { return smart; }
    QList<VRNGrabpointRepresentationPtr> itemsToSnap() const override { return items; }
};

// A spread of two pages: its display origin is on the spine.
struct PairScene : SpreadScene
{
    // The base constructor shows the first spread, which need not have two pages. The loop
    // replaces the spread and its representation together, and rebuild() must follow, because view
    // and host still refer to the first spread.
    PairScene() : SpreadScene(3, true)
    {
        const auto layout =
            std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
        for (const auto &representation : layout->pageContainerRepresentations())
            if (representation->pageContainer()->numberOfPageRepresentations() == 2) {
                spreadRepresentation = representation;
                spread = representation->pageContainer();
            }
        rebuild();
    }
    // Makes a new view tree for the current spread and hands it to the host at magnification 1.
    // Page views taken from the old tree do not belong to the new one, so fetch them after this
    // call.
    void rebuild()
    {
        view = std::dynamic_pointer_cast<KPLPageContainerView>(
            spreadRepresentation->createViewTreeForDocumentView(host, {}));
        host->show(view, docController, 1);
    }
    // nh divides the width and nv the height: w = 10 with nh = 5 gives a line every 2 units in x,
    // while 0 leaves whole rectangles.
    void setGrid(double w, double h, quint64 nh, quint64 nv)
    {
        model->setAttribute(KPLGridRectWidthAttributeName, w);
        model->setAttribute(KPLGridRectHeightAttributeName, h);
        model->setAttribute(KPLGridHorSubRectsAttributeName, nh);
        model->setAttribute(KPLGridVerSubRectsAttributeName, nv);
    }
};

} // namespace

TEST(SpreadSnapping, GridSnapsToTheNearestLineHalvesAwayFromZero)
{
    PairScene scene;
    scene.setGrid(10, 10, 5, 0);
    // Lines in y are counted from this edge, lines in x from 0, so expected y values are written
    // relative to top and x values are not.
    const double top = scene.view->pathBounds().minY();
    struct Case
    {
        double magnification, x, expected;
    };
    // Subdivisions count from the magnification at which they are drawn.
    const Case cases[] = {{2, 14.9, 10},   {4, 14.9, 14}, {2, -15, -20}, {2, 15, 20},
                          {2, -14.9, -10}, {4, -13, -14}, {2, 0.2, 0}};
    // At magnification 2 the step is 10: 14.9 goes to 10, and 15, halfway, goes outward to 20. At
    // 4 the step is 10 / 5 = 2: 14.9 is nearer 14 than 16, and -13, halfway between -12 and -14,
    // goes to -14.
    for (const Case &c : cases) {
        // The scale is given to the spread view directly and must be set before the snap; the host
        // stays at magnification 1.
        scene.view->adjustSpanCycleForViewScale(c.magnification);
        platform::Point p(c.x, top + 12);
        // Bit 1 stands for x and bit 2 for y, so 3 means that both axes were snapped.
        EXPECT_EQ(scene.view->snapPointToGrid(p), 3u);
        EXPECT_DOUBLE_EQ(p.x, c.expected) << c.magnification << " " << c.x;
        // nv = 0: whole rectangles in y, from the spread's top edge.
        EXPECT_DOUBLE_EQ(p.y, top + 10);
    }
    // An axis without grid lines is not snapped.
    scene.setGrid(10, 0, 5, 0);
    platform::Point p(14.9, top + 12);
    EXPECT_EQ(scene.view->snapPointToGrid(p), 1u);
    EXPECT_DOUBLE_EQ(p.y, top + 12);
}

TEST(SpreadSnapping, TheNearestCandidateWinsPerAxisAndTheEarlierOnATie)
{
    PairScene scene;
    const auto leftPage = scene.spread->pageRepresentations().first();
    const platform::Rect page = leftPage->transformedBounds();
    const double edge = page.minX();
    // Halfway down the page the top and bottom edges are out of reach, which leaves x as the only
    // axis with a candidate.
    const double y = page.minY() + page.height() / 2;
    const auto guide = scene.addGuide(false, edge + 5);
    scene.rebuild();
    Performer performer;
    performer.flags = VRNSnapToPageEdges | VRNSnapToGuides;
    ASSERT_TRUE(scene.view->shouldSnap(&performer, performer.flags));

    struct Case
    {
        double x, expected;
    };
    // The guide 2 away beats the page edge 3 away; at 2.5 each the page edge
    // (asked first) wins.
    for (const Case &c : {Case{edge + 3, edge + 5}, Case{edge + 2.5, edge}, Case{edge - 1, edge}}) {
        // In the last case the page edge is 1 away and the guide 6, beyond the padding of 4, so
        // only the edge can win.
        platform::Point p(c.x, y);
        EXPECT_EQ(scene.view->findSnapPoint(performer, p, nullptr, 3, 4) & VRNSnapX, VRNSnapX);
        EXPECT_DOUBLE_EQ(p.x, c.expected) << c.x - edge;
    }

    // A dragged guide never snaps to itself; the page edge is left.
    auto handle =
        VRNGrabpointRepresentation::createRepresentationOf<VRNObjectGrabpointRepresentation>(
            nullptr, {}, {});
    // The handle carries the guide as its object, which marks the guide as the thing being
    // dragged. At edge + 3, where the guide won above, the point now goes to the edge.
    handle->setObject(guide);
    performer.items = {handle};
    platform::Point dragged(edge + 3, y);
    scene.view->findSnapPoint(performer, dragged, nullptr, 3, 4);
    EXPECT_DOUBLE_EQ(dragged.x, edge);
    performer.items.clear();

    // With smart guides shown, guides are snapped to by the smart request only.
    performer.smart = true;
    // At edge + 4.5 the page edge is just beyond the padding of 4 and the guide only 0.5 away, so
    // any movement here could come only from the guide.
    platform::Point plain(edge + 4.5, y);
    scene.view->findSnapPoint(performer, plain, nullptr, 3, 4);
    EXPECT_DOUBLE_EQ(plain.x, edge + 4.5);
    platform::Point smart(edge + 4.5, y);
    EXPECT_EQ(scene.view->findSmartSnapPoint(performer, smart, nullptr, 3, 4), VRNSnapX);
    EXPECT_DOUBLE_EQ(smart.x, edge + 5);
}

TEST(SpreadSnapping, AGuideGivesXAndTheGridGivesY)
{
    PairScene scene;
    scene.setGrid(10, 10, 0, 0);
    const double top = scene.view->pathBounds().minY();
    // 33 is not a grid line, so the result shows which candidate gave x: the guide is 1 away from
    // 34, the nearest grid line, 30, is 4 away. The guide is vertical and offers no y, so 41 below
    // the top goes to the grid line at 40.
    scene.addGuide(false, 33);
    scene.rebuild();
    Performer performer;
    performer.flags = VRNSnapToGuides | VRNSnapToGrid;
    platform::Point p(34, top + 41);
    EXPECT_EQ(scene.view->findSnapPoint(performer, p, nullptr, 3, 3), 3u);
    EXPECT_DOUBLE_EQ(p.x, 33);
    EXPECT_DOUBLE_EQ(p.y, top + 40);
    // No kind the spread offers: no snapping at all.
    EXPECT_FALSE(scene.view->shouldSnap(&performer, 0x1 | 0x20 | 0x80));
}

TEST(SpreadSnapping, PageViewsSnapToEdgesMarginsAndCentre)
{
    PairScene scene;
    // A plain pointer into the tree that scene.view owns; it must not be used after a rebuild.
    auto *pageView = dynamic_cast<KPLPageView *>(scene.view->pageViews().first().get());
    ASSERT_TRUE(pageView);
    const platform::Rect b = pageView->pathBounds();
    const auto border = pageView->pageRepresentation()->borderShape();
    ASSERT_TRUE(border);
    const platform::Rect margin = border->transformedBounds();
    // The margin has to lie inside the page edge, or the cases below could not tell the two apart.
    ASSERT_GT(margin.minX(), b.minX());
    Performer performer;
    performer.flags = VRNSnapToPageEdges | VRNSnapToMargins;
    const double y = b.minY() + b.height() / 2;
    // Used as the padding too, so that from any point between edge and margin both are within
    // reach and distance alone decides.
    const double gap = margin.minX() - b.minX();
    // Closer to the margin: the margin; at equal distance the page edge.
    platform::Point nearMargin(margin.minX() - 1, y);
    pageView->findSnapPoint(performer, nearMargin, nullptr, 3, gap);
    EXPECT_DOUBLE_EQ(nearMargin.x, margin.minX());
    platform::Point between(b.minX() + gap / 2, y);
    pageView->findSnapPoint(performer, between, nullptr, 3, gap);
    EXPECT_DOUBLE_EQ(between.x, b.minX());
    // Snap type 1 never changes y.
    platform::Point xOnly(b.minX() + 1, b.minY() + 1);
    // The point is 1 away from both the left and the top edge, so y stays put because of the snap
    // type and not for want of a candidate.
    pageView->findSnapPoint(performer, xOnly, nullptr, 1, 4);
    EXPECT_DOUBLE_EQ(xOnly.y, b.minY() + 1);
    EXPECT_FALSE(pageView->shouldSnap(&performer, 0x1));
    EXPECT_FALSE(pageView->shouldSnap(&performer, 0x10));
    EXPECT_TRUE(pageView->shouldSnap(&performer, 0x8));
}

TEST(SpreadSnapping, SmartSnappingTakesThePageCentreWithinThePadding)
{
    PairScene scene;
    auto *pageView = dynamic_cast<KPLPageView *>(scene.view->pageViews().first().get());
    ASSERT_TRUE(pageView);
    const platform::Rect b = pageView->pathBounds();
    const platform::Point centre(b.minX() + b.width() / 2, b.minY() + b.height() / 2);
    Performer performer;
    performer.flags = VRNSnapToPageEdges;
    performer.centre = true;
    struct Case
    {
        double dx;
        bool snaps;
    };
    // The padding of 5 is an exclusive limit: 4 and -4.5 are inside it and snap, exactly 5 does
    // not.
    for (const Case &c : {Case{4, true}, Case{5, false}, Case{-4.5, true}}) {
        platform::Point p(centre.x + c.dx, centre.y + 40);
        const unsigned mask = pageView->findSmartSnapPoint(performer, p, nullptr, 1, 5);
        EXPECT_EQ(mask, c.snaps ? VRNSnapX : 0u) << c.dx;
        EXPECT_DOUBLE_EQ(p.x, c.snaps ? centre.x : centre.x + c.dx) << c.dx;
        EXPECT_DOUBLE_EQ(p.y, centre.y + 40) << c.dx;
    }
    // Without centre guides nothing is near enough.
    performer.centre = false;
    // The same offset of 4 snapped in the loop above, so the centre flag alone makes the
    // difference.
    platform::Point p(centre.x + 4, centre.y);
    EXPECT_EQ(pageView->findSmartSnapPoint(performer, p, nullptr, 3, 5), 0u);
}
