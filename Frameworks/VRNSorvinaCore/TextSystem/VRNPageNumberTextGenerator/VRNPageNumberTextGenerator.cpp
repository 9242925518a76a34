/*
 * Provides placeholder text for page fields and reports them as outdated on every check, so a
 * field walk rewrites each one it reaches.
 */
#include "VRNPageNumberTextGenerator.h"

PLATFORM_DEFINE_CLASS(VRNPageNumberTextGenerator, [](platform::Class &c) {
    c.setVersion(1);
    // Registration is part of the class setup, which the constant below requests during static
    // initialization.
    VRNTextGenerator::registerSharedHandler<VRNPageNumberTextGenerator>(c);
})

namespace {

// Documents name the class before anything else has used it.
[[maybe_unused]] const bool pageNumberGeneratorRegistered =
    (VRNPageNumberTextGenerator::staticClass(), true);

} // namespace

QString VRNPageNumberTextGenerator::identifier() const
{
    return QStringLiteral("org.vrn.sorvina.attachmentHandler.pageNumber");
}

bool VRNPageNumberTextGenerator::isAttachmentEditable(const platform::ObjectPtr &)
{
    return false;
}

bool VRNPageNumberTextGenerator::attachmentNeedsUpdate(const platform::ObjectPtr &,
                                                       const platform::ObjectPtr &, qint64,
                                                       QVariantMap *attributesToChange)
{
    // The map is emptied because the field needs new text but no attribute changes; callers may
    // pass null.
    if (attributesToChange)
        attributesToChange->clear();
    return true;
}

std::shared_ptr<platform::AttributedString>
VRNPageNumberTextGenerator::generateTextWithStyle(const VRNTextAttachment *attachment,
                                                  const KPLGenericStyle *, VRNTextStorage *, qint64,
                                                  const KPLObjectPtr &)
{
    // A null attachment, or a subtype other than PageCount, gets the page number placeholder. Both
    // placeholders are four characters long.
    const bool pageCount = attachment && attachment->attachmentHandlerSubType() == PageCount;
    return textOf(pageCount ? QStringLiteral("?#?#") : QStringLiteral("????"));
}
