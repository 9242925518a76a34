// Reading shadows of the older format, which kept their values themselves.
// The text system's shadow is read here, apart from the drawing code.
#include "KPLShadow.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Text/TextShadow.h"

bool KPLShadow::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // The base class goes first because the links looked up below are read from what it has
    // decoded.
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    // A shadow that already has a fill style linked needs no conversion. Going on would put a
    // style built from the old keys in its place.
    if (linkedObjectForKey(KPLShadowLinkShadowFillStyle))
        return true;
    const KPLGenericStylePtr fill =
        createStyleOfClassNamed(QStringLiteral("KPLShadowFillStyle"), nullptr);
    if (!fill)
        return true; // kept as read; converted where the shadow styles are loaded
    // Under this key the fill style also switches its drop shadow on, so a shadow with a colour
    // link comes out enabled.
    if (const platform::ObjectPtr color = linkedObjectForKey(KPLShadowLinkColor))
        fill->setValueForKey(platform::toVariant(color), QStringLiteral("color"));
    const QVariant shadow = coder.decodeValue(QStringLiteral("shadowObject"));
    if (shadow.canConvert<platform::TextShadow>()) {
        const platform::TextShadow value = shadow.value<platform::TextShadow>();
        fill->setValueForKey(value.shadowBlurRadius, QStringLiteral("blurRadius"));
        fill->setValueForKey(value.shadowOffset.width, QStringLiteral("shadowOffsetX"));
        fill->setValueForKey(value.shadowOffset.height, QStringLiteral("shadowOffsetY"));
    }
    // The value is copied if the key is present, so a missing key leaves the new style's own
    // opacity alone. The two keys below are treated alike.
    if (coder.containsValueForKey(QStringLiteral("_opacity")))
        fill->setValueForKey(coder.decodeDouble(QStringLiteral("_opacity")),
                             QStringLiteral("opacity"));
    if (coder.containsValueForKey(QStringLiteral("_transformPrefix")))
        fill->setValueForKey(platform::toVariant(coder.decodeObjectOfClass<VRNTransformPrefix>(
                                 QStringLiteral("_transformPrefix"))),
                             QStringLiteral("transformPrefix"));
    if (coder.containsValueForKey(QStringLiteral("_flipTextLineByLine")))
        fill->setValueForKey(coder.decodeBool(QStringLiteral("_flipTextLineByLine")),
                             QStringLiteral("flipTextLineByLine"));
    // This test comes before any link changes: after a failed read the new style is dropped and
    // the old colour link is still in place.
    if (coder.hasFailed())
        return false;
    linkObject(fill, KPLShadowLinkShadowFillStyle);
    if (linkedObjectForKey(KPLShadowLinkColor))
        unlinkObjectForKey(KPLShadowLinkColor);
    return true;
}
