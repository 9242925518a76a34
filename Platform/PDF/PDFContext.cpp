#include "PDFContext.h"

#include "Graphics/GlyphRun.h"
#include "Graphics/Image.h"
#include "Graphics/Pattern.h"
#include "Graphics/PlacedPDFPage.h"
#include "PDF/PDFContextObserver.h"
#include "PDF/PDFDataConsumer.h"
#include "PDF/PDFFont.h"
#include "PDF/PDFImportedDocument.h"
#include "PDF/PDFShadowRenderer.h"
#include "Runtime/Log.h"

#include <QCryptographicHash>
#include <QFile>

#include <cmath>
#include <deque>
#include <map>

namespace platform {

namespace {

// What the content stream's graphics state currently holds, as far as this
// writer set it lazily; an empty or negative entry means "unknown" and forces
// the next paint to set it.
struct Emitted
{
    QByteArray fill;
    QByteArray stroke;
    int extGState = -1;
};

struct GState
{
    AffineTransform ctm;
    Color fill = Color::black();
    Color stroke = Color::black();
    double lineWidth = 1;
    LineCapStyle cap = LineCapStyle::Butt;
    LineJoinStyle join = LineJoinStyle::Miter;
    double miterLimit = 10;
    double dashPhase = 0;
    std::vector<double> dash;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    bool antialias = true;
    Size shadowOffset;
    double shadowBlur = 0;
    Color shadowColor;
    Emitted emitted;
};

enum class PathOp : uint8_t { Move, Line, Curve, Close };

// A content stream being drawn with its resources: a page, a transparency
// layer or the cell of a tiling pattern. Path points are kept in the canvas's
// base space (already mapped by the CTM when added); the content stream's own
// CTM is always the base space except inside a q/Q pair around one operation.
struct Canvas
{
    enum class Kind { Page, Layer, PatternCell } kind = Kind::Page;
    QByteArray content;
    std::map<QByteArray, std::map<QByteArray, PDFReference>>
        resources; // category -> name -> object
    std::vector<GState> stack;
    std::vector<PathOp> ops;
    std::vector<Point> points;
    Rect bounds; // of a layer's form (base space)
    // Of a layer: the state at begin, applied when the group is painted.
    double layerAlpha = 1;
    BlendMode layerBlend = BlendMode::Normal;

    GState &state() { return stack.back(); }
};

struct ExtGStateKey
{
    int fillAlpha, strokeAlpha, blend;
    PDFReference softMask;
    auto operator<=>(const ExtGStateKey &) const = default;
};

void appendNumber(QByteArray &out, double value)
{
    PDFObject::appendReal(out, value);
}

void appendPoint(QByteArray &out, const Point &p)
{
    PDFObject::appendReal(out, p.x);
    out.append(' ');
    PDFObject::appendReal(out, p.y);
    out.append(' ');
}

void appendMatrix(QByteArray &out, const AffineTransform &t)
{
    for (double v : {t.m11, t.m12, t.m21, t.m22, t.tX, t.tY}) {
        PDFObject::appendReal(out, v);
        out.append(' ');
    }
    out.append("cm\n");
}

PDFObject numbers(const std::vector<double> &values)
{
    PDFObject array = PDFObject::array();
    for (double v : values)
        array.append(PDFObject(v));
    return array;
}

Rect transformedBounds(const AffineTransform &t, const Rect &r)
{
    Point corners[4] = {
        t.transformPoint({r.minX(), r.minY()}), t.transformPoint({r.maxX(), r.minY()}),
        t.transformPoint({r.maxX(), r.maxY()}), t.transformPoint({r.minX(), r.maxY()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point &p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

struct PDFContext::Impl
{
    Options options;
    PDFWriter writer;
    PDFReference pagesReference;
    std::vector<PDFReference> pageReferences;
    PDFPageBoxes pageBoxes;
    std::deque<Canvas> canvases; // innermost last (a deque: pushing keeps references valid)
    bool closed = false;
    bool pageOpen = false;

    // Document-wide resources, written once and named once.
    std::map<ExtGStateKey, std::pair<QByteArray, PDFReference>> extGStates;
    std::map<QByteArray, std::pair<QByteArray, PDFReference>> colorSpaces; // by description
    std::map<std::pair<QString, int>, std::unique_ptr<PDFFont>> fonts;
    std::map<std::pair<QString, int>, QByteArray> fontNames;
    std::map<QString, std::unique_ptr<PDFImportedDocument>> placedDocuments;
    std::map<std::tuple<QString, int, int>, PDFReference> placedForms;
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
        QByteArray keepData, keepAlpha; // hold the pixels so their addresses stay unique
        QByteArray name;
        PDFReference reference;
    };
    std::map<ImageKey, CachedImage> images;
    std::map<const Pattern *, std::pair<PatternPtr, std::pair<QByteArray, PDFReference>>> patterns;
    int nameCounter = 0;

    // What an installed observer asked to hear of this context's pages.
    std::function<void(PDFPageBoxes &)> willBeginPage;

    Impl(PDFContextObserver::Attachment attachment, Options o)
        : options(std::move(o)), writer(std::move(attachment.consumer), options.writer),
          willBeginPage(std::move(attachment.willBeginPage))
    {
        pagesReference = writer.allocate();
    }

    bool drawing() const { return !canvases.empty() && !closed; }
    Canvas &canvas() { return canvases.back(); }
    GState &state() { return canvases.back().state(); }
    QByteArray &out() { return canvases.back().content; }

    QByteArray newName(const char *prefix) { return prefix + QByteArray::number(++nameCounter); }
    void use(const char *category, const QByteArray &name, PDFReference reference)
    {
        canvas().resources[category][name] = reference;
    }

    PDFObject resourceDictionary(const Canvas &c) const
    {
        PDFObject resources = PDFObject::dictionary();
        for (const auto &[category, entries] : c.resources) {
            PDFObject dictionary = PDFObject::dictionary();
            for (const auto &[name, reference] : entries)
                dictionary.set(name, reference);
            resources.set(category, dictionary);
        }
        return resources;
    }

    // --- colour spaces

    // The value that names a space in a PDF object (a device name or a
    // reference to the written space).
    PDFObject colorSpaceValue(const ColorSpacePtr &space)
    {
        switch (space->kind()) {
        case ColorSpace::Kind::DeviceGray:
            return PDFObject::name("DeviceGray");
        case ColorSpace::Kind::DeviceRGB:
            return PDFObject::name("DeviceRGB");
        case ColorSpace::Kind::DeviceCMYK:
            return PDFObject::name("DeviceCMYK");
        default:
            return colorSpaceEntry(space).second;
        }
    }

    std::pair<QByteArray, PDFReference> colorSpaceEntry(const ColorSpacePtr &space)
    {
        QByteArray key = colorSpaceKey(space);
        auto it = colorSpaces.find(key);
        if (it != colorSpaces.end())
            return it->second;
        PDFObject value;
        switch (space->kind()) {
        case ColorSpace::Kind::CalibratedGray: {
            const auto &p = space->calibratedGrayParameters();
            value = PDFObject::array(
                {PDFObject::name("CalGray"),
                 PDFObject::dictionary(
                     {{"WhitePoint", numbers({p.whitePoint.begin(), p.whitePoint.end()})},
                      {"BlackPoint", numbers({p.blackPoint.begin(), p.blackPoint.end()})},
                      {"Gamma", PDFObject(p.gamma)}})});
            break;
        }
        case ColorSpace::Kind::CalibratedRGB: {
            const auto &p = space->calibratedRGBParameters();
            value = PDFObject::array(
                {PDFObject::name("CalRGB"),
                 PDFObject::dictionary(
                     {{"WhitePoint", numbers({p.whitePoint.begin(), p.whitePoint.end()})},
                      {"BlackPoint", numbers({p.blackPoint.begin(), p.blackPoint.end()})},
                      {"Gamma", numbers({p.gamma.begin(), p.gamma.end()})},
                      {"Matrix", numbers({p.matrix.begin(), p.matrix.end()})}})});
            break;
        }
        case ColorSpace::Kind::ICCBased: {
            int n = space->numberOfComponents();
            PDFReference profile = writer.addStream(
                PDFObject::dictionary({{"N", PDFObject(n)},
                                       {"Alternate", PDFObject::name(n == 1   ? "DeviceGray"
                                                                     : n == 3 ? "DeviceRGB"
                                                                              : "DeviceCMYK")}}),
                space->iccProfile(), PDFWriter::StreamEncoding::Flate);
            value = PDFObject::array({PDFObject::name("ICCBased"), profile});
            break;
        }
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
        auto entry = std::make_pair(newName("CS"), writer.addObject(value));
        colorSpaces.emplace(key, entry);
        return entry;
    }

    static QByteArray colorSpaceKey(const ColorSpacePtr &space)
    {
        QByteArray key = QByteArray::number(int(space->kind())) + ':';
        switch (space->kind()) {
        case ColorSpace::Kind::CalibratedGray: {
            const auto &p = space->calibratedGrayParameters();
            key += QByteArray(reinterpret_cast<const char *>(&p), sizeof p);
            break;
        }
        case ColorSpace::Kind::CalibratedRGB: {
            const auto &p = space->calibratedRGBParameters();
            key += QByteArray(reinterpret_cast<const char *>(&p), sizeof p);
            break;
        }
        case ColorSpace::Kind::ICCBased:
            key += QCryptographicHash::hash(space->iccProfile(), QCryptographicHash::Md5);
            break;
        case ColorSpace::Kind::Separation:
            key += space->separationName().toUtf8() + '\0' + colorSpaceKey(space->alternate());
            for (double v : space->fullTint())
                key += QByteArray::number(v, 'g', 17) + ',';
            break;
        default:
            break;
        }
        return key;
    }

    // The operators that make a colour current (without alpha).
    QByteArray colorOperators(const Color &color, bool stroke)
    {
        QByteArray ops;
        const ColorSpacePtr &space = color.colorSpace();
        auto components = [&] {
            for (double v : color.components()) {
                appendNumber(ops, std::clamp(v, 0.0, 1.0));
                ops.append(' ');
            }
        };
        switch (space->kind()) {
        case ColorSpace::Kind::DeviceGray:
            components();
            ops.append(stroke ? "G\n" : "g\n");
            return ops;
        case ColorSpace::Kind::DeviceRGB:
            components();
            ops.append(stroke ? "RG\n" : "rg\n");
            return ops;
        case ColorSpace::Kind::DeviceCMYK:
            components();
            ops.append(stroke ? "K\n" : "k\n");
            return ops;
        case ColorSpace::Kind::Pattern: {
            QByteArray name = patternName(color.pattern());
            ops.append(stroke ? "/Pattern CS /" : "/Pattern cs /");
            ops.append(name);
            ops.append(stroke ? " SCN\n" : " scn\n");
            return ops;
        }
        default: {
            auto [name, reference] = colorSpaceEntry(space);
            use("ColorSpace", name, reference);
            ops.append('/');
            ops.append(name);
            ops.append(stroke ? " CS " : " cs ");
            components();
            ops.append(stroke ? "SCN\n" : "scn\n");
            return ops;
        }
        }
    }

    // --- graphics states

    QByteArray extGStateName(double fillAlpha, double strokeAlpha, BlendMode blend,
                             PDFReference softMask = {})
    {
        ExtGStateKey key{int(std::lround(std::clamp(fillAlpha, 0.0, 1.0) * 1000)),
                         int(std::lround(std::clamp(strokeAlpha, 0.0, 1.0) * 1000)), int(blend),
                         softMask};
        auto it = extGStates.find(key);
        if (it == extGStates.end()) {
            PDFObject dictionary = PDFObject::dictionary({
                {"Type", PDFObject::name("ExtGState")},
                {"ca", PDFObject(key.fillAlpha / 1000.0)},
                {"CA", PDFObject(key.strokeAlpha / 1000.0)},
                {"BM", PDFObject::name(blendModeName(blend))},
            });
            dictionary.set("SMask", softMask.isNull() ? PDFObject::name("None")
                                                      : PDFObject::dictionary(
                                                            {{"Type", PDFObject::name("Mask")},
                                                             {"S", PDFObject::name("Luminosity")},
                                                             {"G", softMask}}));
            it =
                extGStates.emplace(key, std::make_pair(newName("GS"), writer.addObject(dictionary)))
                    .first;
        }
        use("ExtGState", it->second.first, it->second.second);
        return it->second.first;
    }

    // Sets colour, alpha and blend mode for a paint; false when nothing would show.
    bool prepareColor(bool fill, bool stroke)
    {
        GState &s = state();
        if ((fill && !s.fill.isValid()) || (stroke && !s.stroke.isValid()))
            return false;
        if (fill) {
            QByteArray ops = colorOperators(s.fill, false);
            if (ops != s.emitted.fill) {
                out().append(ops);
                s.emitted.fill = ops;
            }
        }
        if (stroke) {
            QByteArray ops = colorOperators(s.stroke, true);
            if (ops != s.emitted.stroke) {
                out().append(ops);
                s.emitted.stroke = ops;
            }
        }
        applyExtGState(s.alpha * (s.fill.isValid() ? s.fill.alpha() : 1),
                       s.alpha * (s.stroke.isValid() ? s.stroke.alpha() : 1), s.blend);
        return true;
    }

    void applyExtGState(double fillAlpha, double strokeAlpha, BlendMode blend)
    {
        QByteArray name = extGStateName(fillAlpha, strokeAlpha, blend);
        int number = name.mid(2).toInt();
        GState &s = state();
        if (s.emitted.extGState != number) {
            out().append('/' + name + " gs\n");
            s.emitted.extGState = number;
        }
    }

    // --- paths

    void appendPathOps(QByteArray &ops, const AffineTransform *inverse)
    {
        const Canvas &c = canvas();
        size_t pointIndex = 0;
        auto point = [&](size_t i) {
            return inverse ? inverse->transformPoint(c.points[i]) : c.points[i];
        };
        for (PathOp op : c.ops) {
            switch (op) {
            case PathOp::Move:
                appendPoint(ops, point(pointIndex++));
                ops.append("m\n");
                break;
            case PathOp::Line:
                appendPoint(ops, point(pointIndex++));
                ops.append("l\n");
                break;
            case PathOp::Curve:
                for (int k = 0; k < 3; ++k)
                    appendPoint(ops, point(pointIndex++));
                ops.append("c\n");
                break;
            case PathOp::Close:
                ops.append("h\n");
                break;
            }
        }
    }

    Rect pathBounds() const
    {
        const Canvas &c = canvases.back();
        if (c.points.empty())
            return {};
        double x0 = c.points[0].x, x1 = x0, y0 = c.points[0].y, y1 = y0;
        for (const Point &p : c.points) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    void clearPath()
    {
        canvas().ops.clear();
        canvas().points.clear();
    }

    bool hasShadow() const
    {
        const GState &s = canvases.back().stack.back();
        return s.shadowColor.isValid() && s.shadowColor.alpha() * s.alpha > 0;
    }

    // Paints a rasterized shadow of a silhouette (drawn by `paint` in base
    // space into a Cairo context) below the object about to be painted.
    void paintShadow(const Rect &baseBounds, const PDFShadowRenderer::Painter &paint)
    {
        GState &s = state();
        PDFShadowRenderer::Result shadow = PDFShadowRenderer::render(
            baseBounds, s.shadowOffset, s.shadowBlur, options.shadowResolution, paint);
        if (shadow.alpha.isEmpty())
            return;
        // One colour with the shadow's shape as soft mask.
        const Color &color = s.shadowColor;
        int n = color.colorSpace()->numberOfComponents();
        if (color.colorSpace()->kind() == ColorSpace::Kind::Pattern)
            return;
        QByteArray pixel;
        for (int i = 0; i < n; ++i)
            pixel.append(char(std::lround(std::clamp(color.component(i), 0.0, 1.0) * 255)));
        QByteArray pixels = pixel.repeated(qsizetype(shadow.width) * shadow.height);
        PDFReference mask =
            writer.addStream(PDFObject::dictionary({{"Type", PDFObject::name("XObject")},
                                                    {"Subtype", PDFObject::name("Image")},
                                                    {"Width", PDFObject(shadow.width)},
                                                    {"Height", PDFObject(shadow.height)},
                                                    {"ColorSpace", PDFObject::name("DeviceGray")},
                                                    {"BitsPerComponent", PDFObject(8)},
                                                    {"Interpolate", PDFObject(true)}}),
                             shadow.alpha, PDFWriter::StreamEncoding::Flate);
        PDFReference image = writer.addStream(
            PDFObject::dictionary({{"Type", PDFObject::name("XObject")},
                                   {"Subtype", PDFObject::name("Image")},
                                   {"Width", PDFObject(shadow.width)},
                                   {"Height", PDFObject(shadow.height)},
                                   {"ColorSpace", colorSpaceValue(color.colorSpace())},
                                   {"BitsPerComponent", PDFObject(8)},
                                   {"SMask", mask}}),
            pixels, PDFWriter::StreamEncoding::Flate);
        QByteArray name = newName("Im");
        use("XObject", name, image);
        applyExtGState(s.alpha * color.alpha(), s.alpha * color.alpha(), s.blend);
        out().append("q\n");
        appendMatrix(out(),
                     AffineTransform(shadow.placement.width(), 0, 0, shadow.placement.height(),
                                     shadow.placement.minX(), shadow.placement.minY()));
        out().append('/' + name + " Do\nQ\n");
    }

    // Wraps an operation that must run in user space: q, cm CTM, ops, Q.
    void inUserSpace(const std::function<void()> &ops)
    {
        const AffineTransform &ctm = state().ctm;
        if (ctm.isIdentity()) {
            ops();
            return;
        }
        out().append("q\n");
        appendMatrix(out(), ctm);
        ops();
        out().append("Q\n");
    }

    // --- patterns

    QByteArray patternName(const PatternPtr &pattern)
    {
        if (!pattern)
            return {};
        auto it = patterns.find(pattern.get());
        if (it == patterns.end()) {
            Canvas cell;
            cell.kind = Canvas::Kind::PatternCell;
            cell.stack.emplace_back();
            canvases.push_back(std::move(cell));
            // Drawn through the owning context, so the callback sees a
            // GraphicsContext; the pattern space is the cell's base space.
            pattern->drawCell(*owner);
            Canvas done = std::move(canvases.back());
            canvases.pop_back();
            const Rect &b = pattern->bounds();
            const AffineTransform &m = pattern->matrix();
            PDFReference reference = writer.addStream(
                PDFObject::dictionary({
                    {"Type", PDFObject::name("Pattern")},
                    {"PatternType", PDFObject(1)},
                    {"PaintType", PDFObject(1)},
                    {"TilingType", PDFObject(int(pattern->tiling()) + 1)},
                    {"BBox", PDFObject::realArray({b.minX(), b.minY(), b.maxX(), b.maxY()})},
                    {"XStep", PDFObject(pattern->xStep())},
                    {"YStep", PDFObject(pattern->yStep())},
                    {"Matrix", PDFObject::realArray({m.m11, m.m12, m.m21, m.m22, m.tX, m.tY})},
                    {"Resources", resourceDictionary(done)},
                }),
                done.content);
            it = patterns
                     .emplace(pattern.get(),
                              std::make_pair(pattern, std::make_pair(newName("P"), reference)))
                     .first;
        }
        use("Pattern", it->second.second.first, it->second.second.second);
        return it->second.second.first;
    }

    // --- shadings

    // A function of one input over [0, 1] through the gradient's stops.
    PDFObject gradientFunction(const Gradient &gradient, bool alphaOnly)
    {
        std::vector<Gradient::Stop> stops = gradient.stops();
        if (stops.front().location > 0) {
            Gradient::Stop first = stops.front();
            first.location = 0;
            stops.insert(stops.begin(), first);
        }
        if (stops.back().location < 1) {
            Gradient::Stop last = stops.back();
            last.location = 1;
            stops.push_back(last);
        }
        if (stops.size() == 1)
            stops.push_back(stops.front());
        auto values = [alphaOnly](const Gradient::Stop &stop) {
            return alphaOnly ? std::vector<double>{stop.alpha} : stop.components;
        };
        auto segment = [&](const Gradient::Stop &a, const Gradient::Stop &b) {
            return PDFObject::dictionary({{"FunctionType", PDFObject(2)},
                                          {"Domain", PDFObject::realArray({0, 1})},
                                          {"C0", numbers(values(a))},
                                          {"C1", numbers(values(b))},
                                          {"N", PDFObject(1)}});
        };
        if (stops.size() == 2)
            return segment(stops[0], stops[1]);
        PDFObject functions = PDFObject::array(), bounds = PDFObject::array(),
                  encode = PDFObject::array();
        double previous = 0;
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            functions.append(segment(stops[i], stops[i + 1]));
            encode.append(PDFObject(0)).append(PDFObject(1));
            if (i + 2 < stops.size()) {
                // Bounds must increase; coinciding stops give a hard edge.
                double bound =
                    std::clamp(std::max(stops[i + 1].location, previous + 1e-5), 0.0, 1.0);
                bounds.append(PDFObject(bound));
                previous = bound;
            }
        }
        return PDFObject::dictionary({{"FunctionType", PDFObject(3)},
                                      {"Domain", PDFObject::realArray({0, 1})},
                                      {"Functions", functions},
                                      {"Bounds", bounds},
                                      {"Encode", encode}});
    }

    void drawShading(const Gradient &gradient, int type, const std::vector<double> &coords,
                     GradientDrawingOptions options)
    {
        if (!drawing() || !gradient.isValid())
            return;
        if (gradient.colorSpace()->kind() == ColorSpace::Kind::Pattern)
            return;
        PDFObject extend = PDFObject::array({PDFObject(bool(options & GradientDrawsBeforeStart)),
                                             PDFObject(bool(options & GradientDrawsAfterEnd))});
        PDFReference shading = writer.addObject(PDFObject::dictionary({
            {"ShadingType", PDFObject(type)},
            {"ColorSpace", colorSpaceValue(gradient.colorSpace())},
            {"Coords", numbers(coords)},
            {"Function", gradientFunction(gradient, false)},
            {"Extend", extend},
        }));
        QByteArray name = newName("Sh");
        use("Shading", name, shading);

        GState &s = state();
        PDFReference softMask;
        if (gradient.hasTransparency()) {
            // The stops' alpha as a luminosity mask: the same shading in grey.
            PDFReference alphaShading = writer.addObject(PDFObject::dictionary({
                {"ShadingType", PDFObject(type)},
                {"ColorSpace", PDFObject::name("DeviceGray")},
                {"Coords", numbers(coords)},
                {"Function", gradientFunction(gradient, true)},
                {"Extend", extend},
            }));
            QByteArray maskContent;
            if (!s.ctm.isIdentity())
                appendMatrix(maskContent, s.ctm);
            maskContent.append("/Sh0 sh\n");
            const Rect &media = pageBoxes.mediaBox;
            softMask = writer.addStream(
                PDFObject::dictionary({
                    {"Type", PDFObject::name("XObject")},
                    {"Subtype", PDFObject::name("Form")},
                    {"BBox", PDFObject::realArray({media.minX() - 1e4, media.minY() - 1e4,
                                                   media.maxX() + 1e4, media.maxY() + 1e4})},
                    {"Group", PDFObject::dictionary({{"S", PDFObject::name("Transparency")},
                                                     {"CS", PDFObject::name("DeviceGray")}})},
                    {"Resources",
                     PDFObject::dictionary(
                         {{"Shading", PDFObject::dictionary({{"Sh0", alphaShading}})}})},
                }),
                maskContent);
        }
        // Inside q/Q: the mask does not reach later paints, and the emitted
        // graphics state is what it was before.
        QByteArray gs = extGStateName(s.alpha, s.alpha, s.blend, softMask);
        out().append("q\n/" + gs + " gs\n");
        if (!s.ctm.isIdentity())
            appendMatrix(out(), s.ctm);
        out().append('/' + name + " sh\nQ\n");
    }

    // --- images

    std::pair<QByteArray, PDFReference> imageEntry(const Image &image)
    {
        ImageKey key{image.data().constData(), image.data().size(), image.alpha().constData(),
                     image.width(), image.height()};
        auto it = images.find(key);
        if (it != images.end())
            return {it->second.name, it->second.reference};
        const ColorSpacePtr &space = image.colorSpace();
        PDFObject dictionary = PDFObject::dictionary({
            {"Type", PDFObject::name("XObject")},
            {"Subtype", PDFObject::name("Image")},
            {"Width", PDFObject(image.width())},
            {"Height", PDFObject(image.height())},
            {"ColorSpace", colorSpaceValue(space)},
            {"BitsPerComponent", PDFObject(image.bitsPerComponent())},
        });
        if (image.interpolates())
            dictionary.set("Interpolate", PDFObject(true));
        if (image.hasAlpha()) {
            PDFReference mask = writer.addStream(
                PDFObject::dictionary({{"Type", PDFObject::name("XObject")},
                                       {"Subtype", PDFObject::name("Image")},
                                       {"Width", PDFObject(image.width())},
                                       {"Height", PDFObject(image.height())},
                                       {"ColorSpace", PDFObject::name("DeviceGray")},
                                       {"BitsPerComponent", PDFObject(8)}}),
                image.alpha(), PDFWriter::StreamEncoding::Flate);
            dictionary.set("SMask", mask);
        }
        PDFReference reference;
        if (image.encoding() == Image::Encoding::JPEG && !image.encodedData().isEmpty() &&
            image.bitsPerComponent() == 8) {
            // The JPEG file's bytes as they are. Inverted CMYK (as written by
            // the usual desktop programs, marked by an "Adobe" segment) is
            // read back with an inverted decode array.
            dictionary.set("Filter", PDFObject::name("DCTDecode"));
            if (space->numberOfComponents() == 4 &&
                image.encodedData().left(4096).contains("Adobe"))
                dictionary.set("Decode", PDFObject::realArray({1, 0, 1, 0, 1, 0, 1, 0}));
            reference =
                writer.addStream(dictionary, image.encodedData(), PDFWriter::StreamEncoding::Raw);
        } else {
            reference =
                writer.addStream(dictionary, image.data(), PDFWriter::StreamEncoding::Flate);
        }
        CachedImage cached{image.data(), image.alpha(), newName("Im"), reference};
        images.emplace(key, cached);
        return {cached.name, reference};
    }

    PDFContext *owner = nullptr;
};

PDFContext::PDFContext(std::shared_ptr<PDFDataConsumer> consumer)
    : PDFContext(std::move(consumer), Options())
{
}

PDFContext::PDFContext(std::shared_ptr<PDFDataConsumer> consumer, Options options)
    : d(new Impl(PDFContextObserver::attachTo(std::move(consumer)), std::move(options)))
{
    d->owner = this;
}

PDFContext::~PDFContext()
{
    if (!d->closed)
        close();
}

QByteArray PDFContext::blendModeName(BlendMode mode)
{
    static const char *names[] = {"Normal",    "Multiply",   "Screen",     "Overlay",
                                  "Darken",    "Lighten",    "ColorDodge", "ColorBurn",
                                  "SoftLight", "HardLight",  "Difference", "Exclusion",
                                  "Hue",       "Saturation", "Color",      "Luminosity"};
    int index = int(mode);
    return index >= 0 && index < 16 ? QByteArray(names[index]) : QByteArray("Normal");
}

void PDFContext::beginPage(const PDFPageBoxes &boxes)
{
    if (d->closed)
        return;
    if (d->pageOpen)
        endPage();
    d->pageBoxes = boxes;
    if (d->willBeginPage)
        d->willBeginPage(d->pageBoxes);
    d->pageOpen = true;
    Canvas page;
    page.stack.emplace_back();
    page.bounds = d->pageBoxes.mediaBox;
    d->canvases.push_back(std::move(page));
}

bool PDFContext::isInPage() const
{
    return d->pageOpen;
}

int PDFContext::pageCount() const
{
    return int(d->pageReferences.size());
}

bool PDFContext::failed() const
{
    return d->writer.failed();
}

void PDFContext::endPage()
{
    if (!d->pageOpen)
        return;
    while (d->canvases.size() > 1)
        endTransparencyLayer();
    Canvas &page = d->canvas();
    while (page.stack.size() > 1) {
        page.stack.pop_back();
        page.content.append("Q\n");
    }
    PDFReference content = d->writer.addStream(PDFObject::dictionary(), page.content);
    auto box = [](const Rect &r) {
        return PDFObject::realArray({r.minX(), r.minY(), r.maxX(), r.maxY()});
    };
    PDFObject dictionary = PDFObject::dictionary({
        {"Type", PDFObject::name("Page")},
        {"Parent", d->pagesReference},
        {"MediaBox", box(d->pageBoxes.mediaBox)},
    });
    if (!d->pageBoxes.bleedBox.isEmpty())
        dictionary.set("BleedBox", box(d->pageBoxes.bleedBox));
    if (!d->pageBoxes.trimBox.isEmpty())
        dictionary.set("TrimBox", box(d->pageBoxes.trimBox));
    dictionary.set("Resources", d->resourceDictionary(page));
    dictionary.set("Contents", content);
    d->pageReferences.push_back(d->writer.addObject(dictionary));
    d->canvases.clear();
    d->pageOpen = false;
}

bool PDFContext::close(Error *error)
{
    if (d->closed) {
        setError(error, Error::withDescription(PlatformErrorDomain, FileWriteUnknownError,
                                               QStringLiteral("The PDF file was already closed.")));
        return false;
    }
    endPage();
    d->closed = true;
    bool fontsOK = true;
    for (auto &[key, font] : d->fonts)
        if (!font->write(d->writer)) {
            log(QStringLiteral("The font “%1” could not be embedded.").arg(key.first));
            fontsOK = false;
        }
    PDFObject kids = PDFObject::array();
    for (const PDFReference &page : d->pageReferences)
        kids.append(page);
    d->writer.writeObject(
        d->pagesReference,
        PDFObject::dictionary({{"Type", PDFObject::name("Pages")},
                               {"Kids", kids},
                               {"Count", PDFObject(int64_t(d->pageReferences.size()))}}));
    PDFReference catalog = d->writer.addObject(PDFObject::dictionary(
        {{"Type", PDFObject::name("Catalog")}, {"Pages", d->pagesReference}}));
    bool ok = d->writer.finish(catalog, error);
    return ok && fontsOK;
}

void PDFContext::saveGState()
{
    if (!d->drawing())
        return;
    Canvas &c = d->canvas();
    c.stack.push_back(c.stack.back());
    c.content.append("q\n");
}

void PDFContext::restoreGState()
{
    if (!d->drawing())
        return;
    Canvas &c = d->canvas();
    if (c.stack.size() <= 1)
        return;
    c.stack.pop_back();
    c.content.append("Q\n");
}

AffineTransform PDFContext::ctm() const
{
    return d->drawing() ? d->canvases.back().stack.back().ctm : AffineTransform();
}

void PDFContext::concatCTM(const AffineTransform &transform)
{
    if (!d->drawing())
        return;
    d->state().ctm.prepend(transform);
}

void PDFContext::beginPath()
{
    if (d->drawing())
        d->clearPath();
}

void PDFContext::moveTo(double x, double y)
{
    if (!d->drawing())
        return;
    d->canvas().ops.push_back(PathOp::Move);
    d->canvas().points.push_back(d->state().ctm.transformPoint({x, y}));
}

void PDFContext::lineTo(double x, double y)
{
    if (!d->drawing())
        return;
    if (d->canvas().ops.empty())
        return moveTo(x, y);
    d->canvas().ops.push_back(PathOp::Line);
    d->canvas().points.push_back(d->state().ctm.transformPoint({x, y}));
}

void PDFContext::curveTo(double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    if (!d->drawing())
        return;
    if (d->canvas().ops.empty())
        moveTo(c1x, c1y);
    const AffineTransform &t = d->state().ctm;
    d->canvas().ops.push_back(PathOp::Curve);
    d->canvas().points.push_back(t.transformPoint({c1x, c1y}));
    d->canvas().points.push_back(t.transformPoint({c2x, c2y}));
    d->canvas().points.push_back(t.transformPoint({x, y}));
}

void PDFContext::closePath()
{
    if (!d->drawing() || d->canvas().ops.empty() || d->canvas().ops.back() == PathOp::Close)
        return;
    d->canvas().ops.push_back(PathOp::Close);
}

bool PDFContext::isPathEmpty() const
{
    return !d->drawing() || d->canvases.back().ops.empty();
}

void PDFContext::fillPath(WindingRule rule)
{
    if (!d->drawing())
        return;
    if (d->canvas().ops.empty() || !d->state().fill.isValid()) {
        d->clearPath();
        return;
    }
    if (d->hasShadow()) {
        const Canvas &c = d->canvas();
        std::vector<PathOp> ops = c.ops;
        std::vector<Point> points = c.points;
        d->paintShadow(d->pathBounds(), [ops, points, rule](cairo_t *cr) {
            PDFShadowRenderer::appendPath(cr, ops.size(),
                                          reinterpret_cast<const uint8_t *>(ops.data()), points);
            PDFShadowRenderer::fill(cr, rule == WindingRule::EvenOdd);
        });
    }
    d->prepareColor(true, false);
    d->appendPathOps(d->out(), nullptr);
    d->out().append(rule == WindingRule::EvenOdd ? "f*\n" : "f\n");
    d->clearPath();
}

void PDFContext::strokePath()
{
    if (!d->drawing())
        return;
    GState &s = d->state();
    if (d->canvas().ops.empty() || !s.stroke.isValid()) {
        d->clearPath();
        return;
    }
    AffineTransform inverse = s.ctm;
    bool identity = s.ctm.isIdentity();
    if (!identity && !inverse.invert()) {
        d->clearPath();
        return;
    }
    if (d->hasShadow()) {
        const Canvas &c = d->canvas();
        std::vector<PathOp> ops = c.ops;
        std::vector<Point> points = c.points;
        GState copy = s;
        double grow = s.lineWidth *
                      std::max(std::hypot(s.ctm.m11, s.ctm.m12), std::hypot(s.ctm.m21, s.ctm.m22)) *
                      std::max(1.0, s.miterLimit / 2);
        Rect bounds = d->pathBounds().insetBy(-grow, -grow);
        d->paintShadow(bounds, [ops, points, copy](cairo_t *cr) {
            PDFShadowRenderer::appendPath(cr, ops.size(),
                                          reinterpret_cast<const uint8_t *>(ops.data()), points);
            PDFShadowRenderer::stroke(cr, copy.ctm, copy.lineWidth, int(copy.cap), int(copy.join),
                                      copy.miterLimit, copy.dashPhase, copy.dash);
        });
    }
    d->prepareColor(false, true);
    QByteArray &out = d->out();
    if (identity) {
        d->appendPathOps(out, nullptr);
        out.append("S\n");
    } else {
        out.append("q\n");
        appendMatrix(out, s.ctm);
        d->appendPathOps(out, &inverse);
        out.append("S\nQ\n");
    }
    d->clearPath();
}

void PDFContext::clip(WindingRule rule)
{
    if (!d->drawing())
        return;
    if (d->canvas().ops.empty()) {
        // An empty path clips everything away.
        d->out().append("0 0 m\nh\nW n\n");
        return;
    }
    d->appendPathOps(d->out(), nullptr);
    d->out().append(rule == WindingRule::EvenOdd ? "W* n\n" : "W n\n");
    d->clearPath();
}

void PDFContext::setLineWidth(double width)
{
    if (!d->drawing())
        return;
    d->state().lineWidth = std::max(0.0, width);
    appendNumber(d->out(), d->state().lineWidth);
    d->out().append(" w\n");
}

void PDFContext::setLineCap(LineCapStyle cap)
{
    if (!d->drawing())
        return;
    d->state().cap = cap;
    d->out().append(QByteArray::number(int(cap)) + " J\n");
}

void PDFContext::setLineJoin(LineJoinStyle join)
{
    if (!d->drawing())
        return;
    d->state().join = join;
    d->out().append(QByteArray::number(int(join)) + " j\n");
}

void PDFContext::setMiterLimit(double limit)
{
    if (!d->drawing())
        return;
    d->state().miterLimit = std::max(1.0, limit);
    appendNumber(d->out(), d->state().miterLimit);
    d->out().append(" M\n");
}

void PDFContext::setLineDash(double phase, const std::vector<double> &lengths)
{
    if (!d->drawing())
        return;
    // All-zero or negative patterns are invalid in PDF: they mean solid.
    bool valid = !lengths.empty();
    double total = 0;
    for (double v : lengths) {
        if (v < 0)
            valid = false;
        total += v;
    }
    if (total <= 0)
        valid = false;
    d->state().dashPhase = valid ? phase : 0;
    d->state().dash = valid ? lengths : std::vector<double>();
    QByteArray &out = d->out();
    out.append('[');
    for (size_t i = 0; valid && i < lengths.size(); ++i) {
        if (i)
            out.append(' ');
        appendNumber(out, lengths[i]);
    }
    out.append("] ");
    appendNumber(out, valid ? phase : 0);
    out.append(" d\n");
}

void PDFContext::setFlatness(double flatness)
{
    if (!d->drawing())
        return;
    appendNumber(d->out(), std::clamp(flatness, 0.0, 100.0));
    d->out().append(" i\n");
}

void PDFContext::setFillColor(const Color &color)
{
    if (d->drawing())
        d->state().fill = color;
}

void PDFContext::setStrokeColor(const Color &color)
{
    if (d->drawing())
        d->state().stroke = color;
}

Color PDFContext::fillColor() const
{
    return d->drawing() ? d->canvases.back().stack.back().fill : Color();
}

Color PDFContext::strokeColor() const
{
    return d->drawing() ? d->canvases.back().stack.back().stroke : Color();
}

void PDFContext::setAlpha(double alpha)
{
    if (d->drawing())
        d->state().alpha = std::clamp(alpha, 0.0, 1.0);
}

void PDFContext::setBlendMode(BlendMode mode)
{
    if (d->drawing())
        d->state().blend = mode;
}

BlendMode PDFContext::blendMode() const
{
    return d->drawing() ? d->canvases.back().stack.back().blend : BlendMode::Normal;
}

void PDFContext::setShouldAntialias(bool on)
{
    if (d->drawing())
        d->state().antialias = on;
}

bool PDFContext::shouldAntialias() const
{
    return d->drawing() ? d->canvases.back().stack.back().antialias : true;
}

void PDFContext::drawLinearGradient(const Gradient &gradient, const Point &start, const Point &end,
                                    GradientDrawingOptions options)
{
    d->drawShading(gradient, 2, {start.x, start.y, end.x, end.y}, options);
}

void PDFContext::drawRadialGradient(const Gradient &gradient, const Point &startCenter,
                                    double startRadius, const Point &endCenter, double endRadius,
                                    GradientDrawingOptions options)
{
    d->drawShading(gradient, 3,
                   {startCenter.x, startCenter.y, std::max(0.0, startRadius), endCenter.x,
                    endCenter.y, std::max(0.0, endRadius)},
                   options);
}

void PDFContext::drawImage(const Rect &rect, const Image &image)
{
    if (!d->drawing() || image.isNull() || rect.isEmpty())
        return;
    if (image.colorSpace()->kind() == ColorSpace::Kind::Pattern)
        return;
    GState &s = d->state();
    if (d->hasShadow()) {
        AffineTransform place =
            AffineTransform(rect.width(), 0, 0, rect.height(), rect.minX(), rect.minY());
        place.append(s.ctm);
        Image copy = image;
        d->paintShadow(transformedBounds(s.ctm, rect), [place, copy](cairo_t *cr) {
            PDFShadowRenderer::paintImageSilhouette(cr, place,
                                                    copy.hasAlpha() ? copy.alpha() : QByteArray(),
                                                    copy.width(), copy.height());
        });
    }
    auto [name, reference] = d->imageEntry(image);
    d->use("XObject", name, reference);
    d->applyExtGState(s.alpha, s.alpha, s.blend);
    QByteArray &out = d->out();
    out.append("q\n");
    AffineTransform place(rect.width(), 0, 0, rect.height(), rect.minX(), rect.minY());
    place.append(s.ctm);
    appendMatrix(out, place);
    out.append('/' + name + " Do\nQ\n");
}

void PDFContext::drawPDFPage(const PlacedPDFPage &page)
{
    if (!d->drawing() || !page.isValid())
        return;
    auto key = std::make_tuple(page.filePath, page.pageIndex, int(page.box));
    auto it = d->placedForms.find(key);
    if (it == d->placedForms.end()) {
        auto &document = d->placedDocuments[page.filePath];
        Error error;
        if (!document)
            document = PDFImportedDocument::openFile(page.filePath, &error);
        PDFReference form;
        if (document)
            form = document->formXObject(d->writer, page.pageIndex,
                                         PDFImportedDocument::Box(int(page.box)), &error);
        if (form.isNull()) {
            log(QStringLiteral("The placed PDF “%1” cannot be drawn: %2")
                    .arg(page.filePath, error.localizedDescription()));
            d->placedForms.emplace(key, PDFReference{});
            return;
        }
        it = d->placedForms.emplace(key, form).first;
    }
    if (it->second.isNull())
        return;
    QByteArray name = "Fm" + QByteArray::number(it->second.number);
    d->use("XObject", name, it->second);
    GState &s = d->state();
    d->applyExtGState(s.alpha, s.alpha, s.blend);
    d->out().append("q\n");
    if (!s.ctm.isIdentity())
        appendMatrix(d->out(), s.ctm);
    d->out().append('/' + name + " Do\nQ\n");
}

void PDFContext::drawGlyphRun(const GlyphRun &run)
{
    if (!d->drawing() || run.isEmpty() || run.glyphs.size() != run.positions.size())
        return;
    auto fontKey = std::make_pair(run.fontFile, run.faceIndex);
    auto it = d->fonts.find(fontKey);
    if (it == d->fonts.end()) {
        QFile file(run.fontFile);
        std::unique_ptr<PDFFont> font;
        if (file.open(QIODevice::ReadOnly))
            font = PDFFont::create(file.readAll(), run.faceIndex, d->writer.allocate());
        if (!font) {
            log(QStringLiteral("The font “%1” cannot be read; its text is left out of the PDF.")
                    .arg(run.fontFile));
            return;
        }
        it = d->fonts.emplace(fontKey, std::move(font)).first;
        d->fontNames[fontKey] = d->newName("F");
    }
    PDFFont &font = *it->second;
    const QByteArray &fontName = d->fontNames[fontKey];
    GState &s = d->state();
    if (!s.fill.isValid())
        return;

    // Which text each glyph stands for: from its cluster to the next one.
    const qsizetype count = run.glyphs.size();
    for (qsizetype i = 0; i < count; ++i) {
        QString text;
        if (!run.text.isEmpty()) {
            int start = run.clusters.isEmpty() ? int(i) : run.clusters.value(i, 0);
            int end = run.clusters.isEmpty() ? int(i) + 1 : int(run.text.size());
            if (!run.clusters.isEmpty())
                for (qsizetype j = 0; j < count; ++j)
                    if (run.clusters[j] > start && run.clusters[j] < end)
                        end = run.clusters[j];
            bool firstOfCluster = true;
            for (qsizetype j = 0; j < i && !run.clusters.isEmpty(); ++j)
                if (run.clusters[j] == start)
                    firstOfCluster = false;
            if (firstOfCluster && start >= 0 && start < run.text.size())
                text = run.text.mid(start, std::max(1, end - start));
        }
        font.useGlyph(run.glyphs[i], text);
    }

    if (d->hasShadow()) {
        // Glyph outlines are not at hand in base space; the shadow of text is
        // cast by the glyphs' boxes at the font's em size.
        std::vector<Point> points;
        std::vector<PathOp> ops;
        const double size = run.fontSize;
        for (qsizetype i = 0; i < count; ++i) {
            double advance = font.advance(run.glyphs[i]) * size / font.unitsPerEm();
            Point p = run.positions[i];
            Point corners[4] = {{p.x, p.y - 0.2 * size},
                                {p.x + advance, p.y - 0.2 * size},
                                {p.x + advance, p.y + 0.7 * size},
                                {p.x, p.y + 0.7 * size}};
            ops.insert(ops.end(),
                       {PathOp::Move, PathOp::Line, PathOp::Line, PathOp::Line, PathOp::Close});
            for (const Point &c : corners)
                points.push_back(s.ctm.transformPoint(c));
        }
        Rect bounds;
        if (!points.empty()) {
            double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
            for (const Point &p : points) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            bounds = Rect(x0, y0, x1 - x0, y1 - y0);
        }
        d->paintShadow(bounds, [ops, points](cairo_t *cr) {
            PDFShadowRenderer::appendPath(cr, ops.size(),
                                          reinterpret_cast<const uint8_t *>(ops.data()), points);
            PDFShadowRenderer::fill(cr, false);
        });
    }

    d->prepareColor(true, false);
    d->use("Font", fontName, font.reference());
    QByteArray &out = d->out();
    bool transformed = !s.ctm.isIdentity();
    if (transformed) {
        out.append("q\n");
        appendMatrix(out, s.ctm);
    }
    out.append("BT\n/" + fontName + ' ');
    appendNumber(out, run.fontSize);
    out.append(" Tf\n");
    // Glyphs on one baseline go into one TJ with the differences from their
    // natural advances; a change of baseline starts a new text line.
    const double size = run.fontSize;
    const double toText = size > 0 ? 1000.0 / size : 0;
    qsizetype i = 0;
    while (i < count) {
        Point start = run.positions[i];
        out.append("1 0 0 1 ");
        appendPoint(out, start);
        out.append("Tm\n[<");
        double penX = start.x;
        qsizetype j = i;
        for (; j < count && std::fabs(run.positions[j].y - start.y) < 1e-6; ++j) {
            double adjust = (run.positions[j].x - penX) * toText;
            if (j > i && std::fabs(adjust) > 0.01) {
                out.append("> ");
                appendNumber(out, -adjust);
                out.append(" <");
            }
            PDFFont::appendGlyph(out, run.glyphs[j]);
            penX = run.positions[j].x + font.advance(run.glyphs[j]) * size / font.unitsPerEm();
        }
        out.append(">] TJ\n");
        i = j;
    }
    out.append("ET\n");
    if (transformed)
        out.append("Q\n");
}

void PDFContext::setShadow(const Size &offset, double blur, const Color &color)
{
    if (!d->drawing())
        return;
    GState &s = d->state();
    s.shadowOffset = offset;
    s.shadowBlur = std::max(0.0, blur);
    s.shadowColor = color;
}

void PDFContext::beginTransparencyLayer()
{
    if (!d->drawing())
        return;
    GState inner = d->state();
    Canvas layer;
    layer.kind = Canvas::Kind::Layer;
    layer.layerAlpha = inner.alpha;
    layer.layerBlend = inner.blend;
    layer.bounds = d->canvas().kind == Canvas::Kind::PatternCell ? Rect(-1e5, -1e5, 2e5, 2e5)
                                                                 : d->canvas().bounds;
    inner.alpha = 1;
    inner.blend = BlendMode::Normal;
    inner.shadowColor = Color();
    inner.emitted = Emitted();
    layer.stack.push_back(inner);
    d->canvases.push_back(std::move(layer));
}

void PDFContext::endTransparencyLayer()
{
    if (!d->drawing() || d->canvas().kind != Canvas::Kind::Layer)
        return;
    Canvas layer = std::move(d->canvas());
    d->canvases.pop_back();
    while (layer.stack.size() > 1) {
        layer.stack.pop_back();
        layer.content.append("Q\n");
    }
    const Rect &b = layer.bounds;
    PDFReference form = d->writer.addStream(
        PDFObject::dictionary({
            {"Type", PDFObject::name("XObject")},
            {"Subtype", PDFObject::name("Form")},
            {"BBox", PDFObject::realArray({b.minX(), b.minY(), b.maxX(), b.maxY()})},
            {"Group", PDFObject::dictionary({{"Type", PDFObject::name("Group")},
                                             {"S", PDFObject::name("Transparency")}})},
            {"Resources", d->resourceDictionary(layer)},
        }),
        layer.content);
    QByteArray name = "Fm" + QByteArray::number(form.number);
    d->use("XObject", name, form);
    d->applyExtGState(layer.layerAlpha, layer.layerAlpha, layer.layerBlend);
    d->out().append('/' + name + " Do\n");
}

} // namespace platform
