// The text-wrap registries of a 500-page book: 250 spreads, each with a text
// frame and a picture frame that text flows around, all registered.
// Moving a frame far from any text must re-lay nothing (under 50 us per
// move and update); resizing a text frame lays out that frame alone, on its
// own spread. The "layouts" counter gives the text frames laid out per
// iteration.

#include "BenchmarkMain.h"
#include "SteadyFigure.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLFlowableContentTypeProtocol.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "DocumentTestSupport.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Text that flows: counts the layouts it is asked for.
class CountingTextHandler : public KPLContentTypeHandler, public KPLFlowableContentTypeProtocol
{
    PLATFORM_OBJECT(CountingTextHandler, KPLContentTypeHandler)

public:
    bool isContentValid(KPLContent *) override { return true; }
    void initContentRepresentation(KPLContentRepresentation *representation, KPLContent *content,
                                   KPLShapeRepresentation *) override
    {
        representation->setContent(std::static_pointer_cast<KPLContent>(content->selfObject()));
    }
    bool hasFlowableContent(KPLShapeRepresentation *) override { return true; }
    void updateContentFlowOfShapeRepresentation(KPLShapeRepresentation *,
                                                const QList<KPLShapeRepresentation *> &,
                                                const QList<KPLShapeRepresentation *> &) override
    {
        ++layouts;
    }
    // Shared by the whole process, so a benchmark can read it without reaching the handler
    // instance. It also counts layouts asked for while book() builds its spreads, which is why
    // each benchmark sets it to 0 after calling book() and before its loop.
    static inline qint64 layouts = 0;
};

PLATFORM_DEFINE_CLASS(CountingTextHandler, [](platform::Class &c) {
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(KPLObjectTypeHandlerClassSide{
        QStringLiteral("org.vrn.benchmark.text"), &KPLContentType::staticClass()}));
})

KPLFrameRepresentationPtr frameAt(const platform::Rect &rect, const KPLObjectPtr &model)
{
    // The rectangle is split in two: the prefix holds its centre, and the shape is an outline of
    // the same size around the origin. For {-500, -300, 300, 400} the translation is (-350, -100)
    // and the outline runs from (-150, -200) to (150, 200), which puts the left edge back at -500.
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy(
        {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
    return KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(
            {-rect.size.width / 2, -rect.size.height / 2, rect.size.width, rect.size.height})),
        prefix, model);
}

struct Book
{
    KPLDocPtr model;
    // The three lists grow together, one entry each per spread, so one index names a spread and
    // its two frames.
    QList<KPLPageContainerPtr> spreads;
    QList<KPLFrameRepresentationPtr> texts;
    QList<KPLFrameRepresentationPtr> pictures;
};

// 500 pages, double-sided: on every spread a text frame on the left page
// and a wrapping picture frame on the right page, apart.
const Book &book()
{
    // Built on the first call and shared by both benchmarks. The reference is const, but the
    // frames behind its pointers can still be changed, and a change made in one run is there in
    // the next.
    static const Book made = [] {
        Book book;
        // Static so that the domain whose identifier the document is created with outlives this
        // lambda.
        static coretests::TestDomainScope scope;
        book.model = KPLDoc::createForDocumentDomain(
            scope.domain()->docDomainIdentifier(), 500,
            KPLPageFormat::pageFormatWithStandardFormat(4),
            {{KPLDoublePageAttributeName, true}, {KPLRightFirstPageAttributeName, false}}, nullptr);
        const auto type = std::static_pointer_cast<KPLContentType>(
            KPLObjectTypeHandler::createType(CountingTextHandler::staticClass()));
        book.model->contentTypeRegistry()->registerContentType(type);
        const auto layout =
            std::static_pointer_cast<KPLPageLayoutManager>(book.model->layoutPageManager());
        for (const auto &representation : layout->pageContainerRepresentations()) {
            const auto spread = representation->pageContainer();
            const auto layer =
                spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
            // The text spans x from -500 to -200 and the picture 200 to 300, a gap of 400 units.
            // Moving the picture vertically or widening the text by 10 leaves them apart.
            auto text = frameAt({-500, -300, 300, 400}, book.model);
            text->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
                KPLContent::contentOfContentType(type)));
            layer->addSubRepresentation(text);
            auto picture = frameAt({200, -300, 100, 100}, book.model);
            picture->setContentFlowMode(KPLContentFlowRectangular);
            layer->addSubRepresentation(picture);
            // Work caused by adding the two frames is done here, so that the timed loops do not
            // pay for it.
            spread->contentFlowRegistry()->updateContentFlow();
            book.spreads.append(spread);
            book.texts.append(text);
            book.pictures.append(picture);
        }
        return book;
    }();
    return made;
}

void BM_MoveFrameWithoutNeighbour(benchmark::State &state)
{
    const Book &b = book();
    const auto &picture = b.pictures.at(b.pictures.size() / 2);
    const auto registry = b.spreads.at(b.spreads.size() / 2)->contentFlowRegistry();
    // Reset only after book(), whose first call runs content flow updates of its own.
    CountingTextHandler::layouts = 0;
    double step = 5;
    for (auto _ : state) {
        // The step changes sign each time, 5 then -5, so the picture stays within 5 units of where
        // the run began, however many iterations there are.
        picture->translateRelativeBy({0, step}, KPLTransformMode::Carry);
        registry->updateContentFlow();
        step = -step;
    }
    // The total is divided by the iteration count, so 0 means that no move laid out any text.
    state.counters["layouts"] = benchmark::Counter(double(CountingTextHandler::layouts),
                                                   benchmark::Counter::kAvgIterations);
    state.counters["frames"] = double(b.texts.size() + b.pictures.size());
}
BENCHMARK(BM_MoveFrameWithoutNeighbour)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

void BM_ResizeTextFrame(benchmark::State &state)
{
    const Book &b = book();
    const auto &text = b.texts.at(b.texts.size() / 2);
    // Taken at the same middle index as the frame, because the update has to run on the registry
    // of the spread that holds it.
    const auto registry = b.spreads.at(b.spreads.size() / 2)->contentFlowRegistry();
    CountingTextHandler::layouts = 0;
    double grow = 10;
    for (auto _ : state) {
        // The bounds are read afresh in each pass and only the width changes: 300 becomes 310, and
        // the next pass takes it back to 300. No pass therefore sets the bounds the frame already
        // has.
        platform::Rect bounds = text->pathBounds();
        bounds.size.width += grow;
        text->setPathBounds(bounds, KPLTransformMode::Carry);
        registry->updateContentFlow();
        grow = -grow;
    }
    // Every other spread's registry stays idle.
    qint64 pending = 0;
    // The sum takes in the resized spread too, whose update has just run, so anything above 0
    // means a registry was left with work.
    for (const auto &spread : b.spreads)
        pending += spread->contentFlowRegistry()->needsContentFlowUpdate() ? 1 : 0;
    state.counters["layouts"] = benchmark::Counter(double(CountingTextHandler::layouts),
                                                   benchmark::Counter::kAvgIterations);
    state.counters["otherSpreadsPending"] = double(pending);
}
BENCHMARK(BM_ResizeTextFrame)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
