#pragma once

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "PDF/PDFObject.h"
#include "Runtime/Error.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace platform {

class Image;
class PDFFont;
class PDFImportedDocument;
class PDFWriter;
struct PlacedPDFPage;

// What a content stream can name in its resource dictionary.
enum class PDFResourceKind { ColorSpace, ExtGState, Image, Form, Pattern, Shading, Font };

// A resource as a content stream uses it: its name in the resource dictionary
// (under the kind's category) and the indirect object it names.
struct PDFResource
{
    PDFResourceKind kind = PDFResourceKind::ColorSpace;
    QByteArray name;
    PDFReference reference;

    bool isNull() const { return reference.isNull(); }
    // The resource dictionary's entry that holds this kind ("XObject", ...).
    static const char *category(PDFResourceKind kind);
};

// Gives resource names unique within one file, with a prefix per kind
// ("CS1", "GS1", "Im1", "Fm1", "P1", "Sh1", "F1").
class PDFResourceNames
{
public:
    QByteArray allocate(PDFResourceKind kind);

private:
    static constexpr size_t KindCount = size_t(PDFResourceKind::Font) + 1;
    std::array<int, KindCount> m_counters{};
};

// The document-wide resources of one PDF file: colour spaces, graphics-state
// dictionaries, images, tiling patterns, fonts and the forms of placed PDF
// pages. Each is written once into the writer, the first time it is asked
// for, and keeps its name for the whole file. Content-stream writing is the
// caller's: it names what it uses in the resource dictionary of its page,
// form or pattern cell.
class PDFResources
{
public:
    // The contents of one tiling pattern's cell: its content stream and its
    // resource dictionary.
    struct PatternCell
    {
        QByteArray content;
        PDFObject resources;
    };
    using PatternCellDrawer = std::function<PatternCell(const Pattern &pattern)>;

    explicit PDFResources(PDFWriter &writer);
    ~PDFResources();
    PDFResources(const PDFResources &) = delete;
    PDFResources &operator=(const PDFResources &) = delete;

    // A name for a resource that is not shared (a shading, a layer's form).
    QByteArray newName(PDFResourceKind kind) { return m_names.allocate(kind); }

    // The value that names a colour space in a PDF object: a device space's
    // name or a reference to the written space.
    PDFObject colorSpaceValue(const ColorSpacePtr &space);
    // A space that is not a device space, written once.
    PDFResource colorSpace(const ColorSpacePtr &space);
    // Constant alpha (rounded to thousandths), blend mode and a luminosity
    // soft mask (none when null).
    PDFResource extGState(double fillAlpha, double strokeAlpha, BlendMode blend,
                          PDFReference softMask = {});
    // An image with its soft mask; the same pixels are written once.
    PDFResource image(const Image &image);
    // A tiling pattern, its cell drawn by `drawCell` the first time.
    PDFResource pattern(const PatternPtr &pattern, const PatternCellDrawer &drawCell);
    // The font of a glyph run (by file and face index); null when the file
    // cannot be read as a font (logged once per font).
    PDFFont *font(const QString &file, int faceIndex, QByteArray *name);
    // The form of one box of a placed PDF page; null when the file or page
    // cannot be read (logged once).
    PDFResource placedPage(const PlacedPDFPage &page);

    // What tells graphics-state dictionaries apart: two requests with the
    // same key are given the same dictionary.
    static std::array<int, 3> extGStateKey(double fillAlpha, double strokeAlpha, BlendMode blend);

    // Writes every font used. False with an error naming each font that could
    // not be read or embedded (its text then shows nothing).
    bool writeFonts(Error *error);

private:
    PDFResource writtenColorSpace(const ColorSpacePtr &space);

    struct ExtGStateKey
    {
        int fillAlpha, strokeAlpha, blend;
        PDFReference softMask;
        auto operator<=>(const ExtGStateKey &) const = default;
    };
    struct ImageKey
    {
        const char *data;
        qsizetype size;
        const char *alpha;
        int width, height;
        auto operator<=>(const ImageKey &) const = default;
    };
    struct CachedImage
    {
        QByteArray keepData, keepAlpha; // hold the bytes keyed on so their addresses stay unique
        PDFResource resource;
    };
    struct FontEntry
    {
        std::unique_ptr<PDFFont> font; // null: the file cannot be read
        QByteArray name;
    };

    PDFWriter &m_writer;
    PDFResourceNames m_names;
    std::map<QByteArray, PDFResource> m_colorSpaces; // by description
    std::map<ExtGStateKey, PDFResource> m_extGStates;
    std::map<ImageKey, CachedImage> m_images;
    std::map<const Pattern *, std::pair<PatternPtr, PDFResource>> m_patterns;
    std::map<std::pair<QString, int>, FontEntry> m_fonts;
    std::map<QString, std::unique_ptr<PDFImportedDocument>> m_placedDocuments;
    std::map<std::tuple<QString, int, int>, PDFResource> m_placedForms;
};

} // namespace platform
