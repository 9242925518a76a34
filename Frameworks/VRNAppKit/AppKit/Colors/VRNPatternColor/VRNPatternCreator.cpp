/*
 * Provides the two built-in pattern creators, a checkerboard and a grid with subdivisions. A
 * creator builds a pattern from a cell rectangle, a matrix, the tile steps and a drawing function
 * that holds its own copy of the attributes. The attributes are read again when the cell is drawn,
 * through the same helpers that fixed its size, so both agree. Validation is a separate question
 * for callers: building a pattern does not ask it, and a pattern with fewer than two colours draws
 * nothing.
 */
#include "VRNPatternCreator.h"

#include "Geometry/Size.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"

#include <QSizeF>

#include <cmath>

using platform::Color;
using platform::GraphicsContext;
using platform::Rect;

// These texts are the keys of the attribute map, which is also written to archives. Changing one
// makes the value under the old key invisible to the creators.
const QString kVRNPatternAttributeColors = QStringLiteral("VRNPatternColors");
const QString kVRNGridPatternSize = QStringLiteral("GridPatternSize");
const QString kVRNGridPatternXSubdivisions = QStringLiteral("XSubdivisions");
const QString kVRNGridPatternYSubdivisions = QStringLiteral("YSubdivisions");
const QString kVRNGridPatternCooScaling = QStringLiteral("CooScaling");

namespace {

// The first two colours, or false when there are fewer.
bool twoColors(const QVariantMap &attributes, Color *first, Color *second)
{
    // Further colours are ignored. An entry that is no colour becomes a default-constructed one
    // and does not make the function fail.
    const QVariantList colors = attributes.value(kVRNPatternAttributeColors).toList();
    if (colors.size() < 2)
        return false;
    *first = colors[0].value<Color>();
    *second = colors[1].value<Color>();
    return true;
}

// A missing or unreadable size counts as 0 x 0 (QSizeF's own null size is
// -1 x -1).
QSizeF sizeValue(const QVariantMap &attributes, const QString &key)
{
    const QVariant value = attributes.value(key);
    // Sizes arrive as text after decoding, because the archive stores them in string form.
    if (value.userType() == QMetaType::QString) {
        const platform::Size size = platform::sizeFromString(value.toString());
        return QSizeF(size.width, size.height);
    }
    if (!value.canConvert<QSizeF>())
        return QSizeF(0, 0);
    const QSizeF size = value.toSizeF();
    // One negative side makes the whole size invalid: -5 x 20 becomes 0 x 0, not 0 x 20.
    return size.isValid() ? size : QSizeF(0, 0);
}

// The given cell size (as stored) and the cell size used (zero parts made
// 100, then scaled).
void gridCellSize(const QVariantMap &attributes, QSizeF *given, double *w, double *h)
{
    *given = sizeValue(attributes, kVRNGridPatternSize);
    *w = given->width() == 0 ? 100 : given->width();
    *h = given->height() == 0 ? 100 : given->height();
    // Scaling applies after the fallback to 100 and leaves the given size alone. A size of 40 x 0
    // with scaling 2 x 2 yields a cell of 80 x 200, while the given height stays 0 and so still
    // suppresses lines in drawGridPattern.
    if (attributes.contains(kVRNGridPatternCooScaling)) {
        const QSizeF scaling = sizeValue(attributes, kVRNGridPatternCooScaling);
        *w *= scaling.width();
        *h *= scaling.height();
    }
}

platform::AffineTransform matrixOrZero(const std::optional<platform::AffineTransform> &transform)
{
    return transform ? *transform : platform::AffineTransform(0, 0, 0, 0, 0, 0);
}

} // namespace

std::shared_ptr<VRNCheckerboardPattern> VRNCheckerboardPattern::sharedCreator()
{
    // One instance for the whole process, which is also the one placed in the registry.
    static const auto creator = std::make_shared<VRNCheckerboardPattern>();
    return creator;
}

QString VRNCheckerboardPattern::identifier() const
{
    return QStringLiteral("VRNCheckerboardPattern");
}

bool VRNCheckerboardPattern::validateAttributes(const QVariantMap &attributes) const
{
    // Tests only that the key is present; whether it holds two colours shows when the pattern is
    // drawn.
    return attributes.contains(kVRNPatternAttributeColors);
}

platform::PatternPtr VRNCheckerboardPattern::newPatternWithAttributes(
    const QVariantMap &attributes, const std::optional<platform::AffineTransform> &transform) const
{
    return createCheckerboardPattern(attributes, matrixOrZero(transform));
}

std::shared_ptr<VRNGridPattern> VRNGridPattern::sharedCreator()
{
    static const auto creator = std::make_shared<VRNGridPattern>();
    return creator;
}

QString VRNGridPattern::identifier() const
{
    return QStringLiteral("VRNGridPattern");
}

bool VRNGridPattern::validateAttributes(const QVariantMap &attributes) const
{
    return attributes.contains(kVRNPatternAttributeColors) &&
           attributes.contains(kVRNGridPatternSize) &&
           attributes.contains(kVRNGridPatternXSubdivisions) &&
           attributes.contains(kVRNGridPatternYSubdivisions);
}

platform::PatternPtr VRNGridPattern::newPatternWithAttributes(
    const QVariantMap &attributes, const std::optional<platform::AffineTransform> &transform) const
{
    return createGridPattern(attributes, matrixOrZero(transform));
}

platform::PatternPtr createCheckerboardPattern(const QVariantMap &attributes,
                                               const platform::AffineTransform &matrix)
{
    // Steps equal to the cell size make the tiles meet without gap or overlap. Capturing the map
    // by value keeps the pattern independent of later changes to the colour's attributes.
    return std::make_shared<platform::Pattern>(
        Rect(0, 0, 2, 2), matrix, 2, 2,
        [attributes](GraphicsContext &context) { drawCheckerboardPattern(attributes, context); });
}

void drawCheckerboardPattern(const QVariantMap &attributes, GraphicsContext &context)
{
    Color first, second;
    if (!twoColors(attributes, &first, &second))
        return;
    context.setFillColor(first);
    // The first colour takes the two squares on one diagonal and the second the other two, which
    // fills the 2 x 2 cell completely.
    context.fillRect(Rect(0, 0, 1, 1));
    context.fillRect(Rect(1, 1, 1, 1));
    context.setFillColor(second);
    context.fillRect(Rect(1, 0, 1, 1));
    context.fillRect(Rect(0, 1, 1, 1));
}

platform::PatternPtr createGridPattern(const QVariantMap &attributes,
                                       const platform::AffineTransform &matrix)
{
    QSizeF given;
    double w, h;
    gridCellSize(attributes, &given, &w, &h);
    return std::make_shared<platform::Pattern>(
        Rect(0, 0, w, h), matrix, w, h,
        [attributes](GraphicsContext &context) { drawGridPattern(attributes, context); });
}

// Strokes in two passes: the cell's border lines in the first colour, then the subdivision lines
// in the second. An axis whose given size is 0 gets no lines in either pass, although its cell
// extent falls back to 100.
void drawGridPattern(const QVariantMap &attributes, GraphicsContext &context)
{
    QSizeF given;
    double w, h;
    gridCellSize(attributes, &given, &w, &h);
    Color first, second;
    if (!twoColors(attributes, &first, &second))
        return;
    context.setLineWidth(0.5);

    context.beginPath();
    // Only the edges at x = 0 and y = 0 are drawn; the opposite edges are supplied by the
    // neighbouring tiles.
    if (given.width() != 0) {
        context.moveTo(0, 0);
        context.lineTo(0, h);
    }
    if (given.height() != 0) {
        context.moveTo(0, 0);
        context.lineTo(w, 0);
    }
    if (!context.isPathEmpty()) {
        context.setStrokeColor(first);
        context.strokePath();
    }

    // A missing or unreadable count becomes 0, which like 1 means no subdivision.
    qulonglong x = attributes.value(kVRNGridPatternXSubdivisions).toULongLong();
    qulonglong y = attributes.value(kVRNGridPatternYSubdivisions).toULongLong();
    // Counts the path points: x parts need x - 1 lines of two points each. For 30 by 30 that is 58
    // + 58 = 116, above 100, so both counts become 10. For 51 by 1 it is exactly 100 and the 51
    // stays.
    const qulonglong n = (x > 1 ? 2 * (x - 1) : 0) + (y > 1 ? 2 * (y - 1) : 0);
    if (n > 100) {
        if (x > 1)
            x = 10;
        if (y > 1)
            y = 10;
    }
    // Subdivision lines of one axis; the step never drops below 4 twice.
    auto subdivide = [](double extent, qulonglong count, auto line) {
        // Fewer than two parts have no line between them; this also keeps the division below away
        // from 0.
        if (count < 2)
            return;
        double step = extent / double(count);
        // Lines closer than 4 units are thinned once by halving the count, rounded down. An extent
        // of 20 in 7 parts has a step of about 2.86, so the count becomes 3 and the lines fall at
        // about 6.67 and 13.33. An extent of 10 in 10 parts ends with a step of 2, as there is no
        // second halving.
        if (step < 4) {
            count = qulonglong(std::abs(double(count) * 0.5));
            if (count < 2)
                return;
            step = extent / double(count);
        }
        // Leaves out 0 and the full extent, which are cell borders: 100 in 4 parts gives 25, 50
        // and 75.
        for (qulonglong k = 1; k < count; ++k)
            line(double(k) * step);
    };
    // A fresh path keeps the border lines from being stroked again in the second colour.
    context.beginPath();
    if (given.width() != 0)
        subdivide(w, x, [&](double at) {
            context.moveTo(at, 0);
            context.lineTo(at, h);
        });
    if (given.height() != 0)
        subdivide(h, y, [&](double at) {
            context.moveTo(0, at);
            context.lineTo(w, at);
        });
    if (!context.isPathEmpty()) {
        context.setStrokeColor(second);
        context.strokePath();
    }
}
