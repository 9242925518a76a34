/*
 * Checks how a spread view orders, draws and hit-tests its parts, by building a small document in
 * a SpreadScene and reading the view's lists, rendered pixels and grid paths. Where pixels or grid
 * paths are examined, the scene is rendered first with the flags in question. Page positions start
 * as bounds in spread coordinates and are carried into the image with the host's docToView
 * transform. The display origin test also changes a user default shared by the whole process, so a
 * guard object holds the old value until the scene is gone.
 */
#include "SpreadViewFixture.h"

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageController.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "VRNSorvinaCore.h"

#include "AppKit/VRNContext/VRNContext.h"

#include "Foundation/UserDefaults.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace spreadviews;

namespace {

// Separate bits, to be combined with |. HelplinesBehind only changes the order of what Helplines
// shows; without Helplines it has no effect on the display list.
constexpr quint64 Helplines = 0x1, HelplinesBehind = 0x10, Shadow = 0x100, Grid = 0x2;

// The vertical (or horizontal) lines of a path of grid lines: the x (or y)
// of each move-to whose line-to keeps that coordinate.
QList<double> gridLineCoordinates(const platform::BezierPath &path, bool vertical)
{
    // Looks at neighbouring pairs of elements, which is why the loop stops one short of the end. A
    // move-to (10, 0) followed by a line to (10, 500) gives 10 when vertical is true and nothing
    // when it is false. The arrays have room for three points because a cubic curve element
    // carries that many.
    QList<double> result;
    for (int i = 0; i + 1 < path.elementCount(); ++i) {
        platform::Point a[3], b[3];
        if (path.elementAt(i, a) != platform::PathElement::MoveTo)
            continue;
        path.elementAt(i + 1, b);
        if (vertical ? a[0].x == b[0].x : a[0].y == b[0].y)
            result.append(vertical ? a[0].x : a[0].y);
    }
    return result;
}

bool onMultiplesFrom(const QList<double> &values, double origin, double step)
{
    // The distance from the origin is measured in steps, so the tolerance is a millionth of a step
    // and not a fixed length. With origin 7 and step 10, the value 27 gives k = 2 and passes,
    // while 27.5 gives 2.05 and fails. Values left of the origin work too, with a negative k.
    for (double v : values) {
        const double k = (v - origin) / step;
        if (std::abs(k - std::round(k)) > 1e-6)
            return false;
    }
    // An empty list fails, so a grid that drew no lines cannot pass as correctly spaced.
    return !values.isEmpty();
}

int grey(QRgb pixel)
{
    return qGray(pixel);
}

// Puts the document defaults' origin setting back when the test ends.
struct DocumentOriginSetting
{
    // Only the origin key is replaced in a copy of the dictionary; the other document defaults are
    // written back as they were. Declare this guard before the scene, so that the setting is in
    // place when the document is made and outlasts it.
    explicit DocumentOriginSetting(qint64 origin)
    {
        auto defaults = platform::UserDefaults::standardUserDefaults();
        saved = defaults->objectForKey(VRNSVDocumentDefaults);
        QVariantMap map = defaults->dictionaryForKey(VRNSVDocumentDefaults);
        map.insert(KPLDefaultDocOrigin, origin);
        defaults->setObject(map, VRNSVDocumentDefaults);
    }
    ~DocumentOriginSetting()
    {
        // Runs on an early return from a failed ASSERT as well, so the setting does not leak into
        // later tests.
        platform::UserDefaults::standardUserDefaults()->setObject(saved, VRNSVDocumentDefaults);
    }
    QVariant saved;
};

} // namespace

TEST(SpreadView, LayerViewsComeInLayerOrderAndDisplayAsTheFlagsSay)
{
    SpreadScene scene(1, false);
    const QList<KPXAbstractViewPtr> subviews = scene.view->subviews();
    // Stops the test here if it fails, because the fixed indexes and first() below need the page
    // layer, the guide layer and at least one document layer.
    ASSERT_GE(subviews.size(), 3);
    const KPXAbstractViewPtr pages = scene.view->pageLayerView();
    const KPXAbstractViewPtr guides = scene.view->guideLayerView();
    EXPECT_EQ(subviews.at(0), pages);
    EXPECT_EQ(subviews.at(1), guides);
    const QList<KPXAbstractViewPtr> documentLayers = scene.view->documentLayerViews();
    EXPECT_EQ(documentLayers, subviews.mid(2));
    EXPECT_EQ(scene.view->documentLayerViewForLayerIndex(0), documentLayers.first());
    // One past the last valid index is answered with null, not with an error.
    EXPECT_EQ(scene.view->documentLayerViewForLayerIndex(quint64(documentLayers.size())), nullptr);
    EXPECT_EQ(scene.view->layerViews().size(), subviews.size());
    ASSERT_EQ(scene.view->pageViews().size(), 1);
    // Hit testing reaches the unprotected document layers only.
    EXPECT_EQ(scene.view->subviewsInFocus(), documentLayers);

    struct Case
    {
        quint64 flags;
        QList<KPXAbstractViewPtr> order;
    };
    // The page and guide layers travel together. Both bits put them at the front of the list,
    // Helplines alone puts them at the end, and without Helplines they are left out whatever
    // HelplinesBehind says.
    const Case cases[] = {
        {Helplines | HelplinesBehind, QList<KPXAbstractViewPtr>{pages, guides} + documentLayers},
        {Helplines, documentLayers + QList<KPXAbstractViewPtr>{pages, guides}},
        {0, documentLayers},
        {HelplinesBehind, documentLayers},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scene.view->subviewsToDisplayWithFlags(c.flags), c.order) << c.flags;
}

TEST(SpreadView, PagesAreWhiteWithShadowAndOutlineOnScreenOnly)
{
    SpreadScene scene(1, false);
    const auto page = scene.spread->pageRepresentations().first();
    const platform::Rect r = page->transformedBounds();
    // Turns spread coordinates into image pixels, so the samples below stay on the page's edges
    // wherever the host places the page.
    const platform::AffineTransform toImage = scene.host->docToView();
    const platform::Point topLeft = toImage.transformPoint({r.minX(), r.minY()});
    const platform::Point bottomRight = toImage.transformPoint({r.maxX(), r.maxY()});
    const int midY = int((topLeft.y + bottomRight.y) / 2);
    const int midX = int((topLeft.x + bottomRight.x) / 2);
    const int right = int(std::floor(bottomRight.x));
    const int bottom = int(std::floor(bottomRight.y));

    const QImage screen = scene.render(Helplines | Shadow);
    screen.save(testsupport::screenshotPath(QStringLiteral("spread-headless.png")));
    EXPECT_EQ(screen.pixel(midX, midY), qRgb(255, 255, 255));
    // A one-pixel black outline on the page's right edge, then the shadow
    // band: 3 points wide, dark grey, offset by 3 along the edge.
    int darkest = 255;
    // Rounding may put the outline on either side of the computed edge, so three columns are
    // searched and the darkest counts. The limit of 30 instead of 0 leaves room for antialiasing.
    for (int x = right - 1; x <= right + 1; ++x)
        darkest = std::min(darkest, grey(screen.pixel(x, midY)));
    EXPECT_LT(darkest, 30);
    EXPECT_EQ(grey(screen.pixel(midX, midY - 1)), 255);
    // Two pixels past the edge is clear of the outline columns searched above and still inside the
    // 3-point band.
    EXPECT_NEAR(grey(screen.pixel(right + 2, midY)), 85, 6);
    EXPECT_NEAR(grey(screen.pixel(midX, bottom + 2)), 85, 6);
    // Beyond the band, the background; the band starts 3 below the top.
    EXPECT_EQ(screen.pixel(right + 5, midY), QColor(Qt::gray).rgb());
    EXPECT_EQ(screen.pixel(right + 2, int(topLeft.y) + 1), QColor(Qt::gray).rgb());
    // Without flag 0x100 no shadow.
    const QImage flat = scene.render(Helplines);
    EXPECT_EQ(flat.pixel(right + 2, midY), QColor(Qt::gray).rgb());

    // Print output draws none of the page decorations.
    QByteArray pdf;
    {
        platform::PDFContext::Options options;
        options.writer.deterministic = true;
        platform::PDFContext context(platform::PDFDataConsumer::forData(&pdf), options);
        const platform::Rect b = scene.host->bounds();
        context.beginPage(platform::Rect(0, 0, b.width(), b.height()));
        {
            platform::GraphicsContextScope scope(context);
            // PDF pages have their origin at the bottom left with y going up, while toImage
            // produces y going down. This matrix maps y to height - y, so y = 0 lands at the top
            // of the page and the pixel positions worked out for the screen can be used again on
            // the printed image.
            context.concatCTM(platform::AffineTransform(1, 0, 0, -1, 0, b.height()));
            VRNContext::setCurrentContext(platform::create<VRNContext>(VRNContext::Attributes()));
            context.concatCTM(toImage);
            // The flags are the same as for the screen image, Shadow included, so a missing shadow
            // is due to the output and not to the request. The context set just before must stay
            // current for the whole draw and is taken off after it.
            scene.view->displayWithFlags(Helplines | Shadow);
            VRNContext::restoreContextStateOfCurrent();
        }
        ASSERT_TRUE(context.close());
    }
    const QString path = testsupport::saveTemporary(pdf, QStringLiteral("spread.pdf"));
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    // Placed after the qpdf check, so the structure of the PDF is still tested on machines without
    // the renderer.
    if (!testsupport::haveProgram(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm is needed to render the PDF";
    const QImage printed = testsupport::renderPDFWithPoppler(path);
    ASSERT_FALSE(printed.isNull());
    printed.save(testsupport::screenshotPath(QStringLiteral("spread-print.png")));
    // No shadow band beside the page in print (the page's own outline, if
    // its style strokes one, is the page's and not a decoration).
    for (int dx = 2; dx <= 4; ++dx) {
        EXPECT_EQ(grey(printed.pixel(right + dx, midY)), 255) << dx;
        EXPECT_EQ(grey(printed.pixel(midX, bottom + dx)), 255) << dx;
    }
    EXPECT_EQ(grey(printed.pixel(midX, midY)), 255);
}

TEST(SpreadView, GridLinesRunFromTheDisplayOriginAtTheGridSize)
{
    SpreadScene scene(1, false);
    // A width of 10 cut into 5 gives main lines every 10 and division lines every 10 / 5 = 2. The
    // height of 0 switches the horizontal lines off, whatever the vertical subdivision is.
    scene.model->setAttribute(KPLGridRectWidthAttributeName, 10.0);
    scene.model->setAttribute(KPLGridRectHeightAttributeName, 0.0);
    scene.model->setAttribute(KPLGridHorSubRectsAttributeName, 5);
    scene.model->setAttribute(KPLGridVerSubRectsAttributeName, 2);
    (void)scene.render(Grid);
    // The paths are dereferenced below, so a missing one has to end the test.
    ASSERT_TRUE(scene.view->spanPath() && scene.view->divisionsPath());
    // A single page: the origin is the page's corner.
    const platform::Point origin = scene.view->fromDisplayOriginTransform().transformPoint({0, 0});
    const platform::Rect page = scene.spread->pageRepresentations().first()->transformedBounds();
    EXPECT_NEAR(origin.x, page.minX(), 1e-9);
    EXPECT_NEAR(origin.y, page.minY(), 1e-9);
    const QList<double> main = gridLineCoordinates(*scene.view->spanPath(), true);
    const QList<double> divisions = gridLineCoordinates(*scene.view->divisionsPath(), true);
    EXPECT_TRUE(onMultiplesFrom(main, origin.x, 10));
    EXPECT_TRUE(onMultiplesFrom(divisions, origin.x, 2));
    EXPECT_TRUE(main.contains(origin.x));
    // The spacing check alone would also pass if the divisions were drawn only on the main lines.
    // Finding lines at 2 and 4 from the origin shows that the gaps are filled.
    EXPECT_TRUE(divisions.contains(origin.x + 2));
    EXPECT_TRUE(divisions.contains(origin.x + 4));
    // Both directions, across the whole spread.
    const platform::Rect oversize = scene.view->editOversize();
    // The outermost main lines must come within one step of the ends: the first before page.minX()
    // + 10, the last beyond oversize.maxX() - 10, which may lie outside the page.
    EXPECT_LT(*std::min_element(main.begin(), main.end()), page.minX() + 10);
    EXPECT_GT(*std::max_element(main.begin(), main.end()), oversize.maxX() - 10);
    // H = 0: no horizontal lines at all.
    EXPECT_TRUE(gridLineCoordinates(*scene.view->spanPath(), false).isEmpty());

    // The span cycle follows the magnification across 0.5, and the main
    // lines are drawn anew every cycle x W.
    const double scales[] = {1.0, 0.4, 0.45, 0.8};
    // One entry for each scale. 0.4 and 0.45 both lie under 0.5 and keep cycle 2; going on to 0.8
    // shows that the cycle also returns to 1.
    const quint64 cycles[] = {1, 2, 2, 1};
    for (int i = 0; i < 4; ++i) {
        scene.host->show(scene.view, scene.docController, scales[i]);
        (void)scene.render(Grid);
        EXPECT_EQ(scene.view->spanCycle(), cycles[i]) << scales[i];
        const QList<double> lines = gridLineCoordinates(*scene.view->spanPath(), true);
        EXPECT_TRUE(onMultiplesFrom(lines, origin.x, 10.0 * double(cycles[i]))) << scales[i];
        EXPECT_EQ(lines.contains(origin.x + 10), cycles[i] == 1) << scales[i];
    }
}

TEST(SpreadView, TheDisplayOriginIsTheSpineOrTheSinglePageCorner)
{
    struct Case
    {
        quint64 pages;
        bool doublePages;
        qint64 originSetting;
    };
    // Setting 0 is tried with one page and with a pair, setting 1 with a pair only. The guard is
    // made and destroyed on each pass, so the cases do not affect one another.
    for (const Case &c : {Case{1, false, 0}, Case{2, true, 0}, Case{2, true, 1}}) {
        DocumentOriginSetting setting(c.originSetting);
        QVariantMap settings;
        SpreadScene scene(c.pages, c.doublePages);
        // Find a spread with two pages where asked for.
        if (c.doublePages) {
            const auto layout =
                std::dynamic_pointer_cast<KPLPageLayoutManager>(scene.model->layoutPageManager());
            for (const auto &representation : layout->pageContainerRepresentations())
                if (representation->pageContainer()->numberOfPageRepresentations() == 2) {
                    // Spread and representation are replaced together, because the view built
                    // below comes from the representation while the page count is read from the
                    // spread. If several spreads have two pages, the last one is used.
                    scene.spreadRepresentation = representation;
                    scene.spread = representation->pageContainer();
                }
            ASSERT_EQ(scene.spread->numberOfPageRepresentations(), 2);
            // The fixture's view belongs to the spread it chose itself, so a new view is needed
            // for this one.
            scene.view = std::dynamic_pointer_cast<KPLPageContainerView>(
                scene.spreadRepresentation->createViewTreeForDocumentView(scene.host, {}));
        }
        const platform::Rect p = scene.view->pathBounds();
        const platform::Point origin =
            scene.view->fromDisplayOriginTransform().transformPoint({0, 0});
        // Setting 1 keeps this value, the zero point of the spread's own coordinates. Setting 0
        // moves the origin to the top of the path bounds, at the left edge for a single page and
        // at x = 0 for a pair.
        platform::Point expected(0, 0);
        if (c.originSetting == 0)
            expected =
                c.pages == 1 ? platform::Point(p.minX(), p.minY()) : platform::Point(0, p.minY());
        EXPECT_NEAR(origin.x, expected.x, 1e-9) << c.pages << " " << c.originSetting;
        EXPECT_NEAR(origin.y, expected.y, 1e-9) << c.pages << " " << c.originSetting;
    }
}

TEST(SpreadView, ThePageNearestAPointNeedsTheLeastEnlargement)
{
    QVariantMap settings;
    // Three pages in double-page layout are enough to produce a spread with two pages, which is
    // then searched for.
    SpreadScene scene(3, true);
    const auto layout =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(scene.model->layoutPageManager());
    KPLPageContainerRepresentationPtr pair;
    for (const auto &representation : layout->pageContainerRepresentations())
        if (representation->pageContainer()->numberOfPageRepresentations() == 2)
            pair = representation;
    ASSERT_TRUE(pair);
    auto view = std::dynamic_pointer_cast<KPLPageContainerView>(
        pair->createViewTreeForDocumentView(scene.host, {}));
    const QList<KPXAbstractViewPtr> pages = view->pageViews();
    ASSERT_EQ(pages.size(), 2);
    const platform::Rect left = pages.at(0)->transformedBounds();
    const platform::Rect right = pages.at(1)->transformedBounds();
    const double y = left.minY() + 10;
    EXPECT_EQ(view->pageViewAtPoint({left.minX() + 5, y}), pages.at(0));
    // Above the spread, nearer the right page's far edge.
    EXPECT_EQ(view->pageViewAtPoint({right.maxX() - 5, left.minY() - 20}), nullptr);
    // This point is 30 to the right of the right page, which would have to grow by 30 to contain
    // it. The left page would have to grow by the right page's width as well, so the right page
    // wins. The next line is the mirror image.
    EXPECT_EQ(view->pageViewNearByPoint({right.maxX() + 30, y}), pages.at(1));
    EXPECT_EQ(view->pageViewNearByPoint({left.minX() - 30, y}), pages.at(0));
}
