// Pages: margins and columns with their guides, the page type read back from
// the page's place, archiving and copying.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Categories/ObjectCopying.h"
#include "Graphics/CairoContext.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace coretests;

namespace {

// A page of 330 x 400 pt placed with its origin at x.
KPLPageRepresentationPtr pageAt(double x, const KPLObjectPtr &model = nullptr)
{
    // The page's own coordinates have their origin at its centre, so a page 330 wide covers x -
    // 165 to x + 165. At x = 165 its left edge is at 0, and at x = -165 its right edge is.
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy({x, 0});
    return KPLPageRepresentation::pageRepresentationWithFormat(
        KPLPageFormat::pageFormatWithSize({330, 400}), prefix, model);
}

// The guide's rectangle in the page's coordinates.
platform::Rect guideRect(const KPLHelplineShapeRepresentationPtr &guide)
{
    return guide->transformedBounds();
}

// Counts the notices a page sends its delegates, so a test can tell one reshaping from none or
// from a repeated one. Counting starts when it is added, so changes made while setting up the page
// before that are left out.
class PageMarginsObserver : public KPLData, public KPLPageChangeReceiver
{
    PLATFORM_OBJECT(PageMarginsObserver, KPLData)

public:
    int borderChanges = 0;
    int columnChanges = 0;
    // Old and new index of each notice, in the order they arrive.
    QList<std::pair<qint64, qint64>> indexes;
    void kplPageRepresentationBorderShapeChanged(KPLObject *, const platform::ObjectPtr &,
                                                 const platform::ObjectPtr &) override
    {
        ++borderChanges;
    }
    void kplPageRepresentationColumnsShapeChanged(KPLObject *) override { ++columnChanges; }
    void kplPageRepresentationGlobalPageIndexChanged(KPLObject *, qint64 from, qint64 to) override
    {
        indexes.append({from, to});
    }
};

PLATFORM_DEFINE_CLASS(PageMarginsObserver, [](platform::Class &) {})

} // namespace

TEST(PageGuides, ThreeColumnsOfAThreeHundredPointBorder)
{
    // 330 wide with margins 20 and 10: a border 300 wide starting at -145.
    auto page = pageAt(0);
    // The insets run top, left, bottom, right. On a single page the border therefore starts at
    // -165 + 20 = -145 and -200 + 5 = -195, and measures 330 - 30 = 300 by 400 - 10 = 390.
    page->setBorderInsets({5, 20, 5, 10});
    page->setColumnBarWidth(15);
    page->setColumnCount(3);
    const auto border = page->borderShape();
    ASSERT_TRUE(border);
    EXPECT_EQ(border->helplineType(), quint64(KPLHelplinePageBorderType));
    EXPECT_EQ(border->helplineFlags(), KPLHelplinePageBorderFlags);
    EXPECT_TRUE(border->isProtected());
    const platform::Rect b = guideRect(border);
    EXPECT_NEAR(b.size.width, 300, 1e-9);
    EXPECT_NEAR(b.origin.x, -165 + 20, 1e-9);
    EXPECT_NEAR(b.origin.y, -200 + 5, 1e-9);
    EXPECT_NEAR(b.size.height, 390, 1e-9);

    const auto columns = page->columnShapes();
    ASSERT_EQ(columns.size(), 3);
    // Two bars of 15 lie between three columns, so each column is (300 - 30) / 3 = 90 wide, and
    // the next one starts 90 + 15 = 105 further on.
    const double offsets[] = {0, 105, 210};
    for (int i = 0; i < 3; ++i) {
        const platform::Rect c = guideRect(columns.at(i));
        EXPECT_NEAR(c.size.width, 90, 1e-9) << i;
        EXPECT_NEAR(c.origin.x - b.origin.x, offsets[i], 1e-9) << i;
        EXPECT_NEAR(c.size.height, b.size.height, 1e-9);
        EXPECT_EQ(columns.at(i)->helplineType(), quint64(KPLHelplinePageColumnType));
        EXPECT_EQ(columns.at(i)->helplineFlags(), KPLHelplinePageColumnFlags);
    }

    // With one column there is no bar to take off, so it fills the whole border width. A count of
    // zero gives an empty list, while the border guide remains.
    page->setColumnCount(1);
    ASSERT_EQ(page->columnShapes().size(), 1);
    EXPECT_NEAR(guideRect(page->columnShapes().first()).size.width, 300, 1e-9);
    page->setColumnCount(0);
    EXPECT_TRUE(page->columnShapes().isEmpty());
    // The border guide stays the first guide.
    EXPECT_EQ(page->subRepresentationAtIndex(0), page->borderShape());
}

// A new format or new margins keep the page's guides, reshaped in place to
// exactly what guides made anew give: the page archives the same.
TEST(PageGuides, GuidesFollowTheFormatInPlaceAsIfMadeAnew)
{
    TestDomainScope scope;
    auto document = scope.makeDocument();
    const KPLObjectPtr model = document->model();
    auto page = pageAt(165, model);
    page->setBorderInsets({5, 20, 5, 10});
    page->setColumnCount(2);
    const auto border = page->borderShape();
    const auto columns = page->columnShapes();
    // Each round starts from the same guides and the insets {5, 20, 5, 10}, then changes both
    // format and insets, so the guides are reshaped twice before they are compared.
    for (const auto &format : {KPLPageFormat::pageFormatWithStandardFormat(5),
                               KPLPageFormat::pageFormatWithSize({500, 300})}) {
        page->setPageFormat(format);
        page->setBorderInsets({7, 20, 5, 12});
        // Pointer equality: the guide objects themselves must survive, not just equal ones, since
        // other code may hold on to them.
        EXPECT_EQ(page->borderShape(), border);
        EXPECT_EQ(page->columnShapes(), columns);
        const QByteArray reshaped = VRNKeyedArchiver::archivedDataWithRootObject(page, document);
        ASSERT_FALSE(reshaped.isEmpty());
        // Swaps in guides built from scratch for the page's present format and insets. The page is
        // otherwise untouched, so any difference between the two archives comes from the guides.
        page->setBorderShape(
            KPLHelplineShapeRepresentation::pageBorderHelplineShapeForPage(*page, model));
        page->setColumnShapes(
            KPLHelplineShapeRepresentation::pageColumnHelplineShapesForPage(*page, model));
        // Makes sure the border really was exchanged; otherwise the comparison below would set the
        // same guide against itself.
        ASSERT_NE(page->borderShape(), border);
        EXPECT_EQ(VRNKeyedArchiver::archivedDataWithRootObject(page, document), reshaped);
        // Puts the first guides and insets back, so the next round again begins with the objects
        // held in border and columns and its inset change is a real one.
        page->setBorderShape(border);
        page->setColumnShapes(columns);
        page->setBorderInsets({5, 20, 5, 10});
    }
}

// The page's guides keep their own outlines through a change of format, and
// the page's observers still hear of each reshaped border and column set; an
// outline another representation shares is replaced, never changed under it.
TEST(PageGuides, ReshapingKeepsOwnOutlinesAndLeavesSharedOnesAlone)
{
    TestDomainScope scope;
    auto document = scope.makeDocument();
    const KPLObjectPtr model = document->model();
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared outline" : "own outline");
        auto page = pageAt(165, model);
        page->setBorderInsets({5, 20, 5, 10});
        page->setColumnCount(2);
        const auto border = page->borderShape();
        const auto outline = border->shape();
        // A copy of the path as it was, needed because the outline object may be changed in place
        // and could not show its own earlier state.
        const platform::BezierPath before = outline->bezierPath();
        KPLHelplineShapeRepresentationPtr sharer;
        if (shared) {
            // A second representation on the same outline raises its owner count above one, which
            // is the condition the shared round depends on.
            sharer = KPLHelplineShapeRepresentation::helplineShapeWithShape(
                outline, KPLHelplineUserType, 0, nullptr, model);
            ASSERT_EQ(sharer->shape(), outline);
            ASSERT_GT(outline->countOwners(), 1);
        }
        auto observer = platform::create<PageMarginsObserver>();
        page->addDelegate(observer);

        page->setPageFormat(KPLPageFormat::pageFormatWithSize({500, 300}));
        // One format change brings exactly one notice for the border and one for the columns,
        // whether the outline was changed in place or replaced.
        EXPECT_EQ(observer->borderChanges, 1);
        EXPECT_EQ(observer->columnChanges, 1);
        // 500 x 300 with margins 20 and 10, 5 and 5: a border 470 x 290.
        EXPECT_NEAR(guideRect(border).size.width, 470, 1e-9);
        EXPECT_NEAR(guideRect(border).size.height, 290, 1e-9);
        if (shared) {
            // The border moves to an outline of its own, while the sharer keeps the old object
            // with its path unchanged. Changing it in place would have reshaped the sharer too.
            EXPECT_NE(border->shape(), outline);
            EXPECT_EQ(sharer->shape(), outline);
            EXPECT_EQ(outline->bezierPath(), before);
        } else {
            EXPECT_EQ(border->shape(), outline);
            EXPECT_NE(outline->bezierPath(), before);
        }
        page->removeDelegate(observer.get());
    }
}

TEST(PageGuides, BorderIsMirroredOnLeftPages)
{
    // A page's type follows from where it lies around x = 0: centred at -165 it ends there and is
    // a left page, at 165 it begins there and is a right page, and at 0 it straddles the line and
    // is single. fromLeftEdge is the expected gap between the page's left edge and its border.
    struct Case
    {
        double x;
        KPLPageType type;
        double fromLeftEdge;
    };
    // Left inset 20, right inset 10: inner and outer margins.
    for (const Case &c : {Case{-165, KPLPageTypeLeft, 10}, Case{165, KPLPageTypeRight, 20},
                          Case{0, KPLPageTypeSingle, 20}}) {
        auto page = pageAt(c.x);
        EXPECT_EQ(page->pageType(), c.type);
        page->setBorderInsets({0, 20, 0, 10});
        const platform::Rect b = guideRect(page->borderShape());
        // The guide's rectangle is in page coordinates, so the left edge is -165 wherever the page
        // is placed. On the left page the insets swap sides and the gap is 10 instead of 20; the
        // width stays 300.
        EXPECT_NEAR(b.origin.x - (-165), c.fromLeftEdge, 1e-9) << c.x;
        EXPECT_NEAR(b.size.width, 300, 1e-9);
    }
}

TEST(PageGuides, InsetChangesWithinTheToleranceAreIgnored)
{
    auto page = pageAt(0);
    page->setBorderInsets({10, 10, 10, 10});
    auto observer = platform::create<PageMarginsObserver>();
    page->addDelegate(observer);
    const auto border = page->borderShape();
    const platform::Rect bounds = border->transformedBounds();

    // Differences of up to about 0.001 count as no change. The page then keeps the old values, not
    // the new ones: the top inset still reads 10, not 10.001, and no notice goes out.
    page->setBorderInsets({10.001, 9.999, 10.0005, 10});
    EXPECT_EQ(observer->borderChanges, 0);
    EXPECT_EQ(page->borderShape()->transformedBounds(), bounds);
    EXPECT_EQ(page->topBorderInset(), 10);

    // One inset just beyond the tolerance is enough. The border loses 0.0011 in height, and the
    // columns are reshaped and reported with it, since they are laid out inside the border.
    page->setBorderInsets({10, 10, 10.0011, 10});
    EXPECT_EQ(observer->borderChanges, 1);
    EXPECT_EQ(observer->columnChanges, 1);
    EXPECT_NEAR(page->borderShape()->transformedBounds().size.height, bounds.size.height - 0.0011,
                1e-9);
    EXPECT_DOUBLE_EQ(page->bottomBorderInset(), 10.0011);
    // A NaN margin is never taken for a change.
    page->setLeftBorderInset(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(page->leftBorderInset(), 10);
    EXPECT_EQ(observer->borderChanges, 1);

    // The second call sets the index the page already has, so only the first sends a notice.
    page->setGlobalPageIndex(4);
    page->setGlobalPageIndex(4);
    ASSERT_EQ(observer->indexes.size(), 1);
    EXPECT_EQ(observer->indexes.first().second, 4);
}

TEST(PageGuides, OnlyPageFormatsAreOutlinesOfPages)
{
    auto page = pageAt(0);
    const auto format = page->pageFormat();
    auto circle =
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withOvalInRect({0, 0, 10, 10}));
    // The refusal must come as an exception with this name, and it must leave the page with the
    // format it had. FAIL is reached only if setShape returns normally.
    try {
        page->setShape(circle);
        FAIL() << "a circle was taken for a page format";
    } catch (const platform::Exception &exception) {
        EXPECT_EQ(exception.name(), KPLOBJInvalArgException);
    }
    EXPECT_EQ(page->pageFormat(), format);
    // A real page format is accepted after the refusal, and the border follows it: this page has
    // no margins, so the border is as wide as the page, 200.
    page->setPageFormat(KPLPageFormat::pageFormatWithSize({200, 100}));
    EXPECT_NEAR(page->pageSize().width, 200, 1e-9);
    EXPECT_NEAR(guideRect(page->borderShape()).size.width, 200, 1e-9);
}

TEST(PageGuides, ColumnGuidesDrawOnlyTheirSides)
{
    TestDomainScope scope;
    auto document = scope.makeDocument();
    auto page = pageAt(0, document->model());
    // No margins are set, so the columns are (330 - 30) / 2 = 150 wide and run from -165 to -15
    // and from 15 to 165 in page coordinates.
    page->setColumnBarWidth(30);
    page->setColumnCount(2);
    // Columns 150 wide: sides at x = 5, 155, 185 and 335 of the image.
    const auto draw = [&](const QList<KPLHelplineShapeRepresentationPtr> &guides) {
        QImage image(340, 420, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        platform::CairoContext context(image, 1.0, false, true);
        platform::GraphicsContextScope current(context);
        // Moves the page's centre to the middle of the 340 x 420 image. Page x = -165 falls on
        // pixel 5 and x = 165 on 335; the top and bottom edges fall on 10 and 410.
        context.translateCTM(170, 210);
        // Each in its own place, as its view draws it.
        for (const auto &guide : guides) {
            // Saved and restored around each guide, so that one guide's transform does not add to
            // the next one's.
            context.saveGState();
            context.concatCTM(guide->transform());
            guide->drawContentsRect({}, 0, 1, nullptr);
            context.restoreGState();
        }
        return image;
    };
    // Looks at the 3 x 3 pixels around a point, because a thin line may fall on a neighbouring
    // pixel or be blended over two. Anything but pure white counts as ink. Points must lie at
    // least one pixel inside the image.
    const auto inkNear = [](const QImage &image, int x, int y) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixel(x + dx, y + dy) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    const QImage image = draw(page->columnShapes());
    for (int x : {5, 155, 185, 335})
        EXPECT_TRUE(inkNear(image, x, 210)) << x;
    // Top and bottom stay open, the inside empty.
    EXPECT_FALSE(inkNear(image, 80, 10));
    // x = 80 is the middle of the first column, far from its sides at 5 and 155, so ink here could
    // only come from a top, bottom or filled inside.
    EXPECT_FALSE(inkNear(image, 80, 410));
    EXPECT_FALSE(inkNear(image, 80, 210));

    // The border guide is stroked all round.
    const QImage border = draw({page->borderShape()});
    // The same point on the top edge that stayed white for the columns now has ink, which shows
    // that the probe is in the right place.
    EXPECT_TRUE(inkNear(border, 80, 10));
    // A guide whose outline is not shown draws nothing; nor above phase 1.
    page->borderShape()->setOutlineVisiblyState(false);
    EXPECT_FALSE(inkNear(draw({page->borderShape()}), 80, 10));
}

TEST(PageGuides, ArchiveAndCopy)
{
    TestDomainScope scope;
    auto document = scope.makeDocument();
    auto page = pageAt(165, document->model());
    // Four different insets, so that two sides exchanged in the archive would be noticed.
    page->setBorderInsets({10, 20, 30, 40});
    page->setColumnBarWidth(12.5);
    page->setColumnCount(3);
    page->setGlobalPageIndex(7);
    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    const auto master =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->masterPageManager())
            ->pageContainerRepresentationAtIndex(0)
            ->pageContainer();
    page->setMasterPageContainer(master);

    platform::Error error;
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(page, document);
    // The cast gives null both when reading fails and when another type comes back; the assertion
    // below stops the test before the result is used.
    auto read = std::dynamic_pointer_cast<KPLPageRepresentation>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error));
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    EXPECT_EQ(read->borderInsets(), (KPLPageBorderInsets{10, 20, 30, 40}));
    EXPECT_EQ(read->columnCount(), 3u);
    EXPECT_EQ(read->columnBarWidth(), 12.5);
    EXPECT_EQ(read->globalPageIndex(), 7);
    EXPECT_EQ(read->columnShapes().size(), 3);
    // A right page again, so its place at x = 165 came through the archive as well.
    EXPECT_EQ(read->pageType(), KPLPageTypeRight);

    const auto copy = std::dynamic_pointer_cast<KPLPageRepresentation>(page->copy());
    ASSERT_TRUE(copy);
    // A copy keeps margins and columns but not its ties to a place in the document: it has no
    // master and its page index is NotFound. The original keeps its master.
    EXPECT_EQ(copy->masterPageContainer(), nullptr);
    EXPECT_EQ(page->masterPageContainer(), master);
    EXPECT_EQ(copy->borderInsets(), page->borderInsets());
    EXPECT_EQ(copy->globalPageIndex(), platform::Range::NotFound);
    EXPECT_EQ(copy->columnShapes().size(), 3);
    ASSERT_TRUE(copy->borderShape());
    // The copy has a border guide of its own with the same rectangle, so the two pages do not
    // share one guide object.
    EXPECT_NE(copy->borderShape(), page->borderShape());
    EXPECT_EQ(guideRect(copy->borderShape()), guideRect(page->borderShape()));

    // A guide copied as shared (4) is copied anew; spec 1 shares it.
    const auto guide = page->borderShape();
    auto shared = std::dynamic_pointer_cast<KPLHelplineShapeRepresentation>(
        QORFoundation::copyWithCopySpec(guide, 4));
    ASSERT_TRUE(shared);
    EXPECT_NE(shared, guide);
    EXPECT_EQ(shared->helplineType(), guide->helplineType());
    EXPECT_EQ(shared->helplineFlags(), guide->helplineFlags());
    EXPECT_EQ(QORFoundation::copyWithCopySpec(guide, 1), guide);
    (void)layout;
}

TEST(PageGuides, AGuideAtNaNDoesNotReadBack)
{
    TestDomainScope scope;
    auto document = scope.makeDocument();
    // A rectangle of height zero serves as the outline of a horizontal guide.
    auto guide = KPLHelplineShapeRepresentation::helplineShapeWithShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 10, 0})),
        KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, document->model());
    // Only x is spoiled; y gets an ordinary 5. The NaN goes into the guide's transform, while its
    // outline stays finite.
    guide->translateRelativeBy({std::numeric_limits<double>::quiet_NaN(), 5},
                               KPLTransformMode::Carry);
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(guide, document);
    platform::Error error;
    auto read = std::dynamic_pointer_cast<KPLHelplineShapeRepresentation>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, &error));
    // Either the archive fails naming the guide, or its placement is repaired.
    if (read) {
        // If a guide does come back, both coordinates of its origin must be finite; which position
        // it was given is left open.
        const platform::Rect r = read->transformedBounds();
        EXPECT_TRUE(std::isfinite(r.origin.x) && std::isfinite(r.origin.y));
    } else {
        EXPECT_TRUE(error.localizedFailureReason().contains(QStringLiteral("guide")))
            << error.localizedFailureReason().toStdString();
    }
}
