// Master frames: the frames that show a master spread's layers on layout
// pages, their placement, their views' bleed clip and their archive.

#include "FrameTestSupport.h"

#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"

#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameController.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameRepresentation.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameView.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerView.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "Commands/ApplicationCommands.h"
#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

using namespace frametests;

namespace {

// A double-sided document whose first page is a right page: spreads of
// 1, 2, 2 pages, every page showing the first (two-page) master.
struct MasterScene
{
    MasterScene()
    {
        QVariantMap settings = coretests::defaultDocumentSettings(5);
        settings.insert(KPLDefaultDocDoublePages, true);
        settings.insert(KPLDefaultDocRightFirstPage, true);
        document = scope.makeDocument(settings);
        model = document->model();
        layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
        masters = std::static_pointer_cast<KPLPageLayoutManager>(model->masterPageManager());
    }
    KPLPageContainerPtr spread(qint64 index) const
    {
        return layout->pageContainerRepresentationAtIndex(index)->pageContainer();
    }
    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    KPLDocPtr model;
    std::shared_ptr<KPLPageLayoutManager> layout;
    std::shared_ptr<KPLPageLayoutManager> masters;
};

QList<KPLMasterFrameRepresentationPtr> masterFramesOf(const KPLPageContainerLayer &layer)
{
    QList<KPLMasterFrameRepresentationPtr> frames;
    for (const auto &item : layer.subRepresentations())
        if (auto frame = std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(item))
            frames.append(frame);
    return frames;
}

double shiftOf(const KPLMasterFrameRepresentation &frame)
{
    const auto content = frame.contentRepresentation();
    return content ? content->transformPrefix()->translation().x : 0;
}

// The master frame of the right page of the scene's second spread, on its
// first layer: its content is shifted by the page's offset on the spread.
struct RightPageFrame
{
    RightPageFrame()
        : master(scene.masters->pageContainerRepresentationAtIndex(0)->pageContainer()),
          frame(masterFramesOf(*scene.spread(1)
                                    ->containerLayerRepresentationsOfDocumentLayers()
                                    .first()
                                    ->pageContainerLayer())
                    .first()),
          page(frame->pageRepresentation()),
          content(std::dynamic_pointer_cast<KPLPageContainerLayerRepresentation>(
              frame->contentRepresentation())),
          masterLayer(content ? content->pageContainerLayer() : nullptr)
    {
    }
    bool fits() const
    {
        return frame->isMadeForMasterLayer(masterLayer, master, page, scene.model);
    }
    bool adapt() const { return frame->adaptToPage(masterLayer, master, page, scene.model); }

    MasterScene scene;
    KPLPageContainerPtr master;
    KPLMasterFrameRepresentationPtr frame;
    KPLPageRepresentationPtr page;
    std::shared_ptr<KPLPageContainerLayerRepresentation> content;
    KPLPageContainerLayerPtr masterLayer;
};

} // namespace

TEST(MasterFrames, EveryLayerShowsTheMasterBehindItsItems)
{
    MasterScene scene;
    const auto master = scene.masters->pageContainerRepresentationAtIndex(0)->pageContainer();
    for (qint64 s = 0; s < scene.layout->countPageContainerRepresentations(); ++s) {
        const auto spread = scene.spread(s);
        for (const auto &layerRep : spread->containerLayerRepresentationsOfDocumentLayers()) {
            const auto layer = layerRep->pageContainerLayer();
            const auto frames = masterFramesOf(*layer);
            ASSERT_EQ(frames.size(), spread->numberOfPageRepresentations()) << s;
            // Behind everything else.
            EXPECT_TRUE(std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(
                layer->subRepresentations().first()));
            for (const auto &frame : frames) {
                const auto page = frame->pageRepresentation();
                ASSERT_TRUE(page);
                EXPECT_EQ(frame->transformedBounds(), page->transformedBounds());
                const auto shown = std::dynamic_pointer_cast<KPLPageContainerLayerRepresentation>(
                    frame->contentRepresentation());
                ASSERT_TRUE(shown);
                EXPECT_EQ(shown->pageContainerLayer()->layer(), layer->layer());
                EXPECT_TRUE(shown->pageContainerLayer()->isSubObjectOf(
                    master->containerLayerRepresentationForLayer(layer->layer(), nullptr).get()));
                // The two-page master lines up page by page: minus the
                // page's x.
                EXPECT_DOUBLE_EQ(shiftOf(*frame), -page->transformPrefix()->translation().x);
                EXPECT_FALSE(frame->supportsFrameStyling());
                EXPECT_EQ(frame->frameStyle(), nullptr);
            }
        }
    }
}

// A page that changes its format keeps its master frames, each given the
// page's new outline, place and shift: exactly what would be made anew.
TEST(MasterFrames, APageOfANewFormatKeepsItsFramesReshaped)
{
    MasterScene scene;
    const auto master = scene.masters->pageContainerRepresentationAtIndex(0)->pageContainer();
    const auto spread = scene.spread(1);
    const auto layer =
        spread->containerLayerRepresentationsOfDocumentLayers().first()->pageContainerLayer();
    const auto before = masterFramesOf(*layer);
    ASSERT_EQ(before.size(), 2);
    const auto page = spread->pageRepresentations().at(1);
    for (const double width : {300.0, 500.0}) {
        scene.layout->setPageFormat(KPLPageFormat::pageFormatWithSize({width, 400}), {page});
        const auto frames = masterFramesOf(*layer);
        ASSERT_EQ(frames, before) << width; // the same objects
        for (const auto &frame : frames) {
            const auto shown = frame->pageRepresentation();
            EXPECT_EQ(frame->transformedBounds(), shown->transformedBounds()) << width;
            EXPECT_DOUBLE_EQ(shiftOf(*frame), -shown->transformPrefix()->translation().x);
            const auto masterLayer = std::dynamic_pointer_cast<KPLPageContainerLayerRepresentation>(
                                         frame->contentRepresentation())
                                         ->pageContainerLayer();
            EXPECT_TRUE(frame->isMadeForMasterLayer(masterLayer, master, shown, scene.model));
        }
        EXPECT_EQ(frames.at(0)->pathBounds().size, platform::Size(width, 400));
    }
}

TEST(MasterFrames, AOnePageMasterIsNotShifted)
{
    MasterScene scene;
    const auto format = KPLPageFormat::pageFormatWithSize({400, 600});
    const auto single = KPLPageContainer::pageContainerWithPageCount(
        1, format, false, KPLPageTypeSingle, nullptr, true, scene.model, {}, 1, 0);
    const auto rightPage = scene.spread(0)->firstPageRepresentation();
    ASSERT_EQ(rightPage->pageType(), KPLPageTypeRight);
    const auto masterLayer =
        single->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
    const auto frame = KPLMasterFrameRepresentation::masterFrameRepresentationForMasterLayer(
        masterLayer, single, rightPage, nullptr, scene.model);
    EXPECT_EQ(shiftOf(*frame), 0);
    EXPECT_EQ(frame->pageRepresentation(), rightPage);
    EXPECT_NE(rightPage->transformPrefix()->translation().x, 0);
}

TEST(MasterFrames, NothingIsFoundInsideAndNothingSelectsThem)
{
    MasterScene scene;
    const auto spread = scene.spread(1);
    const auto layer = spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
    const auto frames = masterFramesOf(*layer);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(frames.first()->subRepresentationsOfClass(nullptr, platform::Rect{}, 1).isEmpty());
    EXPECT_TRUE(
        frames.first()->subRepresentationsWithRepresentedDataType(nullptr, {}, 1, 0).isEmpty());
    EXPECT_EQ(frames.first()->controllerClassName(), QStringLiteral("KPLMasterFrameController"));

    const auto spreadRep = scene.layout->pageContainerRepresentationAtIndex(1);
    const auto tree = spreadRep->createViewTreeForDocumentView(nullptr, {});
    ASSERT_TRUE(tree);
    QList<std::shared_ptr<KPLMasterFrameView>> views;
    std::function<void(const KPXAbstractViewPtr &)> walk = [&](const KPXAbstractViewPtr &view) {
        if (auto master = std::dynamic_pointer_cast<KPLMasterFrameView>(view))
            views.append(master);
        for (const auto &sub : view->subviews())
            walk(sub);
    };
    walk(tree);
    // One per page and layer container (the guide layer shows the master's
    // guides).
    ASSERT_EQ(views.size(), 2 * spread->containerLayerRepresentations().size());
    const auto &view = views.first();
    EXPECT_FALSE(view->isSelectable());
    view->changeViewFlag(KPXViewSelected, true);
    EXPECT_FALSE(view->isSelected());
    EXPECT_FALSE(view->allowSearchInSubviewsWithSearchFlags(1));
    EXPECT_TRUE(view->allowSearchInSubviewsWithSearchFlags(0x801));

    // The master's layer view inside knows the master frame it shows in.
    const auto layerView = view->masterPageContainerLayerView();
    ASSERT_TRUE(layerView);
    EXPECT_EQ(KPLMasterFrameView::enclosingMasterFrameView(*layerView), view);
    EXPECT_EQ(KPLMasterFrameView::enclosingMasterFrameView(*view), nullptr);
    EXPECT_EQ(KPLMasterFrameView::enclosingMasterFrameView(*tree), nullptr);

    // Bleed 3 on every side: the left frame of two grows left, the right one
    // right, both up and down.
    std::shared_ptr<KPLMasterFrameView> left, right;
    for (const auto &candidate : views)
        if (candidate->superview() == view->superview())
            (KPLMasterFrameView::compareByXPos(*candidate, *view) ? left : right) = candidate;
    if (!left)
        left = view;
    for (const auto &candidate : views)
        if (candidate->superview() == left->superview() && candidate != left)
            right = candidate;
    ASSERT_TRUE(left && right);
    ASSERT_TRUE(KPLMasterFrameView::compareByXPos(*left, *right));
    const platform::Rect l = left->pathBounds();
    const platform::Rect r = right->pathBounds();
    EXPECT_EQ(left->clipRectWithBleeds(3, 3, 3, 3),
              (platform::Rect{l.minX() - 3, l.minY() - 3, l.width() + 3, l.height() + 6}));
    EXPECT_EQ(right->clipRectWithBleeds(3, 3, 3, 3),
              (platform::Rect{r.minX(), r.minY() - 3, r.width() + 3, r.height() + 6}));
}

TEST(MasterFrames, ASinglePageTakesBleedOnAllSides)
{
    MasterScene scene;
    const auto spreadRep = scene.layout->pageContainerRepresentationAtIndex(0);
    const auto tree = spreadRep->createViewTreeForDocumentView(nullptr, {});
    std::shared_ptr<KPLMasterFrameView> found;
    std::function<void(const KPXAbstractViewPtr &)> walk = [&](const KPXAbstractViewPtr &view) {
        if (auto master = std::dynamic_pointer_cast<KPLMasterFrameView>(view); master && !found)
            found = master;
        for (const auto &sub : view->subviews())
            walk(sub);
    };
    walk(tree);
    ASSERT_TRUE(found);
    const platform::Rect b = found->pathBounds();
    EXPECT_EQ(found->clipRectWithBleeds(3, 3, 3, 3),
              (platform::Rect{b.minX() - 3, b.minY() - 3, b.width() + 6, b.height() + 6}));
}

TEST(MasterFrames, MasterFramesReadBackShowingTheirPages)
{
    MasterScene scene;
    platform::Error error;
    const auto read = std::dynamic_pointer_cast<KPLDoc>(VRNKeyedUnarchiver::unarchiveObjectWithData(
        VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document), scene.document,
        &error));
    ASSERT_TRUE(read) << error.localizedFailureReason().toStdString();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(read->layoutPageManager());
    const auto spread = layout->pageContainerRepresentationAtIndex(1)->pageContainer();
    const auto layer = spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
    const auto frames = masterFramesOf(*layer);
    ASSERT_EQ(frames.size(), 2);
    const auto pages = spread->pageRepresentations();
    QList<KPLPageRepresentationPtr> shown{frames.at(0)->pageRepresentation(),
                                          frames.at(1)->pageRepresentation()};
    std::sort(shown.begin(), shown.end());
    QList<KPLPageRepresentationPtr> expected = pages;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    for (const auto &frame : frames)
        EXPECT_EQ(frame->transformedBounds(), frame->pageRepresentation()->transformedBounds());
    EXPECT_TRUE(frames.at(0)->contentRepresentation());
}

TEST(MasterFrames, ARenewalKeepsTheFramesThatAreRightAndEqualsARemake)
{
    MasterScene scene;
    const auto spread = scene.spread(1);
    const auto layer =
        spread->containerLayerRepresentationsOfDocumentLayers().first()->pageContainerLayer();
    const auto before = masterFramesOf(*layer);
    ASSERT_EQ(before.size(), 2);
    // A new format on the spread's right page: both frames are kept, its
    // own reshaped in place.
    const auto right = spread->pageRepresentations().at(1);
    scene.layout->setPageFormat(KPLPageFormat::pageFormatWithStandardFormat(5), {right});
    EXPECT_EQ(masterFramesOf(*layer), before);
    const QByteArray renewed =
        VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
    for (qint64 s = 0; s < scene.layout->countPageContainerRepresentations(); ++s) {
        for (const auto &layerRep :
             scene.spread(s)->containerLayerRepresentationsOfDocumentLayers())
            layerRep->pageContainerLayer()->removeMasterElements();
        scene.spread(s)->updateMasterElements();
    }
    EXPECT_EQ(VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document), renewed);
}

// Pages re-paired after a page inserted at the front each change spread or
// side, and their frames stay where they stand: every spread that was there
// before keeps as many of the very frames it held as it still has pages,
// and each of them shows the page that came to its place, made for that page as a new one
// would be, one frame a page and layer. Undo gives every frame back the page
// it showed and the starting archive; redo brings back the re-paired one,
// which equals one whose frames were all made anew.
TEST(MasterFrames, PagesHandedToOtherSpreadsShowThemselvesThroughTheFramesStandingThere)
{
    MasterScene scene;
    const auto master = scene.masters->pageContainerRepresentationAtIndex(0)->pageContainer();
    using SpreadLayer = std::pair<const KPLPageContainer *, const KPLLayer *>;
    using Shown = QList<std::pair<KPLMasterFrameRepresentationPtr, KPLPageRepresentationPtr>>;
    // Every spread layer's frames back to front, each with the page it shows.
    const auto framesBySpread = [&] {
        std::map<SpreadLayer, Shown> frames;
        for (qint64 s = 0; s < scene.layout->countPageContainerRepresentations(); ++s)
            for (const auto &layerRep :
                 scene.spread(s)->containerLayerRepresentationsOfDocumentLayers()) {
                const auto layer = layerRep->pageContainerLayer();
                Shown &shown = frames[{scene.spread(s).get(), layer->layer().get()}];
                for (const auto &frame : masterFramesOf(*layer))
                    shown.append({frame, frame->pageRepresentation()});
            }
        return frames;
    };
    // Each page of each spread shows itself through one frame of each layer,
    // standing at the back and made for it.
    const auto expectFramesOfTheirPages = [&](const char *when) {
        for (qint64 s = 0; s < scene.layout->countPageContainerRepresentations(); ++s) {
            const auto spread = scene.spread(s);
            for (const auto &layerRep : spread->containerLayerRepresentationsOfDocumentLayers()) {
                const auto layer = layerRep->pageContainerLayer();
                const auto frames = masterFramesOf(*layer);
                ASSERT_EQ(frames.size(), spread->numberOfPageRepresentations()) << when << s;
                EXPECT_TRUE(std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(
                    layer->subRepresentations().first()))
                    << when << s;
                QSet<const KPLPageRepresentation *> shown;
                for (const auto &frame : frames) {
                    const auto page = frame->pageRepresentation();
                    shown.insert(page.get());
                    EXPECT_TRUE(spread->pageRepresentations().contains(page)) << when << s;
                    const auto content =
                        std::dynamic_pointer_cast<KPLPageContainerLayerRepresentation>(
                            frame->contentRepresentation());
                    ASSERT_TRUE(content);
                    EXPECT_TRUE(frame->isMadeForMasterLayer(content->pageContainerLayer(), master,
                                                            page, scene.model))
                        << when << s;
                }
                EXPECT_EQ(shown.size(), frames.size()) << when << s;
            }
        }
    };
    const auto archive = [&] {
        return VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
    };
    const auto before = framesBySpread();
    const QByteArray start = archive();
    const auto pagesBefore = scene.layout->pageRepresentations();
    ASSERT_EQ(pagesBefore.size(), 5);

    const auto undo = scene.document->undoManager();
    undo->beginUndoGrouping();
    auto command = VRNAppKit::createCommand<VRNNewPageCmd>();
    command->setReformatPages(true);
    ASSERT_TRUE(command->prepareWithPageLayoutManager(
        scene.layout, 1, 0, pagesBefore.first()->pageFormat(), master, nullptr));
    ASSERT_TRUE(VRNAppKit::processCommand(command, nullptr));
    undo->endUndoGrouping();
    ASSERT_EQ(scene.layout->countOfPageRepresentations(), 6);
    // Every old page stands on the other side now.
    EXPECT_EQ(scene.spread(1)->pageRepresentations().first(), pagesBefore.at(0));

    expectFramesOfTheirPages("after the insertion, spread ");
    const auto after = framesBySpread();
    qsizetype handedOver = 0;
    for (const auto &[key, frames] : before) {
        const auto found = after.find(key);
        if (found == after.end())
            continue;
        // As many of the very frames as the spread still has pages.
        qsizetype still = 0;
        for (const auto &[frame, page] : found->second)
            for (const auto &[old, oldPage] : frames)
                if (old == frame) {
                    ++still;
                    if (oldPage != page)
                        ++handedOver;
                }
        EXPECT_EQ(still, std::min(frames.size(), found->second.size()));
    }
    EXPECT_GT(handedOver, 0);
    const QByteArray repaired = archive();

    undo->undo();
    EXPECT_EQ(scene.layout->pageRepresentations(), pagesBefore);
    EXPECT_EQ(framesBySpread(), before);
    expectFramesOfTheirPages("after undo, spread ");
    EXPECT_TRUE(archive() == start);
    undo->redo();
    EXPECT_EQ(framesBySpread(), after);
    EXPECT_TRUE(archive() == repaired);

    for (qint64 s = 0; s < scene.layout->countPageContainerRepresentations(); ++s) {
        for (const auto &layerRep :
             scene.spread(s)->containerLayerRepresentationsOfDocumentLayers())
            layerRep->pageContainerLayer()->removeMasterElements();
        scene.spread(s)->updateMasterElements();
    }
    EXPECT_TRUE(archive() == repaired);
}

// A master frame fits its page only with the very rectangle the factory
// makes: an outline of the same bounds drawn otherwise, stroked otherwise or
// of other bounds is not taken as fitting, and fitting gives the rectangle
// back.
TEST(MasterFrames, OnlyThePagesOwnRectangleFits)
{
    RightPageFrame fitted;
    const auto &frame = fitted.frame;
    const platform::Rect bounds = fitted.page->pathBounds();
    const auto rect = [&](const platform::Rect &r) { return platform::BezierPath::withRect(r); };
    struct Case
    {
        const char *name;
        platform::BezierPath outline;
    };
    platform::BezierPath wide = rect(bounds);
    wide.setLineWidth(wide.lineWidth() + 1);
    platform::BezierPath dashed = rect(bounds);
    dashed.setLineDash({2, 2}, 0);
    platform::BezierPath twice = rect(bounds);
    twice.appendRect(bounds);
    platform::BezierPath open;
    open.appendPoints(std::vector<platform::Point>{{bounds.minX(), bounds.minY()},
                                                   {bounds.maxX(), bounds.minY()},
                                                   {bounds.maxX(), bounds.maxY()},
                                                   {bounds.minX(), bounds.maxY()},
                                                   {bounds.minX(), bounds.minY()}});
    const Case cases[] = {
        {"reversed", rect(bounds).bezierPathByReversingPath()},
        {"wider stroke", wide},
        {"dashed", dashed},
        {"drawn twice", twice},
        {"open polyline", open},
        {"other bounds", rect(bounds.insetBy(1, 1))},
    };
    const auto shape = frame->shape();
    ASSERT_TRUE(fitted.fits());
    for (const Case &c : cases) {
        ASSERT_NE(c.outline, rect(bounds)) << c.name;
        shape->setBezierPath(c.outline);
        EXPECT_FALSE(fitted.fits()) << c.name;
        EXPECT_TRUE(fitted.adapt()) << c.name;
        EXPECT_EQ(shape->bezierPath(), rect(bounds)) << c.name;
        EXPECT_TRUE(fitted.fits()) << c.name;
    }
}

// A master frame fits its page only with the page's own placement and the
// master's shift in its content: a frame or a shift moved, turned, flipped,
// scaled or sheared is not taken as fitting, and fitting gives both back.
TEST(MasterFrames, OnlyThePagesOwnPlacementAndTheMastersShiftFit)
{
    RightPageFrame fitted;
    const auto &frame = fitted.frame;
    const auto &page = fitted.page;
    const auto &content = fitted.content;
    ASSERT_TRUE(fitted.fits());
    const platform::Point placed = frame->transformPrefix()->translation();
    const double shift = shiftOf(*frame);
    ASSERT_NE(shift, 0);
    ASSERT_EQ(placed, page->transformPrefix()->translation());
    const platform::Point centre{10, 20};
    struct Case
    {
        const char *name;
        bool onShift; // the content's shift changed, not the frame's placement
        std::function<void(VRNTransformPrefix &)> change;
    };
    const Case cases[] = {
        {"frame moved", false,
         [](VRNTransformPrefix &p) {
             p.translateRelativeBy({1, 0});
         }},
        {"frame turned", false, [&](VRNTransformPrefix &p) { p.rotateByAngle(90, centre); }},
        {"frame flipped", false,
         [&](VRNTransformPrefix &p) { p.flipHorizontal(true, false, centre); }},
        {"frame scaled", false, [&](VRNTransformPrefix &p) { p.scaleXBy(2, 1, centre); }},
        {"frame sheared", false, [&](VRNTransformPrefix &p) { p.skewByXAngle(10, centre); }},
        {"shift moved", true,
         [](VRNTransformPrefix &p) {
             p.translateRelativeBy({0, 1});
         }},
        {"shift turned", true, [&](VRNTransformPrefix &p) { p.rotateByAngle(180, centre); }},
        {"shift flipped", true,
         [&](VRNTransformPrefix &p) { p.flipHorizontal(false, true, centre); }},
        {"shift scaled", true, [&](VRNTransformPrefix &p) { p.scaleXBy(1, 2, centre); }},
    };
    for (const Case &c : cases) {
        KPLRepresentation &changed =
            c.onShift ? static_cast<KPLRepresentation &>(*content) : *frame;
        const VRNTransformPrefixPtr prefix = changed.transformPrefix()->copy();
        c.change(*prefix);
        changed.setTransformPrefix(prefix, KPLTransformMode::Carry);
        EXPECT_FALSE(fitted.fits()) << c.name;
        EXPECT_TRUE(fitted.adapt()) << c.name;
        EXPECT_TRUE(fitted.fits()) << c.name;
        EXPECT_EQ(frame->transformPrefix()->plainTranslation(), std::optional(placed)) << c.name;
        EXPECT_EQ(content->transformPrefix()->plainTranslation(),
                  std::optional(platform::Point{shift, 0}))
            << c.name;
    }
}

// A frame is handed over to a page at its place only when its content bears
// the shift the master's number of single pages gives: a two-page master
// (no single page) shifts by the page's offset, a master of one single page
// does not shift at all.
TEST(MasterFrames, AHandOverTakesTheShiftFromTheMastersSinglePages)
{
    RightPageFrame fitted;
    const auto &frame = fitted.frame;
    const auto other = fitted.scene.spread(2)->pageRepresentations().last();
    ASSERT_NE(other, fitted.page);
    ASSERT_EQ(other->transformPrefix()->translation(),
              fitted.page->transformPrefix()->translation());
    ASSERT_NE(shiftOf(*frame), 0);
    ASSERT_EQ(fitted.master->numberOfPagesOfType(KPLPageTypeSingle), 0);
    struct Case
    {
        qint64 singlePages;
        bool handedOver;
    };
    const Case cases[] = {{0, true}, {1, false}, {2, true}};
    for (const Case &c : cases) {
        frame->setPageRepresentation(fitted.page);
        EXPECT_EQ(
            frame->handOverToPage(fitted.masterLayer, c.singlePages, other, fitted.scene.model),
            c.handedOver)
            << c.singlePages;
        EXPECT_EQ(frame->pageRepresentation(), c.handedOver ? other : fitted.page) << c.singlePages;
    }
}

// A frame is handed over only while its content shows the master's layer it
// is asked for: one asked for another of the master's layers stays with its
// page.
TEST(MasterFrames, AHandOverAsksForTheMastersLayerTheFrameShows)
{
    RightPageFrame fitted;
    const auto &frame = fitted.frame;
    const auto other = fitted.scene.spread(2)->pageRepresentations().last();
    ASSERT_NE(other, fitted.page);
    const auto guides = fitted.master->guideLayerContainer();
    ASSERT_NE(guides, nullptr);
    ASSERT_NE(guides, fitted.masterLayer);
    struct Case
    {
        const char *name;
        KPLPageContainerLayerPtr asked;
        bool handedOver;
    };
    const Case cases[] = {{"its layer", fitted.masterLayer, true},
                          {"the master's guides", guides, false}};
    for (const Case &c : cases) {
        frame->setPageRepresentation(fitted.page);
        EXPECT_EQ(frame->handOverToPage(c.asked, 0, other, fitted.scene.model), c.handedOver)
            << c.name;
        EXPECT_EQ(frame->pageRepresentation(), c.handedOver ? other : fitted.page) << c.name;
    }
}

// The pages of one spread that show different masters: on every layer each
// page gets a frame made for it from its own master's layer (shifted by that
// master's single pages), and renewing them once more keeps the archive.
TEST(MasterFrames, PagesOfOneSpreadShowingDifferentMastersEachShowTheirOwn)
{
    MasterScene scene;
    ASSERT_TRUE(coretests::TestDomainScope::step(scene.document, [&](platform::Error *error) {
        return VRNAppKit::createAndProcessCommandOfClass(
            VRNNewMasterSpreadCmd::staticClass(),
            [&](const VRNCommandPtr &command, platform::Error *e) {
                return std::static_pointer_cast<VRNNewMasterSpreadCmd>(command)
                    ->prepareWithDocumentModel(scene.model, 1, KPLPageFormat::defaultFormat(), 1,
                                               e);
            },
            error);
    }));
    ASSERT_EQ(scene.masters->countPageContainerRepresentations(), 2);
    const auto second = scene.masters->pageContainerRepresentationAtIndex(1)->pageContainer();
    const auto spread = scene.spread(1);
    const auto pages = spread->pageRepresentations();
    ASSERT_EQ(pages.size(), 2);
    ASSERT_NE(pages.at(0)->masterPageContainer(), second);
    pages.at(1)->setMasterPageContainer(second);
    spread->updateMasterElements();
    qsizetype checked = 0;
    for (const auto &layerRep : spread->containerLayerRepresentations()) {
        const auto layer = layerRep->pageContainerLayer();
        const auto frames = masterFramesOf(*layer);
        for (const auto &page : pages) {
            const auto master = page->masterPageContainer();
            const auto masterLayerRep =
                master->containerLayerRepresentationForLayer(layer->layer(), layer->contentType());
            ASSERT_NE(masterLayerRep, nullptr);
            const auto shown = std::count_if(frames.cbegin(), frames.cend(), [&](const auto &f) {
                return f->pageRepresentation() == page &&
                       f->isMadeForMasterLayer(masterLayerRep->pageContainerLayer(), master, page,
                                               scene.model);
            });
            EXPECT_EQ(shown, 1);
            ++checked;
        }
        EXPECT_EQ(frames.size(), pages.size());
    }
    EXPECT_GE(checked, 4);
    const QByteArray renewed =
        VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
    spread->updateMasterElements();
    EXPECT_EQ(VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document), renewed);
}

// Pages of another format re-paired among pages of the first: a frame is
// handed over only to a page of its own outline, every page of every layer
// shows itself through one frame made for it, and the frames are those a
// remake makes.
TEST(MasterFrames, RePairedPagesOfAnotherFormatShowThemselvesThroughFramesOfTheirOutline)
{
    MasterScene scene;
    const auto master = scene.masters->pageContainerRepresentationAtIndex(0)->pageContainer();
    const auto pages = scene.layout->pageRepresentations();
    ASSERT_EQ(pages.size(), 5);
    scene.layout->setPageFormat(KPLPageFormat::pageFormatWithStandardFormat(5),
                                {pages.at(1), pages.at(3)});
    ASSERT_NE(pages.at(1)->pathBounds(), pages.at(2)->pathBounds());
    const auto undo = scene.document->undoManager();
    undo->beginUndoGrouping();
    auto command = VRNAppKit::createCommand<VRNNewPageCmd>();
    command->setReformatPages(true);
    ASSERT_TRUE(command->prepareWithPageLayoutManager(
        scene.layout, 1, 0, pages.first()->pageFormat(), master, nullptr));
    ASSERT_TRUE(VRNAppKit::processCommand(command, nullptr));
    undo->endUndoGrouping();
    ASSERT_EQ(scene.layout->countOfPageRepresentations(), 6);
    for (qint64 s = 0; s < scene.layout->countPageContainerRepresentations(); ++s) {
        const auto spread = scene.spread(s);
        for (const auto &layerRep : spread->containerLayerRepresentations()) {
            const auto layer = layerRep->pageContainerLayer();
            const auto frames = masterFramesOf(*layer);
            EXPECT_EQ(frames.size(), spread->numberOfPageRepresentations()) << s;
            for (const auto &page : spread->pageRepresentations()) {
                const auto shown =
                    std::count_if(frames.cbegin(), frames.cend(), [&](const auto &frame) {
                        const auto content =
                            std::dynamic_pointer_cast<KPLPageContainerLayerRepresentation>(
                                frame->contentRepresentation());
                        return content && frame->pageRepresentation() == page &&
                               frame->isMadeForMasterLayer(content->pageContainerLayer(), master,
                                                           page, scene.model);
                    });
                EXPECT_EQ(shown, 1) << s;
            }
        }
    }
    const auto archive = [&] {
        return VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
    };
    const QByteArray repaired = archive();
    for (qint64 s = 0; s < scene.layout->countPageContainerRepresentations(); ++s) {
        for (const auto &layerRep : scene.spread(s)->containerLayerRepresentations())
            layerRep->pageContainerLayer()->removeMasterElements();
        scene.spread(s)->updateMasterElements();
    }
    EXPECT_TRUE(archive() == repaired);
}

// The page a frame shows is kept at hand where the frame stores it: a change
// of its attributes by any other way (one key, all of them, a whole new
// dictionary, as decoding and copying set it) is followed, and storing again
// after one stores, whatever was kept. (Frames read back from an archive
// are checked above.)
TEST(MasterFrames, TheShownPageFollowsEveryChangeOfTheAttributes)
{
    RightPageFrame fitted;
    const auto &frame = fitted.frame;
    const KPLPageRepresentationPtr page = fitted.page;
    const KPLPageRepresentationPtr other = fitted.scene.spread(2)->pageRepresentations().last();
    ASSERT_NE(page, other);
    const QString key = KPLMasterFrameRepPageRepAttributeName;
    const auto attributeOf = [&] {
        return platform::objectFromVariant(frame->attribute(key)).get();
    };
    struct Case
    {
        const char *name;
        std::function<void()> change;
        KPLPageRepresentationPtr shown;
    };
    const Case cases[] = {
        {"stored", [] {}, other},
        {"one key", [&] { frame->setAttribute(key, platform::toVariant(page)); }, page},
        {"the key removed", [&] { frame->removeAttribute(key); }, nullptr},
        {"all removed", [&] { frame->removeAllAttributes(); }, nullptr},
        {"a new dictionary",
         [&] {
             frame->setAttributes({{key, platform::toVariant(page)}});
         },
         page},
        {"added from a dictionary",
         [&] {
             frame->addAttributesFromDictionary({{key, platform::toVariant(page)}});
         },
         page},
        {"another key", [&] { frame->setAttribute(QStringLiteral("other"), 1); }, other},
        {"its own dictionary again", [&] { frame->setAttributes(frame->attributes()); }, other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frame->removeAttribute(QStringLiteral("other"));
        frame->setPageRepresentation(other);
        c.change();
        EXPECT_EQ(frame->pageRepresentation(), c.shown);
        EXPECT_EQ(attributeOf(), c.shown.get());
        // Stored again, the page is written whatever was kept.
        frame->setPageRepresentation(other);
        EXPECT_EQ(frame->pageRepresentation(), other);
        EXPECT_EQ(attributeOf(), other.get());
        frame->setPageRepresentation(nullptr);
        EXPECT_EQ(frame->pageRepresentation(), nullptr);
        EXPECT_EQ(attributeOf(), nullptr);
    }
}
