// How a platform::BezierPath goes into keyed archives: an entry of its own
// with the coding name "PlatformBezierPath" and the keys
//   "kinds"  data: one byte per element, the PathElement numbers;
//   "points" data: the elements' points in order, each x then y as
//            little-endian IEEE doubles (move and line 1 point, curve 3:
//            control 1, control 2, end; close none);
//   "lineWidth", "miterLimit", "flatness", "dashPhase" (numbers),
//   "lineCap", "lineJoin", "windingRule" (the enumerations' numbers),
//   "dash" (array of numbers).
// An attribute equal to its archive default (line width 1, miter limit 10,
// flatness 0.6, dash phase 0, butt caps, miter joins, non-zero winding, no
// dash) is left out, and a missing key reads as that default; the defaults
// are fixed here, whatever the class-wide defaults of new paths are.
// Reading checks every element kind, the point count, that each point is
// finite and that every line and curve has a point to start from; anything
// else fails the archive.

#include "Foundation/Coding.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Geometry/BezierPath.h"

#include <QtEndian>

#include <cmath>

namespace platform {

namespace {

// What a missing attribute key reads as.
constexpr double archiveLineWidth = 1.0;
constexpr double archiveMiterLimit = 10.0;
constexpr double archiveFlatness = 0.6;

QByteArray pointBytes(std::span<const Point> points)
{
    QByteArray bytes(qsizetype(points.size() * 16), Qt::Uninitialized);
    char *out = bytes.data();
    for (const Point &p : points) {
        qToLittleEndian(p.x, out);
        qToLittleEndian(p.y, out + 8);
        out += 16;
    }
    return bytes;
}

bool validEnum(qint64 value, qint64 last)
{
    return value >= 0 && value <= last;
}

QVariant decodePath(KeyedUnarchiver &coder)
{
    const auto fail = [&coder] {
        coder.failWithReason(QStringLiteral("A path of the archive is malformed."));
        return QVariant();
    };
    // Read where the archive holds them: the path copies what it keeps.
    const QByteArrayView kinds = coder.decodeBytesView(QStringLiteral("kinds"));
    const QByteArrayView points = coder.decodeBytesView(QStringLiteral("points"));
    if (coder.hasFailed() || points.size() % 16 != 0)
        return fail();
    if (!coder.chargeElements(kinds.size()))
        return QVariant();
    BezierPath path;
    path.reserve(int(kinds.size()), int(points.size() / 16));
    const char *in = points.constData();
    const char *end = in + points.size();
    const auto nextPoint = [&](Point *p) {
        if (end - in < 16)
            return false;
        p->x = qFromLittleEndian<double>(in);
        p->y = qFromLittleEndian<double>(in + 8);
        in += 16;
        return std::isfinite(p->x) && std::isfinite(p->y);
    };
    Point pts[3];
    for (const char kind : kinds) {
        switch (PathElement(quint8(kind))) {
        case PathElement::MoveTo:
            if (!nextPoint(&pts[0]))
                return fail();
            path.moveTo(pts[0]);
            break;
        case PathElement::LineTo:
            if (path.isEmpty() || !nextPoint(&pts[0]))
                return fail();
            path.lineTo(pts[0]);
            break;
        case PathElement::CurveTo:
            if (path.isEmpty() || !nextPoint(&pts[0]) || !nextPoint(&pts[1]) || !nextPoint(&pts[2]))
                return fail();
            path.curveTo(pts[2], pts[0], pts[1]);
            break;
        case PathElement::ClosePath:
            if (!path.closePath())
                return fail();
            break;
        default:
            return fail();
        }
    }
    if (in != end)
        return fail();

    const double lineWidth = coder.decodeDouble(QStringLiteral("lineWidth"), archiveLineWidth);
    const double miterLimit = coder.decodeDouble(QStringLiteral("miterLimit"), archiveMiterLimit);
    const double flatness = coder.decodeDouble(QStringLiteral("flatness"), archiveFlatness);
    const double dashPhase = coder.decodeDouble(QStringLiteral("dashPhase"), 0.0);
    const qint64 cap = coder.decodeInt64(QStringLiteral("lineCap"), 0);
    const qint64 join = coder.decodeInt64(QStringLiteral("lineJoin"), 0);
    const qint64 rule = coder.decodeInt64(QStringLiteral("windingRule"), 0);
    const QVariantList dashList = coder.decodeArray(QStringLiteral("dash"));
    if (coder.hasFailed())
        return QVariant();
    if (!std::isfinite(lineWidth) || lineWidth < 0 || !std::isfinite(miterLimit) ||
        !std::isfinite(flatness) || !std::isfinite(dashPhase) || !validEnum(cap, 2) ||
        !validEnum(join, 2) || !validEnum(rule, 1))
        return fail();
    std::vector<double> dash;
    dash.reserve(std::size_t(dashList.size()));
    for (const QVariant &entry : dashList) {
        bool ok = false;
        const double length = entry.toDouble(&ok);
        if (!ok || !std::isfinite(length) || length < 0)
            return fail();
        dash.push_back(length);
    }
    path.setLineWidth(lineWidth);
    path.setMiterLimit(miterLimit);
    path.setFlatness(flatness);
    path.setLineCapStyle(LineCapStyle(cap));
    path.setLineJoinStyle(LineJoinStyle(join));
    path.setWindingRule(WindingRule(rule));
    path.setLineDash(std::move(dash), dashPhase);
    // Moved into the value, not copied: paths are the bulk of a document.
    QVariant value(QMetaType::fromType<BezierPath>());
    *static_cast<BezierPath *>(value.data()) = std::move(path);
    return value;
}

const bool registered = [] {
    ValueCoding coding;
    coding.metaType = qMetaTypeId<BezierPath>();
    coding.name = QStringLiteral("PlatformBezierPath");
    coding.encodeData = [](const void *value, KeyedArchiver &coder) {
        const BezierPath &path = *static_cast<const BezierPath *>(value);
        // Most paths of a document have the element kinds of the one before
        // (rectangles above all): those bytes are shared, not copied again.
        // The few bytes are compared in place: a library call costs more.
        const std::span<const uint8_t> kinds = path.elementKinds();
        thread_local QByteArray lastKinds;
        bool same = lastKinds.size() == qsizetype(kinds.size());
        for (std::size_t i = 0; same && i < kinds.size(); ++i)
            same = uint8_t(lastKinds.constData()[i]) == kinds[i];
        if (!same)
            lastKinds =
                QByteArray(reinterpret_cast<const char *>(kinds.data()), qsizetype(kinds.size()));
        coder.encodeBytes(lastKinds, QStringLiteral("kinds"));
        coder.encodeBytes(pointBytes(path.points()), QStringLiteral("points"));
        if (path.lineWidth() != archiveLineWidth)
            coder.encodeDouble(path.lineWidth(), QStringLiteral("lineWidth"));
        if (path.miterLimit() != archiveMiterLimit)
            coder.encodeDouble(path.miterLimit(), QStringLiteral("miterLimit"));
        if (path.flatness() != archiveFlatness)
            coder.encodeDouble(path.flatness(), QStringLiteral("flatness"));
        if (path.lineDashPhase() != 0)
            coder.encodeDouble(path.lineDashPhase(), QStringLiteral("dashPhase"));
        if (path.lineCapStyle() != LineCapStyle::Butt)
            coder.encodeInt64(qint64(path.lineCapStyle()), QStringLiteral("lineCap"));
        if (path.lineJoinStyle() != LineJoinStyle::Miter)
            coder.encodeInt64(qint64(path.lineJoinStyle()), QStringLiteral("lineJoin"));
        if (path.windingRule() != WindingRule::NonZero)
            coder.encodeInt64(qint64(path.windingRule()), QStringLiteral("windingRule"));
        if (!path.lineDashPattern().empty()) {
            QVariantList dash;
            for (const double length : path.lineDashPattern())
                dash.append(length);
            coder.encodeArray(dash, QStringLiteral("dash"));
        }
    };
    coding.decode = decodePath;
    return ValueCoding::registerCoding(std::move(coding));
}();

} // namespace

} // namespace platform
