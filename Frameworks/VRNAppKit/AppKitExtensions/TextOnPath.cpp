/*
 * Lays attributed text along a Bezier path, then draws it, turns it into outlines or measures it.
 * The text is first laid out flat in a container as wide as the path is long. layoutStringOnPath
 * then carries a glyph's centre from its x to the same arc length on the path and hands point and
 * slope to a TextOnPathPlacement, whose kind decides the result. Decoration lines are trimmed from
 * the path itself, shifted sideways and stroked. One shared layout manager serves callers that
 * bring none, so its storage and container size are those of its last use.
 */
#include "TextOnPath.h"

#include "AppKit/VRNBezierLayoutManager/VRNBezierLayoutManager.h"
#include "BezierPathEditing.h"
#include "BezierPathMeasurement.h"
#include "BezierPathPlacement.h"
#include "Geometry/AffineTransform.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/Exception.h"
#include "Text/GlyphOutline.h"
#include "Text/LayoutManager.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextContainer.h"
#include "Text/TextShadow.h"
#include "Text/TextStorage.h"

#include <cmath>

namespace VRNAppKit {

using namespace platform;

// Keys into the cache that drawTextOnPath receives: the checksum of the path the entries were made
// for, the list of placed glyphs, and whether the text fitted. Decoration lines sit in the same
// map under keys built from their range and offset.
const QString VRNTextOnPathChecksumKey = QStringLiteral("VRNTextOnPathChecksum");
const QString VRNTextOnPathGlyphPositionsKey = QStringLiteral("VRNTextOnPathGlyphPositions");
const QString VRNTextOnPathTextFittedKey = QStringLiteral("VRNTextOnPathTextFitted");

namespace {

// Built on first use and kept for the life of the program. The padding is 0 so that x in the line
// equals arc length on the path; the huge container is only a starting size, which
// preadjustedTextStorageWithString narrows to the path length.
std::shared_ptr<LayoutManager> &sharedLayoutManager()
{
    static std::shared_ptr<LayoutManager> layoutManager = [] {
        auto lm = create<LayoutManager>();
        lm->setBackgroundLayoutEnabled(false);
        auto container = create<TextContainer>(Size(1000000, 1000000));
        container->setLineFragmentPadding(0);
        lm->addTextContainer(container);
        return lm;
    }();
    return layoutManager;
}

// Returned by reference so that the setter can replace the dictionary. Without the font family the
// dictionary stays empty, and fontAt then falls back to the layout manager's default font.
AttributeDictionary &defaultAttributes()
{
    static AttributeDictionary attributes = [] {
        AttributeDictionary result;
        if (auto font = Font::matchingFamily(QStringLiteral("Helvetica"), 12))
            result.insert(FontAttributeName, QVariant::fromValue(*font));
        return result;
    }();
    return attributes;
}

// A text storage takes its layout managers as shared pointers while the functions here pass plain
// ones, so the owner is recovered from the object itself.
std::shared_ptr<LayoutManager> strongLayoutManager(LayoutManager *layoutManager)
{
    return std::static_pointer_cast<LayoutManager>(layoutManager->self());
}

// An index at or past the end, a missing attribute and an invalid font all give the default font,
// so callers can ask about empty text.
Font fontAt(const AttributedString &text, qint64 index)
{
    if (index < text.length()) {
        const QVariant value = text.attribute(FontAttributeName, index);
        if (value.canConvert<Font>() && value.value<Font>().isValid())
            return value.value<Font>();
    }
    return LayoutManager::defaultFont();
}

// Tries the decoration's own colour, then the text colour, then black. An invalid colour counts as
// missing.
Color decorationColor(const AttributedString &text, qint64 index, const QString &colorName)
{
    for (const QString &name : {colorName, ForegroundColorAttributeName}) {
        const QVariant value = text.attribute(name, index);
        if (value.canConvert<Color>() && value.value<Color>().isValid())
            return value.value<Color>();
    }
    return Color::deviceGray(0);
}

void strokeDecoration(const BezierPath &line, const AttributedString &text, qint64 index,
                      const QString &colorName)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    // The saved state keeps this run's shadow and stroke colour from leaking into whatever is
    // drawn next.
    context->saveGState();
    const QVariant shadow = text.attribute(ShadowAttributeName, index);
    if (shadow.canConvert<TextShadow>()) {
        const TextShadow value = shadow.value<TextShadow>();
        // A shadow without a usable colour is drawn in black at one third opacity.
        context->setShadow(value.shadowOffset, value.shadowBlurRadius,
                           value.shadowColor.isValid() ? value.shadowColor
                                                       : Color::deviceGray(0, 1.0 / 3));
    }
    context->setStrokeColor(decorationColor(text, index, colorName));
    context->strokePath(line);
    context->restoreGState();
}

// The polyline moved sideways by distance along the normal (-dy, dx) of its
// direction (to the right of travel in a y-down space), vertex by vertex with
// mitred corners. Open lines stay open.
BezierPath offsetOpenPolyline(const BezierPath &flat, double distance)
{
    BezierPath result;
    std::vector<Point> points;
    // Ends one subpath: moves its collected points and appends them to the result. A subpath of
    // fewer than two points has no direction, so it is dropped.
    auto flush = [&] {
        if (points.size() < 2) {
            points.clear();
            return;
        }
        std::vector<Point> moved(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            auto normal = [&](std::size_t a, std::size_t b) {
                const double dx = points[b].x - points[a].x, dy = points[b].y - points[a].y;
                const double len = std::hypot(dx, dy);
                return len > 0 ? Point(-dy / len, dx / len) : Point(0, 0);
            };
            // The two ends have a single neighbour and take that segment's normal; inner points
            // get theirs from both segments below.
            Point n = i == 0 ? normal(0, 1) : i + 1 == points.size() ? normal(i - 1, i) : Point();
            if (i > 0 && i + 1 < points.size()) {
                const Point n1 = normal(i - 1, i), n2 = normal(i, i + 1);
                Point sum(n1.x + n2.x, n1.y + n2.y);
                const double len = std::hypot(sum.x, sum.y);
                // The two normals cancel when the line turns straight back on itself. There is no
                // bisector then, so the incoming normal is used and a division by zero avoided.
                if (len < 1e-9) {
                    n = n1;
                } else {
                    sum = Point(sum.x / len, sum.y / len);
                    // Mitre: the corner point moves further, up to 4 times.
                    const double cosine = std::max(0.25, sum.x * n1.x + sum.y * n1.y);
                    // Dividing by the cosine of half the turn keeps both neighbouring segments at
                    // the full distance. For a right-angle turn from (1, 0) to (0, 1) the normals
                    // are (0, 1) and (-1, 0), the cosine is 0.707 and n becomes (-1, 1), so a
                    // distance of 2 moves the corner by (-2, 2).
                    n = Point(sum.x / cosine, sum.y / cosine);
                }
            }
            moved[i] = Point(points[i].x + n.x * distance, points[i].y + n.y * distance);
        }
        result.moveTo(moved[0]);
        for (std::size_t i = 1; i < moved.size(); ++i)
            result.lineTo(moved[i]);
        points.clear();
    };
    for (int i = 0; i < flat.elementCount(); ++i) {
        Point p[3];
        const PathElement kind = flat.elementAt(i, p);
        if (kind == PathElement::MoveTo) {
            flush();
            points.push_back(p[0]);
        } else if (kind == PathElement::LineTo) {
            // A repeated point would make a segment of length 0, which has no normal.
            if (points.empty() || p[0].x != points.back().x || p[0].y != points.back().y)
                points.push_back(p[0]);
        } else if (kind == PathElement::CurveTo) {
            // Only the end point is kept, so a curve becomes its chord. Callers flatten the path
            // first.
            points.push_back(p[2]);
        } else if (kind == PathElement::ClosePath && !points.empty()) {
            // Closing adds the first point again as an ordinary vertex, so the closing segment is
            // moved like the others.
            points.push_back(points.front());
        }
    }
    flush();
    return result;
}

} // namespace

// --- helpers

void VRNTextOnPathGlyphDrawer::layoutManagerWillPlaceGlyphAtIndex(LayoutManager *layoutManager,
                                                                  quint64 glyphIndex,
                                                                  const Point &location,
                                                                  double pathAngle, double yOffset)
{
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    // The glyph sits at this x in the flat line. Drawing it from -x cancels that, so it starts at
    // the origin that the transform has put on the path.
    const double x = layoutManager->locationForGlyphAtIndex(qint64(glyphIndex)).x;
    context->saveGState();
    AffineTransform transform;
    transform.translate(location.x, location.y);
    transform.rotateByRadians(pathAngle);
    // The layout manager draws y up; the space here is y down.
    transform.scale(1, -1);
    context->concatCTM(transform);
    const Range one(qint64(glyphIndex), 1);
    layoutManager->drawBackgroundForGlyphRange(one, Point(-x, yOffset), *context);
    layoutManager->drawGlyphsForGlyphRange(one, Point(-x, yOffset), *context);
    context->restoreGState();
}

// Collects an outline where the drawer paints. The outline comes from the font and not from the
// line, so there is no x to cancel; only the glyph's y in the line is taken out, with yOffset
// added along the glyph's own upward axis.
void VRNTextOnPathGlyphAccumulator::layoutManagerWillPlaceGlyphAtIndex(LayoutManager *layoutManager,
                                                                       quint64 glyphIndex,
                                                                       const Point &location,
                                                                       double pathAngle,
                                                                       double yOffset)
{
    const qint64 g = qint64(glyphIndex);
    BezierPath outline =
        glyphOutline(layoutManager->fontForGlyphAtIndex(g), layoutManager->glyphAtIndex(g));
    const double y = layoutManager->locationForGlyphAtIndex(g).y;
    AffineTransform transform;
    transform.translate(location.x, location.y);
    transform.rotateByRadians(pathAngle);
    transform.scale(1, -1);
    transform.translate(0, yOffset - y);
    outline.transformUsingAffineTransform(transform);
    glyphs.push_back(std::move(outline));
}

// Draws nothing and measures the stretch of the line taken up by the characters of m_range. It
// counts on glyphs arriving in ascending order: the first one sets position, and each later one
// moves the end. Glyphs at x 10, 16 and 22 followed by one at 30 give position 10 and lengths 6,
// 12 and finally 20.
void VRNTextOnPathMetricsHelper::layoutManagerWillPlaceGlyphAtIndex(LayoutManager *layoutManager,
                                                                    quint64 glyphIndex,
                                                                    const Point &, double, double)
{
    const qint64 g = qint64(glyphIndex);
    if (!m_range.contains(layoutManager->characterIndexForGlyphAtIndex(g)))
        return;
    // A length of 0 marks that nothing has been measured yet.
    if (length == 0)
        position = layoutManager->locationForGlyphAtIndex(g).x;
    // A glyph ends where the next one starts, which takes in kerning. The last glyph has no
    // successor, so the used width of the line closes it.
    double end = 0;
    if (layoutManager->isValidGlyphIndex(g + 1))
        end = layoutManager->locationForGlyphAtIndex(g + 1).x;
    else
        end = layoutManager->lineFragmentUsedRectForGlyphAtIndex(g).maxX();
    length = end - position;
}

// --- shared state

LayoutManager *textOnPathLayoutManager()
{
    // The static keeps ownership; callers only borrow the pointer.
    return sharedLayoutManager().get();
}

AttributeDictionary textOnPathDefaultAttributes()
{
    return defaultAttributes();
}

// Replaces the whole dictionary without merging. It applies to later calls of the string functions
// that pass no attributes.
void setTextOnPathDefaultAttributes(const AttributeDictionary &attributes)
{
    defaultAttributes() = attributes;
}

// --- layout

std::shared_ptr<TextStorage> preadjustedTextStorageWithString(const BezierPath &path,
                                                              const AttributedString &text,
                                                              LayoutManager *layoutManager)
{
    PLATFORM_ASSERT(layoutManager, "nil layout manager passed while processing text on path");
    PLATFORM_ASSERT(!layoutManager->textContainers().empty(),
                    " no text container was present in the layout manager");
    // The first character's paragraph style decides the alignment for the whole text.
    TextAlignment alignment = TextAlignment::Left;
    if (text.length() > 0) {
        const QVariant style = text.attribute(ParagraphStyleAttributeName, 0);
        if (style.canConvert<ParagraphStyle>())
            alignment = style.value<ParagraphStyle>().alignment;
    }
    // The layout manager works on this new copy, so the attribute changes made during layout never
    // reach the caller's text. Callers hold on to the result while they draw or measure through
    // the layout manager.
    auto storage = create<TextStorage>(text);
    storage->addLayoutManager(strongLayoutManager(layoutManager));
    const double pathLength = length(path);
    // With the container as wide as the path is long, an x in the line can be read as an arc
    // length, and text that wraps is text that has run out of path.
    layoutManager->textContainers().back()->setContainerSize(Size(pathLength, 50000));
    if (alignment == TextAlignment::Justified)
        kernTextToFitLength(*storage, pathLength);
    return storage;
}

// Justifies by spreading the free space evenly over the gaps between glyphs. With a length of 200,
// a used width of 164 and 10 glyphs, each of the 9 gaps gets 36 / 9 = 4. The storage needs a
// layout manager with a container, which is resized here.
void kernTextToFitLength(TextStorage &storage, double length)
{
    PLATFORM_ASSERT(!storage.layoutManagers().empty(), "oops, text storage was nil");
    LayoutManager *layoutManager = storage.layoutManagers().back().get();
    TextContainer *container = layoutManager->textContainers().back().get();
    container->setContainerSize(Size(length, 50000));
    const Range glyphs =
        layoutManager->glyphRangeForBoundingRect(Rect(0, 0, length, 50000), container);
    const qint64 n = glyphs.length;
    // One glyph has no gap to spread into.
    if (n < 2)
        return;
    const double used = layoutManager->lineFragmentUsedRectForGlyphAtIndex(0).width();
    double kern = (length - used) / double(n - 1);
    // No room is left in the line. The used width is limited by the container here, so it can't
    // tell how much too long the text is; a copy with its own layout manager is measured instead,
    // leaving the real layout alone.
    if (kern <= 0) {
        // The text's natural size, on one unbounded line.
        auto natural = create<TextStorage>(storage);
        auto measure = create<LayoutManager>();
        measure->setBackgroundLayoutEnabled(false);
        natural->addLayoutManager(measure);
        auto wide = create<TextContainer>(Size(1.0e7, 1.0e7));
        wide->setLineFragmentPadding(0);
        measure->addTextContainer(wide);
        const Rect size = measure->usedRectForTextContainer(wide.get());
        // Tightening stops at 15% of the text height so that glyphs don't pile up. For a length of
        // 200, a natural width of 236, 10 glyphs and a height of 14, the gaps would need -4 but
        // get -2.1, and the text stays too long.
        kern = std::max(-0.15 * size.height(), (length - size.width()) / double(n - 1));
    }
    // Between glyphs only: a kern after the last one would push it off the end.
    storage.addAttribute(KernAttributeName, kern,
                         layoutManager->characterRangeForGlyphRange(Range(glyphs.location, n - 1)));
}

// Walks the laid-out glyphs in order and reports each placed one to the helper. Returns true when
// the text fitted, and false when it ran out of path or when there is no path or text to work
// with. The container must already have the path's length as its width. With a cache, positions
// are stored on the first run and replayed later.
bool layoutStringOnPath(const BezierPath &path, TextStorage &storage, double yOffset,
                        TextOnPathPlacement *helper, LayoutManager *layoutManager,
                        QVariantMap *cache)
{
    if (path.elementCount() < 2 || storage.length() == 0)
        return false;
    PLATFORM_ASSERT(helper, " cannot proceed without a valid helper object");
    PLATFORM_ASSERT(layoutManager, "cannot proceed without a valid layout manager");
    const QVariant styleValue = storage.attribute(ParagraphStyleAttributeName, 0);
    if (styleValue.canConvert<ParagraphStyle>()) {
        ParagraphStyle style = styleValue.value<ParagraphStyle>();
        // Clipping keeps overlong text on one line. The first character's style is written over
        // the whole storage, so the storage passed in is changed.
        style.lineBreakMode = LineBreakMode::ByClipping;
        storage.addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style),
                             Range(0, storage.length()));
    }
    TextContainer *container = layoutManager->textContainers().back().get();
    const Size size = container->containerSize();
    const Range glyphs =
        layoutManager->glyphRangeForBoundingRect(Rect(0, 0, size.width, size.height), container);

    if (cache && cache->contains(VRNTextOnPathGlyphPositionsKey)) {
        // Replays the stored points without trimming the path again. yOffset isn't part of an
        // entry and is passed on fresh, so a change of offset alone needs no new positions. The
        // indices mean glyphs of the text that filled the cache, so a cache serves one text.
        for (const QVariant &entry : cache->value(VRNTextOnPathGlyphPositionsKey).toList()) {
            const VRNPathGlyphInfo info = entry.value<VRNPathGlyphInfo>();
            helper->layoutManagerWillPlaceGlyphAtIndex(layoutManager, info.glyphIndex, info.point,
                                                       info.slope, yOffset);
        }
        return cache->value(VRNTextOnPathTextFittedKey).toBool();
    }

    bool fitted = true;
    QVariantList positions;
    for (qint64 i = glyphs.location; i < glyphs.max(); ++i) {
        const Rect line = layoutManager->lineFragmentRectForGlyphAtIndex(i);
        const double x = layoutManager->locationForGlyphAtIndex(i).x;
        // A glyph below the first line has wrapped, which means the path is too short for it and
        // for what follows.
        if (line.minY() > 0) {
            fitted = false;
            break;
        }
        const Rect bounds = layoutManager->boundingRectForGlyphRange(Range(i, 1), container);
        const double halfWidth = bounds.width() / 2;
        // Glyphs without width have nothing to place and don't count against the fit.
        if (halfWidth <= 0)
            continue;
        // Arc length of the glyph's centre. The path is cut there, so the start of the remainder
        // gives the point and slope under the middle of the glyph.
        const double arc = x + line.minX() + halfWidth;
        const BezierPath rest = bezierPathByTrimmingFromLength(path, arc);
        // The right half must still fit on the remainder. On a path of length 100 a glyph 10 wide
        // at x 90 has its centre at 95 and 5 left, which is enough; at x 92 only 3 are left and
        // layout stops. The small tolerance absorbs rounding in the trimming.
        if (length(rest) < halfWidth - 1e-6) {
            fitted = false;
            break;
        }
        const Point p = firstPoint(rest);
        const double theta = slopeStartingPath(rest);
        const double d = bounds.height() - layoutManager->baselineOffsetForGlyphAtIndex(i);
        const float normalAngle = float(theta + M_PI / 2);
        const float angle = float(theta);
        // Steps back from the centre by half the width along the tangent, and by d along the
        // normal, to reach the point the helpers place from. On a level path with p (95, 0), half
        // width 5, height 14 and baseline offset 3, d is 11 and q is (90, -11).
        const Point q(p.x - d * double(std::cos(normalAngle)) - halfWidth * double(std::cos(angle)),
                      p.y - d * double(std::sin(normalAngle)) -
                          halfWidth * double(std::sin(angle)));
        positions.append(QVariant::fromValue(VRNPathGlyphInfo{quint64(i), q, theta}));
        helper->layoutManagerWillPlaceGlyphAtIndex(layoutManager, quint64(i), q, theta, yOffset);
    }
    // Stored even when the text didn't fit: a replay then places the same leading glyphs and
    // returns the same false.
    if (cache) {
        cache->insert(VRNTextOnPathGlyphPositionsKey, positions);
        cache->insert(VRNTextOnPathTextFittedKey, fitted);
    }
    return fitted;
}

// Runs a full placement with a helper that only measures. Both results go together: nothing
// happens if either pointer is null. Glyphs that found no room on the path aren't counted, so a
// range that runs past the end comes out shorter.
void pathPositionAndLengthForCharacters(const BezierPath &path, double *position, double *length,
                                        TextStorage &storage, const Range &range)
{
    if (!position || !length)
        return;
    VRNTextOnPathMetricsHelper helper;
    helper.setCharacterRange(range);
    // The storage is laid out by its own layout manager; one without gets the
    // shared one.
    LayoutManager *layoutManager =
        storage.layoutManagers().empty() ? nullptr : storage.layoutManagers().back().get();
    if (!layoutManager) {
        layoutManager = textOnPathLayoutManager();
        storage.addLayoutManager(sharedLayoutManager());
    }
    layoutStringOnPath(path, storage, 0, &helper, layoutManager, nullptr);
    *position = helper.position;
    *length = helper.length;
}

// --- drawing and outlines

bool drawTextOnPath(const BezierPath &path, const AttributedString &text, double yOffset,
                    LayoutManager *layoutManager, QVariantMap *cache)
{
    if (cache) {
        const quint64 stored = cache->value(VRNTextOnPathChecksumKey).toULongLong();
        // The checksum covers the path only. A change of text or attributes goes unnoticed here,
        // so the caller must not carry a cache over from one text to another.
        const quint64 sum = checksum(path);
        // Entries made for another path (or for no known path) never serve
        // this one: the whole cache goes, decoration lines included.
        if (stored != sum) {
            cache->clear();
            cache->insert(VRNTextOnPathChecksumKey, QVariant::fromValue(sum));
        }
    }
    const bool shared = !layoutManager;
    if (shared)
        layoutManager = textOnPathLayoutManager();
    auto storage = preadjustedTextStorageWithString(path, text, layoutManager);
    // Underlines go first so that the glyphs are painted over them. This has to happen before the
    // attributes are removed, because the runs are found through them.
    drawUnderlinePathForLayoutManager(path, layoutManager, yOffset, cache);
    if (storage->length() > 0) {
        // The layout manager would otherwise draw its own straight decoration with each rotated
        // glyph, on top of the curved line drawn here.
        storage->beginEditing();
        storage->removeAttribute(UnderlineStyleAttributeName, Range(0, storage->length()));
        storage->removeAttribute(StrikethroughStyleAttributeName, Range(0, storage->length()));
        storage->endEditing();
    }
    VRNTextOnPathGlyphDrawer drawer;
    const bool fitted = layoutStringOnPath(path, *storage, yOffset, &drawer, layoutManager, cache);
    if (shared) {
        // The strikethrough lies over the glyphs, so it comes last. Its attribute was removed from
        // the first storage, so the text is prepared again and attached to the layout manager; the
        // variable keeps that storage alive while the line is drawn.
        auto again = preadjustedTextStorageWithString(path, text, layoutManager);
        drawStrikethroughPathForLayoutManager(path, layoutManager, yOffset, cache);
    }
    return fitted;
}

bool drawTextOnPath(const BezierPath &path, const AttributedString &text, double yOffset)
{
    return drawTextOnPath(path, text, yOffset, nullptr, nullptr);
}

// Null attributes mean the current defaults; a given dictionary replaces them entirely.
bool drawStringOnPath(const BezierPath &path, const QString &string,
                      const AttributeDictionary *attributes)
{
    const AttributedString text(string, attributes ? *attributes : defaultAttributes());
    return drawTextOnPath(path, text, 0);
}

// Gives one outline for each placed glyph, in text order. Glyphs without width and those beyond
// the path's end are left out, so an index into the result isn't a glyph index. Whether the text
// fitted isn't reported.
std::vector<BezierPath> bezierPathsWithGlyphsOnPath(const BezierPath &path,
                                                    const AttributedString &text, double yOffset)
{
    LayoutManager *layoutManager = textOnPathLayoutManager();
    auto storage = preadjustedTextStorageWithString(path, text, layoutManager);
    VRNTextOnPathGlyphAccumulator accumulator;
    layoutStringOnPath(path, *storage, yOffset, &accumulator, layoutManager, nullptr);
    // A member of a local isn't moved on return by itself; without the explicit move all the
    // outlines would be copied.
    return std::move(accumulator.glyphs);
}

BezierPath bezierPathWithTextOnPath(const BezierPath &path, const AttributedString &text,
                                    double yOffset)
{
    BezierPath result;
    for (const BezierPath &glyph : bezierPathsWithGlyphsOnPath(path, text, yOffset))
        result.appendPath(glyph);
    return result;
}

BezierPath bezierPathWithStringOnPath(const BezierPath &path, const QString &string,
                                      const AttributeDictionary *attributes)
{
    const AttributedString text(string, attributes ? *attributes : defaultAttributes());
    return bezierPathWithTextOnPath(path, text, 0);
}

// --- decoration lines

double valueForInvalidUnderlineThickness(double pointSize)
{
    // Stands in when a font reports no underline thickness, using the metrics of two common
    // families at the same size.
    double sum = 0;
    for (const char *family : {"Helvetica", "Times"})
        if (auto font = Font::matchingFamily(QString::fromLatin1(family), pointSize))
            sum += font->metrics().underlineThickness;
    return sum / 2;
}

double valueForInvalidUnderlinePosition(double pointSize)
{
    double sum = 0;
    for (const char *family : {"Helvetica", "Times"})
        if (auto font = Font::matchingFamily(QString::fromLatin1(family), pointSize))
            sum += font->metrics().underlinePosition;
    return sum / 2;
}

// Finds where the glyph outlines of the range cross the underline, so that the line can be
// interrupted around descenders. The points come from a separate layout of the range alone, so
// their x counts from the start of the range and not of the text. No result means an invalid range
// or no crossing, and the line is then drawn whole.
std::optional<std::vector<Point>> descenderBreaksForString(TextStorage &storage, const Range &range,
                                                           double underlineOffset)
{
    if (range.length <= 0 || range.max() > storage.length())
        return std::nullopt;
    auto piece = create<TextStorage>(*storage.attributedSubstringFromRange(range));
    // Left alignment keeps x at the start of the line; the original alignment would shift the
    // crossings within the very wide container.
    ParagraphStyle left;
    left.alignment = TextAlignment::Left;
    piece->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(left),
                        Range(0, piece->length()));
    auto collector = create<VRNBezierLayoutManager>();
    collector->setBackgroundLayoutEnabled(false);
    piece->addLayoutManager(collector);
    // The padding isn't set to 0 as for the other containers made here, so the crossings carry the
    // container's default padding in their x.
    auto container = create<TextContainer>(Size(1000000, 1000000));
    collector->addTextContainer(container);
    collector->collectGlyphsForGlyphRange(Range(0, collector->numberOfGlyphs()), Point(0, 0));
    // Used to turn the offset from the baseline into a y in the outlines. With height 14, baseline
    // offset 3 and underline offset -1.5 the baseline lies at -11 and the crossing line at -12.5.
    const double baselineOffset = collector->baselineOffsetForGlyphAtIndex(0);
    const double height = collector->lineFragmentRectForGlyphAtIndex(0).height();
    // The outlines are y up with the line's top at 0.
    const std::vector<Point> crossings = intersectingPointsWithHorizontalLineAtY(
        collector->textPath(), -(std::abs(underlineOffset) + (height - baselineOffset)));
    if (crossings.empty())
        return std::nullopt;
    return crossings;
}

// Builds the line to stroke: trims the stretch from the path, leaves gaps at the breaks, flattens
// it, moves it sideways and sets width and dash. The low four bits of mask choose the line, and
// none of them set means no line; the bits in 0xF00 choose the dash. A positive offset lies above
// the path in a y-down space, a negative one below.
std::optional<BezierPath> textLinePathWithMask(const BezierPath &path, int mask,
                                               double startPosition, double length, double offset,
                                               double lineThickness,
                                               const std::vector<Point> *descenderBreaks,
                                               double grotThreshold)
{
    if ((mask & 0xF) == 0)
        return std::nullopt;
    double width = lineThickness;
    if (mask & 0x2)
        width = 2 * lineThickness;
    // Two thinner lines, centred two widths apart so that one width stays clear between them.
    // Thickness 2 and offset 1 give width 1.5 and offset 1.75; the lines then lie at 1.75 above
    // the path and 1.25 below it.
    if (mask & 0x8) {
        width *= 0.75;
        offset += 0.5 * width;
    }
    BezierPath centre;
    if (!descenderBreaks || descenderBreaks->empty()) {
        centre = bezierPathByTrimmingFromLengthToLength(path, startPosition, length);
    } else {
        // The breaks come in pairs, where the underline enters an outline and where it leaves.
        // With a threshold of 10 the gap is 3; for a start of 20 and crossings at 40 and 46 one
        // piece ends at 40 + 20 - 3 - 5 = 52 and the next begins at 46 + 20 + 3 - 5 = 64.
        const double gap = 0.3 * grotThreshold;
        double pieceStart = startPosition;
        bool first = true;
        auto addPiece = [&](double from, double to, bool force) {
            // Neighbouring gaps can overlap, or a gap can reach back past the start; there is
            // nothing to draw between them then.
            if (to <= from)
                return;
            BezierPath piece = bezierPathByTrimmingFromLengthToLength(path, from, to - from);
            // Scraps no longer than the threshold are dropped, except for the piece before the
            // first break. The name is qualified because the parameter length hides the function.
            if (force || VRNAppKit::length(piece) > grotThreshold)
                centre.appendPath(piece);
        };
        for (std::size_t i = 0; i < descenderBreaks->size(); i += 2) {
            const double a = (*descenderBreaks)[i].x;
            addPiece(pieceStart, a + startPosition - gap - 5, first);
            first = false;
            if (i + 1 < descenderBreaks->size())
                pieceStart = (*descenderBreaks)[i + 1].x + startPosition + gap - 5;
        }
        addPiece(pieceStart, startPosition + length, false);
    }
    centre.setFlatness(0.1);
    const BezierPath flat = centre.bezierPathByFlatteningPath(0.1);
    // The offset works on vertices alone, hence the flattening above. The sign is turned because a
    // positive distance there means below a path running to the right.
    BezierPath line = offsetOpenPolyline(flat, -offset);
    if (mask & 0x8)
        line.appendPath(offsetOpenPolyline(offsetOpenPolyline(flat, -offset), 2 * width));
    line.setLineWidth(width);
    // Dash lengths are fixed and don't grow with the line width. Other nonzero patterns get even
    // dots.
    switch (mask & 0xF00) {
    case 0:
        break;
    case 0x200:
        line.setLineDash({4, 2}, 0);
        break;
    case 0x300:
        line.setLineDash({4, 2, 1, 2}, 0);
        break;
    case 0x400:
        line.setLineDash({4, 2, 1, 2, 1, 2}, 0);
        break;
    default:
        line.setLineDash({1, 1}, 0);
        break;
    }
    return line;
}

// Draws the underline of one run, whose style is read at its first character. The finished line is
// cached by range and offset, while colour and shadow are read again for each drawing. A range
// that is empty or reaches past the text draws nothing.
void drawUnderlinePathForLayoutManager(const BezierPath &path, LayoutManager *layoutManager,
                                       const Range &range, double yOffset, QVariantMap *cache)
{
    TextStorage *storage = layoutManager ? layoutManager->textStorage() : nullptr;
    if (!storage || range.length <= 0 || range.max() > storage->length())
        return;
    const qint64 c = range.location;
    const qint64 m = range.length;
    const Font font = fontAt(*storage, 0);
    const int style = storage->attribute(UnderlineStyleAttributeName, c).toInt();
    double thickness = font.metrics().underlineThickness;
    const QString key =
        QStringLiteral("VRNUnderlinePath_%1_%2").arg(range.toString()).arg(yOffset, 0, 'f', 2);
    BezierPath line;
    if (cache && cache->value(key).canConvert<BezierPath>()) {
        line = cache->value(key).value<BezierPath>();
    } else {
        // Where the underline goes: half the descent below the baseline,
        // measured without superscripts.
        auto copy = create<TextStorage>(*storage);
        copy->removeAttribute(SuperscriptAttributeName, Range(0, copy->length()));
        auto measure = create<LayoutManager>();
        measure->setBackgroundLayoutEnabled(false);
        copy->addLayoutManager(measure);
        const TextContainer &last = *layoutManager->textContainers().back();
        auto container = create<TextContainer>(last.containerSize());
        container->setLineFragmentPadding(last.lineFragmentPadding());
        measure->addTextContainer(container);
        // Negative, so below the baseline: a baseline offset of 3 gives -1.5. A superscript at the
        // start of the run would otherwise shift the whole line.
        const double u = -0.5 * measure->baselineOffsetForGlyphAtIndex(
                                    measure->glyphIndexForCharacterAtIndex(c));
        if (thickness <= 0)
            thickness = valueForInvalidUnderlineThickness(font.pointSize());
        double start = 0, length = 0;
        pathPositionAndLengthForCharacters(path, &start, &length, *storage, range);
        const QString breaksKey =
            QStringLiteral("VRNUnderlineBreaks_%1_%2").arg(range.toString()).arg(u, 0, 'f', 2);
        std::optional<std::vector<Point>> breaks;
        if (cache && cache->contains(breaksKey)) {
            std::vector<Point> stored;
            for (const QVariant &point : cache->value(breaksKey).toList())
                stored.push_back(Point::fromQPointF(point.toPointF()));
            breaks = stored;
        } else {
            breaks = descenderBreaksForString(*storage, range, u);
            // Only found breaks are stored, as a list of QPointF values that the branch above
            // turns back into points.
            if (breaks && cache) {
                QVariantList stored;
                for (const Point &point : *breaks)
                    stored.append(point.toQPointF());
                cache->insert(breaksKey, stored);
            }
        }
        const double x1 =
            layoutManager->locationForGlyphAtIndex(layoutManager->glyphIndexForCharacterAtIndex(c))
                .x;
        const double x2 =
            layoutManager
                ->locationForGlyphAtIndex(layoutManager->glyphIndexForCharacterAtIndex(c + m - 1))
                .x;
        // One character has no spacing to measure the threshold by.
        const double threshold = m > 1 ? 0.67 * (x2 - x1) / double(m - 1) : 0;
        // The threshold is two thirds of the average spacing: five characters whose first and last
        // lie at x 10 and 50 give 0.67 * 40 / 4 = 6.7. The offset u is relative to the baseline,
        // so yOffset is added to keep the line with text that is shifted off the path.
        const auto made = textLinePathWithMask(path, style, start, length, u + yOffset, thickness,
                                               breaks ? &*breaks : nullptr, threshold);
        if (!made)
            return;
        line = *made;
        if (cache)
            cache->insert(key, QVariant::fromValue(line));
    }
    strokeDecoration(line, *storage, c, UnderlineColorAttributeName);
}

// Works like the underline for one run, but with a single unbroken line above the baseline and no
// search for descenders.
void drawStrikethroughPathForLayoutManager(const BezierPath &path, LayoutManager *layoutManager,
                                           const Range &range, double yOffset, QVariantMap *cache)
{
    TextStorage *storage = layoutManager ? layoutManager->textStorage() : nullptr;
    if (!storage || range.length <= 0 || range.max() > storage->length())
        return;
    const qint64 c = range.location;
    const Font font = fontAt(*storage, 0);
    const int style = storage->attribute(StrikethroughStyleAttributeName, c).toInt();
    const QString key =
        QStringLiteral("VRNStrikethroughPath_%1_%2").arg(range.toString()).arg(yOffset, 0, 'f', 2);
    BezierPath line;
    if (cache && cache->value(key).canConvert<BezierPath>()) {
        line = cache->value(key).value<BezierPath>();
    } else {
        const qint64 j = layoutManager->glyphIndexForCharacterAtIndex(c);
        const TextContainer *container = layoutManager->textContainers().back().get();
        // How far the run's first glyph is raised from the ordinary baseline, so that the line
        // follows raised text. Height 14 and baseline offset 3 give 0 for a glyph at y 11 and 4
        // for one at y 7.
        const double e =
            layoutManager
                ->boundingRectForGlyphRange(Range(j, 1), const_cast<TextContainer *>(container))
                .height() -
            layoutManager->baselineOffsetForGlyphAtIndex(j) -
            layoutManager->locationForGlyphAtIndex(j).y;
        double start = 0, length = 0;
        pathPositionAndLengthForCharacters(path, &start, &length, *storage, range);
        // Half the x-height above the baseline puts the line through the middle of the small
        // letters.
        const auto made = textLinePathWithMask(path, style, start, length,
                                               0.5 * font.metrics().xHeight + e + yOffset,
                                               font.metrics().underlineThickness, nullptr, 0);
        if (!made)
            return;
        line = *made;
        if (cache)
            cache->insert(key, QVariant::fromValue(line));
    }
    strokeDecoration(line, *storage, c, StrikethroughColorAttributeName);
}

namespace {

// Calls draw for each run in which the named attribute is a positive number; a missing attribute
// reads as 0 and is skipped.
void walkRuns(LayoutManager *layoutManager, const QString &name,
              const std::function<void(const Range &)> &draw)
{
    TextStorage *storage = layoutManager ? layoutManager->textStorage() : nullptr;
    if (!storage || storage->length() == 0)
        return;
    // The ranges are gathered before anything is drawn. Drawing measures through
    // layoutStringOnPath, which may write a paragraph style to this same storage, and that must
    // not happen while its attributes are being enumerated.
    std::vector<Range> ranges;
    storage->enumerateAttribute(name, Range(0, storage->length()), 0,
                                [&](const QVariant &value, const Range &range, bool *) {
                                    if (value.toInt() > 0)
                                        ranges.push_back(range);
                                });
    for (const Range &range : ranges)
        draw(range);
}

} // namespace

// Draws the underlines of the whole text, each run with its own style, colour and cache entry. It
// reads the layout manager's current storage, so the text must be attached first; without a
// storage nothing is drawn.
void drawUnderlinePathForLayoutManager(const BezierPath &path, LayoutManager *layoutManager,
                                       double yOffset, QVariantMap *cache)
{
    walkRuns(layoutManager, UnderlineStyleAttributeName, [&](const Range &range) {
        drawUnderlinePathForLayoutManager(path, layoutManager, range, yOffset, cache);
    });
}

void drawStrikethroughPathForLayoutManager(const BezierPath &path, LayoutManager *layoutManager,
                                           double yOffset, QVariantMap *cache)
{
    walkRuns(layoutManager, StrikethroughStyleAttributeName, [&](const Range &range) {
        drawStrikethroughPathForLayoutManager(path, layoutManager, range, yOffset, cache);
    });
}

} // namespace VRNAppKit
