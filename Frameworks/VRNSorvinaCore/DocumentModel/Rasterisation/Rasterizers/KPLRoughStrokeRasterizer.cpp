/*
 * Two strokes that replace the plain line with a derived path. The rough stroke turns the path
 * into an irregular outline and fills it; the zig-zag stroke turns it into a wave and strokes
 * that. Rough outlines are kept in a cache made of m_order, a list with the latest used first, and
 * m_cache, which maps a key to its place in that list. Both are used under objectLock() and have
 * to change together. The zig-zag stroke computes its wave anew for each rendering.
 */
#include "KPLRoughStrokeRasterizer.h"

#include "AppKitExtensions/BezierPathMeasurement.h"
#include "AppKitExtensions/BezierPathStroking.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <QCryptographicHash>

#include <cmath>

PLATFORM_DEFINE_CLASS(KPLRoughStrokeRasterizer, [](platform::Class &c) {
    c.addProperty(QStringLiteral("roughness"), &KPLRoughStrokeRasterizer::roughness,
                  &KPLRoughStrokeRasterizer::setRoughness);
})

PLATFORM_DEFINE_CLASS(KPLZigZagStrokeRasterizer, [](platform::Class &c) {
    c.addProperty(QStringLiteral("wavelength"), &KPLZigZagStrokeRasterizer::wavelength,
                  &KPLZigZagStrokeRasterizer::setWavelength);
    c.addProperty(QStringLiteral("amplitude"), &KPLZigZagStrokeRasterizer::amplitude,
                  &KPLZigZagStrokeRasterizer::setAmplitude);
    c.addProperty(QStringLiteral("spread"), &KPLZigZagStrokeRasterizer::spread,
                  &KPLZigZagStrokeRasterizer::setSpread);
})

// ---- Rough stroke

void KPLRoughStrokeRasterizer::initWithLineWidth(double lineWidth, const KPLObjectPtr &document)
{
    Super::initWithLineWidth(lineWidth, document);
    invalidateCache();
    m_roughness = 0.25;
}

void KPLRoughStrokeRasterizer::setRoughness(double roughness)
{
    if (roughness == m_roughness) // NaN never compares equal: it counts as a change
        return;
    // The roughness is not part of the path key, so outlines made with the old value would be
    // found again if the cache were not emptied after the change.
    announce(QStringLiteral("roughness"), [&] { m_roughness = roughness; });
    invalidateCache();
}

// The key does not cover the dash either, so the cache is emptied here too.
void KPLRoughStrokeRasterizer::setDash(const VRNStrokeDashPtr &dash)
{
    Super::setDash(dash);
    invalidateCache();
}

void KPLRoughStrokeRasterizer::invalidateCache()
{
    // m_cache holds iterators into m_order. Clearing only the list would leave them dangling, so
    // both go under one lock.
    std::lock_guard lock(objectLock());
    m_cache.clear();
    m_order.clear();
}

int KPLRoughStrokeRasterizer::cachedPathCount() const
{
    std::lock_guard lock(objectLock());
    return int(m_order.size());
}

QString KPLRoughStrokeRasterizer::pathKeyForPath(const platform::BezierPath &path) const
{
    const platform::Rect bounds = path.bounds();
    // The shape itself, relative to its bounds, so that paths of equal size
    // and length but different form get outlines of their own, while a moved
    // path still finds its outline.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The kinds go into the hash besides the points, so that equal points joined by different
    // elements give different keys.
    for (const uint8_t kind : path.elementKinds())
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&kind), 1));
    for (const platform::Point &p : path.points()) {
        // Coordinates count in hundredths from the corner of the bounds. A point at x 12.34 in
        // bounds starting at 10 gives 234; with the whole path moved by 5 it is 17.34 against 15,
        // again 234.
        const qint64 xy[2] = {qint64(std::llround((p.x - bounds.minX()) * 100)),
                              qint64(std::llround((p.y - bounds.minY()) * 100))};
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(xy), sizeof xy));
    }
    return QString::asprintf("%.1f.%.1f.%.1f.%.1f.%lu.%lu.", bounds.width(), bounds.height(),
                             VRNAppKit::length(path), lineWidth(),
                             static_cast<unsigned long>(lineJoinStyle()),
                             static_cast<unsigned long>(lineCapStyle())) +
           QString::fromLatin1(hash.result().toHex());
}

// Looks the outline up under the lock, computes it without the lock on a miss, then locks again to
// store it. Other threads are thus not held up by the computation, but two of them can miss on the
// same key and both compute it.
std::optional<platform::BezierPath>
KPLRoughStrokeRasterizer::roughPathFromPath(const platform::BezierPath &path)
{
    const QString key = pathKeyForPath(path);
    const platform::Rect bounds = path.bounds();
    {
        std::lock_guard lock(objectLock());
        if (auto hit = m_cache.find(key); hit != m_cache.end()) {
            // Moves the entry to the front as the latest used. Splicing keeps list iterators
            // valid, so the one stored in m_cache needs no update.
            m_order.splice(m_order.begin(), m_order, hit.value());
            // Stored outlines are relative to the corner of their path's bounds. One made for a
            // path at (10, 20) also serves the same path at (110, 20), by being shifted there.
            return hit.value()->outline.transformed(
                platform::AffineTransform::translation(bounds.minX(), bounds.minY()));
        }
    }
    // The irregularity grows with the line: width 4 and roughness 0.25 give 1. A failed attempt is
    // not stored, so it is made again the next time.
    std::optional<platform::BezierPath> outline =
        VRNAppKit::bezierPathWithRoughenedStrokeOutline(path, lineWidth() * m_roughness);
    if (!outline)
        return std::nullopt;
    std::lock_guard lock(objectLock());
    m_order.push_front({key, outline->transformed(platform::AffineTransform::translation(
                                 -bounds.minX(), -bounds.minY()))});
    m_cache.insert(key, m_order.begin());
    // Runs after the new entry is in, and stops only below the limit, so at most cacheLimit - 1
    // entries stay. The key is read from the last entry before that entry is removed.
    while (int(m_order.size()) >= cacheLimit) {
        m_cache.remove(m_order.back().key);
        m_order.pop_back();
    }
    return outline;
}

void KPLRoughStrokeRasterizer::renderPath(const platform::BezierPath &path,
                                          KPLRenderingContext &context)
{
    if (!enabled())
        return;
    // Works on a copy, as the path is const. The stroke's attributes have to be on it before the
    // outline is made, and the dash is taken off again so that the outline is that of an unbroken
    // line.
    platform::BezierPath attributed = path;
    KPLAbstractStrokeRasterizer::applyAttributesToPath(attributed);
    attributed.setLineDash({}, 0);
    if (std::optional<platform::BezierPath> outline = roughPathFromPath(attributed))
        Super::renderPath(*outline, DrawingMode::Fill, context);
}

platform::Rect KPLRoughStrokeRasterizer::boundsOversize(KPLRepresentation *representation,
                                                        const platform::Rect &proposal,
                                                        bool ignoringMitreLimit)
{
    if (!enabled())
        return proposal;
    // The same product that roughPathFromPath passes on as the amount of roughening; the two have
    // to stay equal.
    const double grow = lineWidth() * m_roughness;
    return KPLRasterizing::grow(Super::boundsOversize(representation, proposal, ignoringMitreLimit),
                                grow, grow);
}

QSet<QString> KPLRoughStrokeRasterizer::observableKeyPaths() const
{
    return Super::observableKeyPaths() << QStringLiteral("roughness");
}

void KPLRoughStrokeRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    coder.encodeDouble(m_roughness, QStringLiteral("KPLRoughStrokeRasterizer.roughness"));
}

bool KPLRoughStrokeRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // Set first because the setter compares with the current value. An archived 0.25 then changes
    // nothing, while another value is announced and empties the cache.
    m_roughness = 0.25;
    setRoughness(coder.decodeDouble(QStringLiteral("KPLRoughStrokeRasterizer.roughness")));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLRoughStrokeRasterizer::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                           QORCopySpec copySpec,
                                                           QORCopySpec subCopySpec)
{
    // Only the roughness is carried over. The cache must not be, because its iterators point into
    // this object's own list.
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    if (result.get() != this)
        static_cast<KPLRoughStrokeRasterizer *>(result.get())->m_roughness = m_roughness;
    return result;
}

// ---- Zig-zag stroke

void KPLZigZagStrokeRasterizer::initWithLineWidth(double lineWidth, const KPLObjectPtr &document)
{
    Super::initWithLineWidth(lineWidth, document);
    m_wavelength = 10;
    m_amplitude = 5;
    m_spread = 0;
}

// Zero and negative values are accepted here and in setAmplitude; renderPath then draws the plain
// line.
void KPLZigZagStrokeRasterizer::setWavelength(double wavelength)
{
    announce(QStringLiteral("wavelength"), [&] { m_wavelength = wavelength; });
}

void KPLZigZagStrokeRasterizer::setAmplitude(double amplitude)
{
    announce(QStringLiteral("amplitude"), [&] { m_amplitude = amplitude; });
}

void KPLZigZagStrokeRasterizer::setSpread(double spread)
{
    announce(QStringLiteral("spread"), [&] { m_spread = spread; });
}

void KPLZigZagStrokeRasterizer::renderPath(const platform::BezierPath &path,
                                           KPLRenderingContext &context)
{
    if (!enabled())
        return;
    // Both have to be positive for a wave. NaN fails the test as well and gives the plain line.
    if (m_amplitude > 0 && m_wavelength > 0) {
        platform::BezierPath wave =
            VRNAppKit::bezierPathWithWavelength(path, m_wavelength, m_amplitude, m_spread);
        // The wave is a new path, so it has to take over the attributes of the original before it
        // is stroked.
        wave.copyAttributesFrom(path);
        Super::renderPath(wave, DrawingMode::Stroke, context);
    } else {
        Super::renderPath(path, DrawingMode::Stroke, context);
    }
}

platform::Rect KPLZigZagStrokeRasterizer::boundsOversize(KPLRepresentation *representation,
                                                         const platform::Rect &proposal,
                                                         bool ignoringMitreLimit)
{
    if (!enabled())
        return proposal;
    // A negative amplitude draws no wave and must not shrink the bounds: 5 grows them by 5, -3 by
    // 0.
    const double grow = std::max(0.0, m_amplitude);
    return KPLRasterizing::grow(Super::boundsOversize(representation, proposal, ignoringMitreLimit),
                                grow, grow);
}

QSet<QString> KPLZigZagStrokeRasterizer::observableKeyPaths() const
{
    return Super::observableKeyPaths() << QStringLiteral("wavelength")
                                       << QStringLiteral("amplitude") << QStringLiteral("spread");
}

void KPLZigZagStrokeRasterizer::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    // These keys carry no class prefix, unlike the one of the rough stroke. initWithCoder reads
    // the same bare names, so they have to change together.
    coder.encodeDouble(m_wavelength, QStringLiteral("wavelength"));
    coder.encodeDouble(m_amplitude, QStringLiteral("amplitude"));
    coder.encodeDouble(m_spread, QStringLiteral("spread"));
}

bool KPLZigZagStrokeRasterizer::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    // Assigned directly, without announcements, and without a check of the range, which renderPath
    // makes when drawing.
    m_wavelength = coder.decodeDouble(QStringLiteral("wavelength"));
    m_amplitude = coder.decodeDouble(QStringLiteral("amplitude"));
    m_spread = coder.decodeDouble(QStringLiteral("spread"));
    return !coder.hasFailed();
}

platform::ObjectPtr KPLZigZagStrokeRasterizer::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                            QORCopySpec copySpec,
                                                            QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // As with the rough stroke, the result can be this object itself; only a separate copy is
    // filled in.
    if (result.get() != this) {
        auto *copy = static_cast<KPLZigZagStrokeRasterizer *>(result.get());
        copy->m_wavelength = m_wavelength;
        copy->m_amplitude = m_amplitude;
        copy->m_spread = m_spread;
    }
    return result;
}
