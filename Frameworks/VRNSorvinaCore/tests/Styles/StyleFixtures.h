#pragma once

// Small style classes and style users for the tests of the style model.

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

namespace styletests {

// A concrete style: matched by class, attributes and sub-styles.
class SampleStyle : public KPLGenericStyle
{
    PLATFORM_OBJECT(SampleStyle, KPLGenericStyle)
    bool matchesObject(const platform::Object *object) const override
    {
        const auto *other = dynamic_cast<const KPLGenericStyle *>(object);
        return other && matchesAttributesAndSubstyles(*other);
    }
};

class DerivedSampleStyle : public SampleStyle
{
    PLATFORM_OBJECT(DerivedSampleStyle, SampleStyle)
};

// The manager of sample styles.
class SampleStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(SampleStyleManager, KPLGenericStyleManager)
    QString managedStyleClassName() const override { return QStringLiteral("SampleStyle"); }
    QString managedStyleTypeName() const override { return QStringLiteral("Samples"); }
};

// A manager whose managed class names nothing that exists.
class BrokenStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(BrokenStyleManager, KPLGenericStyleManager)
    QString managedStyleClassName() const override { return QStringLiteral("NoSuchStyleClass"); }
    QString managedStyleTypeName() const override { return QStringLiteral("Broken"); }
};

// An object that uses a style under the link "style" and answers the usage
// protocol as told.
class SampleUser : public KPLData, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(SampleUser, KPLData)
    bool allowSilent = true;
    bool accept = true;
    int replacements = 0;
    KPLGenericStylePtr style() const
    {
        return std::dynamic_pointer_cast<KPLGenericStyle>(
            linkedObjectForKey(QStringLiteral("style")));
    }
    void setStyle(const KPLGenericStylePtr &style)
    {
        if (linkedObjectForKey(QStringLiteral("style")))
            unlinkObjectForKey(QStringLiteral("style"));
        if (style)
            linkObject(style, QStringLiteral("style"));
    }
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override { return allowSilent; }
    bool shouldReplaceStyle(KPLGenericStyle *, KPLGenericStyle *) override { return accept; }
    void replaceStyle(KPLGenericStyle *old, const KPLGenericStylePtr &replacement) override
    {
        ++replacements;
        if (style().get() == old)
            setStyle(replacement);
    }
};

std::shared_ptr<SampleStyle> sampleStyle(const QString &name, const QVariantMap &attributes = {});

} // namespace styletests
