#include "Graphics/CairoContext.h"
#include "Graphics/DrawingRecorder.h"
#include "Graphics/GlyphRun.h"
#include "Graphics/Image.h"
#include "Graphics/PlacedPDFPage.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFDataConsumer.h"
#include "PDFTestSupport.h"
#include "Runtime/FileWriteError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>
#include <hb.h>

#include <functional>
#include <thread>

using namespace platform;

namespace {

// Draws one page of the given size through a deterministic PDF context and
// gives the written file's path; checks the file with qpdf.
QString drawPDF(const QString &name, const Rect &media,
                const std::function<void(PDFContext &)> &draw, const PDFPageBoxes *boxes = nullptr)
{
    QByteArray data;
    PDFContext::Options options;
    options.writer.deterministic = true;
    {
        PDFContext context(PDFDataConsumer::forData(&data), options);
        context.beginPage(boxes ? *boxes : PDFPageBoxes{media, {}, {}});
        draw(context);
        context.endPage();
        EXPECT_TRUE(context.close());
    }
    QString path = pdftest::saveTemporary(data, name);
    QString report;
    EXPECT_TRUE(pdftest::qpdfCheck(path, &report)) << report.toStdString();
    return path;
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// --- separations

// Ghostscript's tiffsep device writes one 8-bit plate per ink, named after it.
// In those plates 0 means full ink and 255 none.
std::map<QString, QImage> separate(const QString &pdf)
{
    QString folder = testsupport::temporaryFolder();
    QString out = QDir(folder).filePath(QStringLiteral("plates.tif"));
    int status = testsupport::runProgram(
        QStringLiteral("gs"),
        {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
         QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=tiffsep"), QStringLiteral("-r72"),
         QStringLiteral("-sCompression=none"), QStringLiteral("-sOutputFile=") + out, pdf});
    std::map<QString, QImage> plates;
    if (status != 0)
        return plates;
    for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("plates(*).tif")})) {
        // The ink's name, percent-encoded where a file name could not hold it.
        QString ink = QUrl::fromPercentEncoding(file.fileName().mid(7).chopped(5).toUtf8());
        plates[ink] = QImage(file.filePath()).convertToFormat(QImage::Format_Grayscale8);
    }
    return plates;
}

// Ink coverage 0..1 of a plate at a point of the page (points, y up).
double ink(const QImage &plate, double x, double y)
{
    return 1.0 - qGray(plate.pixel(int(x), plate.height() - 1 - int(y))) / 255.0;
}

TEST(PDFContext, SpotColoursSeparateOntoTheirOwnPlates)
{
    auto deepBlue = ColorSpace::separation(QStringLiteral("Deep Blue"), ColorSpace::deviceCMYK(),
                                           {1, 0.5, 0, 0});
    // A name that holds delimiters: written raw, it would end the name early.
    auto varnish = ColorSpace::separation(QStringLiteral("Lack/(matt) 50%"),
                                          ColorSpace::deviceRGB(), {0.9, 0.8, 0.1});
    ASSERT_TRUE(deepBlue && varnish);
    QString path = drawPDF(QStringLiteral("spots.pdf"), Rect(0, 0, 200, 100), [&](PDFContext &c) {
        c.setFillColor(Color::separation(deepBlue, 1));
        c.fillRect(Rect(10, 10, 30, 80));
        c.setFillColor(Color::separation(varnish, 1));
        c.fillRect(Rect(50, 10, 30, 80));
        c.setFillColor(Color::deviceCMYK(0.2, 0.4, 0.6, 0.8));
        c.fillRect(Rect(90, 10, 30, 80));
        c.setFillColor(Color::separation(deepBlue, 0.5));
        c.fillRect(Rect(130, 10, 30, 80));
    });
    auto plates = separate(path);
    ASSERT_EQ(plates.size(), 6u) << "plates: " << [&] {
        QStringList names;
        for (auto &p : plates)
            names << p.first;
        return names.join(QStringLiteral(", ")).toStdString();
    }();
    for (const char *name : {"Cyan", "Magenta", "Yellow", "Black", "Deep Blue", "Lack/(matt) 50%"})
        ASSERT_TRUE(plates.count(QString::fromUtf8(name))) << name;
    auto plate = [&](const char *name) { return plates[QString::fromUtf8(name)]; };
    struct Expect
    {
        double x;
        const char *plate;
        double ink;
    } expectations[] = {
        {25, "Deep Blue", 1.0},     {25, "Cyan", 0},
        {25, "Lack/(matt) 50%", 0}, {65, "Lack/(matt) 50%", 1.0},
        {65, "Deep Blue", 0},       {65, "Yellow", 0},
        {105, "Cyan", 0.2},         {105, "Magenta", 0.4},
        {105, "Yellow", 0.6},       {105, "Black", 0.8},
        {105, "Deep Blue", 0},      {145, "Deep Blue", 0.5},
        {145, "Cyan", 0},           {185, "Deep Blue", 0},
        {185, "Black", 0},
    };
    for (const Expect &e : expectations)
        EXPECT_NEAR(ink(plate(e.plate), e.x, 50), e.ink, 0.02) << e.plate << " at x " << e.x;
}

} // namespace

namespace {

// --- text

// Shapes a string with HarfBuzz into a glyph run at a baseline origin.
GlyphRun shape(const QString &fontFile, const QString &text, double size, Point origin)
{
    GlyphRun run;
    run.fontFile = fontFile;
    run.fontSize = size;
    run.text = text;
    hb_blob_t *blob = hb_blob_create_from_file(fontFile.toUtf8().constData());
    hb_face_t *face = hb_face_create(blob, 0);
    hb_font_t *font = hb_font_create(face);
    const double scale = size / hb_face_get_upem(face);
    hb_buffer_t *buffer = hb_buffer_create();
    QByteArray utf8 = text.toUtf8();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &count);
    double x = origin.x;
    for (unsigned i = 0; i < count; ++i) {
        run.glyphs << info[i].codepoint;
        run.clusters << int(info[i].cluster);
        run.positions << Point(x + pos[i].x_offset * scale, origin.y + pos[i].y_offset * scale);
        x += pos[i].x_advance * scale;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return run;
}

struct FontCase
{
    const char *file;
    const char *fontType; // as pdffonts reports it
};

class PDFContextText : public ::testing::TestWithParam<FontCase>
{
};

TEST_P(PDFContextText, EmbedsASubsetWhoseTextExtracts)
{
    QString fontFile = QString::fromUtf8(GetParam().file);
    if (!QFile::exists(fontFile))
        GTEST_SKIP() << "font not installed: " << GetParam().file;
    const QString line1 = QStringLiteral("Sorvina prints Grüße, fine offices");
    const QString line2 = QStringLiteral("Kerning: AVATAR Wa To");
    QString path = drawPDF(QStringLiteral("text.pdf"), Rect(0, 0, 400, 200), [&](PDFContext &c) {
        c.setFillColor(Color::deviceCMYK(0, 0, 0, 1));
        c.drawGlyphRun(shape(fontFile, line1, 18, {20, 150}));
        c.saveGState();
        c.translateCTM(20, 60);
        c.scaleCTM(1.3, 0.8);
        c.drawGlyphRun(shape(fontFile, line2, 14, {0, 0}));
        c.restoreGState();
    });
    QString text = pdftest::extractText(path).simplified();
    // Ligatures ("fi", "ffi") map back to their letters through ToUnicode.
    EXPECT_TRUE(text.contains(line1)) << text.toStdString();
    EXPECT_TRUE(text.contains(line2)) << text.toStdString();

    QString fonts = pdftest::programOutput(QStringLiteral("pdffonts"), {path});
    QStringList lines = fonts.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << fonts.toStdString(); // header, rule, one font
    QStringList columns = lines[2].split(' ', Qt::SkipEmptyParts);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")).match(columns[0]).hasMatch())
        << fonts.toStdString();
    EXPECT_TRUE(lines[2].contains(QString::fromUtf8(GetParam().fontType))) << fonts.toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("Identity-H"))) << fonts.toStdString();
    // emb sub uni: yes yes yes
    EXPECT_TRUE(lines[2].contains(QRegularExpression(QStringLiteral("yes\\s+yes\\s+yes"))))
        << fonts.toStdString();
    // The subset is much smaller than the font file.
    QFile pdf(path);
    EXPECT_LT(pdf.size(), QFile(fontFile).size() / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, PDFContextText,
    ::testing::Values(FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "CID TrueType"},
                      FontCase{"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "CID TrueType"},
                      FontCase{"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                               "CID Type 0C"}));

// Characters no font has come out as glyph 0: it is never given a text in
// the ToUnicode map (two such characters would extract as the first one), its
// text travels as ActualText instead, and neither the PDF nor the screen
// draws it.
TEST(PDFContext, GlyphsOfMissingCharactersExtractAsTheirTextAndDrawNothing)
{
    const QString fontFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(fontFile))
        GTEST_SKIP() << "font not installed";
    const QString line = QStringLiteral("Ab日本c 中文 d");
    const GlyphRun run = shape(fontFile, line, 40, {10, 40});
    ASSERT_EQ(run.glyphs.count(0u), 4) << "the font must lack the Han characters";
    const QString path =
        drawPDF(QStringLiteral("missing.pdf"), Rect(0, 0, 400, 100), [&](PDFContext &c) {
            c.setFillColor(Color::black());
            c.drawGlyphRun(run);
        });
    EXPECT_EQ(pdftest::extractText(path).simplified(), line);

    // Where the missing glyphs stand both backends leave the page blank;
    // beside them both draw the letters.
    QImage pdfPage = pdftest::renderPage(path);
    ASSERT_FALSE(pdfPage.isNull());
    QImage screen(400, 100, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    {
        CairoContext cairo(screen);
        cairo.setFillColor(Color::black());
        cairo.drawGlyphRun(run);
    }
    auto darkPixels = [](const QImage &image, double x0, double x1) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = int(x0); x < int(x1); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    for (qsizetype i = 0; i + 1 < run.glyphs.size(); ++i) {
        const double x0 = run.positions[i].x + 1, x1 = run.positions[i + 1].x - 1;
        if (x1 <= x0)
            continue;
        for (const QImage *image : {&pdfPage, &screen}) {
            const int dark = darkPixels(*image, x0, x1);
            const char *where = image == &screen ? " on screen" : " in PDF";
            if (run.glyphs[i] == 0) {
                EXPECT_EQ(dark, 0) << "glyph " << i << where;
            } else if (!line.at(run.clusters[i]).isSpace()) {
                EXPECT_GT(dark, 0) << "glyph " << i << where;
            }
        }
    }
}

// One glyph shown for two texts (here the digit glyph of a page number put
// in place of a placeholder, then the digit itself): the ToUnicode map keeps
// the text of its first use, and the other use extracts as its own text.
TEST(PDFContext, AGlyphShownForTwoTextsExtractsAsEach)
{
    const QString fontFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(fontFile))
        GTEST_SKIP() << "font not installed";
    GlyphRun field = shape(fontFile, QStringLiteral("3"), 20, {10, 60});
    field.text = QStringLiteral("#");
    const GlyphRun body = shape(fontFile, QStringLiteral("Digits 3 and 13."), 20, {10, 30});
    const QString path =
        drawPDF(QStringLiteral("two-texts.pdf"), Rect(0, 0, 300, 100), [&](PDFContext &c) {
            c.setFillColor(Color::black());
            c.drawGlyphRun(field);
            c.drawGlyphRun(body);
        });
    EXPECT_EQ(pdftest::extractText(path).simplified(), QStringLiteral("# Digits 3 and 13."));
}

// A copy of a font file whose table `tag` is overwritten with 0xFF bytes.
QString damagedFont(const QString &fontFile, const QByteArray &tag)
{
    QFile file(fontFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    auto be = [&](qsizetype at, int bytes) {
        quint32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(data[at + i]);
        return value;
    };
    const quint32 tables = be(4, 2);
    for (quint32 i = 0; i < tables; ++i) {
        const qsizetype entry = 12 + 16 * qsizetype(i);
        if (data.mid(entry, 4) == tag)
            std::fill_n(data.begin() + be(entry + 8, 4), be(entry + 12, 4), char(0xFF));
    }
    return pdftest::saveTemporary(data, QStringLiteral("damaged.ttf"));
}

// Fonts whose text cannot reach the file: one that can be measured but not
// cut into a subset, and a file that is no font at all.
TEST(PDFContext, FontsThatCannotBeEmbeddedFailCloseWithAnErrorNamingThem)
{
    const QString fontFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(fontFile))
        GTEST_SKIP() << "font not installed";
    const QString damaged = damagedFont(fontFile, "cmap");
    const QString notAFont =
        pdftest::saveTemporary("just some text\n", QStringLiteral("notafont.ttf"));
    for (const QString &file : {damaged, notAFont}) {
        GlyphRun run;
        run.fontFile = file;
        run.fontSize = 20;
        run.glyphs = {36, 37};
        run.positions = {Point(10, 10), Point(30, 10)};
        run.text = QStringLiteral("AB");
        QByteArray data;
        Error error;
        {
            PDFContext context(PDFDataConsumer::forData(&data));
            context.beginPage(Rect(0, 0, 100, 100));
            context.setFillColor(Color::black());
            context.drawGlyphRun(run);
            context.fillRect(Rect(50, 50, 10, 10));
            context.endPage();
            EXPECT_FALSE(context.close(&error));
        }
        EXPECT_TRUE(error.localizedDescription().contains(file))
            << error.localizedDescription().toStdString();
        // The rest of the file is there and sound.
        QString report;
        EXPECT_TRUE(
            pdftest::qpdfCheck(pdftest::saveTemporary(data, QStringLiteral("nofont.pdf")), &report))
            << report.toStdString();
    }
}

// A file whose last bytes cannot be written (a full disk) fails close.
TEST(PDFContext, AFileThatCannotBeWrittenToTheEndFailsClose)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    auto consumer = PDFDataConsumer::forFile(QStringLiteral("/dev/full"));
    ASSERT_TRUE(consumer);
    PDFContext context(consumer);
    context.beginPage(Rect(0, 0, 100, 100));
    context.fillRect(Rect(10, 10, 20, 20));
    context.endPage();
    Error error;
    EXPECT_FALSE(context.close(&error));
    // The system's reason reaches the user.
    EXPECT_EQ(error.code(), FileWriteOutOfSpaceError);
    EXPECT_EQ(error.localizedFailureReason(),
              QStringLiteral("There isn\u2019t enough space on the disk."));
    EXPECT_EQ(error.userInfo().value(FilePathErrorKey).toString(), QStringLiteral("/dev/full"));
}

// --- placed pages

// A page drawn by Cairo's own PDF surface: vector shapes and text.
QString cairoSourcePDF()
{
    QString path = QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("placed.pdf"));
    cairo_surface_t *surface = cairo_pdf_surface_create(path.toUtf8().constData(), 300, 200);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 300, 200);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_arc(cr, 150, 100, 60, 0, 6.3);
    cairo_fill(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 20);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 20, 30);
    cairo_show_text(cr, "Placed vector page");
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return path;
}

// A PDF file of one page whose resources hold names as damaged files have
// them: a stray '#' (not followed by two hexadecimal digits) and an escaped
// zero byte, which no name may hold.
QByteArray pdfWithDamagedNames()
{
    const QByteArrayList objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
        "/Resources << /Properties << /Stray# << /Kind /Odd#Value# /List [/A# /B] >> "
        "/Zero#00Key 5 >> >> >>",
        "<< /Length 21 >>\nstream\n0 0 1 rg 10 10 80 80 re f\nendstream",
    };
    return testsupport::pdfWithObjects(objects);
}

TEST(PDFContext, NamesOfDamagedPlacedPDFsAreWrittenValidOrLeftOut)
{
    const QString source =
        pdftest::saveTemporary(pdfWithDamagedNames(), QStringLiteral("damagednames.pdf"));
    const QString path =
        drawPDF(QStringLiteral("withdamaged.pdf"), Rect(0, 0, 200, 200), [&](PDFContext &c) {
            c.drawPDFPage(PlacedPDFPage{source, 0, PDFBox::Media});
        });
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_FALSE(written.contains("#00"));
    // The stray '#' is the character it stood for, escaped anew.
    EXPECT_TRUE(written.contains("/Stray#23")) << written.toStdString();
    EXPECT_TRUE(written.contains("/Odd#23Value#23"));
    EXPECT_TRUE(written.contains("[/A#23 /B]"));
    EXPECT_FALSE(written.contains("Zero")) << "the entry whose key cannot be written goes";
    EXPECT_FALSE(written.contains("QPDFFake"));
    // The placed page's content came along.
    QImage page = pdftest::renderPage(path);
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(channelDistance(page.pixel(50, page.height() - 50), qRgb(0, 0, 255)), 2);
}

TEST(PDFContext, TheContentHoldsWhatPaintsAndStrokesInTheViewsFlippedSpace)
{
    const QString path =
        drawPDF(QStringLiteral("lean.pdf"), Rect(0, 0, 200, 100), [](PDFContext &c) {
            // A save around clips and state that paint nothing.
            c.saveGState();
            c.clipToRect(Rect(10, 10, 50, 50));
            c.setFillColor(Color::deviceRGB(1, 0, 0));
            c.saveGState();
            c.restoreGState();
            c.restoreGState();
            // A view's space: y downwards from the top; strokes set their
            // line state for every path.
            c.saveGState();
            c.translateCTM(0, 100);
            c.scaleCTM(1, -1);
            c.setStrokeColor(Color::deviceRGB(0, 0, 1));
            for (double y : {20.0, 50.0}) {
                c.setLineWidth(6);
                c.setLineDash(0, {});
                c.beginPath();
                c.moveTo(20, y);
                c.lineTo(180, y);
                c.strokePath();
            }
            c.restoreGState();
        });
    const QString content = pdftest::firstPageContent(path);
    ASSERT_FALSE(content.isEmpty());
    EXPECT_FALSE(content.contains(QStringLiteral("W n"))) << content.toStdString();
    EXPECT_FALSE(content.contains(QStringLiteral("rg"))) << content.toStdString();
    EXPECT_FALSE(content.contains(QStringLiteral("cm"))) << content.toStdString();
    EXPECT_EQ(content.count(QStringLiteral(" w\n")), 1) << content.toStdString();
    EXPECT_FALSE(content.contains(QStringLiteral(" d\n"))) << content.toStdString();
    EXPECT_EQ(content.count(QLatin1Char('q')), content.count(QLatin1Char('Q')));

    // Drawn where the flipped space puts them, 6 points wide, and nothing else.
    const QImage page = pdftest::renderPage(path);
    ASSERT_FALSE(page.isNull());
    auto at = [&](int x, int yFromTop) { return page.pixel(x, yFromTop); };
    for (int y : {18, 21, 48, 51})
        EXPECT_LE(channelDistance(at(100, y), qRgb(0, 0, 255)), 2) << y;
    for (int y : {14, 26, 35, 56})
        EXPECT_LE(channelDistance(at(100, y), qRgb(255, 255, 255)), 2) << y;
    EXPECT_LE(channelDistance(at(30, 80), qRgb(255, 255, 255)), 2);
}

// A path added whole writes what its elements added one by one write,
// subpaths, curves and closes, with the points through the current matrix.
TEST(PDFContext, APathAddedWholeWritesWhatItsElementsWrite)
{
    BezierPath path;
    path.moveTo({10, 10});
    path.lineTo({60, 10});
    path.curveTo({90, 80}, {70, 20}, {80, 40});
    path.closePath();
    path.moveTo({100, 20});
    path.lineTo({150, 20});
    path.lineTo({150, 70});
    path.lineTo({100, 70});
    path.closePath();
    const BezierPath oval = BezierPath::withOvalInRect(Rect(160, 10, 30, 80));
    auto draw = [&](bool whole) {
        return [&, whole](PDFContext &c) {
            c.translateCTM(5, 100);
            c.scaleCTM(1, -1);
            c.setFillColor(Color::deviceRGB(0, 0.5, 0));
            for (const BezierPath *shape : {static_cast<const BezierPath *>(&path), &oval}) {
                c.beginPath();
                if (whole) {
                    c.addPath(*shape);
                } else {
                    Point points[3];
                    for (int i = 0; i < shape->elementCount(); ++i) {
                        switch (shape->elementAt(i, points)) {
                        case PathElement::MoveTo:
                            c.moveTo(points[0]);
                            break;
                        case PathElement::LineTo:
                            c.lineTo(points[0]);
                            break;
                        case PathElement::CurveTo:
                            c.curveTo(points[0], points[1], points[2]);
                            break;
                        case PathElement::ClosePath:
                            c.closePath();
                            break;
                        }
                    }
                }
                c.fillPath();
            }
        };
    };
    const QString whole = pdftest::firstPageContent(
        drawPDF(QStringLiteral("whole.pdf"), Rect(0, 0, 200, 100), draw(true)));
    const QString elements = pdftest::firstPageContent(
        drawPDF(QStringLiteral("elements.pdf"), Rect(0, 0, 200, 100), draw(false)));
    ASSERT_FALSE(whole.isEmpty());
    EXPECT_EQ(whole, elements);
    // The first point where the flipped space puts it.
    EXPECT_TRUE(whole.contains(QStringLiteral("15 90 m\n"))) << whole.toStdString();
    EXPECT_EQ(whole.count(QStringLiteral(" c\n")), 5) << whole.toStdString();
    EXPECT_EQ(whole.count(QStringLiteral("h\n")), 2) << whole.toStdString();
    EXPECT_TRUE(whole.contains(QStringLiteral(" re\n"))) << whole.toStdString();
}

TEST(PDFContext, PlacedPagesStayVectorAndKeepTheirText)
{
    QString source = cairoSourcePDF();
    QString path =
        drawPDF(QStringLiteral("withplaced.pdf"), Rect(0, 0, 400, 300), [&](PDFContext &c) {
            c.saveGState();
            c.translateCTM(50, 50);
            c.drawPDFPage(PlacedPDFPage{source, 0, PDFBox::Crop});
            c.restoreGState();
            c.saveGState();
            c.translateCTM(300, 250);
            c.scaleCTM(0.25, 0.25);
            c.drawPDFPage(PlacedPDFPage{source, 0, PDFBox::Crop}); // shares the form
            c.drawPDFPage(PlacedPDFPage{source, 5, PDFBox::Crop}); // no such page: nothing
            c.restoreGState();
        });
    QString images =
        pdftest::programOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    EXPECT_EQ(images.split('\n', Qt::SkipEmptyParts).size(), 2)
        << images.toStdString(); // header only
    EXPECT_TRUE(pdftest::extractText(path).contains(QStringLiteral("Placed vector page")));
    QString fonts = pdftest::programOutput(QStringLiteral("pdffonts"), {path});
    EXPECT_TRUE(fonts.contains(QStringLiteral("DejaVuSans"))) << fonts.toStdString();

    QImage page = pdftest::renderPage(path);
    ASSERT_FALSE(page.isNull());
    auto at = [&](double x, double y) { return page.pixel(int(x), page.height() - 1 - int(y)); };
    EXPECT_LE(channelDistance(at(60, 60), qRgb(255, 0, 0)), 2);       // red corner of the page
    EXPECT_LE(channelDistance(at(200, 150), qRgb(0, 0, 255)), 2);     // blue circle centre
    EXPECT_LE(channelDistance(at(390, 270), qRgb(255, 255, 255)), 2); // beyond the small copy
    EXPECT_LE(channelDistance(at(340, 275), qRgb(0, 0, 255)), 2);     // the small copy's circle
}

// --- drawing recorded on another thread and played into the file

// One page of everything a page can hold: shared and own resources, text,
// a layer, a shadow, strokes of whole paths, clips and restores past the
// page's first level. What the context answers is written to `answers`, and
// steers the drawing, as drawing code lets it.
void drawRecorderTestPage(GraphicsContext &c, int page, const Image &shared, const QString &font,
                          QStringList &answers)
{
    auto answer = [&](const QString &what) {
        answers << QStringLiteral("%1:%2").arg(page).arg(what);
    };
    auto ctmText = [](const AffineTransform &t) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(t.m11)
            .arg(t.m12)
            .arg(t.m21)
            .arg(t.m22)
            .arg(t.tX)
            .arg(t.tY);
    };
    c.restoreGState(); // nothing saved yet: ignored
    c.saveGState();
    c.clipToRect(Rect(0, 0, 400, 300));
    c.translateCTM(0, 300);
    c.scaleCTM(1, -1);
    answer(ctmText(c.ctm()));
    answer(c.isPathEmpty() ? "empty" : "path");
    c.setFillColor(Color::deviceRGB(0.1 * page, 0.5, 0.2));
    c.fillRect(Rect(10, 10, 100, 40));
    c.drawImage(Rect(120, 10, 60, 40), shared); // the same pixels on every page
    const Image own = Image::fromQImage([&] {
        QImage pixels(3, 2, QImage::Format_RGB32);
        pixels.fill(qRgb(40 * page, 0, 200));
        return pixels;
    }());
    c.drawImage(Rect(190, 10, 30, 20), own);
    c.saveGState();
    c.setAlpha(0.5);
    c.setBlendMode(BlendMode::Multiply);
    c.setShadow(Size(3, -3), 2, Color::deviceGray(0, 0.6));
    c.beginTransparencyLayer();
    answer(QStringLiteral("layer blend %1 path %2")
               .arg(int(c.blendMode()))
               .arg(c.isPathEmpty() ? "empty" : "path"));
    c.setFillColor(Color::deviceCMYK(0, 1, 0, 0));
    c.fillRect(Rect(20, 60, 80, 80));
    c.restoreGState(); // past the layer's first level: ignored
    c.endTransparencyLayer();
    answer(QStringLiteral("after layer blend %1").arg(int(c.blendMode())));
    c.restoreGState();
    answer(QStringLiteral("fill %1").arg(c.fillColor().components()[0]));
    BezierPath wave;
    wave.moveTo({120, 80});
    wave.curveTo({150, 40}, {180, 120}, {210, 80});
    wave.setLineWidth(2 + page);
    wave.setLineDash({4, 2}, 1);
    c.strokePathInColor(wave, Color::deviceRGB(0, 0, 1));
    c.beginPath();
    c.addPath(BezierPath::withOvalInRect(Rect(230, 60, 50, 30)));
    answer(c.isPathEmpty() ? "empty" : "path");
    if (!c.isPathEmpty())
        c.fillPath(WindingRule::EvenOdd);
    c.drawLinearGradient(Gradient::fromColors(ColorSpace::deviceRGB(), {Color::deviceRGB(1, 0, 0),
                                                                        Color::deviceRGB(0, 0, 1)}),
                         {300, 60}, {380, 60});
    if (QFile::exists(font)) {
        c.saveGState();
        c.translateCTM(20, 250);
        c.scaleCTM(1, -1);
        c.setFillColor(Color::black());
        c.drawGlyphRun(shape(font, QStringLiteral("Page %1: office fjords").arg(page), 14, {0, 0}));
        c.restoreGState();
    }
    answer(ctmText(c.ctm()));
    c.restoreGState();
}

TEST(PDFContext, PagesRecordedOnAnotherThreadWriteTheBytesOfPagesDrawnStraight)
{
    const QString font = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    QImage pixels(8, 8, QImage::Format_ARGB32);
    pixels.fill(qRgba(200, 100, 0, 128));
    const Image shared = Image::fromQImage(pixels);
    constexpr int Pages = 3;
    PDFContext::Options options;
    options.writer.deterministic = true;
    const Rect media(0, 0, 400, 300);

    QByteArray straight;
    QStringList straightAnswers;
    {
        PDFContext context(PDFDataConsumer::forData(&straight), options);
        for (int page = 0; page < Pages; ++page) {
            context.beginPage(media);
            drawRecorderTestPage(context, page, shared, font, straightAnswers);
            context.endPage();
        }
        ASSERT_TRUE(context.close());
    }

    // Every page recorded on a thread of its own, played in page order.
    std::vector<std::unique_ptr<DrawingRecorder>> recordings(Pages);
    std::vector<QStringList> recordedAnswers(Pages);
    {
        std::vector<std::thread> threads;
        for (int page = 0; page < Pages; ++page)
            threads.emplace_back([&, page] {
                recordings[page] = std::make_unique<DrawingRecorder>(true, false);
                const GraphicsContextScope scope(*recordings[page]);
                drawRecorderTestPage(*recordings[page], page, shared, font, recordedAnswers[page]);
            });
        for (std::thread &thread : threads)
            thread.join();
    }
    QByteArray played;
    {
        PDFContext context(PDFDataConsumer::forData(&played), options);
        for (int page = 0; page < Pages; ++page) {
            context.beginPage(media);
            recordings[page]->replay(context);
            context.endPage();
        }
        ASSERT_TRUE(context.close());
    }
    QStringList answers;
    for (const QStringList &pageAnswers : recordedAnswers)
        answers << pageAnswers;
    EXPECT_EQ(answers, straightAnswers);
    ASSERT_FALSE(played.isEmpty());
    EXPECT_TRUE(played == straight);
    const QString path = pdftest::saveTemporary(played, QStringLiteral("played.pdf"));
    QString report;
    EXPECT_TRUE(pdftest::qpdfCheck(path, &report)) << report.toStdString();
    const QString content = pdftest::firstPageContent(path);
    EXPECT_TRUE(content.contains(QStringLiteral(" Do\n"))) << content.toStdString();
    if (QFile::exists(font)) {
        EXPECT_TRUE(pdftest::extractText(path).contains(QStringLiteral("Page 2: office fjords")));
    }

    // A recorder made like a context answers as it does from its state.
    QByteArray ignored;
    PDFContext context(PDFDataConsumer::forData(&ignored), options);
    context.beginPage(media);
    context.translateCTM(5, 7);
    context.setFillColor(Color::deviceGray(0.25));
    context.setBlendMode(BlendMode::Screen);
    context.moveTo(1, 1);
    const DrawingRecorder like(context);
    EXPECT_EQ(like.ctm(), context.ctm());
    EXPECT_EQ(like.fillColor(), context.fillColor());
    EXPECT_EQ(like.blendMode(), BlendMode::Screen);
    EXPECT_FALSE(like.isPathEmpty());
    EXPECT_TRUE(like.isPDFContext());
    EXPECT_TRUE(like.isEmpty());
}

// Pages drawn as drafts, each on a thread of its own, all at once, and joined
// in page order give the bytes of the pages drawn straight into the file:
// fonts first used on later pages and in other orders on other pages, glyphs
// first used on later pages, one glyph shown for two texts on different
// pages, the same picture and graphics states on several pages, a spot
// colour, a font that cannot be read, and a page of what a draft cannot
// settle alone (a gradient, a shadow, a transparency layer). A draft that
// cannot be joined is drawn again into the file.
TEST(PDFContext, PageDraftsJoinedInPageOrderWriteTheBytesOfPagesDrawnStraight)
{
    const QString sans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const QString serif = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    const QString mono = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    for (const QString &font : {sans, serif, mono})
        if (!QFile::exists(font))
            GTEST_SKIP() << "font not installed";
    QImage pixels(8, 8, QImage::Format_ARGB32);
    pixels.fill(qRgba(200, 100, 0, 128));
    const Image shared = Image::fromQImage(pixels);
    const auto spot = ColorSpace::separation(QStringLiteral("Deep Blue"), ColorSpace::deviceCMYK(),
                                             {1, 0.5, 0, 0});
    auto text = [](GraphicsContext &c, const QString &font, const QString &line, double y) {
        c.setFillColor(Color::black());
        c.drawGlyphRun(shape(font, line, 12, {10, y}));
    };
    // The glyph of "3" shown for another text first.
    auto field = [&](GraphicsContext &c) {
        GlyphRun run = shape(sans, QStringLiteral("3"), 12, {10, 200});
        run.text = QStringLiteral("#");
        c.setFillColor(Color::black());
        c.drawGlyphRun(run);
    };
    const std::vector<std::function<void(GraphicsContext &)>> pages = {
        [&](GraphicsContext &c) {
            text(c, sans, QStringLiteral("abc"), 250);
            c.saveGState();
            c.setAlpha(0.5);
            c.setFillColor(Color::deviceRGB(0.2, 0.4, 0.6));
            c.fillRect(Rect(10, 10, 50, 50));
            c.restoreGState();
            c.drawImage(Rect(100, 10, 40, 40), shared);
        },
        [&](GraphicsContext &c) {
            text(c, serif, QStringLiteral("Serif first here"), 250);
            text(c, sans, QStringLiteral("xyz abc"), 220);
            field(c);
            c.setAlpha(0.5004); // the same graphics state as 0.5
            c.setFillColor(Color::separation(spot, 0.7));
            c.fillRect(Rect(10, 10, 50, 50));
        },
        [&](GraphicsContext &c) {
            text(c, sans, QStringLiteral("Digits 3 and 13 and xyz."), 250);
            c.drawImage(Rect(100, 10, 40, 40), shared);
        },
        [&](GraphicsContext &c) {
            text(c, sans, QStringLiteral("Before the gradient"), 250);
            c.drawLinearGradient(
                Gradient::fromColors(ColorSpace::deviceRGB(),
                                     {Color::deviceRGB(1, 0, 0), Color::deviceRGB(0, 0, 1)}),
                {10, 60}, {200, 60});
            c.setShadow(Size(3, -3), 2, Color::deviceGray(0, 0.6));
            c.fillRect(Rect(10, 100, 40, 40));
            c.beginTransparencyLayer();
            c.fillRect(Rect(60, 100, 40, 40));
            c.endTransparencyLayer();
            text(c, mono, QStringLiteral("Mono after it"), 220);
        },
        [&](GraphicsContext &c) {
            text(c, mono, QStringLiteral("Mono, then"), 250);
            GlyphRun unreadable = shape(sans, QStringLiteral("lost"), 12, {10, 235});
            unreadable.fontFile = QStringLiteral("/nonexistent/font.ttf");
            c.drawGlyphRun(unreadable);
            text(c, sans, QStringLiteral("Sans: QWERTY"), 220);
            text(c, serif, QStringLiteral("and Serif: 0123"), 190);
            c.setStrokeColor(Color::separation(spot, 1));
            c.setLineWidth(3);
            c.strokeRect(Rect(10, 10, 100, 60));
            c.setFillColor(Color::deviceCMYK(0, 0, 1, 0));
            c.fillRect(Rect(150, 10, 20, 20));
        },
    };
    const auto pageCount = pages.size();
    PDFContext::Options options;
    options.writer.deterministic = true;
    const PDFPageBoxes boxes{Rect(0, 0, 400, 300), {}, {}};

    QByteArray straight;
    bool straightClosed = true;
    {
        PDFContext context(PDFDataConsumer::forData(&straight), options);
        for (const auto &draw : pages) {
            context.beginPage(boxes);
            draw(context);
            context.endPage();
        }
        // False: the font that cannot be read is named.
        straightClosed = context.close();
    }

    // Drafts drawn all at once, the last page's thread started first.
    std::vector<std::unique_ptr<PDFContext>> drafts(pageCount);
    {
        const auto fonts = std::make_shared<PDFDraftFonts>();
        std::vector<std::thread> threads;
        for (size_t page = pageCount; page-- > 0;)
            threads.emplace_back([&, page] {
                drafts[page] = PDFContext::makePageDraft(fonts);
                const GraphicsContextScope scope(*drafts[page]);
                pages[page](*drafts[page]);
            });
        for (std::thread &thread : threads)
            thread.join();
    }
    QByteArray joined;
    std::vector<size_t> drawnAgain;
    {
        PDFContext context(PDFDataConsumer::forData(&joined), options);
        for (size_t page = 0; page < pageCount; ++page) {
            ASSERT_TRUE(drafts[page]->isPageDraft());
            if (context.appendPageDraft(*drafts[page], boxes))
                continue;
            drawnAgain.push_back(page);
            pages[page](context);
            context.endPage();
        }
        EXPECT_EQ(context.pageCount(), int(pageCount));
        EXPECT_EQ(context.close(), straightClosed);
    }
    // The page that shows "3" as itself after a page showed its glyph for
    // "#", and the page of the gradient.
    EXPECT_EQ(drawnAgain, (std::vector<size_t>{2, 3}));
    EXPECT_FALSE(drafts[3]->isUsableDraft());
    ASSERT_FALSE(joined.isEmpty());
    EXPECT_TRUE(joined == straight);
    const QString path = pdftest::saveTemporary(joined, QStringLiteral("drafts.pdf"));
    QString report;
    EXPECT_TRUE(pdftest::qpdfCheck(path, &report)) << report.toStdString();
    const QString extracted = pdftest::extractText(path);
    for (const char *line : {"Serif first here", "Digits 3 and 13 and xyz.", "Sans: QWERTY",
                             "and Serif: 0123", "Mono after it"})
        EXPECT_TRUE(extracted.contains(QString::fromUtf8(line))) << line;
}

} // namespace
