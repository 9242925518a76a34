// The PDF writer: a 100-page PDF of paths, text and images; 500 A4 pages of
// CMYK rectangles; and the PDF syntax reader taking a long token in pieces.
#include "SteadyFigure.h"

#include "VRNPDFCreationListener/VRNPDFSyntaxReader.h"

#include "Graphics/GlyphRun.h"
#include "Graphics/Image.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <hb.h>

using namespace platform;

namespace {

// The text needs this font installed at this exact path. HarfBuzz answers an unreadable file with
// an empty blob instead of an error, so the benchmark would still run, but without the font's
// glyphs.
const char *const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Shapes one line with HarfBuzz and turns the result into absolute glyph positions, starting at
// origin and sharing its y.
GlyphRun shapeLine(const QString &text, double size, Point origin)
{
    // Created on the first call and kept for the life of the process, so later lines reuse the
    // loaded font.
    static hb_blob_t *blob = hb_blob_create_from_file(FontFile);
    static hb_face_t *face = hb_face_create(blob, 0);
    static hb_font_t *font = hb_font_create(face);
    GlyphRun run;
    run.fontFile = QString::fromUtf8(FontFile);
    run.fontSize = size;
    run.text = text;
    // No scale is set on the font, so HarfBuzz answers in font units. With 2048 units per em and a
    // size of 10, an advance of 1024 becomes 5.
    const double scale = size / hb_face_get_upem(face);
    hb_buffer_t *buffer = hb_buffer_create();
    // Text goes in as UTF-16, which makes the cluster values below indices into the QString's own
    // code units.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        0, int(text.size()));
    // Derives script and direction from the buffer's content, so it belongs after the text is
    // added and before shaping.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    // Both arrays belong to the buffer and end with it, hence the copying into run before
    // hb_buffer_destroy().
    hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &count);
    double x = origin.x;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, codepoint holds a glyph index and no longer a character.
        run.glyphs << info[i].codepoint;
        run.clusters << int(info[i].cluster);
        // The offset moves this glyph alone; the advance moves the pen for those that follow.
        run.positions << Point(x + pos[i].x_offset * scale, origin.y);
        x += pos[i].x_advance * scale;
    }
    hb_buffer_destroy(buffer);
    return run;
}

Image makeImage(int size, bool alpha, int seed = 0)
{
    // Three bytes per pixel, left uninitialised because the loops below write every one.
    QByteArray pixels(size * size * 3, Qt::Uninitialized);
    QByteArray mask;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            char *p = pixels.data() + (y * size + x) * 3;
            p[0] = char(x * 255 / size);
            p[1] = char(y * 255 / size);
            // The seed shifts the blue channel. As 7 is odd, the seeds 0 to 99 give 100 different
            // shifts modulo 256, so no two pages' pictures are equal.
            p[2] = char(((x ^ y) + seed * 7) & 0xFF);
        }
    // One mask byte per pixel, climbing from 0 to 255 and starting over; in a 128-pixel image one
    // climb spans two rows. Without alpha the mask stays empty.
    if (alpha)
        for (int i = 0; i < size * size; ++i)
            mask.append(char(i % 256));
    return Image(size, size, 8, ColorSpace::deviceRGB(), pixels, mask);
}

// state.range(0): 0 = the same two images on every page (written once),
// 1 = two images of their own on every page.
void BM_HundredPagePDF(benchmark::State &state)
{
    const bool distinctImages = state.range(0) != 0;
    // Text is shaped once, outside the measurement: the figure is the writer's.
    std::vector<GlyphRun> lines;
    for (int i = 0; i < 20; ++i)
        lines.push_back(shapeLine(
            QStringLiteral("Line %1: The quick brown fox jumps over the lazy dog.").arg(i + 1), 10,
            {40, 780.0 - i * 14}));
    std::vector<Image> photos, logos;
    for (int page = 0; page < (distinctImages ? 100 : 1); ++page) {
        photos.push_back(makeImage(256, false, page));
        logos.push_back(makeImage(128, true, page));
    }
    size_t bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        {
            // Writes into data, so it is declared after it and is closed and destroyed before the
            // size is read.
            PDFContext context(PDFDataConsumer::forData(&data));
            for (int page = 0; page < 100; ++page) {
                context.beginPage(Rect(0, 0, 595, 842));
                for (int p = 0; p < 200; ++p) {
                    // A grid of 20 columns and 10 rows: x runs from 20 to 533 and y from 60 to
                    // 420. The tallest point, y + 30, reaches 450 and stays below the images at
                    // 480.
                    double x = 20 + (p % 20) * 27, y = 60 + (p / 20) * 40;
                    context.beginPath();
                    context.moveTo(x, y);
                    context.curveTo(x + 10, y + 20, x + 20, y - 5, x + 25, y + 15);
                    context.lineTo(x + 5, y + 30);
                    context.closePath();
                    // Odd paths are filled in CMYK and even ones stroked in RGB, 100 of each per
                    // page, with a colour that changes from path to path.
                    if (p % 2) {
                        context.setFillColor(Color::deviceCMYK(p / 200.0, 0.3, 0.1, 0));
                        context.fillPath();
                    } else {
                        context.setStrokeColor(Color::deviceRGB(0.1, p / 200.0, 0.5));
                        context.setLineWidth(0.5 + p % 3);
                        context.strokePath();
                    }
                }
                context.setFillColor(Color::black());
                for (const GlyphRun &line : lines)
                    context.drawGlyphRun(line);
                // With one shared picture the index is always 0; with 100 it is the page number.
                context.drawImage(Rect(40, 480, 200, 200), photos[page % photos.size()]);
                context.drawImage(Rect(300, 480, 100, 100), logos[page % logos.size()]);
                context.endPage();
            }
            context.close();
        }
        // Overwritten in each pass, so the counter shows the size of one PDF.
        bytes = size_t(data.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["bytes"] = double(bytes);
}

// 500 A4 pages, each of 50 rectangles filled and stroked in CMYK: what a
// long document of simple pages costs beyond its content. Measured over
// several exports after the warm-up: a process's first export costs more
// (it grows the allocator), and a single one gives no steady figure.
void BM_RectanglePages(benchmark::State &state)
{
    constexpr int Pages = 500, Rectangles = 50;
    const Rect a4(0, 0, 595.276, 841.89);
    size_t bytes = 0;
    for (auto _ : state) {
        QByteArray data;
        {
            PDFContext context(PDFDataConsumer::forData(&data));
            for (int page = 0; page < Pages; ++page) {
                context.beginPage(a4);
                for (int r = 0; r < Rectangles; ++r) {
                    // r / 5 is an integer division, giving 5 columns and 10 rows. The last
                    // rectangle ends at 570 by 802, inside the A4 page.
                    const Rect rect(30 + (r % 5) * 110, 30 + (r / 5) * 78, 100, 70);
                    // Cyan rises from 0 to 0.98 while yellow falls, so each rectangle of a page
                    // needs a new fill colour; odd pages add some black.
                    context.setFillColor(
                        Color::deviceCMYK(r / 50.0, 0.5, 1 - r / 50.0, page % 2 ? 0.1 : 0));
                    context.setStrokeColor(Color::deviceCMYK(0, 0, 0, 1));
                    context.setLineWidth(0.5 + r % 3);
                    context.fillRect(rect);
                    context.strokeRect(rect);
                }
                context.endPage();
            }
            context.close();
        }
        bytes = size_t(data.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["bytes"] = double(bytes);
}

// A 16 MB number fed to the syntax reader in pieces of 64 KB.
void BM_SyntaxReaderLongToken(benchmark::State &state)
{
    // Adds up the bytes of top-level and atomic callbacks and ignores the rest, so the time is
    // almost wholly the reader's.
    struct Quiet : VRNPDFSyntaxReader::Handler
    {
        size_t heard = 0;
        void topLevel(const QByteArray &b) override { heard += size_t(b.size()); }
        void beginIndirectObject(const QByteArray &) override {}
        void endIndirectObject(const QByteArray &) override {}
        void beginTrailer(const QByteArray &) override {}
        void endTrailer(const QByteArray &) override {}
        void beginDictionary(const QByteArray &) override {}
        void endDictionary(const QByteArray &) override {}
        void beginArray(const QByteArray &) override {}
        void endArray(const QByteArray &) override {}
        void string(const QByteArray &, const QByteArray &) override {}
        void stream(const QByteArray &, const QByteArray &, const QByteArray &, const QByteArray &,
                    const QByteArray &) override
        {
        }
        void atomic(const QByteArray &b) override { heard += size_t(b.size()); }
        void whiteSpace(const QByteArray &) override {}
        void syntaxError(const QByteArray &) override {}
    };
    constexpr qsizetype PieceSize = 64 * 1024;
    // A single number inside an array inside an indirect object. The total is 16 MiB plus 18
    // bytes, hence 257 pieces, the last of 18 bytes. The token spans them all, so a reader that
    // rescanned it from its start with each piece would take quadratic time.
    const QByteArray pdf = "1 0 obj\n[" + QByteArray(16 * 1024 * 1024, '7') + "]\nendobj\n";
    for (auto _ : state) {
        // A new handler and reader for each pass, since the reader carries state between pieces.
        // The handler comes first so that it outlives the reader that refers to it.
        Quiet handler;
        VRNPDFSyntaxReader reader(handler);
        for (qsizetype at = 0; at < pdf.size(); at += PieceSize)
            reader.feed(pdf.constData() + at, size_t(std::min(PieceSize, pdf.size() - at)));
        // Follows the last piece, because feed() alone cannot tell that no more input is coming.
        reader.finish();
        benchmark::DoNotOptimize(handler.heard);
    }
}

} // namespace

// Argument 0 embeds 2 images in the whole document, argument 1 embeds 200.
BENCHMARK(BM_HundredPagePDF)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);
BENCHMARK(BM_RectanglePages)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);
BENCHMARK(BM_SyntaxReaderLongToken)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);
BENCHMARK_MAIN();
