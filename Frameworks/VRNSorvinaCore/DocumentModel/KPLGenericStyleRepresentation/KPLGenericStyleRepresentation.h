#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

extern const QString KPLGenericStyleRepresentationLinkedStyle;
// "KPLGenericStyleRepresentationLinkedStyle"
extern const QString KPLGenericStyleRepresentationChangedNotificationName;
// "KPLGenericStyleRepresentationChangedNotification"

class KPLGenericStyleRepresentation;

// What a user of a style representation (a text storage, an attachment)
// receives whenever the style changes.
class KPLStyleRepresentationUser
{
public:
    virtual ~KPLStyleRepresentationUser() = default;
    virtual void styleRepresentationChanged(KPLGenericStyleRepresentation *representation) = 0;
};

// The record that one user uses one style, with the attribute keys the user
// sets itself (override hints) and the style must not override. It links
// the style, so the style finds its users through it. The user is not
// retained: it clears itself before it goes. A decoded record has no user
// until its user attaches again. Edit flag 1 of the class: the style link
// changed; oldStyle() is then the style before.
class KPLGenericStyleRepresentation : public KPLObject, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(KPLGenericStyleRepresentation, KPLObject)

    KPLGenericStyleRepresentation() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    static std::shared_ptr<KPLGenericStyleRepresentation>
    representationWithStyle(const KPLGenericStylePtr &style, KPLStyleRepresentationUser *user);
    void initWithStyle(const KPLGenericStylePtr &style, KPLStyleRepresentationUser *user);

    KPLGenericStylePtr style() const;
    void setStyle(const KPLGenericStylePtr &style);
    KPLStyleRepresentationUser *user() const { return m_user; }
    void setUser(KPLStyleRepresentationUser *user) { m_user = user; }
    KPLGenericStylePtr oldStyle() const;

    void addOverrideHint(const QString &key);
    void setOverrideHints(const QStringList &hints);
    void removeOverrideHint(const QString &key);
    void removeOverrideHints(const QStringList &keys);
    void removeAllOverrideHints();
    QStringList overrideHints() const;
    bool hasOverrideHints() const;
    bool shouldOverrideForHint(const QString &key) const;

    bool belongsToDocumentOrUser() const;
    bool isEqual(const KPLGenericStyleRepresentation &other) const;
    QString description() const override;

    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override { return false; }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;

    void kplObjectChanged(KPLObject *object) override;
    void kplDataDidChange(KPLObject *data) override;
    void performLiveUpdate() override;
    void addEditFlag(quint64 flags, const platform::Class &cls) override;
    void processEditing() override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }

private:
    void tellUser();

    KPLStyleRepresentationUser *m_user = nullptr;
    KPLGenericStylePtr m_oldStyle;
};
using KPLGenericStyleRepresentationPtr = std::shared_ptr<KPLGenericStyleRepresentation>;
