/*
 * Checks a listener that sits between the PDF writer and its destination and turns colours drawn
 * with carrier profiles into Separation spaces by appending an incremental update. Most tests take
 * a finished PDF from writePDF and run it through a fresh listener, so the output splits at
 * raw.size() into original and update. The others register the shared listener and draw through
 * live contexts. That registration outlasts its test, so raw input has to come from writePDF,
 * which shuts the listener out. spotPDF and plainPDF are written once and serve as exact expected
 * bytes.
 */
#include "ListenerTestSupport.h"

#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"
#include "VRNPDFCreationListener/VRNPDFCreationListener.h"
#include "VRNPDFCreationListener/VRNPDFCreationListenerDelegate.h"

#include "Graphics/GlyphRun.h"
#include "Graphics/Gradient.h"
#include "Graphics/Image.h"
#include "PDF/PDFDataConsumer.h"
#include "Runtime/Exception.h"
#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <hb.h>

#include <random>
#include <thread>

using namespace listenertest;
using platform::Color;
using platform::ColorSpace;
using platform::PDFContext;
using platform::Rect;
using PDFObjectPtr = VRNPDFObject::ObjectPtr;

namespace {

// The blank in the name matters: in a PDF name object it has to be escaped, as the separation code
// test checks.
std::shared_ptr<VRNSpotColorSpace> deepBlue()
{
    return VRNSpotColorSpace::colorSpaceWithName(QStringLiteral("Deep Blue"),
                                                 Color::deviceCMYK(1, 0.5, 0, 0), false);
}

// Defined from an RGB colour where Deep Blue uses CMYK, so the tests cover spot colours given in
// either model.
std::shared_ptr<VRNSpotColorSpace> varnish()
{
    return VRNSpotColorSpace::colorSpaceWithName(QStringLiteral("Varnish"),
                                                 Color::deviceRGB(0.9, 0.8, 0.1), false);
}

// Deep Blue at x 10-40 (full) and 130-160 (half), Varnish at 50-80, a process
// colour at 90-120.
void drawSpots(PDFContext &c)
{
    auto blue = deepBlue();
    auto lack = varnish();
    c.setFillColor(carrierColor(*blue, 1));
    c.fillRect(Rect(10, 10, 30, 80));
    c.setFillColor(carrierColor(*lack, 1));
    c.fillRect(Rect(50, 10, 30, 80));
    c.setFillColor(Color::deviceCMYK(0.2, 0.4, 0.6, 0.8));
    c.fillRect(Rect(90, 10, 30, 80));
    // Deep Blue is set a second time through a newly built carrier colour. The tests still expect
    // one colour space per ink, so both uses have to end up sharing one profile object in the
    // file.
    c.setFillColor(carrierColor(*blue, 0.5));
    c.fillRect(Rect(130, 10, 30, 80));
}

const QByteArray &spotPDF()
{
    // Written on first use and then shared. Several tests compare live output with these bytes, so
    // a change to drawSpots changes their expected result as well.
    static const QByteArray pdf = writePDF(drawSpots);
    return pdf;
}

// A line of text in a font every test machine has (none when it is missing).
platform::GlyphRun textLine(const QString &text)
{
    const char *fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    platform::GlyphRun run;
    // Without the font the run stays empty, and plainPDF then leaves the text out instead of
    // failing.
    hb_blob_t *blob = hb_blob_create_from_file_or_fail(fontFile);
    if (!blob)
        return run;
    hb_face_t *face = hb_face_create(blob, 0);
    hb_font_t *font = hb_font_create(face);
    run.fontFile = QString::fromUtf8(fontFile);
    run.fontSize = 12;
    run.text = text;
    // A new HarfBuzz font measures in font units, so this factor turns advances into points: with
    // 2048 units per em, an advance of 1024 becomes 1024 * 12 / 2048 = 6 points.
    const double scale = run.fontSize / hb_face_get_upem(face);
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        0, int(text.size()));
    // Sets direction, script and language from the text; hb_shape needs them, so this has to come
    // first.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
    double x = 10;
    for (unsigned i = 0; i < count; ++i) {
        // After shaping, codepoint holds a glyph index and no longer a character. The cluster is
        // an index into the UTF-16 text, because the buffer was filled from UTF-16.
        run.glyphs << info[i].codepoint;
        run.clusters << int(info[i].cluster);
        run.positions << platform::Point(x, 70);
        x += positions[i].x_advance * scale;
    }
    // The run holds copies of the numbers, so the HarfBuzz objects can go. The info and position
    // arrays belong to the buffer and must not be read after this.
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return run;
}

// Several kinds of content (text with an embedded font, an sRGB ICC space,
// an image with a soft mask, a gradient) and no spot colour.
const QByteArray &plainPDF()
{
    static const QByteArray pdf = writePDF([](PDFContext &c) {
        // The text holds parentheses, a backslash and PDF keywords, characters that a reader of
        // PDF syntax must not take for structure.
        const platform::GlyphRun text = textLine(QStringLiteral("Stream (endstream) \\ obj"));
        if (!text.glyphs.isEmpty())
            c.drawGlyphRun(text);
        c.setFillColor(Color(ColorSpace::sRGB(), {0.2, 0.6, 0.9}));
        c.fillRect(Rect(10, 10, 40, 40));
        // This ink is a Separation from the start and has no carrier profile, so the listener has
        // nothing to rewrite in it.
        auto ink = ColorSpace::separation(QStringLiteral("Gold (metallic)"),
                                          ColorSpace::deviceCMYK(), {0, 0.2, 0.8, 0.1});
        c.setFillColor(Color::separation(ink, 0.7));
        c.fillRect(Rect(60, 10, 40, 40));
        c.setStrokeColor(Color::deviceRGB(1, 0, 0));
        c.setLineDash(2, {4, 2});
        c.moveTo(0, 0);
        c.curveTo(50, 100, 150, 0, 200, 100);
        c.strokePath();
        QImage pixels(16, 8, QImage::Format_ARGB32);
        // The alpha of 128 makes the image half transparent, which is what brings a soft mask into
        // the file.
        pixels.fill(QColor(10, 200, 30, 128));
        c.drawImage(Rect(110, 10, 40, 20), platform::Image::fromQImage(pixels));
        platform::Gradient gradient(ColorSpace::deviceGray(), {{0, {0}}, {1, {1}}});
        c.drawLinearGradient(gradient, {150, 0}, {200, 100});
    });
    return pdf;
}

// Records what a delegate hears, as text.
class Recorder : public VRNPDFCreationListenerDelegate
{
public:
    // Kept in the order of the calls, since the Pieces test compares whole lists. The first word
    // tells the kind of event, and the pass-through test counts entries by it.
    QByteArrayList events;

    PDFObjectPtr creationListenerRenderedObject(VRNPDFCreationListener &,
                                                const PDFObjectPtr &o) override
    {
        // Answering null offers no replacement, so recording leaves the output as it would be
        // without a delegate.
        events << "object " + o->data();
        return nullptr;
    }
    void creationListenerDictionary(VRNPDFCreationListener &, const PDFObjectPtr &d,
                                    const PDFObjectPtr &c) override
    {
        // The container may be null, so its type is added only when there is one.
        events << "dictionary " + d->data() + (c ? " in " + QByteArray::number(c->type()) : "");
    }
    void creationListenerArray(VRNPDFCreationListener &, const PDFObjectPtr &a,
                               const PDFObjectPtr &) override
    {
        events << "array " + a->data();
    }
    void creationListenerStream(VRNPDFCreationListener &, const PDFObjectPtr &s,
                                const PDFObjectPtr &) override
    {
        // Records the length alone: two streams of equal size and different content look the same
        // here, and the comparison of the output bytes has to tell them apart.
        events << "stream " + QByteArray::number(s->streamRepresentation().size());
    }
    void creationListenerWillRenderReplacements(VRNPDFCreationListener &,
                                                std::vector<PDFObjectPtr> &replacements) override
    {
        for (const auto &r : replacements)
            events << "replacement " + r->data();
    }
};

struct XRefEntry
{
    long number;
    // Counted from the start of the whole file, not from the start of the update.
    quint64 offset;
};

// The cross-reference section of an update, read from its text.
std::vector<XRefEntry> updateEntries(const QByteArray &update)
{
    std::vector<XRefEntry> entries;
    // Takes the first section in the bytes given, so callers must cut off the original PDF
    // beforehand.
    const qsizetype xref = update.indexOf("xref\r\n");
    const qsizetype trailer = update.indexOf("trailer", xref);
    const QList<QByteArray> lines = update.mid(xref + 6, trailer - xref - 6).split('\n');
    // Lines come in pairs, a subsection head and its single entry, and the first pair is skipped.
    // The head "12 1" followed by "0000004711 00000 n" gives {12, 4711}. A subsection with two or
    // more entries would put the pairs out of step.
    for (qsizetype i = 2; i + 1 < lines.size(); i += 2) {
        const QList<QByteArray> head = lines[i].trimmed().split(' ');
        entries.push_back({head[0].toLong(), lines[i + 1].left(10).toULongLong()});
    }
    return entries;
}

qulonglong startXRefOf(const QByteArray &pdf)
{
    // An updated PDF has one startxref per section, and the last one counts. The 9 skips the word
    // itself; the number is on the next line.
    const qsizetype at = pdf.lastIndexOf("startxref");
    return pdf.mid(at + 9).trimmed().split('\n').first().trimmed().toULongLong();
}

} // namespace

TEST(PDFCreationListener, PassesAPDFWithoutSpotColoursOnByteForByte)
{
    const QByteArray raw = plainPDF();
    auto recorder = std::make_shared<Recorder>();
    EXPECT_EQ(runThroughListener(raw, {}, recorder), raw);
    // The delegate heard every indirect object.
    const auto objects = std::count_if(recorder->events.begin(), recorder->events.end(),
                                       [](const QByteArray &e) { return e.startsWith("object "); });
    // Counts the heads of objects with generation 0. The leading " 0 " keeps "endobj" from
    // matching.
    EXPECT_EQ(objects, raw.count(" 0 obj"));
}

TEST(PDFCreationListener, TurnsSpotColoursIntoSeparationsInAnIncrementalUpdate)
{
    const QByteArray raw = spotPDF();
    const QByteArray out = runThroughListener(raw, {});
    ASSERT_TRUE(out.startsWith(raw)) << "the original bytes stay a prefix";
    // The checks below look at the appended part alone, because the original part still holds the
    // old objects.
    const QByteArray update = out.mid(raw.size());

    // Each of the two spaces and its profile: four objects, one subsection each.
    const auto entries = updateEntries(update);
    ASSERT_EQ(entries.size(), 4u) << update.constData();
    // Looks each offset up in the whole output, as a PDF reader would; an offset counted from the
    // start of the update would miss its object.
    for (const XRefEntry &entry : entries)
        EXPECT_TRUE(out.mid(qsizetype(entry.offset))
                        .startsWith(QByteArray::number(qlonglong(entry.number)) + " 0 obj"))
            << "entry of object " << entry.number << " at " << entry.offset;
    EXPECT_EQ(update.count("/Separation"), 2);
    // Each ink's profile object is replaced by null, beside the two rewritten colour spaces: 2 + 2
    // makes the four entries above.
    EXPECT_EQ(update.count("null\r\n"), 2);
    // The trailer links back to the original section and points at the new one.
    EXPECT_TRUE(update.contains("/Prev " + QByteArray::number(startXRefOf(raw))));
    EXPECT_EQ(startXRefOf(out), qulonglong(out.lastIndexOf("xref\r\n")));

    const QString path = save(out, QStringLiteral("spots-rewritten.pdf"));
    QString report;
    EXPECT_TRUE(qpdfCheck(path, &report)) << report.toStdString();
    EXPECT_FALSE(render(path).isNull());

    auto plates = separate(path);
    ASSERT_TRUE(plates.count(QStringLiteral("Deep Blue")) &&
                plates.count(QStringLiteral("Varnish")))
        << "plates: " << plates.size();
    const QImage &blue = plates[QStringLiteral("Deep Blue")];
    const QImage &lack = plates[QStringLiteral("Varnish")];
    // x 25 is in the full Deep Blue bar, 145 in the half one and 65 in the Varnish bar, where the
    // blue plate must be empty. The tolerance covers 8-bit pixels: a half tint stored as 127 or
    // 128 reads as 0.502 or 0.498.
    EXPECT_NEAR(ink(blue, 25, 50), 1.0, 0.02);
    EXPECT_NEAR(ink(blue, 145, 50), 0.5, 0.02);
    EXPECT_NEAR(ink(blue, 65, 50), 0.0, 0.02);
    EXPECT_NEAR(ink(lack, 65, 50), 1.0, 0.02);
    EXPECT_NEAR(ink(lack, 25, 50), 0.0, 0.02);
    // The process colour's bar runs from 90 to 120 and has 0.8 black, so this shows that ordinary
    // CMYK comes through the rewrite unchanged.
    EXPECT_NEAR(ink(plates[QStringLiteral("Black")], 105, 50), 0.8, 0.02);
    // Without the rewrite there is no such plate.
    EXPECT_FALSE(
        separate(save(raw, QStringLiteral("spots-raw.pdf"))).count(QStringLiteral("Deep Blue")));
}

TEST(PDFCreationListener, RegistrationSpotColourNamesAll)
{
    auto registration = VRNSpotColorSpace::registrationColorSpaceWithName(QStringLiteral("Passer"));
    const QByteArray raw = writePDF([&](PDFContext &c) {
        c.setFillColor(carrierColor(*registration, 1));
        c.fillRect(Rect(10, 10, 20, 20));
    });
    // Only the update is searched, since the original bytes still carry the profile the colour was
    // drawn with.
    const QByteArray update = runThroughListener(raw, {}).mid(raw.size());
    // The blank after /All is part of the check: it rules out a longer name that merely begins
    // with All.
    EXPECT_TRUE(update.contains("/Separation /All "));
    EXPECT_FALSE(update.contains("Passer"));
}

// Spot colour names reach the PDF as name objects whatever they hold.
TEST(PDFCreationListener, SpotColourNamesWithDelimitersAndNonASCIIStayOneName)
{
    // A slash, parentheses, angle brackets and blanks would each end a PDF name if written
    // plainly, and the last two letters take more than one byte in UTF-8.
    const QString name = QStringLiteral("A/B (C) >> D \u00e9\u00df");
    auto space = VRNSpotColorSpace::colorSpaceWithName(name, Color::deviceCMYK(0, 1, 0, 0), false);
    const QByteArray raw = writePDF([&](PDFContext &c) {
        c.setFillColor(carrierColor(*space, 1));
        c.fillRect(Rect(10, 10, 20, 20));
    });
    const QString path = save(runThroughListener(raw, {}), QStringLiteral("names.pdf"));
    QString report;
    EXPECT_TRUE(qpdfCheck(path, &report)) << report.toStdString();
    auto plates = separate(path);
    // The lookup uses the plain name, so it must survive both the listener's escaping and
    // Ghostscript's reading. The lambda lists the plates that were found and runs only when the
    // assertion fails.
    ASSERT_EQ(plates.count(name), 1u) << [&] {
        QStringList names;
        for (const auto &plate : plates)
            names << plate.first;
        return names.join(QStringLiteral(" | ")).toStdString();
    }();
    EXPECT_NEAR(ink(plates[name], 20, 20), 1.0, 0.02);
}

// What a carrier profile says is not trusted: a code is rewritten by the
// writer's rules or refused, so no received profile can add PDF syntax.
struct CarrierCase
{
    // Becomes part of the test's name and of the saved file's name, so it must be unique and made
    // of letters, digits or underscores.
    const char *label;
    // The text that follows the marker in the profile description.
    const char *code;
    const char *plate; // expected plate, or null when the code is refused
};

class CarrierCodes : public testing::TestWithParam<CarrierCase>
{
};

// Draws one square at full tint with a profile holding the case's code. Accepted and refused codes
// alike must leave a valid PDF; after that the two paths part.
TEST_P(CarrierCodes, AreRewrittenOrRefused)
{
    const CarrierCase &c = GetParam();
    auto carrier = ColorSpace::iccBased(carrierProfileWithCode(c.code));
    ASSERT_TRUE(carrier);
    const QByteArray raw = writePDF([&](PDFContext &context) {
        context.setFillColor(Color(carrier, {1}));
        context.fillRect(Rect(10, 10, 20, 20));
    });
    const QByteArray out = runThroughListener(raw, {});
    const QString path = save(out, QStringLiteral("carrier-%1.pdf").arg(QLatin1String(c.label)));
    QString report;
    EXPECT_TRUE(qpdfCheck(path, &report)) << report.toStdString();
    if (!c.plate) {
        // A refused code causes no update at all: the output equals the input, and the square
        // keeps its grey ICC colour.
        EXPECT_EQ(out, raw);
        return;
    }
    // Looks past the original bytes, which may hold the code as part of the profile.
    EXPECT_FALSE(out.mid(raw.size()).contains("pwned"));
    EXPECT_EQ(separate(path).count(QString::fromUtf8(c.plate)), 1u);
}

// In the accepted case #2F, #28 and #29 stand for a slash and two parentheses, hence the plate
// Lack/(matt). The others are refused for text after the closing bracket, for bare delimiters in
// the name, for a key outside the function's own, for one-number C0 and C1 where DeviceCMYK needs
// four, and for a dictionary in place of the array.
INSTANTIATE_TEST_SUITE_P(
    PDFCreationListener, CarrierCodes,
    testing::Values(
        CarrierCase{"escaped",
                    "[ /Separation /Lack#2F#28matt#29 /DeviceGray << /FunctionType 2 /Domain [0.0 "
                    "1.0] /Range [0.0 1.0] /N 1 /C0 [1.0] /C1 [0.000000] >> ]",
                    "Lack/(matt)"},
        CarrierCase{"breaksOut",
                    "[ /Separation /X /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1] "
                    "/C1 [0] >> ] endobj 1 0 obj << /Type /Catalog /pwned true >> endobj",
                    nullptr},
        CarrierCase{"unescapedName",
                    "[ /Separation /Lack/(matt) /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 "
                    "/C0 [1] /C1 [0] >> ]",
                    nullptr},
        CarrierCase{"extraKey",
                    "[ /Separation /X /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 /C0 [1] "
                    "/C1 [0] /JS (app.alert\\(1\\)) >> ]",
                    nullptr},
        CarrierCase{"wrongComponentCount",
                    "[ /Separation /X /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 /C0 [0] "
                    "/C1 [1] >> ]",
                    nullptr},
        CarrierCase{"notAnArray", "<< /pwned 1 >>", nullptr}),
    [](const testing::TestParamInfo<CarrierCase> &info) { return std::string(info.param.label); });

TEST(PDFCreationListener, SeparationCodesAreWrittenAnewAndStable)
{
    const QByteArray code =
        VRNPDFCreationListener::separationArrayFromPDFCode(deepBlue()->pdfCode());
    ASSERT_FALSE(code.isEmpty());
    // The blank in Deep Blue comes out as #20.
    EXPECT_TRUE(code.contains("/Deep#20Blue /DeviceCMYK"));
    // The written form is a fixed point: reading it back and writing it again gives the same
    // bytes.
    EXPECT_EQ(VRNPDFCreationListener::separationArrayFromPDFCode(QString::fromLatin1(code)), code);
    EXPECT_TRUE(VRNPDFCreationListener::separationArrayFromPDFCode(QStringLiteral("")).isEmpty());
    // An array that is cut short gives an empty result, not the part read so far.
    EXPECT_TRUE(VRNPDFCreationListener::separationArrayFromPDFCode(QStringLiteral("[ /Separation"))
                    .isEmpty());
}

// The same PDF cut into pieces in many ways: the listener reads and writes the
// same, and its delegate hears the same.
class Pieces : public testing::TestWithParam<int>
{
};

TEST_P(Pieces, DoNotChangeWhatTheListenerReadsOrWrites)
{
    Chunks chunks;
    // A positive parameter is a fixed piece size; otherwise its negated value seeds random sizes,
    // so -2 means seed 2. A size of 1 puts a cut between any two neighbouring bytes.
    const int pattern = GetParam();
    if (pattern > 0) {
        chunks = {size_t(pattern)};
    } else {
        std::mt19937 random(unsigned(-pattern));
        std::uniform_int_distribution<int> size(1, 97);
        // The sizes average 49 bytes, so 500 of them cover about 24,500 bytes before
        // runThroughListener starts over with the first.
        for (int i = 0; i < 500; ++i)
            chunks.push_back(size_t(size(random)));
    }
    // The first PDF leads to an update and the second passes unchanged, so both ways out of the
    // listener are tried with each pattern.
    for (const QByteArray *pdf : {&spotPDF(), &plainPDF()}) {
        auto whole = std::make_shared<Recorder>();
        auto cut = std::make_shared<Recorder>();
        const QByteArray expected = runThroughListener(*pdf, {}, whole);
        EXPECT_EQ(runThroughListener(*pdf, chunks, cut), expected);
        // Equal output alone could hide objects that were read differently but not rewritten; the
        // events compare the reading too.
        EXPECT_EQ(cut->events, whole->events);
    }
}

INSTANTIATE_TEST_SUITE_P(PDFCreationListener, Pieces,
                         testing::Values(1, 2, 3, 7, 64, 4096, -1, -2, -3),
                         [](const testing::TestParamInfo<int> &info) {
                             // A minus sign may not stand in a test's name, so -2 is shown as
                             // random2 and 7 as every7.
                             return info.param > 0 ? "every" + std::to_string(info.param)
                                                   : "random" + std::to_string(-info.param);
                         });

TEST(PDFCreationListener, DamagedOrCutPDFsPassThroughWithoutUpdate)
{
    const QByteArray raw = spotPDF();
    // Cut inside the body: passed on as it came, nothing appended.
    for (qsizetype cut : {qsizetype(9), raw.size() / 3, raw.size() / 2, raw.size() - 30})
        EXPECT_EQ(runThroughListener(raw.left(cut), {}), raw.left(cut)) << "cut at " << cut;
    // Valid white space the writer never uses, where the object numbers are
    // read: those objects are left alone, the file still goes out whole.
    QByteArray tabs = raw;
    // One byte replaces one byte, so the offsets in the cross-reference table still hold.
    tabs.replace(" 0 obj", "\t0 obj");
    EXPECT_EQ(runThroughListener(tabs, {}), tabs);
    QByteArray lineBreak = raw;
    // Finds the reference that follows the first /ICCBased, the link from a colour space to its
    // profile. Four bytes replace four, so offsets stay right and qpdf can still check the file.
    const qsizetype reference = lineBreak.indexOf(" 0 R", lineBreak.indexOf("/ICCBased"));
    lineBreak.replace(reference, 4, " 0\nR");
    const QByteArray out = runThroughListener(lineBreak, {});
    ASSERT_TRUE(out.startsWith(lineBreak));
    EXPECT_EQ(out.mid(lineBreak.size()).count("/Separation"), 1) << "the other space is rewritten";
    QString report;
    EXPECT_TRUE(qpdfCheck(save(out, QStringLiteral("linebreak.pdf")), &report))
        << report.toStdString();

    // Random damage: never a crash or a hang, never a byte lost or changed.
    std::mt19937 random(7);
    // The fixed seed above makes a failing round repeatable by its number.
    for (int round = 0; round < 150; ++round) {
        QByteArray damaged = raw;
        for (int i = 0; i < 4; ++i) {
            // The size is taken afresh for each edit, since an earlier one may have shortened the
            // data. An edit overwrites one byte or removes 0 to 39, so a round loses at most 4 *
            // 39 = 156 bytes.
            const auto at = qsizetype(random() % quint32(damaged.size()));
            if (random() % 2)
                damaged[at] = char(random() % 256);
            else
                damaged.remove(at, qsizetype(random() % 40));
        }
        const QByteArray out = runThroughListener(damaged, {size_t(1 + random() % 300)});
        // Asks for a prefix and not for equality: a colour space the damage missed may still be
        // rewritten and add an update.
        ASSERT_TRUE(out.startsWith(damaged)) << "round " << round;
    }
}

TEST(PDFCreationListener, DelegateChangesMediaBoxAndAddsReplacements)
{
    class Boxes : public VRNPDFCreationListenerDelegate
    {
    public:
        void creationListenerWillBeginPageWithMediaBox(VRNPDFCreationListener &,
                                                       Rect *mediaBox) override
        {
            *mediaBox = Rect(0, 0, 300, 150);
        }
        PDFObjectPtr creationListenerRenderedObject(VRNPDFCreationListener &,
                                                    const PDFObjectPtr &object) override
        {
            // Not every object holds a dictionary, so null has to be ruled out before the type is
            // read. Objects other than pages answer null and stay as they are.
            const PDFObjectPtr dictionary = object->firstDictionaryObject();
            if (!dictionary || dictionary->dictionaryRepresentation().value(
                                   QStringLiteral("Type")) != QStringLiteral("Page"))
                return nullptr;
            // The change goes into a deep copy, which leaves the object received from the listener
            // untouched; returning the copy makes it the replacement.
            PDFObjectPtr copy = object->deepCopy();
            // The value comes first and the key second. The four numbers are written as they
            // stand, so here they are the corners 10,10 and 190,90 and not an origin with a size.
            copy->firstDictionaryObject()->setObject(
                VRNPDFObject::arrayObjectWithRealRect(Rect(10, 10, 190, 90)),
                VRNPDFObject::nameObjectWithName(QStringLiteral("TrimBox")));
            return copy;
        }
    };
    auto listener = VRNPDFCreationListener::sharedListener();
    // Registration has to come before the context is made, because a context picks up the observer
    // when it is created.
    ASSERT_TRUE(listener->registerListener());
    listener->setDelegate(std::make_shared<Boxes>());
    QByteArray data;
    {
        PDFContext context(platform::PDFDataConsumer::forData(&data));
        context.beginPage(Rect(0, 0, 200, 100));
        drawSpots(context);
        ASSERT_TRUE(context.close());
    }
    // The delegate serves a single PDF; another one would need setDelegate again.
    EXPECT_FALSE(listener->delegate()) << "dropped at the end of the PDF";
    const QString path = save(data, QStringLiteral("boxes.pdf"));
    QString report;
    EXPECT_TRUE(qpdfCheck(path, &report)) << report.toStdString();
    QString info;
    testsupport::runProgram(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), path}, &info);
    // The page was begun with 200 x 100, so this size can only come from the delegate.
    EXPECT_TRUE(info.contains(QStringLiteral("300 x 150 pts"))) << info.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("TrimBox:\\s+10\\.00\\s+10\\.00\\s+190\\.00\\s+90\\.00"))
            .match(info)
            .hasMatch())
        << info.toStdString();
    // The spot colours are still rewritten when the delegate replaces objects in the same PDF.
    EXPECT_EQ(separate(path).count(QStringLiteral("Varnish")), 1u);
}

// Two PDFs written at once, interleaved on one thread and on two threads,
// each get their own update.
TEST(PDFCreationListener, KeepsSimultaneousPDFsApart)
{
    auto listener = VRNPDFCreationListener::sharedListener();
    ASSERT_TRUE(listener->registerListener());
    auto blue = deepBlue();
    auto lack = varnish();
    QByteArray first, second;
    {
        PDFContext a(platform::PDFDataConsumer::forData(&first));
        PDFContext b(platform::PDFDataConsumer::forData(&second));
        EXPECT_TRUE(listener->isListening());
        a.beginPage(Rect(0, 0, 100, 100));
        b.beginPage(Rect(0, 0, 100, 100));
        // Each round draws in both files in turn and then begins a new page in each, so the
        // writers' bytes reach the shared listener interleaved. Every file ends up with four
        // pages, the last one blank.
        for (int i = 0; i < 3; ++i) {
            a.setFillColor(carrierColor(*blue, 1));
            a.fillRect(Rect(10 + 20 * i, 10, 10, 10));
            b.setFillColor(carrierColor(*lack, 1));
            b.fillRect(Rect(10 + 20 * i, 10, 10, 10));
            a.beginPage(Rect(0, 0, 100, 100));
            b.beginPage(Rect(0, 0, 100, 100));
        }
        // Closed in the opposite order to the start, so the end of one PDF must not end the
        // listening for the other.
        ASSERT_TRUE(b.close());
        ASSERT_TRUE(a.close());
    }
    // Listening is over once no PDF is open, although the listener remains registered.
    EXPECT_FALSE(listener->isListening());
    QByteArray threaded[2];
    {
        // Each thread has its own context and its own slot of the array; what they share is the
        // registered listener and the two colour spaces, which they only read.
        auto write = [&](int which) {
            auto space = which == 0 ? blue : lack;
            PDFContext context(platform::PDFDataConsumer::forData(&threaded[which]));
            for (int page = 0; page < 20; ++page) {
                context.beginPage(Rect(0, 0, 100, 100));
                context.setFillColor(carrierColor(*space, 1));
                context.fillRect(Rect(10, 10, 50, 50));
            }
            context.close();
        };
        std::thread one(write, 0), two(write, 1);
        // Both threads must have ended before their arrays are read below.
        one.join();
        two.join();
    }
    const std::pair<const QByteArray *, const char *> results[] = {{&first, "Deep Blue"},
                                                                   {&second, "Varnish"},
                                                                   {&threaded[0], "Deep Blue"},
                                                                   {&threaded[1], "Varnish"}};
    int index = 0;
    for (const auto &[data, ink] : results) {
        const QString path = save(*data, QStringLiteral("apart%1.pdf").arg(++index));
        QString report;
        EXPECT_TRUE(qpdfCheck(path, &report)) << index << report.toStdString();
        auto plates = separate(path);
        EXPECT_EQ(plates.count(QString::fromLatin1(ink)), 1u) << index;
        // The sum shows that the file has its own ink and not the other one's: a mixed-up file
        // would give 2.
        EXPECT_EQ(
            plates.count(QStringLiteral("Deep Blue")) + plates.count(QStringLiteral("Varnish")), 1u)
            << index;
        // Starts after the first %%EOF, where the original ends. One ink means two entries, its
        // colour space and its profile, however many pages use it.
        EXPECT_EQ(updateEntries(data->mid(data->indexOf("%%EOF") + 5)).size(), 2u) << index;
    }
}

// A destination that stops taking bytes fails the file, also when only the
// update is refused.
TEST(PDFCreationListener, ReportsARefusedWriteAsAFailure)
{
    auto listener = VRNPDFCreationListener::sharedListener();
    ASSERT_TRUE(listener->registerListener());
    // The limit of 100 stops the file inside its body. The second limit takes the original to its
    // last byte and refuses the update from its first.
    for (qsizetype limit : {qsizetype(100), spotPDF().size()}) {
        QByteArray taken;
        auto destination =
            platform::PDFDataConsumer::withCallbacks([&](const char *bytes, size_t count) {
                // With a limit of 100, 90 bytes taken and 30 offered, the room is 10 and 10 is
                // returned. Taking fewer bytes than offered is how a destination reports refusal.
                const size_t room = size_t(std::max<qsizetype>(0, limit - taken.size()));
                const size_t n = std::min(room, count);
                taken.append(bytes, qsizetype(n));
                return n;
            });
        platform::PDFContext::Options options;
        // Needed for the second limit: only deterministic output has the same length and bytes as
        // spotPDF.
        options.writer.deterministic = true;
        PDFContext context(destination, options);
        context.beginPage(Rect(0, 0, 200, 100));
        drawSpots(context);
        platform::Error error;
        EXPECT_FALSE(context.close(&error)) << "limit " << limit;
        // What was accepted is exactly the beginning of the PDF, with no byte skipped or repeated
        // around the refusal.
        EXPECT_EQ(taken, spotPDF().left(limit));
    }
}

TEST(PDFCreationListener, RegistrationLastsAndReportsItself)
{
    auto listener = VRNPDFCreationListener::sharedListener();
    EXPECT_TRUE(listener->registerListener());
    // Registering again is allowed and answers true as well.
    EXPECT_TRUE(listener->registerListener());
    EXPECT_TRUE(listener->hasBeenRegistered());
    // Answers true, yet the PDF written next still gets its update: registration cannot be undone.
    EXPECT_TRUE(listener->unregisterListener());
    QByteArray data;
    {
        platform::PDFContext::Options options;
        options.writer.deterministic = true;
        // There is no call to close here; the destructor at the end of the block finishes the
        // file, which is why the data is read only after it.
        PDFContext context(platform::PDFDataConsumer::forData(&data), options);
        context.beginPage(Rect(0, 0, 200, 100));
        drawSpots(context);
    }
    EXPECT_TRUE(data.startsWith(spotPDF()));
    EXPECT_GT(data.size(), spotPDF().size()) << "still listening after unregistering";

    // This listener has no PDF in progress, so asking for the current object's type throws, while
    // putting zero bytes simply answers 0.
    auto bare = platform::create<VRNPDFCreationListener>();
    EXPECT_THROW(bare->currentObjectType(), platform::Exception);
    EXPECT_EQ(bare->putBytes("x", 0), 0u);
    // A replacement must have the type of the object it stands for, and null for an indirect
    // object does not. The line after the call is reached only if nothing was thrown.
    auto object = VRNPDFObject::objectWithType(VRNObjectTypeIndirectObject, "1 0 obj");
    try {
        bare->addReplacementObject(VRNPDFObject::nullObject(), object);
        ADD_FAILURE() << "a replacement of another type is refused";
    } catch (const platform::Exception &e) {
        EXPECT_EQ(e.name(), QStringLiteral("Cannot override object"));
    }
}
