#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

extern const QString KPLNumberingStyleTypesAttributeName;     // "numberTypes"
extern const QString KPLNumberingStylePrefixAttributeName;    // "Prefix"
extern const QString KPLNumberingStylePostfixAttributeName;   // "Postfix"
extern const QString KPLNumberingStyleSeparatorAttributeName; // "Separator"
extern const QString KPLNumberingStyleDidChangeNotificationName;
// "KPLNumberingStyleDidChangeNotification"

// Turns the counters of a numbered paragraph or a page number into text:
// the prefix, one number per level in that level's number type, the
// separator between levels, and the postfix. A new style has six decimal
// levels and "." as separator.
class KPLNumberingStyle : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLNumberingStyle, KPLGenericStyle)

    KPLNumberingStyle() = default;

    void initForDocument(const KPLObjectPtr &document) override;

    QList<qint64> numberTypes() const;
    void setNumberTypes(const QList<qint64> &types);
    QString prefix() const { return attribute(KPLNumberingStylePrefixAttributeName).toString(); }
    void setPrefix(const QString &prefix);
    QString postfix() const { return attribute(KPLNumberingStylePostfixAttributeName).toString(); }
    void setPostfix(const QString &postfix);
    QString separator() const
    {
        return attribute(KPLNumberingStyleSeparatorAttributeName).toString();
    }
    void setSeparator(const QString &separator);

    // One entry per level for the style dialog's table: "numberType" and
    // "rowIndex" (counted from 1).
    QVariantList numberTypeDescriptors() const;
    void setNumberTypeDescriptors(const QVariantList &descriptors);

    // The text of the levels (numbers; an invalid QVariant stands for the
    // null object and ends the levels). Levels beyond the stored types are
    // written in decimal.
    QString numberingStringForNumbers(const QVariantList &numbers) const;
    QString numberingStringForNumber(qint64 number) const;

    bool matchesObject(const platform::Object *object) const override;
    QString defaultModelChangeNotificationName() const override;
    QSet<QString> observableKeyPaths() const override;

private:
    void setStringAttribute(const QString &key, const QString &value, const char *property);
};

class KPLNumberingStyleManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLNumberingStyleManager, KPLGenericStyleManager)

    KPLNumberingStyleManager() = default;

    // Lists one new numbering style and makes it current.
    void initForDocument(const KPLObjectPtr &document) override;
    QString managedStyleClassName() const override { return QStringLiteral("KPLNumberingStyle"); }
    QString managedStyleTypeName() const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }
};
