/*
 * Draws a stroke either as a plain stroked path or, when a line end style adds a head or shortens
 * the line, as one filled outline per sub-path. renderPath and boundsOversize take that choice
 * from drawsOutlinesCached and send each sub-path through arrowPathFromOriginalPath, which trims
 * the line and then joins the heads to it. Because both share that route, the measured area covers
 * the heads that are drawn. The line end styles are linked objects, reached through a small
 * adapter that hides which of two interfaces they answer.
 */
#include "KPLStrokeRasterizer.h"

#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"

#include "AppKitExtensions/BezierPathConstruction.h"
#include "AppKitExtensions/BezierPathMeasurement.h"
#include "AppKitExtensions/BezierPathStroking.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLStrokeRasterizer, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("lineStartStyle"), &KPLStrokeRasterizer::lineStartStyle,
                  &KPLStrokeRasterizer::setLineStartStyle);
    c.addProperty(QStringLiteral("lineEndStyle"), &KPLStrokeRasterizer::lineEndStyle,
                  &KPLStrokeRasterizer::setLineEndStyle);
})

namespace {

// A linked line end style, of the document's class or any other answering the
// line end interface.
class LineEnd
{
public:
    // Keeps bare pointers into the style and does not own it, so the style must stay linked or
    // otherwise held while the adapter is in use. A null style, or one of neither kind, leaves
    // both pointers null.
    explicit LineEnd(const platform::ObjectPtr &style)
        : m_source(dynamic_cast<const KPLRasterizerLineEndSource *>(style.get())),
          m_style(dynamic_cast<const KPLLineEndStyle *>(style.get()))
    {
    }
    // Has to be checked before any other method is called: with both pointers null, the calls
    // below would go through a null m_style. When a style answers both interfaces, m_source wins.
    explicit operator bool() const { return m_source || m_style; }
    double trimLengthForLineWidth(double width) const
    {
        return m_source ? m_source->trimLengthForLineWidth(width)
                        : m_style->trimLengthForLineWidth(width);
    }
    quint64 lineEndType() const
    {
        return m_source ? m_source->lineEndType() : m_style->lineEndType();
    }
    platform::BezierPath lineEndForPathStart(const platform::BezierPath &path, double width) const
    {
        return m_source ? m_source->lineEndForPathStart(path, width)
                        : m_style->lineEndForPathStart(path, width);
    }
    platform::BezierPath lineEndForPathEnd(const platform::BezierPath &path, double width) const
    {
        return m_source ? m_source->lineEndForPathEnd(path, width)
                        : m_style->lineEndForPathEnd(path, width);
    }

private:
    const KPLRasterizerLineEndSource *m_source;
    const KPLLineEndStyle *m_style;
};

} // namespace

KPLStrokeRasterizerPtr KPLStrokeRasterizer::defaultStrokeForDocument(const KPLObjectPtr &document)
{
    return strokeWithLineWidth(2, document);
}

KPLStrokeRasterizerPtr KPLStrokeRasterizer::strokeWithLineWidth(double width,
                                                                const KPLObjectPtr &document)
{
    auto stroke = std::make_shared<KPLStrokeRasterizer>();
    stroke->initWithLineWidth(width, document);
    return stroke;
}

void KPLStrokeRasterizer::initWithLineWidth(double lineWidth, const KPLObjectPtr &document)
{
    Super::initWithLineWidth(lineWidth, document);
    // Without an installed provider the stroke simply gets no line end styles from here, and
    // drawsOutlines treats missing styles as plain ends. The provider is asked once for each end.
    const auto &make = KPLRasterizerStyleProviders::shared().newLineEndStyle;
    if (!make)
        return;
    if (platform::ObjectPtr start = make(document))
        linkObject(start, KPLStrokeRasterizerLinkLineStartStyle);
    if (platform::ObjectPtr end = make(document))
        linkObject(end, KPLStrokeRasterizerLinkLineEndStyle);
}

bool KPLStrokeRasterizer::drawsOutlines() const
{
    for (const platform::ObjectPtr &style : {lineStartStyle(), lineEndStyle()}) {
        const LineEnd end(style);
        // A style of type 0 still counts when its trim length is above 0, since the line must then
        // be shortened even though no head is drawn.
        if (end && (end.lineEndType() != 0 || end.trimLengthForLineWidth(lineWidth()) > 0))
            return true;
    }
    return false;
}

bool KPLStrokeRasterizer::drawsOutlinesCached() const
{
    // The line end styles are looked up by name for every stroke otherwise,
    // which is a fair share of drawing many plain frames.
    const quint64 generation = drawingGeneration();
    const quint64 cached = m_drawsOutlines.load();
    if (cached != 0 && cached / 4 == generation)
        return (cached & 3) == 1;
    const bool outlines = drawsOutlines();
    m_drawsOutlines.store(generation * 4 + (outlines ? 1 : 2));
    return outlines;
}

void KPLStrokeRasterizer::setLineStartStyle(const platform::ObjectPtr &style)
{
    announce(QStringLiteral("lineStartStyle"),
             [&] { setLink(KPLStrokeRasterizerLinkLineStartStyle, style); });
}

void KPLStrokeRasterizer::setLineEndStyle(const platform::ObjectPtr &style)
{
    announce(QStringLiteral("lineEndStyle"),
             [&] { setLink(KPLStrokeRasterizerLinkLineEndStyle, style); });
}

void KPLStrokeRasterizer::applyAttributesToPath(platform::BezierPath &path) const
{
    Super::applyAttributesToPath(path);
    applyDash(dash(), path);
}

// Works on a copy and cuts the start before the end. With a length of 10 and trims of 4 and 3, the
// first cut leaves 6 and the second keeps the first 3 of those. Trims of 6 and 4 use up the whole
// line and give no path.
std::optional<platform::BezierPath>
KPLStrokeRasterizer::trimmedForLineEnds(const platform::BezierPath &path) const
{
    if (path.elementCount() < 2)
        return std::nullopt;
    const LineEnd start(lineStartStyle());
    const LineEnd end(lineEndStyle());
    const double ts = start ? start.trimLengthForLineWidth(lineWidth()) : 0;
    const double te = end ? end.trimLengthForLineWidth(lineWidth()) : 0;
    // Heads that take the whole line leave nothing to draw.
    if (ts + te >= VRNAppKit::length(path))
        return std::nullopt;
    platform::BezierPath line = path;
    if (ts > 0)
        line = VRNAppKit::bezierPathByTrimmingFromLength(line, ts);
    // The length is measured again because the start may already have been cut; the length of the
    // original path would put the end cut too far along.
    if (te > 0)
        line = VRNAppKit::bezierPathByTrimmingToLength(line, VRNAppKit::length(line) - te);
    // Written as a negated comparison so that a NaN length is refused along with zero.
    if (line.elementCount() < 2 || !(VRNAppKit::length(line) > 0))
        return std::nullopt;
    return line;
}

platform::BezierPath
KPLStrokeRasterizer::outlineWithHeads(const platform::BezierPath &trimmed,
                                      const platform::BezierPath &untrimmed) const
{
    platform::BezierPath line = trimmed;
    // Calls the base by name and adds the dash itself, so a subclass's override of
    // applyAttributesToPath has no effect on this outline.
    Super::applyAttributesToPath(line);
    applyDash(dash(), line);
    // If stroking yields nothing the outline starts empty, and the heads can still be appended to
    // it.
    platform::BezierPath outline = VRNAppKit::strokedPath(line).value_or(platform::BezierPath());
    // With the non-zero rule, a head and a line that overlap and run the same way fill as one
    // shape; even-odd would leave a hole where they meet.
    outline.setWindingRule(platform::WindingRule::NonZero);
    const LineEnd start(lineStartStyle());
    const LineEnd end(lineEndStyle());
    // Heads are built on the untrimmed path, so they sit at its real ends and fill the gap that
    // trimming left. A style of type 0 adds no head here, though it may have shortened the line.
    if (start && start.lineEndType() != 0)
        outline.appendPath(start.lineEndForPathStart(untrimmed, lineWidth()));
    if (end && end.lineEndType() != 0)
        outline.appendPath(end.lineEndForPathEnd(untrimmed, lineWidth()));
    return outline;
}

std::optional<platform::BezierPath>
KPLStrokeRasterizer::arrowPathFromOriginalPath(const platform::BezierPath &path,
                                               KPLRenderingContext *)
{
    std::optional<platform::BezierPath> line = trimmedForLineEnds(path);
    if (!line)
        return std::nullopt;
    return outlineWithHeads(*line, path);
}

void KPLStrokeRasterizer::renderPath(const platform::BezierPath &path, KPLRenderingContext &context)
{
    if (!enabled())
        return;
    if (!drawsOutlinesCached()) {
        Super::renderPath(path, DrawingMode::Stroke, context);
        return;
    }
    platform::BezierPath attributed = path; // the caller's path is left alone
    applyAttributesToPath(attributed);
    // Each sub-path gets its own heads. One that is too short, or used up by its heads, is skipped
    // without stopping the others.
    for (const platform::BezierPath &sub : VRNAppKit::separateAssembledBezierPaths(attributed))
        if (std::optional<platform::BezierPath> outline = arrowPathFromOriginalPath(sub, &context))
            Super::renderPath(*outline, DrawingMode::Fill, context);
}

// Starts from the base's area and only ever adds to it: the outlines' bounds are united with it
// when there are any. A disabled stroke leaves the proposal as it is.
platform::Rect KPLStrokeRasterizer::boundsOversize(KPLRepresentation *representation,
                                                   const platform::Rect &proposal,
                                                   bool ignoringMitreLimit)
{
    if (!enabled())
        return proposal;
    const platform::Rect oversize =
        Super::boundsOversize(representation, proposal, ignoringMitreLimit);
    KPLRasterizerShape *shape = validShape(representation);
    // Measured as drawn: the kept answer saves looking both line end styles
    // up by name for each of the many shapes that share this stroke.
    if (!shape || !drawsOutlinesCached())
        return oversize;
    platform::BezierPath outlines;
    // No rendering context exists while measuring, so null is passed; an override of
    // arrowPathFromOriginalPath must cope with that.
    for (const platform::BezierPath &sub :
         VRNAppKit::separateAssembledBezierPaths(shape->rasterizerTransformedPath()))
        if (std::optional<platform::BezierPath> outline = arrowPathFromOriginalPath(sub, nullptr))
            outlines.appendPath(*outline);
    if (outlines.isEmpty())
        return oversize;
    return KPLRasterizing::unite(outlines.bounds(), oversize);
}

// These are the names the two setters announce and must stay the same as theirs.
QSet<QString> KPLStrokeRasterizer::observableKeyPaths() const
{
    return Super::observableKeyPaths()
           << QStringLiteral("lineStartStyle") << QStringLiteral("lineEndStyle");
}
