/*
 * Turns colour spaces, graphics states, images, patterns, fonts and placed pages into objects of
 * one PDF file. A request builds a key, looks it up in the map for its kind and, on a miss, makes
 * the resource, gives it a name and stores it, so later requests get the same name and reference.
 * Images and patterns are keyed by address, so their entries hold on to what the address points
 * at. Fonts take two steps: font() opens and names them while text is drawn, and writeFonts()
 * embeds them, so it has to come after the last font() call. Failed fonts and placed pages are
 * stored as well.
 */
#include "PDFResources.h"

#include "Graphics/Image.h"
#include "Graphics/Pattern.h"
#include "Graphics/PictureReading.h"
#include "Graphics/PlacedPDFPage.h"
#include "PDF/PDFBufferSink.h"
#include "PDF/PDFContext.h"
#include "PDF/PDFFlateSink.h"
#include "PDF/PDFFont.h"
#include "PDF/PDFImportedDocument.h"
#include "PDF/PDFWriter.h"
#include "Runtime/Log.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <cmath>

namespace platform {

namespace {

// Alpha in graphics-state dictionaries is kept in thousandths, so alphas that
// differ by less share one dictionary.
constexpr double AlphaSteps = 1000;
// How many bytes of a JPEG file are searched for the segment that marks
// inverted CMYK.
constexpr qsizetype JPEGHeaderSearchLength = 4096;

// Takes lists whose length is known only at run time, such as a tint's components, which the
// initializer list of PDFObject::realArray cannot. An empty list gives an empty array.
PDFObject numbers(const std::vector<double> &values)
{
    PDFObject array = PDFObject::array();
    for (double v : values)
        array.append(PDFObject(v));
    return array;
}

template <size_t N> PDFObject numbers(const std::array<double, N> &values)
{
    return numbers(std::vector<double>(values.begin(), values.end()));
}

// Any count other than 1 or 3 is taken as four components. The result has to agree with the N
// entry written beside it for an ICC profile.
const char *deviceSpaceName(int components)
{
    return components == 1 ? "DeviceGray" : components == 3 ? "DeviceRGB" : "DeviceCMYK";
}

// A key that tells colour spaces apart by what is written for them.
QByteArray colorSpaceKey(const ColorSpacePtr &space)
{
    // The kind comes first, so equal parameter bytes of two different kinds cannot give the same
    // key.
    QByteArray key = QByteArray::number(int(space->kind())) + ':';
    switch (space->kind()) {
    case ColorSpace::Kind::CalibratedGray: {
        const auto &p = space->calibratedGrayParameters();
        // The parameters are compared as raw memory, which works only while the struct holds plain
        // values: a pointer or container member would put an address into the key.
        key += QByteArray(reinterpret_cast<const char *>(&p), sizeof p);
        break;
    }
    case ColorSpace::Kind::CalibratedRGB: {
        const auto &p = space->calibratedRGBParameters();
        key += QByteArray(reinterpret_cast<const char *>(&p), sizeof p);
        break;
    }
    case ColorSpace::Kind::ICCBased:
        // The digest stands in for the profile, so the key stays short however large the profile
        // is.
        key += QCryptographicHash::hash(space->iccProfile(), QCryptographicHash::Md5);
        break;
    case ColorSpace::Kind::Separation:
        // The zero byte marks where the ink's name ends and the alternate space's own key begins.
        // The tint values follow with 17 significant digits, enough to tell any two different
        // doubles apart, so two inks with the same name but slightly different tints stay
        // separate.
        key += space->separationName().toUtf8() + '\0' + colorSpaceKey(space->alternate());
        for (double v : space->fullTint())
            key += QByteArray::number(v, 'g', 17) + ',';
        break;
    default:
        break;
    }
    return key;
}

// The entries that colour images and their soft masks have in common. Filter, Decode, Interpolate
// and SMask are added by the caller where they apply.
PDFObject imageDictionary(int width, int height, PDFObject colorSpace, int bitsPerComponent)
{
    return PDFObject::dictionary({
        {"Type", PDFObject::name("XObject")},
        {"Subtype", PDFObject::name("Image")},
        {"Width", PDFObject(width)},
        {"Height", PDFObject(height)},
        {"ColorSpace", std::move(colorSpace)},
        {"BitsPerComponent", PDFObject(bitsPerComponent)},
    });
}

// The colour (or alpha) rows of a PNG file, compressed as they are read:
// one row of the picture is held at a time.
QByteArray compressedPictureRows(const QByteArray &file, bool alphaPlane, int level)
{
    // Rows flow from the reader through the compressor into the buffer, so only compressed data
    // piles up in memory.
    PDFBufferSink buffer;
    PDFFlateSink flate(buffer, level);
    QString problem;
    int firstBadRow = 0;
    const bool whole = readPictureRows(
        file, alphaPlane,
        [&flate](const uchar *row, qsizetype length) {
            flate.write(reinterpret_cast<const char *>(row), size_t(length));
        },
        &problem, &firstBadRow);
    // This has to come before the data is taken, since a compressor holds back output until it is
    // told that the input has ended. It also runs after a failed read, so the rows that did arrive
    // still form a complete stream; the failure is logged and not passed on to the caller.
    flate.finish();
    if (!whole)
        log(QStringLiteral("A picture written to PDF cannot be read whole (%1): its %2 from row "
                           "%3 on is left grey.")
                .arg(problem,
                     alphaPlane ? QStringLiteral("transparency") : QStringLiteral("colour"))
                .arg(firstBadRow + 1));
    return buffer.takeData();
}

} // namespace

// --- names

const char *PDFResource::category(PDFResourceKind kind)
{
    switch (kind) {
    case PDFResourceKind::ColorSpace:
        return "ColorSpace";
    case PDFResourceKind::ExtGState:
        return "ExtGState";
    // Images and forms share one dictionary, so their names must not clash; the prefixes "Im" and
    // "Fm" in allocate() keep them apart.
    case PDFResourceKind::Image:
    case PDFResourceKind::Form:
        return "XObject";
    case PDFResourceKind::Pattern:
        return "Pattern";
    case PDFResourceKind::Shading:
        return "Shading";
    case PDFResourceKind::Font:
        return "Font";
    }
    // Reached only by a value outside the enum, as the switch handles each kind by name.
    return "XObject";
}

QByteArray PDFResourceNames::allocate(PDFResourceKind kind)
{
    // The prefixes stand in the order of PDFResourceKind and are indexed by it. A new kind needs
    // its prefix at the same position, and Font has to stay the last kind because KindCount is
    // derived from it.
    static const char *const prefixes[KindCount] = {"CS", "GS", "Im", "Fm", "P", "Sh", "F"};
    const auto index = size_t(kind);
    // The counter goes up before it is used, so numbering starts at 1, and each kind counts by
    // itself: two images and a font give Im1, Im2 and F1.
    return prefixes[index] + QByteArray::number(++m_counters[index]);
}

// --- resources

PDFResources::PDFResources(PDFWriter &writer) : m_writer(writer) {}

// Defined here and not in the header, where PDFFont and PDFImportedDocument are only declared: the
// unique_ptr members need the complete types to delete them.
PDFResources::~PDFResources() = default;

// Device spaces are named directly and need no object of their own; any other space is written
// through colorSpace() and referred to.
PDFObject PDFResources::colorSpaceValue(const ColorSpacePtr &space)
{
    switch (space->kind()) {
    case ColorSpace::Kind::DeviceGray:
        return PDFObject::name("DeviceGray");
    case ColorSpace::Kind::DeviceRGB:
        return PDFObject::name("DeviceRGB");
    case ColorSpace::Kind::DeviceCMYK:
        return PDFObject::name("DeviceCMYK");
    default:
        return colorSpace(space).reference;
    }
}

PDFResource PDFResources::colorSpace(const ColorSpacePtr &space)
{
    const QByteArray key = colorSpaceKey(space);
    auto it = m_colorSpaces.find(key);
    // Writing a Separation space can come back into this method for its alternate and add an entry
    // to the same map. That does no harm, as std::map keeps its other entries in place and the
    // iterator is set anew from emplace.
    if (it == m_colorSpaces.end())
        it = m_colorSpaces.emplace(key, writtenColorSpace(space)).first;
    return it->second;
}

PDFResource PDFResources::writtenColorSpace(const ColorSpacePtr &space)
{
    PDFObject value;
    switch (space->kind()) {
    case ColorSpace::Kind::CalibratedGray: {
        const auto &p = space->calibratedGrayParameters();
        value = PDFObject::array({PDFObject::name("CalGray"),
                                  PDFObject::dictionary({{"WhitePoint", numbers(p.whitePoint)},
                                                         {"BlackPoint", numbers(p.blackPoint)},
                                                         {"Gamma", PDFObject(p.gamma)}})});
        break;
    }
    case ColorSpace::Kind::CalibratedRGB: {
        const auto &p = space->calibratedRGBParameters();
        value = PDFObject::array({PDFObject::name("CalRGB"),
                                  PDFObject::dictionary({{"WhitePoint", numbers(p.whitePoint)},
                                                         {"BlackPoint", numbers(p.blackPoint)},
                                                         {"Gamma", numbers(p.gamma)},
                                                         {"Matrix", numbers(p.matrix)}})});
        break;
    }
    case ColorSpace::Kind::ICCBased: {
        const int components = space->numberOfComponents();
        // The profile has to be a stream, and a stream is always an indirect object, so it is
        // written first and the array holds its reference.
        PDFReference profile = m_writer.addStream(
            PDFObject::dictionary({{"N", PDFObject(components)},
                                   {"Alternate", PDFObject::name(deviceSpaceName(components))}}),
            space->iccProfile(), PDFWriter::StreamEncoding::Flate);
        value = PDFObject::array({PDFObject::name("ICCBased"), profile});
        break;
    }
    // The tint function is an exponential one with exponent 1, a straight line from C0 (no ink) to
    // C1 (full tint). With C0 = 0 and C1 = 0.8 in one component, a tint of 0.5 gives 0.4. Both
    // lists need one number per component of the alternate space.
    case ColorSpace::Kind::Separation: {
        // The ink's name is any text: escaped as a name object, it cannot
        // break out of the array, whatever bytes it holds.
        PDFObject function = PDFObject::dictionary({
            {"FunctionType", PDFObject(2)},
            {"Domain", PDFObject::realArray({0, 1})},
            {"C0", numbers(space->alternate()->noInkComponents())},
            {"C1", numbers(space->fullTint())},
            {"N", PDFObject(1)},
        });
        value = PDFObject::array({PDFObject::name("Separation"),
                                  PDFObject::name(space->separationName()),
                                  colorSpaceValue(space->alternate()), function});
        break;
    }
    default:
        value = PDFObject::name("DeviceGray");
    }
    // The name is taken after the value is built, so an alternate space written on the way gets
    // the lower number: a Separation over a new ICC space makes the profile's space CS1 and itself
    // CS2.
    return {PDFResourceKind::ColorSpace, newName(PDFResourceKind::ColorSpace),
            m_writer.addObject(value)};
}

std::array<int, 3> PDFResources::extGStateKey(double fillAlpha, double strokeAlpha, BlendMode blend)
{
    // Clamps before rounding: 0.5 and 0.5004 both become 500, and 1.2 becomes 1000.
    auto steps = [](double alpha) {
        return int(std::lround(std::clamp(alpha, 0.0, 1.0) * AlphaSteps));
    };
    return {steps(fillAlpha), steps(strokeAlpha), int(blend)};
}

PDFResource PDFResources::extGState(double fillAlpha, double strokeAlpha, BlendMode blend,
                                    PDFReference softMask)
{
    const std::array<int, 3> steps = extGStateKey(fillAlpha, strokeAlpha, blend);
    const ExtGStateKey key{steps[0], steps[1], steps[2], softMask};
    auto it = m_extGStates.find(key);
    if (it != m_extGStates.end())
        return it->second;
    // The alphas are written from the rounded key and not from the arguments, so the shared
    // dictionary does not depend on which request came first: 0.5004 is written as 0.5.
    PDFObject dictionary = PDFObject::dictionary({
        {"Type", PDFObject::name("ExtGState")},
        {"ca", PDFObject(key.fillAlpha / AlphaSteps)},
        {"CA", PDFObject(key.strokeAlpha / AlphaSteps)},
        {"BM", PDFObject::name(PDFContext::blendModeName(blend))},
    });
    // A graphics-state dictionary changes only the entries it holds. Without an explicit None, a
    // soft mask set earlier in the content stream would stay in force.
    dictionary.set("SMask", softMask.isNull()
                                ? PDFObject::name("None")
                                : PDFObject::dictionary({{"Type", PDFObject::name("Mask")},
                                                         {"S", PDFObject::name("Luminosity")},
                                                         {"G", softMask}}));
    PDFResource resource{PDFResourceKind::ExtGState, newName(PDFResourceKind::ExtGState),
                         m_writer.addObject(dictionary)};
    m_extGStates.emplace(key, resource);
    return resource;
}

PDFResource PDFResources::image(const Image &image)
{
    // A JPEG embedded as it stands is known by its bytes: its pixels may
    // never have been decoded, and need not be.
    const bool passThrough = image.encoding() == Image::Encoding::JPEG &&
                             !image.encodedData().isEmpty() && image.bitsPerComponent() == 8;
    // A large PNG file read from its header goes in row by row from the file.
    const bool byRows = isPictureByRows(image);
    // The choice made here decides what the image is keyed on as well as what is written: the
    // encoded file for a JPEG or a row-by-row PNG, the pixel data otherwise.
    const QByteArray &bytes = passThrough || byRows ? image.encodedData() : image.data();
    // The key compares addresses, not contents. Images that share one buffer are written once,
    // while equal pixels in two separate buffers are written twice. For a row-by-row picture the
    // alpha is not asked for; its transparency comes from the same file.
    const ImageKey key{bytes.constData(), bytes.size(),
                       byRows ? nullptr : image.alpha().constData(), image.width(), image.height()};
    auto it = m_images.find(key);
    if (it != m_images.end())
        return it->second.resource;
    const ColorSpacePtr &space = image.colorSpace();
    PDFObject dictionary = imageDictionary(image.width(), image.height(), colorSpaceValue(space),
                                           image.bitsPerComponent());
    if (image.interpolates())
        dictionary.set("Interpolate", PDFObject(true));
    if (byRows) {
        // Colour and transparency each in a pass of their own over the file.
        const int level = m_writer.options().compressionLevel;
        // The rows arrive already compressed, so the stream is added as Raw and its filter has to
        // be named by hand, here and for the mask.
        dictionary.set("Filter", PDFObject::name("FlateDecode"));
        PictureRowsLayout layout;
        // When the layout cannot be read or has no alpha, the picture is written without a soft
        // mask. The mask takes its bit depth from the file's layout, unlike the fixed 8 bits used
        // for alpha held in memory.
        if (pictureRowsLayout(bytes, &layout) && layout.alpha) {
            PDFObject mask =
                imageDictionary(image.width(), image.height(), PDFObject::name("DeviceGray"),
                                layout.bitsPerComponent);
            mask.set("Filter", PDFObject::name("FlateDecode"));
            dictionary.set("SMask",
                           m_writer.addStream(mask, compressedPictureRows(bytes, true, level),
                                              PDFWriter::StreamEncoding::Raw));
        }
        const PDFReference reference = m_writer.addStream(
            dictionary, compressedPictureRows(bytes, false, level), PDFWriter::StreamEncoding::Raw);
        // The second member stays empty because the key holds no alpha address in this case.
        CachedImage cached{
            bytes, {}, {PDFResourceKind::Image, newName(PDFResourceKind::Image), reference}};
        m_images.emplace(key, cached);
        return cached.resource;
    }
    if (image.hasAlpha()) {
        // The mask is written before the image, whose dictionary needs the mask's reference.
        PDFReference mask = m_writer.addStream(
            imageDictionary(image.width(), image.height(), PDFObject::name("DeviceGray"), 8),
            image.alpha(), PDFWriter::StreamEncoding::Flate);
        dictionary.set("SMask", mask);
    }
    PDFReference reference;
    if (passThrough) {
        // The JPEG file's bytes as they are. Inverted CMYK (as written by
        // the usual desktop programs, marked by an "Adobe" segment) is
        // read back with an inverted decode array.
        dictionary.set("Filter", PDFObject::name("DCTDecode"));
        // Each pair 1, 0 turns one component around: sample 0 is read as 1 and sample 255 as 0. A
        // marker that lies beyond the searched bytes is not seen, and the samples are then read as
        // they stand.
        if (space->numberOfComponents() == 4 &&
            image.encodedData().left(JPEGHeaderSearchLength).contains("Adobe"))
            dictionary.set("Decode", PDFObject::realArray({1, 0, 1, 0, 1, 0, 1, 0}));
        reference =
            m_writer.addStream(dictionary, image.encodedData(), PDFWriter::StreamEncoding::Raw);
    } else {
        reference = m_writer.addStream(dictionary, image.data(), PDFWriter::StreamEncoding::Flate);
    }
    // Holding both arrays keeps their memory from being freed and given to another picture, which
    // would then match this key and get the wrong image.
    CachedImage cached{
        bytes, image.alpha(), {PDFResourceKind::Image, newName(PDFResourceKind::Image), reference}};
    m_images.emplace(key, cached);
    return cached.resource;
}

PDFResource PDFResources::pattern(const PatternPtr &pattern, const PatternCellDrawer &drawCell)
{
    // No pattern gives a null resource, which the caller can tell by isNull().
    if (!pattern)
        return {};
    auto it = m_patterns.find(pattern.get());
    if (it != m_patterns.end())
        return it->second.second;
    // The drawer runs only on a miss; for a pattern already stored, the one passed in is ignored.
    // Anything the cell itself asks for is therefore named before the pattern is.
    PatternCell cell = drawCell(*pattern);
    const Rect &b = pattern->bounds();
    const AffineTransform &m = pattern->matrix();
    // The enum's tiling value counts from 0 and TilingType from 1, hence the added one. The box is
    // given as two opposite corners, not as origin and size.
    PDFReference reference = m_writer.addStream(
        PDFObject::dictionary({
            {"Type", PDFObject::name("Pattern")},
            {"PatternType", PDFObject(1)}, // tiling
            {"PaintType", PDFObject(1)},   // coloured: the cell sets its own colours
            {"TilingType", PDFObject(int(pattern->tiling()) + 1)},
            {"BBox", PDFObject::realArray({b.minX(), b.minY(), b.maxX(), b.maxY()})},
            {"XStep", PDFObject(pattern->xStep())},
            {"YStep", PDFObject(pattern->yStep())},
            {"Matrix", PDFObject::realArray({m.m11, m.m12, m.m21, m.m22, m.tX, m.tY})},
            {"Resources", cell.resources},
        }),
        cell.content);
    PDFResource resource{PDFResourceKind::Pattern, newName(PDFResourceKind::Pattern), reference};
    // The stored PatternPtr keeps the pattern alive, so its address cannot come to mean another
    // pattern while the entry exists.
    m_patterns.emplace(pattern.get(), std::make_pair(pattern, resource));
    return resource;
}

PDFFont *PDFResources::font(const QString &file, int faceIndex, QByteArray *name)
{
    const auto key = std::make_pair(file, faceIndex);
    auto it = m_fonts.find(key);
    if (it == m_fonts.end()) {
        FontEntry entry;
        entry.font = PDFFont::fromFile(file, faceIndex, [this] { return m_writer.allocate(); });
        // A font that cannot be read is stored too, with a null pointer and an empty name, so the
        // file is not opened or logged again and writeFonts() can still report it.
        if (entry.font)
            entry.name = newName(PDFResourceKind::Font);
        else
            log(QStringLiteral("The font “%1” cannot be read; its text is left out of the PDF.")
                    .arg(file));
        it = m_fonts.emplace(key, std::move(entry)).first;
    }
    if (name)
        *name = it->second.name;
    // The map keeps ownership and entries are not removed, so the pointer stays valid as long as
    // this object lives. A null return comes with an empty name.
    return it->second.font.get();
}

PDFResource PDFResources::placedPage(const PlacedPDFPage &page)
{
    const auto key = std::make_tuple(page.filePath, page.pageIndex, int(page.box));
    auto it = m_placedForms.find(key);
    if (it != m_placedForms.end())
        return it->second;
    // Pages of one file share a single open document. If opening fails the slot stays null, so a
    // request for another page or box of that file tries again and has an error of its own to log.
    auto &document = m_placedDocuments[page.filePath];
    Error error;
    if (!document)
        document = PDFImportedDocument::openFile(page.filePath, &error);
    PDFResource form{PDFResourceKind::Form, {}, {}};
    if (document)
        form.reference = document->formXObject(m_writer, page.pageIndex,
                                               PDFImportedDocument::Box(int(page.box)), &error);
    if (form.isNull())
        log(QStringLiteral("The placed PDF “%1” cannot be drawn: %2")
                .arg(page.filePath, error.localizedDescription()));
    else
        form.name = newName(PDFResourceKind::Form);
    // A failed form is stored with no name and a null reference, which keeps the same page and box
    // from being tried and logged again. Callers have to check isNull() before they name it in a
    // content stream.
    m_placedForms.emplace(key, form);
    return form;
}

// One failing font does not stop the others: the loop goes through them all and gathers the
// failures into a single error. A false result thus means that some text will not show, not that
// writing stopped.
bool PDFResources::writeFonts(Error *error)
{
    QStringList failed;
    for (auto &[key, entry] : m_fonts) {
        // Already logged by font() when the file was first asked for, so here it is only added to
        // the list.
        if (!entry.font) {
            failed << QStringLiteral("“%1” (the file cannot be read as a font)").arg(key.first);
            continue;
        }
        QString reason;
        if (!entry.font->write(m_writer, &reason)) {
            log(QStringLiteral("The font “%1” could not be embedded: %2").arg(key.first, reason));
            failed << QStringLiteral("“%1” (%2)").arg(key.first, reason);
        }
    }
    if (failed.isEmpty())
        return true;
    setError(error, Error::withDescription(
                        PlatformErrorDomain, FileWriteUnknownError,
                        QStringLiteral("The PDF was written, but its text in these fonts shows "
                                       "nothing, since they could not be embedded: %1.")
                            .arg(failed.join(QStringLiteral(", ")))));
    return false;
}

} // namespace platform
