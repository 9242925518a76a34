/*
 * Builds the decorations at the ends of a stroked path and works out how far the line must be cut
 * back for them. A type number and a scale factor drive it: sizes follow from the line width,
 * lineEndElementForType supplies a unit shape, and lineEndForBezierPath scales, turns and places
 * that shape on the path, while three arrow head types are built from the path directly. The
 * colour is a linked substyle and not a field, so this class itself archives and copies just the
 * type and the factor.
 */
#include "KPLLineEndStyle.h"

#include "AppKit/VRNShapeFactory/VRNShapeFactory.h"
#include "AppKitExtensions/BezierPathMeasurement.h"
#include "AppKitExtensions/BezierPathStroking.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/CairoContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <cmath>

const QString KPLLineEndStyleLinkColor = QStringLiteral("KPLLineEndStyleLinkColor");

PLATFORM_DEFINE_CLASS(KPLLineEndStyle, [](platform::Class &c) {
    // The property names must stay the same strings as those the setters announce and
    // observableKeyPaths lists.
    c.setVersion(1);
    c.addProperty(QStringLiteral("lineEndType"), &KPLLineEndStyle::lineEndType,
                  &KPLLineEndStyle::setLineEndType);
    c.addProperty(QStringLiteral("scaleFactor"), &KPLLineEndStyle::scaleFactor,
                  &KPLLineEndStyle::setScaleFactor);
    c.addProperty(QStringLiteral("color"), &KPLLineEndStyle::color, &KPLLineEndStyle::setColor);
})

namespace {

// Types drawn as a line instead of a filled area; lineEndForBezierPath turns their shape into the
// outline of a stroke. Type 1 is a bare segment that a fill would not show, and 2, 4 and 14 are
// the hollow forms of 3, 5 and 15, with which they share a unit shape.
bool isStrokedType(quint64 type)
{
    return type == 1 || type == 2 || type == 4 || type == 9 || type == 10 || type == 14;
}

// For these types lineEndForBezierPath does not use the unit shape; the head is computed from the
// path itself.
bool isArrowHeadRuleType(quint64 type)
{
    return type == 8 || type == 16 || type == 17;
}

// The shift happens in unit space, before scaling, so it grows with the decoration: at length 20
// it comes to 10 points.
platform::BezierPath shifted(platform::BezierPath path)
{
    path.transformUsingAffineTransform(platform::AffineTransform::translation(0.5, 0));
    return path;
}

} // namespace

void KPLLineEndStyle::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    m_type = 0;
    m_scaleFactor = 1.0;
}

KPLColorPtr KPLLineEndStyle::color() const
{
    return platform::cachedPointerCast<KPLColor>(subStyleForKey(KPLLineEndStyleLinkColor));
}

void KPLLineEndStyle::setColor(const KPLColorPtr &color)
{
    // Compares identity, not value: a different colour object that looks the same is still linked
    // and announced.
    if (color == this->color())
        return;
    willChangeValueForKey(QStringLiteral("color"));
    setSubStyle(color, KPLLineEndStyleLinkColor);
    didChangeValueForKey(QStringLiteral("color"));
}

double KPLLineEndStyle::defaultArrowHeadWidthForLineWidth(double lineWidth)
{
    // Heads grow more slowly than the line, by 2.4 points for each point of line width. A width of
    // 1 gives 7.8, 1.5 gives 9, 2 gives 10.2 and 10 gives 29.4.
    return ((lineWidth - 1.5) * 0.4 + 1.5) * 6;
}

double KPLLineEndStyle::defaultArrowHeadLengthForLineWidth(double lineWidth)
{
    // For line widths from zero up, the length equals the width, which is then at least 5.4. The
    // floor of 1 takes effect only for negative line widths.
    return std::max(defaultArrowHeadWidthForLineWidth(lineWidth), 1.0);
}

double KPLLineEndStyle::trimFactorForType(quint64 type)
{
    // Share of the head's length by which the line is shortened, indexed by type, so a new type
    // needs an entry here as well as a higher LastType. The filled shapes 3, 5 and 15 have 0
    // because they cover the line's end; in their hollow forms 2, 4 and 14 the line would show
    // through, so those have 0.5.
    static const double factors[LastType + 1] = {0,   0,   0.5, 0,   0.5, 0,   0.67, 0.67, 0.9,
                                                 0.1, 0.1, 0.1, 0.1, 0.1, 0.5, 0,    0.9,  0.9};
    return type <= LastType ? factors[type] : 0.9;
}

double KPLLineEndStyle::defaultTrimLength(double lineEndLength, quint64 type)
{
    return lineEndLength * trimFactorForType(type);
}

double KPLLineEndStyle::arrowHeadLengthForLineWidth(double lineWidth) const
{
    return m_scaleFactor * defaultArrowHeadLengthForLineWidth(lineWidth);
}

double KPLLineEndStyle::arrowHeadWidthForLineWidth(double lineWidth) const
{
    return m_scaleFactor * defaultArrowHeadWidthForLineWidth(lineWidth);
}

double KPLLineEndStyle::trimLengthForLineWidth(double lineWidth) const
{
    // For line width 2, factor 1 and type 8 this is 10.2 * 0.9 = 9.18 points.
    return defaultTrimLength(arrowHeadLengthForLineWidth(lineWidth), m_type);
}

double KPLLineEndStyle::expandValue() const
{
    // Depends on the factor alone, not on the line width: 5 at factor 1, 10 at factor 2.
    return m_type == 0 ? 0 : m_scaleFactor * 5;
}

std::optional<platform::BezierPath> KPLLineEndStyle::lineEndElementForType(quint64 type)
{
    platform::BezierPath element;
    switch (type) {
    case 1:
        // Runs across the line and is one unit long, so scaling by the width gives a bar of
        // exactly that width.
        element.moveTo({0, -0.5});
        element.lineTo({0, 0.5});
        return element;
    case 2:
    case 3:
        element = VRNShapeFactory::rect();
        break;
    case 4:
    case 5:
        element = VRNShapeFactory::oval();
        break;
    case 6:
        return shifted(VRNShapeFactory::curvedArrowhead());
    case 7:
        element = shifted(VRNShapeFactory::inflectedArrowhead());
        break;
    case 8:
    case 16:
    case 17:
        element = shifted(VRNShapeFactory::arrowhead());
        if (type == 17)
            element.appendRect({{-0.5, -0.5}, {0.025, 1.0}});
        break;
    case 9:
        return shifted(VRNShapeFactory::bluntedAngleArrowhead());
    case 10:
        return shifted(VRNShapeFactory::angleArrowhead());
    case 11:
        // Types 11 to 13 each supply a single feather; lineEndForBezierPath repeats it for 12 and
        // 13.
        element = VRNShapeFactory::arrowTailFeatherWithRake(0.6);
        break;
    case 12:
        element = VRNShapeFactory::arrowTailFeatherWithRake(0.71);
        break;
    case 13:
        element = VRNShapeFactory::arrowTailFeatherWithRake(1.0);
        break;
    case 14:
    case 15:
        element = VRNShapeFactory::regularPolygon(4);
        break;
    default:
        return std::nullopt;
    }
    // Types 1, 6, 9 and 10 return from inside the switch and keep their contour direction; the
    // others are reversed here. Direction matters once contours are joined in one path and filled
    // by winding number.
    return element.bezierPathByReversingPath();
}

platform::BezierPath KPLLineEndStyle::lineEndForBezierPath(const platform::BezierPath *path,
                                                           quint64 type, double length,
                                                           double width, bool atStart)
{
    PLATFORM_ASSERT(path != nullptr, QStringLiteral("can't make arrow heads for a nil path"));
    if (isArrowHeadRuleType(type)) {
        // 90 / pi converts to degrees and halves in one step. With equal width and length, the
        // usual default, theta is 22.5 at any size; side is the hypotenuse, about 14.4 for 10.2 by
        // 10.2.
        const float theta = float(std::atan2(float(width), float(length)) * 90.0 / M_PI);
        const float side = float(std::hypot(float(width), float(length)));
        platform::BezierPath result =
            atStart ? VRNAppKit::bezierPathWithArrowHeadForStartOfLength(*path, side, theta, true)
                    : VRNAppKit::bezierPathWithArrowHeadForEndOfLength(*path, side, theta, true);
        if (type == 17) {
            const double pathLength = VRNAppKit::length(*path);
            double slope = 0;
            const platform::Point point =
                VRNAppKit::pointOnPathAtLength(*path, atStart ? 0 : pathLength, &slope);
            platform::BezierPath bar;
            // The bar is centred on the origin, so turning it by the slope and moving it to the
            // end point sets it squarely across the path. It is 0.5 thick and half as tall again
            // as the head is wide: 15.3 for 10.2. Being symmetric, it needs no half turn at the
            // path's end.
            bar.appendRect({{-0.25, -0.75 * width}, {0.5, 1.5 * width}});
            platform::AffineTransform transform;
            transform.translate(point.x, point.y);
            transform.rotateByRadians(slope);
            bar.transformUsingAffineTransform(transform);
            result.appendPath(bar);
        }
        return result;
    }
    int copies = 1;
    double lengthFactor = 1.0;
    double spacing = 1.05;
    // Copies sit length * lengthFactor * spacing apart. At length 10, type 12 places them at 0 and
    // 6.75, and type 13 at 0, 4.8 and 9.6. The default spacing has no effect, since a single copy
    // has offset 0.
    if (type == 12) {
        copies = 2;
        lengthFactor = 0.9;
        spacing = 0.75;
    } else if (type == 13) {
        copies = 3;
        lengthFactor = 0.8;
        spacing = 0.6;
    }
    platform::BezierPath result;
    // Type 0 and unknown types have no unit shape and give an empty path.
    const std::optional<platform::BezierPath> unit = lineEndElementForType(type);
    if (!unit)
        return result;
    const double pathLength = VRNAppKit::length(*path);
    for (int i = 0; i < copies; ++i) {
        const double offset = i * length * lengthFactor * spacing;
        double angle = 0;
        // Offsets count inwards from the decorated end, so further copies move along the line.
        const platform::Point point =
            VRNAppKit::pointOnPathAtLength(*path, atStart ? offset : pathLength - offset, &angle);
        // At the end of the path the direction points out of the line. Half a turn makes the
        // shape's x axis point back into it, as at the start, so one unit shape serves both ends.
        if (!atStart)
            angle += M_PI;
        double sx = length;
        double sy = width;
        // Squares, ovals and diamonds use the width on both axes, so they are not stretched when
        // length and width differ.
        if (type == 2 || type == 3 || type == 4 || type == 5 || type == 14 || type == 15)
            sx = width;
        else if (type == 12 || type == 13)
            sx = lengthFactor * length;
        // The unit shape has to be scaled along its own axes before it is turned and moved; in
        // another order it would be skewed or land elsewhere.
        platform::AffineTransform transform;
        transform.translate(point.x, point.y);
        transform.rotateByRadians(angle);
        transform.scale(sx, sy);
        platform::BezierPath element = unit->transformed(transform);
        if (isStrokedType(type)) {
            // Stroked only after the transform, so the stroke keeps the path's line width instead
            // of being scaled with the shape.
            const std::optional<platform::BezierPath> outline =
                VRNAppKit::strokedPathWithStrokeWidth(element, path->lineWidth());
            // A copy that yields no outline is left out; the remaining ones are still added.
            if (!outline)
                continue;
            element = *outline;
        }
        result.appendPath(element);
    }
    return result;
}

platform::BezierPath KPLLineEndStyle::lineEndForBezierPath(const platform::BezierPath &path,
                                                           double lineWidth, bool atStart) const
{
    // The lineWidth argument sets the size of the decoration, but stroked types take their stroke
    // from the line width stored in the path, so callers have to set both.
    return lineEndForBezierPath(&path, m_type, arrowHeadLengthForLineWidth(lineWidth),
                                arrowHeadWidthForLineWidth(lineWidth), atStart);
}

QImage KPLLineEndStyle::imageForLineEndType(quint64 type, const QSize &size, bool atStart)
{
    const double w = size.width();
    const double h = size.height();
    platform::BezierPath line;
    // In both cases the line begins at the decorated end, 6 in from the edge. That is why the
    // decoration below can be asked for at the start whatever atStart says.
    if (atStart) {
        line.moveTo({6, h / 2});
        line.lineTo({w, h / 2});
    } else {
        line.moveTo({w - 6, h / 2});
        line.lineTo({0, h / 2});
    }
    line.setLineWidth(2);
    const double length = defaultArrowHeadLengthForLineWidth(2);
    const double width = defaultArrowHeadWidthForLineWidth(2);
    platform::BezierPath shortened = line;
    const double trim = defaultTrimLength(length, type);
    if (trim > 0)
        shortened = VRNAppKit::bezierPathByTrimmingFromLength(line, trim);
    shortened.setLineWidth(2);
    // The trim may use up a short line. For type 8 it is 9.18, so an image 15 wide, whose line is
    // 9 long, has nothing left to draw.
    if (shortened.elementCount() < 2 || VRNAppKit::length(shortened) <= 0)
        return {};
    std::optional<platform::BezierPath> outline = VRNAppKit::strokedPath(shortened);
    if (!outline)
        return {};
    outline->setWindingRule(platform::WindingRule::NonZero);
    auto context = platform::CairoContext::forBitmap(size.width(), size.height());
    context->setShouldAntialias(true);
    context->setFillColor(platform::Color::black());
    context->fillPath(*outline);
    // The decoration is painted on its own: run against the line, its
    // outline would cancel the line's where they overlap.
    if (type != 0) {
        // Placed on the untrimmed line; on the shortened one the decoration would move inwards by
        // the trim.
        platform::BezierPath decoration = lineEndForBezierPath(&line, type, length, width, true);
        decoration.setWindingRule(platform::WindingRule::NonZero);
        context->fillPath(decoration);
    }
    return context->image();
}

bool KPLLineEndStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLLineEndStyle>(object);
    // Factors must be exactly equal. The colour takes part through the substyle comparison.
    return other && other->m_type == m_type && other->m_scaleFactor == m_scaleFactor &&
           matchesAttributesAndSubstyles(*other);
}

bool KPLLineEndStyle::shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement)
{
    // Only the linked colour can be replaced, and only by another colour. replaceStyle does not
    // repeat the second test: a replacement of another kind would reach setColor as null.
    return style && style == color().get() && platform::cachedCast<KPLColor>(replacement);
}

void KPLLineEndStyle::replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement)
{
    if (style && style == color().get())
        setColor(platform::cachedPointerCast<KPLColor>(replacement));
}

QSet<QString> KPLLineEndStyle::observableKeyPaths() const
{
    QSet<QString> paths = KPLGenericStyle::observableKeyPaths();
    // These are the keys announced by the setters; one left out here would not be among the paths
    // offered for observation.
    paths << QStringLiteral("lineEndType") << QStringLiteral("scaleFactor")
          << QStringLiteral("color");
    return paths;
}

void KPLLineEndStyle::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    KPLGenericStyle::encodeWithCoder(coder);
    coder.encodeInt64(qint64(m_type), QStringLiteral("type"));
    coder.encodeDouble(m_scaleFactor, QStringLiteral("scaleFactor"));
}

bool KPLLineEndStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    m_type = quint64(coder.decodeInt64(QStringLiteral("type")));
    // A factor of 0 would shrink every decoration to nothing, so an archive without the key gets
    // the normal size.
    m_scaleFactor = coder.containsValueForKey(QStringLiteral("scaleFactor"))
                        ? coder.decodeDouble(QStringLiteral("scaleFactor"))
                        : 1.0;
    return !coder.hasFailed();
}

platform::ObjectPtr KPLLineEndStyle::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                  QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyle::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The result may be this object itself, and for reference specs the two fields are not copied
    // here.
    if (result.get() != this && !isReferenceSpec(copySpec)) {
        auto *copied = static_cast<KPLLineEndStyle *>(result.get());
        copied->m_type = m_type;
        copied->m_scaleFactor = m_scaleFactor;
    }
    return result;
}
