// Spreads: placing pages around the spine, bounds, layers, guides, splitting
// and merging, and the text-wrap registry of every spread.

#include "ContentFixtures.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Several tests below write positions as plain numbers that rest on this width: 200 and -200 are
// the centres of a right and a left page, and -400 is the left edge of a two-page spread. Changing
// it means changing those numbers too.
constexpr double spreadPageWidth = 400;

// Members are initialised in the order they are declared, and each one needs an earlier one: the
// document comes from the scope and the model from the document. Reordering them would read a
// member before it is set.
struct SpreadScene
{
    // Declared first, so it is also destroyed last, after the document and the model that were
    // made through it.
    TestDomainScope scope;
    VRNDocumentPtr document = scope.makeDocument();
    KPLDocPtr model = document->model();
    KPLPageFormatPtr format = KPLPageFormat::pageFormatWithSize({spreadPageWidth, 600});

    KPLPageContainerPtr spread(quint64 count, bool doublePages, quint64 firstType)
    {
        // Count, double-page flag and first type go through unchecked, so a refusal by the factory
        // reaches the test as an exception. Spreads of one scene share its format and model, which
        // lets a test build two spreads and link parts of one into the other.
        return KPLPageContainer::pageContainerWithPageCount(count, format, doublePages, firstType,
                                                            nullptr, false, model, {}, 1, 0);
    }
    // The spread archived and read back, or null with the error.
    KPLPageContainerPtr readBack(const KPLPageContainerPtr &spread, platform::Error &error)
    {
        // The cast gives null both when reading fails and when the root object is of another
        // class, so callers assert the result before they use it and print the error along with
        // it.
        return std::dynamic_pointer_cast<KPLPageContainer>(
            VRNKeyedUnarchiver::unarchiveObjectWithData(
                VRNKeyedArchiver::archivedDataWithRootObject(spread, document), document, &error));
    }
};

// The x extents of the pages, in container order.
QList<std::pair<double, double>> pageSpans(const KPLPageContainer &spread)
{
    QList<std::pair<double, double>> spans;
    for (const auto &page : spread.pageRepresentations()) {
        // Taken after the page's transform, so the extents are in the spread's coordinates, where
        // the spine is x = 0.
        const platform::Rect b = page->transformedBounds();
        spans.append({b.minX(), b.maxX()});
    }
    return spans;
}

// Follows the same container order as pageSpans, so entry i of both lists describes the same page.
QList<quint64> pageTypesOf(const KPLPageContainer &spread)
{
    QList<quint64> types;
    for (const auto &page : spread.pageRepresentations())
        types.append(page->pageType());
    return types;
}

// A plain shape on a layer, centred at x.
KPLShapeRepresentationPtr boxAt(double x)
{
    // The path is centred on the origin and the prefix alone carries the position. Mapping the
    // point (0, 0) through the shape therefore gives its centre, which is how the tests read back
    // where it went. At x = 200 the box covers 190 to 210, well inside a right page.
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy({x, 0});
    return KPLShapeRepresentation::shapeRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-10, -10, 20, 20})),
        prefix);
}

// Writes each guide callback down as a string in the order it arrives, so one list comparison
// checks the number, the order and the insertion index of the calls.
class GuideRelayRecorder : public KPLData, public KPLPageContainerChangeReceiver
{
    PLATFORM_OBJECT(GuideRelayRecorder, KPLData)

public:
    QStringList heard;
    void kplPageContainerDidInsertHelplineShapeRepresentation(KPLObject *, KPLObject *,
                                                              qint64 index) override
    {
        heard << QStringLiteral("insert %1").arg(index);
    }
    void kplPageContainerDidRemoveHelplineShapeRepresentation(KPLObject *, KPLObject *) override
    {
        heard << QStringLiteral("remove");
    }
    void kplPageContainerHelplineShapeRepresentationEdited(KPLObject *, KPLObject *) override
    {
        heard << QStringLiteral("edited");
    }
};

PLATFORM_DEFINE_CLASS(GuideRelayRecorder, [](platform::Class &) {})

} // namespace

// Bounds are symmetric around the spine even when the pages are not: a lone right page covers 0 to
// 400, yet its spread reaches from -400 to 400. Vertically the 600 high format is centred, which
// gives -300 to 300.
TEST(Spreads, PagesArePlacedAroundTheSpine)
{
    SpreadScene scene;
    const double w = spreadPageWidth;
    struct Case
    {
        quint64 count;
        bool doublePages;
        quint64 firstType;
        QList<std::pair<double, double>> spans;
        QList<quint64> types;
        // Distance from the spine to either side edge of the expected bounds. It is a full page
        // width for left and right pages, but half of one for a single page, which straddles the
        // spine from -200 to 200.
        double halfWidth;
    };
    const QList<Case> cases{
        {1, true, KPLPageTypeRight, {{0, w}}, {KPLPageTypeRight}, w},
        {1, true, KPLPageTypeLeft, {{-w, 0}}, {KPLPageTypeLeft}, w},
        {2, true, KPLPageTypeLeft, {{-w, 0}, {0, w}}, {KPLPageTypeLeft, KPLPageTypeRight}, w},
        {1, false, KPLPageTypeSingle, {{-w / 2, w / 2}}, {KPLPageTypeSingle}, w / 2},
    };
    for (const Case &c : cases) {
        const auto spread = scene.spread(c.count, c.doublePages, c.firstType);
        EXPECT_EQ(pageSpans(*spread), c.spans) << c.count << c.firstType;
        EXPECT_EQ(pageTypesOf(*spread), c.types);
        EXPECT_EQ(spread->bounds(), (platform::Rect{-c.halfWidth, -300, 2 * c.halfWidth, 600}));
        // Every layer container takes the spread's bounds; one per document
        // layer, and a registry of its own.
        for (const auto &layer : spread->containerLayerRepresentations())
            EXPECT_EQ(layer->pathBounds(), spread->bounds());
        // Counts the containers of document layers alone; the page layer and the guide layer are
        // checked through their own accessors below.
        EXPECT_EQ(spread->containerLayerRepresentationsOfDocumentLayers().size(),
                  scene.model->layerManager()->countOfLayers());
        EXPECT_TRUE(spread->contentFlowRegistry());
        EXPECT_TRUE(spread->pageLayerContainer()->contentType());
        EXPECT_TRUE(spread->guideLayerContainer()->contentType());
    }

    // A row of single pages is centred as a whole: three pages are 1200 wide, so the first starts
    // at -600, which is -1.5 page widths. The outer pages become left and right and the middle one
    // stays single.
    const auto row = KPLPageContainer::pageContainerWithSinglePageCount(3, scene.format, nullptr,
                                                                        scene.model, {}, 1, 0);
    EXPECT_EQ(pageSpans(*row), (QList<std::pair<double, double>>{
                                   {-1.5 * w, -0.5 * w}, {-0.5 * w, 0.5 * w}, {0.5 * w, 1.5 * w}}));
    EXPECT_EQ(pageTypesOf(*row),
              (QList<quint64>{KPLPageTypeLeft, KPLPageTypeSingle, KPLPageTypeRight}));
    EXPECT_TRUE(row->excludeFromPageFlow());

    // Two pages left of the spine and one to the right. The left pages are listed from the spine
    // outwards, so container order is not x order here: -400 to 0 comes before -800 to -400.
    const auto sides = KPLPageContainer::pageContainerWithLeftPageCount(2, 1, scene.format, nullptr,
                                                                        scene.model, {}, 1, 0);
    EXPECT_EQ(pageSpans(*sides), (QList<std::pair<double, double>>{{-w, 0}, {-2 * w, -w}, {0, w}}));
    // The left side reaches 800 from the spine and the right side just 400, and the larger
    // distance is used for both edges.
    EXPECT_EQ(sides->bounds().minX(), -2 * w);
    EXPECT_EQ(sides->bounds().maxX(), 2 * w);
}

TEST(Spreads, WrongPageCountsAreRefused)
{
    SpreadScene scene;
    struct Case
    {
        quint64 count;
        bool doublePages;
        quint64 firstType;
    };
    // Two pages without double pages, one page without double pages but with first type 1, and
    // three double pages. The factory has to throw for each of them.
    for (const Case &c : {Case{2, false, 0}, Case{1, false, 1}, Case{3, true, 1}}) {
        try {
            scene.spread(c.count, c.doublePages, c.firstType);
            // Reached when the call returned normally, so a count that is accepted shows up as a
            // failure together with its values.
            ADD_FAILURE() << c.count << c.doublePages << c.firstType;
        } catch (const platform::Exception &exception) {
            // The name is compared as well, because another platform exception caught here would
            // not prove that the arguments were refused.
            EXPECT_EQ(exception.name(), KPLOBJInvalArgException);
        }
    }
}

TEST(Spreads, BoundsLookupsAndLayers)
{
    SpreadScene scene;
    const auto spread = scene.spread(2, true, KPLPageTypeLeft);
    // The rectangle runs from x = 10 to 110. The edge farthest from the spine, 110, is mirrored,
    // giving -110 with a width of 220, while y and height are taken as given.
    spread->setBounds({10, 0, 100, 50});
    EXPECT_EQ(spread->bounds(), (platform::Rect{-110, 0, 220, 50}));
    for (const auto &layer : spread->containerLayerRepresentations())
        EXPECT_EQ(layer->pathBounds(), (platform::Rect{-110, 0, 220, 50}));
    // Set through the content it is, the spread keeps its bounds symmetric too.
    static_cast<KPLContent &>(*spread).setBounds({20, 0, 100, 50});
    // The same rule through the base class: 20 + 100 = 120, so the bounds run from -120 to 120.
    // The call goes through a KPLContent reference, so this would break if the spread's setter did
    // not override the content's.
    EXPECT_EQ(spread->bounds(), (platform::Rect{-120, 0, 240, 50}));
    // Works the bounds out from the pages again and drops what was set by hand: two pages of 400
    // by 600 give 800 by 600 around the origin.
    spread->updateContainerBounds();
    EXPECT_EQ(spread->bounds(), (platform::Rect{-400, -300, 800, 600}));

    const auto pages = spread->pageRepresentations();
    // Both pages touch x = 0, and the lookup gives the shared edge to the page that starts there.
    // A point outside the pages gives null, not the nearest page.
    EXPECT_EQ(spread->pageRepresentationAtPoint({0, 0}), pages.at(1)); // the spine
    EXPECT_EQ(spread->pageRepresentationAtPoint({-1, 0}), pages.at(0));
    EXPECT_EQ(spread->pageRepresentationAtPoint({900, 0}), nullptr);
    pages.at(0)->setGlobalPageIndex(3);
    // Just the first page was given an index, and the set holds 3 and nothing else, so the page
    // without one adds no entry.
    EXPECT_EQ(spread->globalPageIndexes(), platform::IndexSet(3));
    EXPECT_EQ(spread->numberOfPagesOfType(KPLPageTypeRight), 1);

    // The lookup takes a layer or a content type. With a layer it finds the container made for
    // that layer, the same one the layer's index gives.
    const auto layer = scene.model->layerManager()->layerAtIndex(0);
    EXPECT_EQ(spread->containerLayerRepresentationForLayer(layer, nullptr),
              spread->containerLayerRepresentationForLayerIndex(0));
    // Without a layer the content type decides, which is how the guide layer is found although it
    // belongs to no document layer.
    EXPECT_EQ(spread->containerLayerRepresentationForLayer(
                  nullptr, scene.model->contentTypeForKey(KPLGuideLayerContentType)),
              spread->guideLayerRepresentation());
    // A layer that is not in the document's layer manager has no container here, and the answer is
    // null rather than a newly made one.
    EXPECT_EQ(spread->containerLayerRepresentationForLayer(platform::create<KPLLayer>(), nullptr),
              nullptr);
    // The handles of a layer's objects take the layer's colour by key path.
    layer->setColorLabel(3);
    // The path is resolved from a string at run time, so renaming either key would still compile
    // and fail only when it is looked up.
    EXPECT_EQ(spread->containerLayerRepresentationForLayerIndex(0)
                  ->valueForKeyPath(QStringLiteral("layer.color"))
                  .value<platform::Color>(),
              layer->color());
    // The document layer type by itself does not say which layer is meant, so the lookup returns
    // null instead of picking one.
    EXPECT_EQ(spread->containerLayerRepresentationForLayer(
                  nullptr, scene.model->contentTypeForKey(KPLDocumentLayerContentType)),
              nullptr);

    // An untyped page layer is refused, and nothing is linked.
    const auto untyped = KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(
        KPLPageContainerLayer::containerLayerWithBounds({}, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    // Kept from before the refused call, so that the comparison after the throw shows the old link
    // still in place.
    const auto pageLayer = spread->pageLayerRepresentation();
    EXPECT_THROW(spread->setPageLayerRepresentation(untyped), platform::Exception);
    EXPECT_EQ(spread->pageLayerRepresentation(), pageLayer);
}

TEST(Spreads, GuideChangesReachTheSequence)
{
    SpreadScene scene;
    const auto spread = scene.spread(2, true, KPLPageTypeLeft);
    auto representation =
        KPLPageContainerRepresentation::pageContainerRepresentationForContainer(spread);
    // Guide changes travel from the spread to its representation and on to the representation's
    // delegates. The recorder listens at the far end, so a break anywhere on that path leaves its
    // list empty or short.
    auto recorder = platform::create<GuideRelayRecorder>();
    representation->addDelegate(recorder);

    // A plain shape on the guide layer is not a guide, so nothing is relayed. It still takes
    // position 0 in the layer, which is why the guide added next is reported at index 1.
    spread->guideLayerContainer()->addSubRepresentation(boxAt(0));
    EXPECT_TRUE(recorder->heard.isEmpty());
    // A path 800 wide and of no height is a horizontal line as long as both pages together.
    auto guide = KPLHelplineShapeRepresentation::helplineShapeWithShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 800, 0})),
        KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, scene.model);
    spread->addHelplineShapeRepresentation(guide);
    // The list holds the guide but not the plain box, although both lie on the same layer.
    EXPECT_EQ(spread->helplineShapeRepresentations(),
              (QList<KPLHelplineShapeRepresentationPtr>{guide}));
    spread->removeHelplineShapeRepresentation(guide.get());
    EXPECT_EQ(recorder->heard, (QStringList{QStringLiteral("insert 1"), QStringLiteral("remove")}));
    // This representation was made on its own and belongs to no layout manager, so it must answer
    // null and false here instead of relying on one.
    EXPECT_EQ(representation->pageLayoutManager(), nullptr);
    EXPECT_FALSE(representation->isCoverPageContainer());
}

TEST(Spreads, SplittingCarriesItemsAndGivesEverySpreadARegistry)
{
    SpreadScene scene;
    registerTestContentTypes(*scene.model->contentTypeRegistry());
    const auto spread = scene.spread(2, true, KPLPageTypeLeft);
    const auto layer = spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
    // The two boxes sit at the centres of the left and the right page, so each belongs clearly to
    // one side when the spread is split.
    auto onLeft = boxAt(-200);
    auto onRight = boxAt(200);
    // A frame with text content registers for text wrap.
    onRight->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
        stringContent(QStringLiteral("x"))));
    layer->addSubRepresentation(onLeft);
    layer->addSubRepresentation(onRight);
    // Tells the spread about the frame. From here on its registry knows the frame, which is the
    // state the split has to hand over.
    spread->frameRepresentationAdded(onRight);
    EXPECT_TRUE(
        spread->contentFlowRegistry()->framesWithFlowableContent()->isRegistered(onRight.get()));

    // A copy of the list, needed because the spread's own list shrinks with the split while the
    // checks below still refer to both pages.
    const auto pages = spread->pageRepresentations();
    // Nothing follows the last page, so there is nothing to split off: the result is null and the
    // spread keeps both pages for the next call.
    EXPECT_EQ(spread->splitAfterPageRepresentation(pages.at(1).get()), nullptr);
    const auto right = spread->splitAfterPageRepresentation(pages.at(0).get());
    ASSERT_TRUE(right);
    // Pages are compared by pointer, so the split has to move the page itself and not a copy. The
    // same holds for the shape on the layer below.
    EXPECT_EQ(right->pageRepresentations(), (QList<KPLPageRepresentationPtr>{pages.at(1)}));
    EXPECT_EQ(spread->pageRepresentations(), (QList<KPLPageRepresentationPtr>{pages.at(0)}));
    const auto rightLayer =
        right->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
    EXPECT_TRUE(rightLayer->subRepresentations().contains(onRight));
    EXPECT_FALSE(layer->subRepresentations().contains(onRight));
    EXPECT_TRUE(layer->subRepresentations().contains(onLeft));
    // The split-off spread has its own registry, with the frame it took.
    ASSERT_TRUE(right->contentFlowRegistry());
    EXPECT_NE(right->contentFlowRegistry(), spread->contentFlowRegistry());
    EXPECT_TRUE(
        right->contentFlowRegistry()->framesWithFlowableContent()->isRegistered(onRight.get()));
    // The frame must leave the old registry as well, or that registry would go on listing a frame
    // that is no longer on its spread.
    EXPECT_FALSE(
        spread->contentFlowRegistry()->framesWithFlowableContent()->isRegistered(onRight.get()));
    // The new spread gets a full set of layers, not just those that received an item.
    EXPECT_EQ(right->containerLayerRepresentations().size(),
              spread->containerLayerRepresentations().size());

    // Splitting past every page gives a spread with its layers and no pages.
    pages.at(0)->setGlobalPageIndex(0);
    // Index 5 lies past the one remaining page, which has index 0. Unlike
    // splitAfterPageRepresentation, which gives null when nothing follows, this returns an empty
    // spread that can be used.
    const auto none = spread->splitAtGlobalPageIndex(5);
    EXPECT_EQ(none->numberOfPageRepresentations(), 0);
    EXPECT_TRUE(none->pageLayerRepresentation());
    EXPECT_TRUE(none->guideLayerRepresentation());

    // Merging puts the pages back in index order and the items behind.
    pages.at(1)->setGlobalPageIndex(1);
    // Moves the page by half its width before merging. What is checked afterwards is the order of
    // pages and items, not their positions.
    right->shiftPageRepresentation(pages.at(1), {200, 0});
    spread->mergeWithPageContainer(*right);
    EXPECT_EQ(spread->pageRepresentations(), pages);
    // The first entry of a layer lies furthest back. The box was added after onLeft at the start
    // and now comes before it, because merged items are put in front of those already in the list.
    EXPECT_EQ(layer->subRepresentations().first(), onRight);
    // The merged spread gives its pages away instead of sharing them, so it ends up empty.
    EXPECT_EQ(right->numberOfPageRepresentations(), 0);
}

TEST(Spreads, MovingAPageTakesItsItems)
{
    SpreadScene scene;
    const auto spread = scene.spread(1, true, KPLPageTypeRight);
    const auto layer = spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
    // One box lies on the page, which covers 0 to 400, and one lies beside it. Only the first may
    // follow the page.
    auto item = boxAt(200);
    auto elsewhere = boxAt(-200);
    layer->addSubRepresentation(item);
    layer->addSubRepresentation(elsewhere);
    const auto page = spread->firstPageRepresentation();
    // Moving by -200 brings the page's centre from 200 to the spine, and the page turns into a
    // left page. The item goes from 200 to -200, a full page width rather than the 200 asked for,
    // which fits a left page at -400 to 0.
    spread->shiftPageRepresentation(page, {-200, 0});
    EXPECT_EQ(page->pageType(), KPLPageTypeLeft);
    EXPECT_EQ(item->transformPoint({0, 0}).x, -200);
    // This box started at -200 and has not moved. Both boxes now share one x, so the two checks
    // differ in where the boxes began.
    EXPECT_EQ(elsewhere->transformPoint({0, 0}).x, -200);
}

TEST(Spreads, ArchiveKeepsNameFlagAndLabel)
{
    SpreadScene scene;
    const auto spread = scene.spread(2, true, KPLPageTypeLeft);
    spread->setName(QStringLiteral("Master B"));
    // Set to a value so that its loss can be seen: the name survives the archive, but the prefix
    // reads back empty.
    spread->setPrefix(QStringLiteral("B"));
    spread->setColorLabelType(3);
    spread->setExcludeFromPageFlow(true);
    platform::Error error;
    const auto read = scene.readBack(spread, error);
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    EXPECT_EQ(read->name(), QStringLiteral("Master B"));
    EXPECT_TRUE(read->prefix().isEmpty());
    EXPECT_EQ(read->colorLabelType(), 3u);
    EXPECT_TRUE(read->excludeFromPageFlow());
    EXPECT_EQ(read->numberOfPageRepresentations(), 2);
    EXPECT_EQ(pageSpans(*read), pageSpans(*spread));
    EXPECT_TRUE(read->contentFlowRegistry());

    // A copy keeps less than an archive does: label and page flow flag carry over, but the name is
    // dropped.
    const auto copy = std::dynamic_pointer_cast<KPLPageContainer>(spread->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->name().isEmpty());
    EXPECT_EQ(copy->colorLabelType(), 3u);
    EXPECT_TRUE(copy->excludeFromPageFlow());
}

// The spread's page layer, guide layer and registry are read through
// shortcuts: every way of changing the named links, not only the spread's
// own setters, must show at once.
TEST(Spreads, LinksChangedAnyWayAreSeenAtOnce)
{
    SpreadScene scene;
    const auto spread = scene.spread(2, true, KPLPageTypeLeft);
    // These pointers keep the objects alive while they are unlinked below, so the guide layer can
    // be linked again.
    const auto pageLayer = spread->pageLayerRepresentation();
    const auto guideLayer = spread->guideLayerRepresentation();
    const auto registry = spread->contentFlowRegistry();
    // Had any of these been null from the start, the later checks for a missing link would prove
    // nothing.
    ASSERT_TRUE(pageLayer && guideLayer && registry);
    EXPECT_EQ(spread->pageLayerContainer(), pageLayer->pageContainerLayer());

    // Through the object's general link methods.
    const auto otherSpread = scene.spread(1, true, KPLPageTypeRight);
    const auto otherPages = otherSpread->pageLayerRepresentation();
    // Replaces the link under its key without going through the setter. The page count falls from
    // 2 to 1, because pages are counted on whichever layer is linked now.
    spread->overlinkObjectForKey(KPLPageContainerLinkPageLayer, otherPages);
    EXPECT_EQ(spread->pageLayerRepresentation(), otherPages);
    EXPECT_EQ(spread->pageLayerContainer(), otherPages->pageContainerLayer());
    EXPECT_EQ(spread->numberOfPageRepresentations(), 1);
    spread->unlinkObjectForKey(KPLPageContainerLinkGuideLayer);
    EXPECT_FALSE(spread->guideLayerRepresentation());
    EXPECT_FALSE(spread->guideLayerContainer());
    // The key was emptied just before, so this adds a link where there is none, the counterpart to
    // replacing one above.
    spread->linkObject(guideLayer, KPLPageContainerLinkGuideLayer);
    EXPECT_EQ(spread->guideLayerRepresentation(), guideLayer);
    spread->unlinkObjectForKey(KPLPageContainerLinkContentFlowRegistry);
    EXPECT_FALSE(spread->contentFlowRegistry());
    const auto newRegistry = KPLContentFlowRegistry::registry();
    // The key was cleared by a general method and is filled by the spread's own setter, so both
    // ways have to work on the same link.
    spread->setContentFlowRegistry(newRegistry);
    EXPECT_EQ(spread->contentFlowRegistry(), newRegistry);
    // Without its layers the spread must still answer: null for layers and pages, and a count of
    // 0.
    spread->removeAllNamedLinks();
    EXPECT_FALSE(spread->pageLayerRepresentation());
    EXPECT_FALSE(spread->guideLayerRepresentation());
    EXPECT_FALSE(spread->contentFlowRegistry());
    EXPECT_EQ(spread->numberOfPageRepresentations(), 0);
    EXPECT_FALSE(spread->firstPageRepresentation());

    // A copy and a spread read back answer their own layers, never the
    // original's.
    const auto original = scene.spread(2, true, KPLPageTypeLeft);
    // Read before copying, so that anything the spread remembers from this read already exists and
    // would show up if the copy took it over.
    ASSERT_TRUE(original->pageLayerRepresentation());
    const auto copy = std::dynamic_pointer_cast<KPLPageContainer>(original->copy());
    ASSERT_TRUE(copy && copy->pageLayerRepresentation());
    EXPECT_NE(copy->pageLayerRepresentation(), original->pageLayerRepresentation());
    EXPECT_NE(copy->guideLayerRepresentation(), original->guideLayerRepresentation());
    EXPECT_EQ(copy->numberOfPageRepresentations(), 2);
    platform::Error error;
    const auto read = scene.readBack(original, error);
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    ASSERT_TRUE(read->pageLayerRepresentation());
    EXPECT_NE(read->pageLayerRepresentation(), original->pageLayerRepresentation());
    // The container has to be the one of the layer that was read back, so the two accessors must
    // agree within the new spread.
    EXPECT_EQ(read->pageLayerContainer(), read->pageLayerRepresentation()->pageContainerLayer());
    EXPECT_EQ(read->lastPageRepresentation(), read->pageRepresentations().last());
}
