/*
 * Turns a font's bytes into the objects that embed it in a PDF, cut down to the glyphs shown.
 * create loads the program through HarfBuzz and reads the advances; useGlyph then records glyph
 * ids with their texts; write derives the subset, its tag, the widths and the ToUnicode map from
 * that one record, so it has to come after the last use. The loaded faces are shared read-only
 * with fonts made by withNoUses, whose own records come back through takeUsesOf.
 */
#include "PDFFont.h"

#include "PDF/PDFWriter.h"

#include <QCryptographicHash>
#include <QFile>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace platform {

// Owns the HarfBuzz objects over one font program. Held through a shared_ptr, it lives as long as
// the last PDFFont made on it.
struct PDFFont::Faces
{
    QByteArray data; // the blob points into this
    hb_blob_t *blob = nullptr;
    hb_face_t *face = nullptr;
    hb_font_t *font = nullptr;
    // Every glyph's advance in font units, read once: text showing asks for
    // the advance of each glyph it shows.
    std::vector<hb_position_t> advances;
    // The body runs before the members are destroyed, so the blob is released while its bytes
    // still exist. HarfBuzz's destroy calls accept null, which is needed when create gives up
    // before making the font.
    ~Faces()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
};

namespace {

// Font tables are big-endian. The bytes are made unsigned first, or a negative char would spread
// its sign over the high byte. FF 38 gives 0xFF38, which is -200.
int16_t readInt16(const char *p)
{
    return int16_t((uint8_t(p[0]) << 8) | uint8_t(p[1]));
}

// Where the 'head' table keeps the bounding box (xMin, yMin, xMax, yMax as
// 16-bit integers), and the length of the table.
constexpr unsigned HeadBoundingBoxOffset = 36;
// A stem width for fonts whose hints are not read (it only guides readers'
// hinting of unhinted text).
constexpr int AssumedStemWidth = 80;

// The font's bounding box from its 'head' table, in font units.
bool headBoundingBox(hb_face_t *face, int box[4])
{
    hb_blob_t *head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const char *data = hb_blob_get_data(head, &length);
    // Asks for 36 + 4 * 2 = 44 bytes. With a shorter or absent table, box keeps what the caller
    // put there.
    bool ok = data && length >= HeadBoundingBoxOffset + 4 * sizeof(int16_t);
    if (ok)
        for (int i = 0; i < 4; ++i)
            box[i] = readInt16(data + HeadBoundingBoxOffset + sizeof(int16_t) * i);
    hb_blob_destroy(head);
    return ok;
}

// Drops what a PDF name would have to escape instead of escaping it: "My Font#1" becomes
// "MyFont1".
QByteArray sanitizedPostScriptName(QByteArray name)
{
    // Only regular name bytes; a font without a PostScript name still gets one.
    QByteArray out;
    for (char c : name)
        if (c > 0x20 && c < 0x7F && !QByteArray("()<>[]{}/%#").contains(c))
            out.append(c);
    return out.isEmpty() ? QByteArray("Font") : out;
}

} // namespace

std::unique_ptr<PDFFont> PDFFont::create(const QByteArray &fontData, int faceIndex,
                                         PDFReference reference)
{
    if (fontData.isEmpty())
        return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<PDFFont> font(new PDFFont);
    font->m_reference = reference;
    auto shared = std::make_shared<Faces>();
    font->m_faces = shared;
    Faces &faces = *shared;
    // Stored before the blob is made: the read-only blob refers to these bytes without copying
    // them, so they must live as long as the faces.
    faces.data = fontData;
    faces.blob = hb_blob_create(faces.data.constData(), unsigned(faces.data.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    faces.face = hb_face_create(faces.blob, unsigned(faceIndex));
    // HarfBuzz answers unreadable data with an empty face, not with null, so a glyph count of zero
    // is the sign of failure.
    if (hb_face_get_glyph_count(faces.face) == 0)
        return nullptr;
    faces.font = hb_font_create(faces.face);
    font->m_unitsPerEm = int(hb_face_get_upem(faces.face));
    // With the scale equal to the units per em, positions come out in plain font units. The factor
    // 1000 / m_unitsPerEm used for widths and metrics relies on this.
    hb_font_set_scale(faces.font, font->m_unitsPerEm, font->m_unitsPerEm);
    const unsigned glyphCount = hb_face_get_glyph_count(faces.face);
    // The batch call below takes its glyph ids from an array, hence this list of 0, 1, 2 and so
    // on.
    std::vector<hb_codepoint_t> glyphs(glyphCount);
    for (unsigned g = 0; g < glyphCount; ++g)
        glyphs[g] = g;
    faces.advances.resize(glyphCount);
    hb_font_get_glyph_h_advances(faces.font, glyphCount, glyphs.data(), sizeof(hb_codepoint_t),
                                 faces.advances.data(), sizeof(hb_position_t));

    // A 'CFF ' table with content means CFF outlines. The answer later picks the descendant's
    // subtype, the key and dictionary of the font file, and whether a CIDToGIDMap is written.
    hb_blob_t *cff = hb_face_reference_table(faces.face, HB_TAG('C', 'F', 'F', ' '));
    font->m_cff = hb_blob_get_length(cff) > 0;
    hb_blob_destroy(cff);

    char name[256];
    unsigned size = sizeof name;
    // Zero means the font has no such name; the empty text then becomes "Font" when sanitized.
    // size holds the room in the buffer on the way in, so a longer name is cut to fit.
    if (hb_ot_name_get_utf8(faces.face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size,
                            name) == 0)
        name[0] = 0;
    font->m_postScriptName = sanitizedPostScriptName(QByteArray(name));
    font->useGlyph(NotDefGlyph); // always kept
    return font;
}

std::unique_ptr<PDFFont> PDFFont::fromFile(const QString &file, int faceIndex,
                                           const std::function<PDFReference()> &reference)
{
    QFile fontFile(file);
    if (!fontFile.open(QIODevice::ReadOnly))
        return nullptr;
    return create(fontFile.readAll(), faceIndex, reference());
}

PDFFont::~PDFFont() = default;

// Takes over the facts create read and shares the faces instead of loading them again.
// m_textOfUsed must not be copied along: its pointers lead into this font's own m_used.
std::unique_ptr<PDFFont> PDFFont::withNoUses() const
{
    std::unique_ptr<PDFFont> font(new PDFFont);
    font->m_faces = m_faces;
    font->m_reference = m_reference;
    font->m_postScriptName = m_postScriptName;
    font->m_cff = m_cff;
    font->m_unitsPerEm = m_unitsPerEm;
    font->useGlyph(NotDefGlyph);
    return font;
}

// If glyph 36 has the text "A" here, another font that used it for "A", or without a text, agrees;
// one that used it for "B" does not. A glyph unknown here, or known without a text, is no
// conflict.
bool PDFFont::agreesWithUsesOf(const PDFFont &other) const
{
    for (const auto &[glyph, text] : other.m_used) {
        if (text.isEmpty())
            continue;
        const auto it = m_used.find(glyph);
        if (it != m_used.end() && !it->second.isEmpty() && it->second != text)
            return false;
    }
    return true;
}

void PDFFont::takeUsesOf(const PDFFont &other)
{
    // A glyph keeps the text of its first use with one: the other font's
    // first text of a glyph is what its uses would have left here.
    for (const auto &[glyph, text] : other.m_used)
        useGlyph(glyph, text);
}

// Ids past the table read at creation go to HarfBuzz, so no id reads outside the vector.
int PDFFont::advance(unsigned glyph) const
{
    const std::vector<hb_position_t> &advances = m_faces->advances;
    return glyph < advances.size() ? int(advances[glyph])
                                   : int(hb_font_get_glyph_h_advance(m_faces->font, glyph));
}

// m_used is the record, and m_textOfUsed an index of pointers into it that spares repeated uses
// the tree search. The pointers stay good because std::map does not move its nodes on insertion
// and nothing here erases one. Calls for glyph 36 without a text, then with "A", then with "B"
// leave "A".
void PDFFont::useGlyph(unsigned glyph, QStringView text)
{
    // Nothing changes for a glyph used already with a text, or for one used
    // again without one.
    if (glyph < m_textOfUsed.size()) {
        if (QString *known = m_textOfUsed[glyph]) {
            if (glyph == NotDefGlyph || text.isEmpty() || !known->isEmpty())
                return;
            *known = text.toString();
            return;
        }
    }
    const auto [it, added] =
        m_used.try_emplace(glyph, glyph == NotDefGlyph ? QString() : text.toString());
    // A glyph below 65536 that is already in m_used has returned above, so this fills in a late
    // text only for ids outside the index.
    if (!added && it->second.isEmpty() && glyph != NotDefGlyph && !text.isEmpty())
        it->second = text.toString();
    // Glyph ids beyond two bytes (which no font has) stay out of the index.
    constexpr unsigned IndexedGlyphs = 1u << 16;
    if (glyph >= IndexedGlyphs)
        return;
    // Grows at least twofold so that rising ids do not resize each time, but never past 65536
    // slots. From 100 slots, glyph 120 gives max(121, 200) = 200 and glyph 500 gives 501. New
    // slots are null, meaning not used.
    if (glyph >= m_textOfUsed.size())
        m_textOfUsed.resize(
            std::min<std::size_t>(IndexedGlyphs,
                                  std::max<std::size_t>(glyph + 1, m_textOfUsed.size() * 2)),
            nullptr);
    m_textOfUsed[glyph] = &it->second;
}

// The view points into m_used, so it must not be held across a useGlyph call that gives this glyph
// its first text. An unused glyph and one used without a text both answer with an empty view.
QStringView PDFFont::textOfGlyph(unsigned glyph) const
{
    if (glyph < m_textOfUsed.size()) {
        const QString *text = m_textOfUsed[glyph];
        return text ? QStringView(*text) : QStringView();
    }
    // Past the end of the index a glyph is either unused or has an id of 65536 or more; the tree
    // tells which.
    const auto it = m_used.find(glyph);
    return it == m_used.end() ? QStringView() : QStringView(it->second);
}

// Writes exactly four characters and no terminating zero, so out needs room for four. Glyph 300 is
// 0x012C and comes out as 012C; bits above the lower sixteen are dropped.
char *PDFFont::writeGlyph(char *out, unsigned glyph)
{
    static const char hex[] = "0123456789ABCDEF";
    out[0] = hex[(glyph >> 12) & 15];
    out[1] = hex[(glyph >> 8) & 15];
    out[2] = hex[(glyph >> 4) & 15];
    out[3] = hex[glyph & 15];
    return out + 4;
}

void PDFFont::appendGlyph(QByteArray &out, unsigned glyph)
{
    char digits[4];
    out.append(digits, writeGlyph(digits, glyph) - digits);
}

// The same name and the same set of glyphs give the same tag, whatever the order of use, because
// std::map walks its ids in rising order. The texts do not enter the hash.
QByteArray PDFFont::subsetTag() const
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(m_postScriptName);
    for (const auto &[glyph, text] : m_used) {
        uint32_t g = glyph;
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&g), sizeof g));
    }
    QByteArray digest = hash.result();
    QByteArray tag;
    // Each of the first six digest bytes picks a letter: 200 % 26 = 18 gives 'S'. The byte is made
    // unsigned first, as a negative remainder would fall before 'A'.
    for (int i = 0; i < 6; ++i)
        tag.append(char('A' + uint8_t(digest[i]) % 26));
    return tag;
}

// Answers with an empty array on failure, which write tests for. The glyph set always holds
// NotDefGlyph, since both ways of making a font record it at once.
QByteArray PDFFont::subsetProgram() const
{
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    // This set belongs to the input and goes away with it, so it is not destroyed here. The same
    // holds for the set of dropped tables below.
    hb_set_t *glyphs = hb_subset_input_glyph_set(input);
    for (const auto &entry : m_used)
        hb_set_add(glyphs, entry.first);
    // Keeping the glyph ids lets content streams show the ids of the original
    // font; layout tables are of no use inside a PDF.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING |
                                         HB_SUBSET_FLAGS_DESUBROUTINIZE);
    hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag :
         {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
          HB_TAG('k', 'e', 'r', 'n'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
          HB_TAG('M', 'A', 'T', 'H')})
        hb_set_add(drop, tag);
    hb_face_t *subset = hb_subset_or_fail(m_faces->face, input);
    // Released before the result is tested, so the failure path does not leak it.
    hb_subset_input_destroy(input);
    if (!subset)
        return {};
    hb_blob_t *blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char *data = hb_blob_get_data(blob, &length);
    // Copies the bytes, because the blob that owns them is released next.
    QByteArray program(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    return program;
}

QByteArray PDFFont::toUnicodeCMap() const
{
    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Gathered first because each section states its count before its entries. With 250 mapped
    // glyphs the loop below writes sections of 100, 100 and 50.
    std::vector<std::pair<unsigned, QString>> mapped;
    for (const auto &[glyph, text] : m_used)
        if (!text.isEmpty() && glyph != NotDefGlyph)
            mapped.emplace_back(glyph, text);
    // A CMap section holds at most 100 entries.
    constexpr size_t SectionSize = 100;
    for (size_t start = 0; start < mapped.size(); start += SectionSize) {
        size_t count = std::min(SectionSize, mapped.size() - start);
        cmap.append(QByteArray::number(qulonglong(count)) + " beginbfchar\n");
        for (size_t i = start; i < start + count; ++i) {
            cmap.append('<');
            appendGlyph(cmap, mapped[i].first);
            cmap.append("> <");
            // Each UTF-16 unit becomes four digits, so a ligature's "fi" is written <00660069> and
            // a character beyond 0xFFFF as its surrogate pair.
            for (QChar c : mapped[i].second)
                appendGlyph(cmap, c.unicode());
            cmap.append(">\n");
        }
        cmap.append("endbfchar\n");
    }
    cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    return cmap;
}

// Widths of runs of consecutive glyph ids: [first [w1 w2 ...] ...], in
// thousandths of an em.
PDFObject PDFFont::widthsArray() const
{
    // For 2048 units per em, an advance of 1139 becomes 1139 * 1000 / 2048 = 556.15, rounded to
    // 556.
    const double scale = 1000.0 / m_unitsPerEm;
    PDFObject widths = PDFObject::array();
    PDFObject run;
    unsigned previous = 0;
    bool open = false;
    for (const auto &entry : m_used) {
        double width = std::round(advance(entry.first) * scale);
        // A gap in the ids closes the run and starts another. Glyphs 0, 36, 37 and 40 give [0 [a]
        // 36 [b c] 40 [d]]. This needs the rising order in which m_used is walked.
        if (!open || entry.first != previous + 1) {
            if (open)
                widths.append(run);
            widths.append(PDFObject(int64_t(entry.first)));
            run = PDFObject::array();
            open = true;
        }
        run.append(PDFObject(width));
        previous = entry.first;
    }
    // The loop stores a run only when the next one begins, so the last is still pending here.
    if (open)
        widths.append(run);
    return widths;
}

// Objects are written from the inside out, because each dictionary needs the reference of the one
// it names: font file, descriptor, descendant, ToUnicode map, then the Type0 font. The subset is
// made first, so a failure returns before the writer has been given anything.
bool PDFFont::write(PDFWriter &writer, QString *reason) const
{
    QByteArray program = subsetProgram();
    if (program.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("its outlines could not be cut down to the %1 glyphs used")
                          .arg(m_used.size());
        return false;
    }
    const double scale = 1000.0 / m_unitsPerEm;
    QByteArray baseName = subsetTag() + '+' + m_postScriptName;

    PDFObject fileDictionary = PDFObject::dictionary();
    // A FontFile3 stream names its format in Subtype, while a FontFile2 stream gives the length of
    // the program before compression in Length1.
    if (m_cff)
        fileDictionary.set("Subtype", PDFObject::name("OpenType"));
    else
        fileDictionary.set("Length1", PDFObject(int64_t(program.size())));
    PDFReference fontFile =
        writer.addStream(fileDictionary, program, PDFWriter::StreamEncoding::Flate);

    // These values stand when the 'head' table cannot be used. Like the real ones they are taken
    // as font units and scaled below.
    int box[4] = {0, 0, 1000, 1000};
    headBoundingBox(m_faces->face, box);
    hb_position_t ascender = 0, descender = 0, capHeight = 0;
    hb_ot_metrics_get_position(m_faces->font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
    hb_ot_metrics_get_position(m_faces->font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
    // A font that states no cap height is given its ascender instead.
    if (!hb_ot_metrics_get_position(m_faces->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight))
        capHeight = ascender;
    float italicAngle = hb_style_get_value(m_faces->font, HB_STYLE_TAG_SLANT_ANGLE);

    PDFObject descriptor = PDFObject::dictionary({
        {"Type", PDFObject::name("FontDescriptor")},
        {"FontName", PDFObject::name(baseName)},
        {"Flags", PDFObject(4)}, // symbolic: glyphs are addressed by id, not by a standard encoding
        {"FontBBox",
         PDFObject::realArray({std::round(box[0] * scale), std::round(box[1] * scale),
                               std::round(box[2] * scale), std::round(box[3] * scale)})},
        {"ItalicAngle", PDFObject(double(italicAngle))},
        {"Ascent", PDFObject(std::round(ascender * scale))},
        {"Descent", PDFObject(std::round(descender * scale))},
        {"CapHeight", PDFObject(std::round(capHeight * scale))},
        {"StemV", PDFObject(AssumedStemWidth)},
        {m_cff ? "FontFile3" : "FontFile2", fontFile},
    });
    PDFReference descriptorReference = writer.addObject(descriptor);

    PDFObject descendant = PDFObject::dictionary({
        {"Type", PDFObject::name("Font")},
        {"Subtype", PDFObject::name(m_cff ? "CIDFontType0" : "CIDFontType2")},
        {"BaseFont", PDFObject::name(baseName)},
        {"CIDSystemInfo", PDFObject::dictionary({{"Registry", PDFObject::string("Adobe")},
                                                 {"Ordering", PDFObject::string("Identity")},
                                                 {"Supplement", PDFObject(0)}})},
        {"FontDescriptor", descriptorReference},
        {"DW", PDFObject(std::round(advance(0) * scale))},
        {"W", widthsArray()},
    });
    // Content streams show glyph ids as CIDs, and the subset keeps the ids, so the map for
    // TrueType outlines is the identity. The key has no place in a CIDFontType0.
    if (!m_cff)
        descendant.set("CIDToGIDMap", PDFObject::name("Identity"));
    PDFReference descendantReference = writer.addObject(descendant);
    PDFReference toUnicode = writer.addStream(PDFObject::dictionary(), toUnicodeCMap());

    // Fills the reference handed to create, by which pages can name the font before it is written.
    writer.writeObject(m_reference,
                       PDFObject::dictionary({
                           {"Type", PDFObject::name("Font")},
                           {"Subtype", PDFObject::name("Type0")},
                           {"BaseFont", PDFObject::name(baseName)},
                           {"Encoding", PDFObject::name("Identity-H")},
                           {"DescendantFonts", PDFObject::array({descendantReference})},
                           {"ToUnicode", toUnicode},
                       }));
    return true;
}

} // namespace platform
