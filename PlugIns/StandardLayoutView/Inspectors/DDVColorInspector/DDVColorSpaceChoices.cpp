/*
 * Lists the colour spaces offered for a colour model, finds a space among them and names it.
 * ddvAvailableColorSpaces builds a model's list at the first request and afterwards answers copies
 * from a static table, which has no lock. Each entry goes through addColorSpaceChoice, which
 * compares by content, so the order of adding decides which name a space gets when two sources
 * supply the same one.
 */
#include "DDVColorSpaceChoices.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLColor/KPLColor.h"

#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"

#include <QHash>

using namespace platform;

namespace {

// A lookup that answers nothing, or just the key, counts as a missing text and gives the fallback.
QString colorSpaceChoiceText(const char *key, const char *fallback)
{
    const QString name = QString::fromLatin1(key);
    const QString text = ddvInspectorString(name);
    return text.isEmpty() || text == name ? QString::fromUtf8(fallback) : text;
}

void addColorSpaceChoice(std::vector<DDVColorSpaceChoice> &choices, const ColorSpacePtr &space,
                         const QString &name)
{
    // Null spaces, profiles without a description and spaces already listed are dropped. If an
    // installed profile equals the sRGB entry, the list keeps the one named "sRGB".
    if (!space || name.isEmpty() || ddvIndexOfColorSpace(choices, space) >= 0)
        return;
    choices.push_back({space, name});
}

std::vector<DDVColorSpaceChoice> makeColorSpaceChoices(int model)
{
    std::vector<DDVColorSpaceChoice> choices;
    QList<VRNColorProfile::Ptr> profiles;
    switch (model) {
    case 0:
        addColorSpaceChoice(choices, KPLGenericColorSpaceForModel(0),
                            colorSpaceChoiceText("DDVColorSpaceGenericGray", "Generic Grey"));
        addColorSpaceChoice(choices, ColorSpace::deviceGray(),
                            colorSpaceChoiceText("DDVColorSpaceDeviceGray", "Device Grey"));
        addColorSpaceChoice(choices, ColorSpace::calibratedGray(),
                            colorSpaceChoiceText("DDVColorSpaceCalibratedGray", "Calibrated Grey"));
        profiles = VRNColorProfile::GrayProfiles();
        break;
    case 1:
        addColorSpaceChoice(choices, KPLGenericColorSpaceForModel(1),
                            colorSpaceChoiceText("DDVColorSpaceSRGB", "sRGB"));
        addColorSpaceChoice(choices, ColorSpace::deviceRGB(),
                            colorSpaceChoiceText("DDVColorSpaceDeviceRGB", "Device RGB"));
        addColorSpaceChoice(choices, ColorSpace::calibratedRGB(),
                            colorSpaceChoiceText("DDVColorSpaceCalibratedRGB", "Calibrated RGB"));
        if (const auto linear = VRNColorProfile::profileWithLinearRGB())
            addColorSpaceChoice(choices, linear->colorspace(),
                                colorSpaceChoiceText("DDVColorSpaceLinearRGB", "Linear RGB"));
        profiles = VRNColorProfile::RGBProfiles();
        break;
    case 2:
        addColorSpaceChoice(choices, KPLGenericColorSpaceForModel(2),
                            colorSpaceChoiceText("DDVColorSpaceDeviceCMYK", "Device CMYK"));
        profiles = VRNColorProfile::CMYKProfiles();
        break;
    default:
        return choices;
    }
    for (const auto &profile : std::as_const(profiles)) {
        const ColorSpacePtr space = profile->colorspace();
        // A profile whose data reads as another model is no choice here.
        if (space && KPLColorSpaceModelOfSpace(space) == model)
            addColorSpaceChoice(choices, space, profile->description());
    }
    return choices;
}

} // namespace

std::vector<DDVColorSpaceChoice> ddvAvailableColorSpaces(int model)
{
    static QHash<int, std::vector<DDVColorSpaceChoice>> known;
    if (model < 0 || model > 2)
        return {};
    // Models outside 0 to 2 have returned by now, so the table holds three lists at the most. The
    // vector is returned by value: a caller can change its list without touching the table.
    auto found = known.find(model);
    if (found == known.end())
        found = known.insert(model, makeColorSpaceChoices(model));
    return found.value();
}

int ddvIndexOfColorSpace(const std::vector<DDVColorSpaceChoice> &choices,
                         const ColorSpacePtr &space)
{
    if (!space)
        return -1;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (equalColorSpaces(choices[i].space, space))
            return int(i);
    return -1;
}

QString ddvColorSpaceName(const ColorSpacePtr &space)
{
    // A null space and a profile without a description both end up as "Other".
    const QString description = space ? space->iccDescription() : QString();
    return description.isEmpty() ? colorSpaceChoiceText("DDVColorSpaceOther", "Other")
                                 : description;
}

Color ddvColorPickedInWell(const Color &picked)
{
    const ColorSpacePtr space = picked.colorSpace();
    // Only the space is exchanged, the numbers stay: device RGB (1, 0.5, 0) becomes sRGB (1, 0.5,
    // 0) with the same alpha. An invalid colour or one in another space comes back as it was.
    if (!picked.isValid() || !space || space->kind() != ColorSpace::Kind::DeviceRGB)
        return picked;
    return Color(ColorSpace::sRGB(), picked.components(), picked.alpha());
}
