/*
 * Builds colours, converts them for display or into another space, and writes and reads them as
 * property lists. The constructors fit the components to the space, so the other methods can rely
 * on their count. Both conversions take a separation to its alternate space first and leave the
 * arithmetic to colormanagement::convert(). toRGBA() answers repeats from a small per-thread list
 * whose entries go stale when colormanagement::profileGeneration() changes. toPropertyList() and
 * fromPropertyList() mirror each other through spaceToPropertyList() and spaceFromPropertyList(),
 * so a change on one side needs its counterpart on the other.
 */
#include "Graphics/Color.h"

#include "Graphics/ColorManagement.h"

#include <algorithm>
#include <array>
#include <optional>

namespace platform {

Color::Color(ColorSpacePtr space, const std::vector<double> &components, double alpha)
    : m_space(std::move(space)), m_components(components), m_alpha(alpha)
{
    // Tests the member because the parameter has been moved from and is null by now. The resize
    // ties the component count to the space: with device RGB, {0.2} becomes {0.2, 0, 0}. Values
    // are stored as given, without a range check.
    if (m_space)
        m_components.resize(size_t(m_space->numberOfComponents()));
    else
        m_components.clear();
}

Color::Color(ColorSpacePtr space, std::initializer_list<double> components, double alpha)
    : m_space(std::move(space)), m_components(components), m_alpha(alpha)
{
    // Same fitting as in the vector constructor. Without a space no values are kept, so invalid
    // colours made from different numbers still have equal components.
    if (m_space)
        m_components.resize(size_t(m_space->numberOfComponents()));
    else
        m_components.clear();
}

Color Color::deviceGray(double white, double alpha)
{
    return Color(ColorSpace::deviceGray(), {white}, alpha);
}

Color Color::deviceRGB(double red, double green, double blue, double alpha)
{
    return Color(ColorSpace::deviceRGB(), {red, green, blue}, alpha);
}

Color Color::deviceCMYK(double cyan, double magenta, double yellow, double black, double alpha)
{
    return Color(ColorSpace::deviceCMYK(), {cyan, magenta, yellow, black}, alpha);
}

Color Color::calibratedGray(double white, double alpha)
{
    return Color(ColorSpace::calibratedGray(), {white}, alpha);
}

Color Color::calibratedRGB(double red, double green, double blue, double alpha)
{
    return Color(ColorSpace::calibratedRGB(), {red, green, blue}, alpha);
}

Color Color::separation(ColorSpacePtr space, double tint, double alpha)
{
    // A null space, or one of another kind, gives an invalid colour instead of a tint that
    // toRGBA() would misread.
    if (!space || space->kind() != ColorSpace::Kind::Separation)
        return Color();
    return Color(std::move(space), {std::clamp(tint, 0.0, 1.0)}, alpha);
}

Color Color::withPattern(PatternPtr pattern, double alpha)
{
    // The pattern is set afterwards because the constructors take none. isValid() looks only at
    // the space, so a null pattern goes unnoticed there.
    Color color(ColorSpace::pattern(), {}, alpha);
    color.m_pattern = std::move(pattern);
    return color;
}

// An invalid colour answers Gray as well; callers that must tell the two apart need isValid().
ColorSpaceModel Color::model() const
{
    return m_space ? m_space->model() : ColorSpaceModel::Gray;
}

double Color::component(int index) const
{
    return index >= 0 && index < int(m_components.size()) ? m_components[size_t(index)] : 0.0;
}

Color Color::withAlpha(double alpha) const
{
    Color copy = *this;
    copy.m_alpha = alpha;
    return copy;
}

namespace {

// The most recent conversions to RGB of the thread. A drawing pass shows the
// same few colours again and again (the strokes and fills of a style, the
// text), and each conversion through a profile costs a transform lookup and
// an lcms2 run. An entry holds its space, so a space met at the same address
// is the same (immutable) space.
struct RecentConversion
{
    ColorSpacePtr space;
    ColorComponents components;
    // The profileGeneration() read before rgb was computed; once the current number differs, the
    // entry no longer matches.
    quint64 generation = 0;
    std::optional<RGBA> rgb; // without alpha; nothing when it cannot convert
};
constexpr size_t RecentConversionCount = 8;
// One array per thread, so lookups and writes need no lock. Unused entries have a null space and
// cannot match, because toRGBA() returns early for colours without one.
thread_local std::array<RecentConversion, RecentConversionCount> recentConversions;
// The slot to overwrite next. It runs from 0 to 7 and starts again, so the entry written longest
// ago is replaced, however recently it was hit.
thread_local size_t nextRecentConversion = 0;

} // namespace

// Alpha takes no part in the lookup and is added to the result at the end, so the same colour at
// alpha 1 and at 0.5 shares one entry.
RGBA Color::toRGBA() const
{
    if (!m_space)
        return {0, 0, 0, 0};
    if (m_space->kind() == ColorSpace::Kind::Pattern)
        return {0.5, 0.5, 0.5, m_alpha};
    // Read before converting: if the default CMYK profile changes in between, the entry is stored
    // under the old number and is not used again. Read afterwards, an old result could pass as
    // current.
    const quint64 generation = colormanagement::profileGeneration();
    std::optional<RGBA> converted;
    bool known = false;
    for (const RecentConversion &recent : recentConversions)
        if (recent.space == m_space && recent.generation == generation &&
            recent.components == m_components) {
            converted = recent.rgb;
            known = true;
            break;
        }
    if (!known) {
        const ColorSpace *space = m_space.get();
        std::vector<double> components = m_components;
        // convert() refuses separations, so the tint is first turned into components of the
        // alternate space.
        if (space->kind() == ColorSpace::Kind::Separation) {
            components = space->alternateComponentsForTint(component(0));
            space = space->alternate().get();
        }
        double rgb[3] = {0, 0, 0};
        if (colormanagement::convert(*space, components.data(), *ColorSpace::deviceRGB(), rgb))
            converted = RGBA{rgb[0], rgb[1], rgb[2], 1};
        // Failures are stored as well, with rgb empty, so a colour that cannot be converted does
        // not repeat the attempt at every drawing.
        recentConversions[nextRecentConversion] = {m_space, m_components, generation, converted};
        nextRecentConversion = (nextRecentConversion + 1) % RecentConversionCount;
    }
    if (!converted)
        return {0, 0, 0, m_alpha};
    return {converted->red, converted->green, converted->blue, m_alpha};
}

std::optional<Color> Color::converted(const ColorSpacePtr &target) const
{
    if (!m_space || !target || m_space->kind() == ColorSpace::Kind::Pattern)
        return std::nullopt;
    // Comes before the check of the target's kind, so a separation asked for in its own space is
    // returned unchanged instead of being refused below.
    if (equalColorSpaces(m_space, target))
        return *this;
    if (target->kind() == ColorSpace::Kind::Pattern ||
        target->kind() == ColorSpace::Kind::Separation)
        return std::nullopt;
    ColorSpacePtr space = m_space;
    std::vector<double> components = m_components;
    if (space->kind() == ColorSpace::Kind::Separation) {
        components = space->alternateComponentsForTint(component(0));
        space = space->alternate();
    }
    // Sized by the target, since convert() writes one value per target component through a bare
    // pointer.
    std::vector<double> out(size_t(target->numberOfComponents()), 0.0);
    if (!colormanagement::convert(*space, components.data(), *target, out.data()))
        return std::nullopt;
    return Color(target, std::move(out), m_alpha);
}

namespace {

// The kind is written as its enumerator's number, so renumbering ColorSpace::Kind would change the
// meaning of lists already stored.
QVariantMap spaceToPropertyList(const ColorSpace &space)
{
    QVariantMap map;
    map.insert(QStringLiteral("kind"), int(space.kind()));
    switch (space.kind()) {
    case ColorSpace::Kind::CalibratedGray: {
        const auto &p = space.calibratedGrayParameters();
        QVariantList values;
        for (double v : p.whitePoint)
            values << v;
        for (double v : p.blackPoint)
            values << v;
        values << p.gamma;
        map.insert(QStringLiteral("parameters"), values);
        break;
    }
    case ColorSpace::Kind::CalibratedRGB: {
        const auto &p = space.calibratedRGBParameters();
        // Eighteen numbers found again by position: 0-2 white point, 3-5 black point, 6-8 gamma,
        // 9-17 matrix. The order is part of the format.
        QVariantList values;
        for (double v : p.whitePoint)
            values << v;
        for (double v : p.blackPoint)
            values << v;
        for (double v : p.gamma)
            values << v;
        for (double v : p.matrix)
            values << v;
        map.insert(QStringLiteral("parameters"), values);
        break;
    }
    case ColorSpace::Kind::ICCBased:
        map.insert(QStringLiteral("profile"), space.iccProfile());
        break;
    case ColorSpace::Kind::Separation: {
        map.insert(QStringLiteral("name"), space.separationName());
        map.insert(QStringLiteral("alternate"), spaceToPropertyList(*space.alternate()));
        QVariantList tint;
        for (double v : space.fullTint())
            tint << v;
        map.insert(QStringLiteral("fullTint"), tint);
        break;
    }
    default:
        break;
    }
    return map;
}

// The size is checked before anything is written, so out needs room for count values and no more.
// If a later entry is not a number, the earlier ones are already in out, so its contents mean
// nothing after false.
bool readDoubles(const QVariant &value, double *out, int count)
{
    const QVariantList list = value.toList();
    if (list.size() != count)
        return false;
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        out[i] = list[i].toDouble(&ok);
        if (!ok)
            return false;
    }
    return true;
}

ColorSpacePtr spaceFromPropertyList(const QVariantMap &map, int depth = 0)
{
    bool ok = false;
    const int kind = map.value(QStringLiteral("kind")).toInt(&ok);
    if (!ok)
        return nullptr;
    switch (ColorSpace::Kind(kind)) {
    case ColorSpace::Kind::DeviceGray:
        return ColorSpace::deviceGray();
    case ColorSpace::Kind::DeviceRGB:
        return ColorSpace::deviceRGB();
    case ColorSpace::Kind::DeviceCMYK:
        return ColorSpace::deviceCMYK();
    case ColorSpace::Kind::CalibratedGray: {
        double v[7];
        if (!readDoubles(map.value(QStringLiteral("parameters")), v, 7))
            return nullptr;
        CalibratedGrayParameters p;
        std::copy(v, v + 3, p.whitePoint.begin());
        std::copy(v + 3, v + 6, p.blackPoint.begin());
        p.gamma = v[6];
        // Default parameters lead back to the shared space, so such colours hold one object and
        // toRGBA() can match them by address.
        if (p == CalibratedGrayParameters())
            return ColorSpace::calibratedGray();
        return ColorSpace::calibratedGray(p);
    }
    case ColorSpace::Kind::CalibratedRGB: {
        double v[18];
        if (!readDoubles(map.value(QStringLiteral("parameters")), v, 18))
            return nullptr;
        CalibratedRGBParameters p;
        std::copy(v, v + 3, p.whitePoint.begin());
        std::copy(v + 3, v + 6, p.blackPoint.begin());
        std::copy(v + 6, v + 9, p.gamma.begin());
        std::copy(v + 9, v + 18, p.matrix.begin());
        if (p == CalibratedRGBParameters())
            return ColorSpace::calibratedRGB();
        return ColorSpace::calibratedRGB(p);
    }
    case ColorSpace::Kind::ICCBased:
        return ColorSpace::iccBased(map.value(QStringLiteral("profile")).toByteArray());
    case ColorSpace::Kind::Separation: {
        // An alternate may not be a separation itself. This also ends the recursion after one
        // level, however deeply the input is nested.
        if (depth > 0)
            return nullptr;
        ColorSpacePtr alternate =
            spaceFromPropertyList(map.value(QStringLiteral("alternate")).toMap(), depth + 1);
        if (!alternate)
            return nullptr;
        // fullTint needs one value per component of the alternate, so the alternate has to be read
        // first.
        std::vector<double> tint(size_t(alternate->numberOfComponents()));
        if (!readDoubles(map.value(QStringLiteral("fullTint")), tint.data(), int(tint.size())))
            return nullptr;
        return ColorSpace::separation(map.value(QStringLiteral("name")).toString(), alternate,
                                      std::move(tint));
    }
    case ColorSpace::Kind::Pattern:
        break;
    }
    return nullptr;
}

} // namespace

QVariantMap Color::toPropertyList() const
{
    if (!m_space || m_space->kind() == ColorSpace::Kind::Pattern)
        return {};
    QVariantMap map;
    map.insert(QStringLiteral("space"), spaceToPropertyList(*m_space));
    QVariantList components;
    for (double v : m_components)
        components << v;
    map.insert(QStringLiteral("components"), components);
    map.insert(QStringLiteral("alpha"), m_alpha);
    return map;
}

Color Color::fromPropertyList(const QVariantMap &plist)
{
    ColorSpacePtr space = spaceFromPropertyList(plist.value(QStringLiteral("space")).toMap());
    if (!space)
        return Color();
    std::vector<double> components(size_t(space->numberOfComponents()));
    // Stricter than the constructor: a list that is too short or too long is rejected, not padded
    // or cut.
    if (!readDoubles(plist.value(QStringLiteral("components")), components.data(),
                     int(components.size())))
        return Color();
    bool ok = false;
    // A missing alpha makes the colour invalid; it does not fall back to 1.
    const double alpha = plist.value(QStringLiteral("alpha")).toDouble(&ok);
    if (!ok)
        return Color();
    return Color(space, std::move(components), alpha);
}

// Numbers are compared exactly, without a tolerance, and patterns by pointer, so two separately
// made patterns differ even if they draw the same.
bool operator==(const Color &a, const Color &b)
{
    return equalColorSpaces(a.m_space, b.m_space) && a.m_components == b.m_components &&
           a.m_alpha == b.m_alpha && a.m_pattern == b.m_pattern;
}

} // namespace platform
