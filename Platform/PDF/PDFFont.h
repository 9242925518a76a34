#pragma once

#include "PDF/PDFObject.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform {

class PDFWriter;

// One font embedded into a PDF as a CID-keyed composite font: a Type0 font with
// the Identity-H encoding over a CIDFontType2 (TrueType outlines) or
// CIDFontType0 (CFF outlines, embedded as OpenType) descendant. Content streams
// show glyphs by their glyph id (two bytes each). When the file is finished the
// font program is cut down to the glyphs used (keeping their ids) and written
// with widths, a font descriptor and a ToUnicode map, under a subset name
// "ABCDEF+PostScriptName".
class PDFFont
{
public:
    // Null when the data are not a font HarfBuzz can read.
    static std::unique_ptr<PDFFont> create(const QByteArray &fontData, int faceIndex,
                                           PDFReference reference);
    // The font of a file; the reference is asked for once the file is open.
    // Null when the file cannot be read or is not a font.
    static std::unique_ptr<PDFFont> fromFile(const QString &file, int faceIndex,
                                             const std::function<PDFReference()> &reference);
    ~PDFFont();
    PDFFont(const PDFFont &) = delete;
    PDFFont &operator=(const PDFFont &) = delete;

    // A font on the same font program (shared, read-only, so the two may be
    // used on different threads) that has used no glyph yet: one page's uses,
    // gathered away from the file's font and given to it later with
    // takeUsesOf().
    std::unique_ptr<PDFFont> withNoUses() const;
    // True when every glyph the other font used with a text has that text
    // here too, or none yet: text showing decided on the other font's uses
    // alone then shows what it would have shown on this font's.
    bool agreesWithUsesOf(const PDFFont &other) const;
    // Records the other font's uses as if made here.
    void takeUsesOf(const PDFFont &other);

    PDFReference reference() const { return m_reference; }
    QByteArray postScriptName() const { return m_postScriptName; }
    bool hasCFFOutlines() const { return m_cff; }
    int unitsPerEm() const { return m_unitsPerEm; }
    // Advance width of a glyph in font units.
    int advance(unsigned glyph) const;

    // The glyph a font shows for characters it has no glyph of.
    static constexpr unsigned NotDefGlyph = 0;

    // Records a glyph as used; `text` is what the glyph stands for (may be
    // empty, and several glyphs may share a text, for ligatures the first).
    // NotDefGlyph stands for many characters and is never given a text: its
    // text reaches a PDF through a marked-content span's ActualText.
    void useGlyph(unsigned glyph, QStringView text = {});
    // The text the ToUnicode map gives the glyph: that of its first use with
    // a text. A glyph shown for another text (one glyph of a font may show
    // several characters) reaches a PDF's text through an ActualText span.
    QStringView textOfGlyph(unsigned glyph) const;
    // The glyph id as the two bytes a content stream shows.
    static void appendGlyph(QByteArray &out, unsigned glyph);
    // The same four hex digits written at out; answers their end.
    static char *writeGlyph(char *out, unsigned glyph);

    // The subset tag: six capital letters that depend on the glyphs used.
    QByteArray subsetTag() const;
    // Writes the font's objects (the Type0 font at `reference()`). False with
    // the reason when the font program cannot be cut down to the glyphs used.
    bool write(PDFWriter &writer, QString *reason = nullptr) const;

private:
    PDFFont() = default;
    QByteArray subsetProgram() const;
    QByteArray toUnicodeCMap() const;
    PDFObject widthsArray() const;

    struct Faces;
    std::shared_ptr<const Faces> m_faces;
    PDFReference m_reference;
    QByteArray m_postScriptName;
    bool m_cff = false;
    int m_unitsPerEm = 1000;
    std::map<unsigned, QString> m_used; // glyph id -> text
    // The text of each used glyph in m_used, by glyph id (null: not used):
    // text showing asks for every glyph it shows, and a tree lookup cost
    // more than the rest of showing it.
    std::vector<QString *> m_textOfUsed;
};

} // namespace platform
