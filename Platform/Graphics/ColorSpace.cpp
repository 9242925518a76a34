/*
 * Builds colour spaces through factories, says how many components they take and which ones mean
 * bare paper, and compares them by content. A factory fills in a fresh object and hands it out as
 * a pointer to const, so its users share it unchanged. The kind says how a space is defined and
 * the model what its components mean: component counts and paper colours follow the model,
 * equality follows the kind. iccBased() and separation() return null for input they refuse, so
 * their callers must check.
 */
#include "Graphics/ColorSpace.h"

#include "Graphics/ColorManagement.h"

#include <lcms2.h>

#include <algorithm>

namespace platform {

namespace {

ColorSpaceModel modelForKind(ColorSpace::Kind kind)
{
    switch (kind) {
    case ColorSpace::Kind::DeviceGray:
    case ColorSpace::Kind::CalibratedGray:
        return ColorSpaceModel::Gray;
    case ColorSpace::Kind::DeviceRGB:
    case ColorSpace::Kind::CalibratedRGB:
        return ColorSpaceModel::RGB;
    case ColorSpace::Kind::DeviceCMYK:
        return ColorSpaceModel::CMYK;
    case ColorSpace::Kind::Pattern:
        return ColorSpaceModel::Pattern;
    case ColorSpace::Kind::Separation:
        return ColorSpaceModel::Separation;
    case ColorSpace::Kind::ICCBased:
        break;
    }
    // ICCBased ends up here with a provisional RGB, which iccBased() overwrites with the model
    // read from the profile.
    return ColorSpaceModel::RGB;
}

ColorSpacePtr makeShared(ColorSpace::Kind kind)
{
    return std::make_shared<const ColorSpace>(kind);
}

} // namespace

ColorSpace::ColorSpace(Kind kind) : m_kind(kind), m_model(modelForKind(kind)) {}

ColorSpacePtr ColorSpace::deviceGray()
{
    // A local static is built once, on first use, and C++ makes that thread-safe. Later calls
    // return the same pointer, so comparing two of them ends at the address test.
    static const ColorSpacePtr space = makeShared(Kind::DeviceGray);
    return space;
}

ColorSpacePtr ColorSpace::deviceRGB()
{
    static const ColorSpacePtr space = makeShared(Kind::DeviceRGB);
    return space;
}

ColorSpacePtr ColorSpace::deviceCMYK()
{
    static const ColorSpacePtr space = makeShared(Kind::DeviceCMYK);
    return space;
}

ColorSpacePtr ColorSpace::pattern()
{
    static const ColorSpacePtr space = makeShared(Kind::Pattern);
    return space;
}

ColorSpacePtr ColorSpace::calibratedGray()
{
    static const ColorSpacePtr space = calibratedGray(CalibratedGrayParameters());
    return space;
}

ColorSpacePtr ColorSpace::calibratedRGB()
{
    static const ColorSpacePtr space = calibratedRGB(CalibratedRGBParameters());
    return space;
}

ColorSpacePtr ColorSpace::sRGB()
{
    // The static is set once, so whatever iccBased() returns here, null included, stays for the
    // rest of the run.
    static const ColorSpacePtr space = iccBased(colormanagement::sRGBProfileData());
    return space;
}

ColorSpacePtr ColorSpace::genericGray()
{
    static const ColorSpacePtr space = iccBased(colormanagement::genericGrayProfileData());
    return space;
}

ColorSpacePtr ColorSpace::calibratedGray(const CalibratedGrayParameters &parameters)
{
    // Made non-const so that the parameters can be set; the conversion to ColorSpacePtr on return
    // makes it read-only.
    auto space = std::make_shared<ColorSpace>(Kind::CalibratedGray);
    space->m_grayParameters = parameters;
    return space;
}

ColorSpacePtr ColorSpace::calibratedRGB(const CalibratedRGBParameters &parameters)
{
    auto space = std::make_shared<ColorSpace>(Kind::CalibratedRGB);
    space->m_rgbParameters = parameters;
    return space;
}

ColorSpacePtr ColorSpace::iccBased(const QByteArray &profileData)
{
    // The model comes from the profile itself, before any object is made, so no ICC space exists
    // with an unknown component count.
    const auto model = colormanagement::modelOfProfile(profileData);
    if (!model)
        return nullptr;
    auto space = std::make_shared<ColorSpace>(Kind::ICCBased);
    space->m_model = *model;
    space->m_iccProfile = profileData;
    return space;
}

ColorSpacePtr ColorSpace::separation(const QString &name, ColorSpacePtr alternate,
                                     std::vector<double> fullTint)
{
    if (!alternate || alternate->kind() == Kind::Pattern || alternate->kind() == Kind::Separation)
        return nullptr;
    // An RGB alternate needs exactly three entries. alternateComponentsForTint() walks the paper
    // colour by the length of fullTint, so a longer list would read past its end.
    if (int(fullTint.size()) != alternate->numberOfComponents())
        return nullptr;
    auto space = std::make_shared<ColorSpace>(Kind::Separation);
    space->m_separationName = name;
    space->m_alternate = std::move(alternate);
    space->m_fullTint = std::move(fullTint);
    return space;
}

int ColorSpace::numberOfComponents() const
{
    switch (m_model) {
    case ColorSpaceModel::Gray:
    case ColorSpaceModel::Separation:
        return 1;
    case ColorSpaceModel::RGB:
        return 3;
    case ColorSpaceModel::CMYK:
        return 4;
    case ColorSpaceModel::Pattern:
        return 0;
    }
    return 0;
}

QString ColorSpace::iccDescription() const
{
    return colormanagement::descriptionOfProfile(m_iccProfile);
}

std::vector<double> ColorSpace::alternateComponentsForTint(double tint) const
{
    if (m_kind != Kind::Separation || !m_alternate)
        return {};
    const double t = std::clamp(tint, 0.0, 1.0);
    std::vector<double> zero = m_alternate->noInkComponents();
    std::vector<double> result(m_fullTint.size());
    // A grey alternate with full tint 0.2 at tint 0.25 gives 0.25 * 0.2 + 0.75 * 1 = 0.8. Tint 0
    // gives bare paper and tint 1 the full ink.
    for (size_t i = 0; i < m_fullTint.size(); ++i)
        result[i] = t * m_fullTint[i] + (1 - t) * zero[i];
    return result;
}

std::vector<double> ColorSpace::noInkComponents() const
{
    switch (m_model) {
    case ColorSpaceModel::Gray:
        return {1.0};
    case ColorSpaceModel::RGB:
        return {1.0, 1.0, 1.0};
    case ColorSpaceModel::CMYK:
        return {0.0, 0.0, 0.0, 0.0};
    case ColorSpaceModel::Separation:
        return {0.0};
    case ColorSpaceModel::Pattern:
        break;
    }
    return {};
}

bool operator==(const ColorSpace &a, const ColorSpace &b)
{
    if (&a == &b)
        return true;
    // Spaces of different kinds are unequal even when they share a model: sRGB() never equals
    // deviceRGB().
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case ColorSpace::Kind::CalibratedGray:
        return a.m_grayParameters == b.m_grayParameters;
    case ColorSpace::Kind::CalibratedRGB:
        return a.m_rgbParameters == b.m_rgbParameters;
    case ColorSpace::Kind::ICCBased:
        // Profiles are compared byte for byte, so two that describe the same colours in different
        // bytes count as different.
        return a.m_iccProfile == b.m_iccProfile;
    case ColorSpace::Kind::Separation:
        // The alternates are compared by content too. This goes one level deep, since separation()
        // refuses an alternate that is itself a separation.
        return a.m_separationName == b.m_separationName && a.m_fullTint == b.m_fullTint &&
               equalColorSpaces(a.m_alternate, b.m_alternate);
    default:
        // Device and pattern spaces carry no parameters, so the same kind is enough.
        return true;
    }
}

bool equalColorSpaces(const ColorSpacePtr &a, const ColorSpacePtr &b)
{
    // Two null pointers are equal here, which leaves the next test to catch exactly one null
    // before the dereference.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}

} // namespace platform
