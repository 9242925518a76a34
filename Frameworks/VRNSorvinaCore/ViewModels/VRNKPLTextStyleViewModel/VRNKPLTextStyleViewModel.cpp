/*
 * Binds a character style's attributes to observable properties and adds writes for a font chosen
 * by name and a colour chosen by type number. The properties are registered in bulk through the
 * generic style base, in one writable and one read-only group. The font and colour setters do
 * their own lookup first, then hand the result to setModelValue under the matching style key, so
 * these writes end in the same set-property command path as a plain property write. Without a
 * style they return true and write nothing.
 */
#include "VRNKPLTextStyleViewModel.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"

#include "Runtime/Error.h"
#include "Text/Font.h"

PLATFORM_DEFINE_CLASS(VRNKPLTextStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(c, {QStringLiteral("font"),
                                                        QStringLiteral("fontPointSize"),
                                                        QStringLiteral("fontDescriptor"),
                                                        QStringLiteral("kerning"),
                                                        QStringLiteral("hasUnderline"),
                                                        QStringLiteral("underlineStyle"),
                                                        QStringLiteral("underlineColor"),
                                                        QStringLiteral("strikethrough"),
                                                        QStringLiteral("strikethroughStyle"),
                                                        QStringLiteral("strikethroughColor"),
                                                        QStringLiteral("foregroundColor"),
                                                        QStringLiteral("backgroundColor"),
                                                        QStringLiteral("strokes"),
                                                        QStringLiteral("strokeWidth"),
                                                        QStringLiteral("strokeType"),
                                                        QStringLiteral("strokeColor"),
                                                        QStringLiteral("hasShadow"),
                                                        QStringLiteral("shadowStyle"),
                                                        QStringLiteral("shadowXOffset"),
                                                        QStringLiteral("shadowYOffset"),
                                                        QStringLiteral("shadowBlurRadius"),
                                                        QStringLiteral("shadowColor"),
                                                        QStringLiteral("subscript"),
                                                        QStringLiteral("superscript"),
                                                        QStringLiteral("baselineOffset"),
                                                        QStringLiteral("expanded"),
                                                        QStringLiteral("expansionFactor"),
                                                        QStringLiteral("obliqued"),
                                                        QStringLiteral("obliqueness")});
    // The trailing false registers these three as read only. A key moved into the list above would
    // become writable through bindings.
    VRNKPLGenericStyleViewModel::addStyleProperties(c,
                                                    {QStringLiteral("textAttributes"),
                                                     QStringLiteral("nameOfFont"),
                                                     QStringLiteral("fontDisplayName")},
                                                    false);
})

QString VRNKPLTextStyleViewModel::keyForColorType(int type)
{
    // The position in this list is the type number, so reordering it would send colours to the
    // wrong attribute. Type 2 gives "strikethroughColor"; -1 and 5 fall outside the range and give
    // an empty string, which setColorForType takes as nothing to write.
    static const QStringList keys = {
        QStringLiteral("foregroundColor"), QStringLiteral("backgroundColor"),
        QStringLiteral("strikethroughColor"), QStringLiteral("strokeColor"),
        QStringLiteral("underlineColor")};
    return type >= 0 && type < keys.size() ? keys.at(type) : QString();
}

bool VRNKPLTextStyleViewModel::setFontWithName(const QString &name, platform::Error *error)
{
    const auto model = std::dynamic_pointer_cast<KPLTextStyle>(style());
    if (!model)
        return true;
    // A size of 9.5 is kept, while 0 or a negative size is replaced by 12 before the lookup, so
    // the new font gets a positive size.
    const double size = model->fontPointSize();
    return setFontWithName(name, size > 0 ? size : 12, error);
}

bool VRNKPLTextStyleViewModel::setFontWithName(const QString &name, double size,
                                               platform::Error *error)
{
    if (!style())
        return true;
    // Stays unset for an empty name, which skips the lookup and ends in the same failure as a name
    // that yields an invalid font.
    std::optional<platform::Font> font;
    if (!name.isEmpty())
        font = platform::Font::withPostScriptName(name, size);
    if (!font || !font->isValid()) {
        const platform::Error failure = platform::Error::withDescription(
            QStringLiteral("VRNViewModelErrorDomain"), 1,
            QStringLiteral("The font \u201c%1\u201d does not exist.").arg(name));
        // No command has run at this point, so the failure is logged here; a failing command
        // further down is logged by setModelValue instead.
        logFailedSet(QStringLiteral("font"), style().get(), failure);
        if (error)
            *error = failure;
        return false;
    }
    return setModelValue(QVariant::fromValue(*font), QStringLiteral("font"), error);
}

std::shared_ptr<KPLColor> VRNKPLTextStyleViewModel::colorForType(int type) const
{
    // The style is held in a local pointer for the length of the call; a missing style, or one
    // that is not a character style, gives null.
    const auto model = std::dynamic_pointer_cast<KPLTextStyle>(style());
    return model ? model->colorForType(type) : nullptr;
}

bool VRNKPLTextStyleViewModel::setColorForType(const std::shared_ptr<KPLColor> &color, int type,
                                               platform::Error *error)
{
    const QString key = keyForColorType(type);
    // An unknown type counts as nothing to do and returns true with the error untouched, so a true
    // result does not prove that a colour was written.
    if (key.isEmpty())
        return true;
    return setModelValue(platform::toVariant(color), key, error);
}
