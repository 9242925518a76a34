// Frames drawn with fill, stroke and shadow styles: 10,000 small frames on a
// 1600 x 1200 page, each filled, stroked through a stroke rasterizer group
// and shadowed through a shadow group, into a Cairo image (screen drawing,
// shadow images cached per frame) and into our PDF writer.
#include "SteadyFigure.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLBackgroundRasterizers.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"

#include "Graphics/CairoContext.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// Times repeated drawing of one fixed set of styled frames, once per output kind. A colour source
// and a rectangle frame supply the little that the rasterizer groups need, so no document is made.
// The scene builds the frames, their views and one shared pair of groups, and its draw method is
// the work both benchmarks time. Each benchmark draws the scene once before its loop, which leaves
// building the scene and making shadow images out of the timed part.
class BenchColor : public KPLObject, public KPLRasterizerColorSource
{
    PLATFORM_OBJECT(BenchColor, KPLObject)
public:
    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }
    platform::Color rasterizerColor() const override { return color; }
    platform::Color color = platform::Color::black();
};
PLATFORM_DEFINE_CLASS(BenchColor, [](platform::Class &) {})

// A filled rectangle frame.
class BenchFrame : public KPLRepresentation, public KPLRasterizerShape
{
    PLATFORM_OBJECT(BenchFrame, KPLRepresentation)
public:
    platform::Rect bounds() const override { return path.bounds(); }
    // Ignores the new bounds: the path is the frame's only geometry, so the frame stays where the
    // scene placed it.
    void setBounds(const platform::Rect &, KPLTransformMode) override {}
    platform::Rect boundsOversize() const override { return path.bounds(); }
    bool rasterizerShapeIsValid() const override { return true; }
    platform::BezierPath rasterizerTransformedPath() const override { return path; }
    void drawForRasterizer(platform::GraphicsContext &gc, const KPLRenderingContext &,
                           quint64) override
    {
        gc.setFillColor(fill);
        gc.fillPath(path);
    }
    platform::BezierPath path;
    platform::Color fill = platform::Color::deviceRGB(0.9, 0.8, 0.2);
};
PLATFORM_DEFINE_CLASS(BenchFrame, [](platform::Class &) {})

struct Scene
{
    std::shared_ptr<KPLRasterizerGroup> strokes;
    std::shared_ptr<KPLRasterizerGroup> shadows;
    struct Item
    {
        std::shared_ptr<BenchFrame> frame;
        std::shared_ptr<KPXAbstractView> view;
    };
    std::vector<Item> items;

    // Builds the two groups once and all frames use them, so the styles add no setup per frame.
    Scene()
    {
        auto strokeColor = platform::create<BenchColor>();
        strokeColor->color = platform::Color::deviceRGB(0.1, 0.2, 0.6);
        auto shadowColor = platform::create<BenchColor>();
        shadowColor->color = platform::Color::deviceGray(0, 0.5);
        strokes = platform::create<KPLRasterizerGroup>();
        auto stroke = KPLStrokeRasterizer::strokeWithLineWidth(1, nullptr);
        stroke->setColorStyle(strokeColor);
        strokes->addRasterizer(stroke);
        shadows = platform::create<KPLRasterizerGroup>();
        auto shadow = KPLShadowRasterizer::shadowForDocument(nullptr);
        shadow->setColorStyle(shadowColor);
        shadows->addRasterizer(shadow);
        // 100 columns x 100 rows of 12 x 8 pt frames in 16 x 12 pt cells.
        for (int row = 0; row < 100; ++row)
            for (int column = 0; column < 100; ++column) {
                auto frame = platform::create<BenchFrame>();
                // The offset of 2 centres each frame in its cell. Column 99 and row 99 give x from
                // 1586 to 1598 and y from 1190 to 1198, still inside the page.
                frame->path = platform::BezierPath::withRect(
                    platform::Rect(column * 16 + 2, row * 12 + 2, 12, 8));
                items.push_back({frame, frame->createViewTreeForDocumentView(nullptr)});
            }
    }

    // Paints back to front: shadow, then fill, then stroke, so the fill covers the shadow and the
    // stroke stays on top. The groups are not handed gc, only the rendering context, so the scope
    // object has to live for the whole loop.
    void draw(platform::GraphicsContext &gc, quint64 flags)
    {
        platform::GraphicsContextScope scope(gc);
        for (Item &item : items) {
            KPLRenderingContext context(item.view, flags, 0);
            shadows->renderPath(item.frame->path, context);
            item.frame->drawForRasterizer(gc, context, flags);
            strokes->renderPath(item.frame->path, context);
        }
    }
};

// Built on the first call and then shared by both benchmarks, so whichever runs first pays for it,
// before its loop.
Scene &scene()
{
    static Scene s;
    return s;
}

void BM_StylesIntoCairo(benchmark::State &state)
{
    QImage target(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    platform::CairoContext context(target, 1.0, false, true);
    scene().draw(context, 0); // makes and caches the shadow images
    for (auto _ : state) {
        // Clears the last pass, which the new one would otherwise blend onto. The clearing is part
        // of the timed work.
        target.fill(Qt::white);
        scene().draw(context, 0);
    }
}
BENCHMARK(BM_StylesIntoCairo)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_StylesIntoPDF(benchmark::State &state)
{
    // The small bitmap only serves to fill the shadow cache, so this benchmark also works when run
    // alone.
    scene().draw(*platform::CairoContext::forBitmap(16, 16), 0);
    for (auto _ : state) {
        // Declared before the context that writes into it, so it is destroyed after it. Each
        // iteration starts a new PDF, so opening and closing the document count in the figure.
        QByteArray data;
        platform::PDFContext context(platform::PDFDataConsumer::forData(&data));
        context.beginPage(platform::Rect(0, 0, 1600, 1200));
        // Screen flags: the cached shadow images are placed, not remade.
        scene().draw(context, 0);
        context.close();
        benchmark::DoNotOptimize(data.size());
    }
}
BENCHMARK(BM_StylesIntoPDF)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    // Must exist before applicationDirPath is asked for below. A tree already set in the
    // environment is kept.
    QCoreApplication application(argc, argv);
    // The framework's resources (style names, user defaults) come from the
    // runnable tree next to the benchmarks' folder.
    if (!qEnvironmentVariableIsSet("SORVINA_TREE"))
        qputenv("SORVINA_TREE",
                (QCoreApplication::applicationDirPath() + QStringLiteral("/../Sorvina")).toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
