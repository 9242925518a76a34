/*
 * Stores a stroke's dash lengths in a fixed array with a count, and turns them into the line dash
 * of a path. Given lengths enter through setDashPattern, from the pattern constructor, copying and
 * decoding alike, which keeps them finite and not negative. The phase is limited by the sum of the
 * lengths, so the pattern has to be set before the phase. Applying a dash scales lengths and phase
 * together, and the swatches use that same step. The named registry shares its dash objects with
 * callers.
 */
#include "AppKit/VRNStrokeDash/VRNStrokeDash.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/CairoContext.h"
#include "Graphics/Color.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>

using platform::BezierPath;
using platform::Size;

PLATFORM_DEFINE_CLASS(VRNStrokeDash, [](platform::Class &cls) {
    cls.addProperty(QStringLiteral("phase"), &VRNStrokeDash::phase, &VRNStrokeDash::setPhase);
    cls.addProperty(QStringLiteral("scalesToLineWidth"), &VRNStrokeDash::scalesToLineWidth,
                    &VRNStrokeDash::setScalesToLineWidth);
    cls.addProperty(QStringLiteral("isBeingEdited"), &VRNStrokeDash::isBeingEdited,
                    &VRNStrokeDash::setIsBeingEdited);
    cls.addProperty(QStringLiteral("dashFactor"), &VRNStrokeDash::dashFactor,
                    &VRNStrokeDash::setDashFactor);
    cls.addProperty(QStringLiteral("count"), &VRNStrokeDash::count);
    cls.addProperty(QStringLiteral("length"), &VRNStrokeDash::length);
})

namespace {

// The registry of named dashes, with the presets put in on first use. Used
// from the main thread only.
QMap<QString, VRNStrokeDashPtr> &registry()
{
    // The presets are inserted while the static is initialised, before a lookup or registration
    // can reach the map. A dash registered as "default_1" therefore replaces the preset and is not
    // overwritten later.
    static QMap<QString, VRNStrokeDashPtr> dashes = [] {
        QMap<QString, VRNStrokeDashPtr> presets;
        presets.insert(QStringLiteral("default_1"), VRNStrokeDash::dashWithPattern({1, 1}));
        presets.insert(QStringLiteral("default_3"), VRNStrokeDash::dashWithPattern({8, 2}));
        presets.insert(QStringLiteral("default_7"), VRNStrokeDash::dashWithPattern({3, 3}));
        presets.insert(QStringLiteral("default_2"), VRNStrokeDash::dashWithPattern({4, 1}));
        presets.insert(QStringLiteral("default_4"), VRNStrokeDash::dashWithPattern({4, 1, 1, 1}));
        presets.insert(QStringLiteral("default_5"), VRNStrokeDash::dashWithPattern({8, 2, 1, 2}));
        presets.insert(QStringLiteral("default_6"),
                       VRNStrokeDash::dashWithPattern({8, 2, 8, 2, 1, 2}));
        return presets;
    }();
    return dashes;
}

// The largest swatch made, in pixels per side.
constexpr double kMaximumSwatchSide = 16384;

} // namespace

VRNStrokeDash::VRNStrokeDash() : m_count(2), m_dashFactor(1.0)
{
    m_pattern[0] = 5;
    m_pattern[1] = 5;
}

VRNStrokeDash::VRNStrokeDash(const double *pattern, int count)
{
    // Checked before setDashPattern, which would cut a larger count to 8 without a report. A
    // negative count passes and becomes 0.
    PLATFORM_ASSERT(count <= kMaximumCount,
                    QStringLiteral("Expected dashes to be no more than 8 floats"));
    setDashPattern(pattern, count);
    PLATFORM_ASSERT(m_phase == 0, QStringLiteral("Expected init to zero"));
}

VRNStrokeDashPtr VRNStrokeDash::defaultDash()
{
    return platform::create<VRNStrokeDash>();
}

VRNStrokeDashPtr VRNStrokeDash::dashWithPattern(const double *pattern, int count)
{
    return platform::create<VRNStrokeDash>(pattern, count);
}

VRNStrokeDashPtr VRNStrokeDash::dashWithPattern(std::initializer_list<double> pattern)
{
    return dashWithPattern(pattern.begin(), static_cast<int>(pattern.size()));
}

VRNStrokeDashPtr VRNStrokeDash::dashWithName(const QString &name)
{
    // An unknown name gives a null pointer.
    return registry().value(name);
}

void VRNStrokeDash::registerDash(const VRNStrokeDashPtr &dash, const QString &name)
{
    if (dash)
        registry().insert(name, dash);
}

std::vector<VRNStrokeDashPtr> VRNStrokeDash::registeredDashes()
{
    const auto &dashes = registry();
    // The list is a snapshot: later registrations do not alter it, but its entries are still the
    // registered objects.
    return std::vector<VRNStrokeDashPtr>(dashes.cbegin(), dashes.cend());
}

VRNStrokeDashPtr VRNStrokeDash::equallySpacedDashToFitSize(const Size &size, double dashLength)
{
    // Whole parts as unsigned integers; values beyond the integer range are
    // limited to it.
    auto whole = [](double v) -> quint64 {
        const double f = std::floor(std::fabs(v));
        // After fabs only a NaN fails this test.
        if (!(f >= 0))
            return 0;
        // The limit lies just under 2^64 (about 1.845e19), because converting a double outside the
        // integer range is undefined.
        return f >= 1.8e19 ? std::numeric_limits<quint64>::max() : static_cast<quint64>(f);
    };
    quint64 a = whole(size.width), b = whole(size.height);
    // Euclid's algorithm: 12.7 x 8.2 becomes 12 and 8, then 8 and 4, then 4 and 0, giving 4. If
    // one side is 0 the other is the result; if both are, g is 0 and setDashPattern turns 0, 0
    // into 1, 0.
    while (b != 0) {
        const quint64 r = a % b;
        a = b;
        b = r;
    }
    const double g = double(a);
    const float halfLength = float(dashLength / 2);
    platform::log(QStringLiteral("size = %1, hcf = %2, rem = %3, halfLen = %4")
                      .arg(platform::stringFromSize(size))
                      .arg(g, 0, 'f', 6)
                      .arg(double(std::fmod(halfLength, float(g))), 0, 'f', 6)
                      .arg(dashLength / 2, 0, 'f', 6));
    const double pattern[2] = {g, g};
    VRNStrokeDashPtr dash = dashWithPattern(pattern, 2);
    // New dashes scale by default; g is an absolute length, so a line width must not multiply it.
    dash->setScalesToLineWidth(false);
    return dash;
}

// Leaves the phase alone, so after a change to a shorter pattern it can exceed length() until it
// is limited again. With phase 15 on 8, 8, a change to 3, 3 keeps 15, and applyToPath(path) brings
// it down to 6.
void VRNStrokeDash::setDashPattern(const double *pattern, int count)
{
    m_count = std::clamp(count, 0, kMaximumCount);
    bool anyLength = false;
    for (int i = 0; i < m_count; ++i) {
        const double value = pattern ? std::fabs(pattern[i]) : 0;
        m_pattern[i] = std::isfinite(value) ? value : 0;
        anyLength = anyLength || m_pattern[i] > 0;
    }
    // Keeps a pattern with entries from having zero total length. With a count of 0 this entry
    // lies outside the pattern, so length() is still 0.
    if (!anyLength)
        m_pattern[0] = 1.0;
}

void VRNStrokeDash::getDashPattern(double *pattern, int *count) const
{
    if (count)
        *count = m_count;
    if (pattern)
        std::copy(m_pattern, m_pattern + m_count, pattern);
}

std::vector<double> VRNStrokeDash::dashPattern() const
{
    return std::vector<double>(m_pattern, m_pattern + m_count);
}

double VRNStrokeDash::length() const
{
    double sum = 0;
    for (int i = 0; i < m_count; ++i)
        sum += m_pattern[i];
    return sum;
}

double VRNStrokeDash::lengthAtIndex(int index) const
{
    return index >= 0 && index < m_count ? m_pattern[index] : 0;
}

void VRNStrokeDash::setPhase(double phase)
{
    // The notifications enclose the store, so the limited value is already in place when the
    // second one goes out.
    willChangeValueForKey(QStringLiteral("phase"));
    setPhaseWithoutNotifying(phase);
    didChangeValueForKey(QStringLiteral("phase"));
}

// The NaN test is needed because std::clamp returns a NaN unchanged. For a length of 10, a phase
// of 12 becomes 10 and -3 becomes 0.
void VRNStrokeDash::setPhaseWithoutNotifying(double phase)
{
    // A phase that is not a number counts as 0.
    m_phase = std::isnan(phase) ? 0 : std::clamp(phase, 0.0, length());
}

void VRNStrokeDash::setScalesToLineWidth(bool scales)
{
    setValueNotifying(m_scalesToLineWidth, scales, QStringLiteral("scalesToLineWidth"));
}

void VRNStrokeDash::setIsBeingEdited(bool editing)
{
    setValueNotifying(m_isBeingEdited, editing, QStringLiteral("isBeingEdited"));
}

void VRNStrokeDash::setDashFactor(double factor)
{
    setValueNotifying(m_dashFactor, factor, QStringLiteral("dashFactor"));
}

void VRNStrokeDash::applyToPath(BezierPath &path)
{
    // The pattern may have changed since the phase was set, so the limit is applied again, without
    // notifying. This store is why the overload is not const.
    setPhaseWithoutNotifying(m_phase);
    applyToPath(path, m_phase);
}

void VRNStrokeDash::applyToPath(BezierPath &path, double phase) const
{
    // The width is read once, here, so it must be set on the path beforehand.
    const double scale = m_scalesToLineWidth ? path.lineWidth() : 1.0;
    std::vector<double> lengths = dashPattern();
    for (double &l : lengths)
        l *= scale;
    // Pattern 4, 1 with phase 2 on a path 3 wide gives lengths 12, 3 and an offset of -6.
    path.setLineDash(std::move(lengths), -(scale * phase));
}

QImage VRNStrokeDash::dashSwatchImageWithSize(const Size &size, double strokeWidth) const
{
    // Written as a negated conjunction so that NaN sides are refused too.
    if (!(size.width >= 1 && size.height >= 1 && size.width <= kMaximumSwatchSide &&
          size.height <= kMaximumSwatchSide))
        return QImage();
    auto context =
        platform::CairoContext::forBitmap(int(std::ceil(size.width)), int(std::ceil(size.height)));
    BezierPath line;
    // Must come before applyToPath, which reads the line width to scale the dash.
    line.setLineWidth(strokeWidth);
    line.setLineCapStyle(platform::LineCapStyle::Butt);
    // Limits a local value of the phase, since this const method cannot store it.
    applyToPath(line, std::clamp(m_phase, 0.0, length()));
    line.moveTo({0, size.height / 2});
    line.lineTo({size.width, size.height / 2});
    context->setStrokeColor(platform::Color::black());
    context->strokePath(line);
    return context->image();
}

QImage VRNStrokeDash::standardDashSwatchImage() const
{
    // At width 2 the scaled pattern 5, 5 repeats every 20 units, so 80 shows it four times.
    return dashSwatchImageWithSize(Size(80, 4), 2);
}

VRNStrokeDashPtr VRNStrokeDash::copy() const
{
    // Created through the runtime class so that a subclass instance copies to its own class; a
    // plain dash is the fallback.
    auto dash = std::dynamic_pointer_cast<VRNStrokeDash>(objectClass().createInstance());
    if (!dash)
        dash = platform::create<VRNStrokeDash>();
    // The pattern goes first because setPhase limits to the current length. Against the initial 5,
    // 5 a phase of 12 would be cut to 10.
    dash->setDashPattern(m_pattern, m_count);
    dash->setScalesToLineWidth(m_scalesToLineWidth);
    dash->setPhase(m_phase);
    return dash;
}

QString VRNStrokeDash::description() const
{
    QStringList lengths;
    for (int i = 0; i < m_count; ++i)
        lengths << QString::number(m_pattern[i]);
    return QStringLiteral("<%1 [%2] phase %3%4>")
        .arg(className(), lengths.join(QStringLiteral(", ")))
        .arg(m_phase)
        .arg(m_scalesToLineWidth ? QStringLiteral(", scaled") : QString());
}

void VRNStrokeDash::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    QVariantList lengths;
    for (int i = 0; i < m_count; ++i)
        lengths << m_pattern[i];
    coder.encodeArray(lengths, QStringLiteral("pattern"));
    coder.encodeDouble(m_phase, QStringLiteral("phase"));
    // Decoding goes by this count and ignores array entries beyond it.
    coder.encodeInt64(m_count, QStringLiteral("count"));
    coder.encodeBool(m_scalesToLineWidth, QStringLiteral("scale_to_width"));
}

bool VRNStrokeDash::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // Clears the old pattern first, so a failure before the new one is set leaves an empty dash,
    // not a mix of both.
    std::fill(m_pattern, m_pattern + kMaximumCount, 0.0);
    m_count = 0;
    m_phase = 0;
    m_isBeingEdited = false;
    m_dashFactor = 0;

    // The count is read as unsigned: a negative one is larger than 8.
    const quint64 stored = quint64(coder.decodeInt64(QStringLiteral("count")));
    // A stored -1 wraps to 2^64 - 1 and gives 8, so the array must then hold eight lengths.
    const int count = int(std::min<quint64>(stored, kMaximumCount));
    const QVariantList lengths = coder.decodeArray(QStringLiteral("pattern"));
    // Tested before the size, so that a failed read is not reported as a short pattern.
    if (coder.hasFailed())
        return false;
    if (lengths.size() < count) {
        coder.failWithReason(QStringLiteral("The dash pattern holds %1 lengths, not %2.")
                                 .arg(lengths.size())
                                 .arg(count));
        return false;
    }
    // Collected locally, so a bad entry returns before any length reaches m_pattern.
    double values[kMaximumCount] = {};
    for (int i = 0; i < count; ++i) {
        bool isNumber = false;
        const QMetaType type = lengths[i].metaType();
        // The type is checked first because QVariant would also convert a numeric string such as
        // "5".
        if (type == QMetaType::fromType<double>() || type == QMetaType::fromType<qlonglong>() ||
            type == QMetaType::fromType<qulonglong>() || type == QMetaType::fromType<int>() ||
            type == QMetaType::fromType<float>())
            values[i] = lengths[i].toDouble(&isNumber);
        if (!isNumber) {
            coder.failWithReason(
                QStringLiteral("The dash pattern holds a length that is not a number."));
            return false;
        }
    }
    setDashPattern(values, count);
    m_scalesToLineWidth = coder.decodeBool(QStringLiteral("scale_to_width"));
    // Follows setDashPattern because the limit is the decoded pattern's length.
    setPhaseWithoutNotifying(coder.decodeDouble(QStringLiteral("phase")));
    // Also catches a failure in the last two reads, which have no check of their own.
    return !coder.hasFailed();
}
