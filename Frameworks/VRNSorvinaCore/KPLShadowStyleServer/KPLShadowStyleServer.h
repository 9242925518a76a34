#pragma once

#include "DocumentModel/KPLSimpleRepresentation/KPLSimpleRepresentation.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"

#include <QImage>

#include <functional>

class KPLShadowStyleList;
class KPLShadowStyleListEntry;

// Posted on the default notification centre (object: the server) after a
// list was registered or unregistered.
extern const QString KPLShadowStyleServerListDidChangeNotification;

// One offered shadow style: the creator class and the style identifier within
// it, with a name and a swatch for menus.
class KPLShadowStyleListEntry : public KPLSimpleRepresentation
{
    PLATFORM_OBJECT(KPLShadowStyleListEntry, KPLSimpleRepresentation)

    KPLShadowStyleListEntry() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }
    void init() override;
    // A null class name is an assertion failure.
    void initWithCreator(const QString &className, quint64 styleIdentifier);
    static std::shared_ptr<KPLShadowStyleListEntry> createWithCreator(const QString &className,
                                                                      quint64 styleIdentifier);

    QImage swatchImage() const { return m_swatch; }
    void setSwatchImage(const QImage &image) { m_swatch = image; }
    QString localizedName() const { return m_localizedName; }
    void setLocalizedName(const QString &name) { m_localizedName = name; }
    QString creatorClassName() const { return m_creatorClassName; }
    void setCreatorClassName(const QString &name) { m_creatorClassName = name; }
    quint64 styleIdentifier() const { return m_styleIdentifier; }
    void setStyleIdentifier(quint64 identifier) { m_styleIdentifier = identifier; }
    bool managedByCreator() const { return m_managedByCreator; }
    void setManagedByCreator(bool managed) { m_managedByCreator = managed; }

    // "creatorClassName" and "styleIdentifier".
    QVariantMap dictionaryRepresentation() const;
    static QVariantMap dictionaryRepresentationWithCreatorClassName(const QString &className,
                                                                    quint64 styleIdentifier);
    // The style of this entry, made by its registered creator (null without).
    KPLObjectPtr createStyleForDocument(const KPLObjectPtr &document) const;

    QString description() const override;

private:
    QImage m_swatch;
    QString m_localizedName;
    QString m_creatorClassName;
    quint64 m_styleIdentifier = quint64(std::numeric_limits<qint64>::max());
    bool m_managedByCreator = false;
};

// The entries of one provider, in the order added.
class KPLShadowStyleList : public KPLList
{
    PLATFORM_OBJECT(KPLShadowStyleList, KPLList)

    KPLShadowStyleList() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }
    void init() override;
    void initWithName(const QString &listName, const QString &ownerName);
    static std::shared_ptr<KPLShadowStyleList> createWithName(const QString &listName,
                                                              const QString &ownerName);

    void addEntry(const std::shared_ptr<KPLShadowStyleListEntry> &entry);
    QList<std::shared_ptr<KPLShadowStyleListEntry>> entries() const;
    QString listName() const { return m_listName; }
    void setListName(const QString &name) { m_listName = name; }
    QString ownerName() const { return m_ownerName; }
    void setOwnerName(const QString &name) { m_ownerName = name; }
    qint64 privateID() const { return m_privateID; }
    void setPrivateID(qint64 identifier) { m_privateID = identifier; }

private:
    QString m_listName;
    QString m_ownerName;
    qint64 m_privateID = 0;
};

// The process-wide catalogue of prepared shadow styles: the providers' lists
// in registration order.
class KPLShadowStyleServer : public KPLList
{
    PLATFORM_OBJECT(KPLShadowStyleServer, KPLList)

    KPLShadowStyleServer() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }
    // Created on first use, under a lock; lives until the process ends.
    static std::shared_ptr<KPLShadowStyleServer> sharedShadowStyleServer();

    void registerList(const std::shared_ptr<KPLShadowStyleList> &list);
    void unregisterList(const KPLShadowStyleList *list);
    QList<std::shared_ptr<KPLShadowStyleList>> registeredLists() const;
    QList<std::shared_ptr<KPLShadowStyleListEntry>> entries() const;
};
