#pragma once

#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLSimpleRepresentation/KPLSimpleRepresentation.h"

#include <QImage>

#include <functional>

class KPLStrokeStyleList;
class KPLStrokeStyleListEntry;

// Posted on the default notification centre (object: the server) after a
// list was registered or unregistered.
extern const QString KPLStrokeStyleServerListDidChangeNotification;

// The classes that create prepared styles (the creators named by style-list
// entries and by documents), with how each creates a style for an identifier.
// A style is created only through a registered creator: a class name read
// from a document or an entry never instantiates anything else.
class KPLStyleCreatorRegistry
{
public:
    using Creator =
        std::function<KPLObjectPtr(quint64 styleIdentifier, const KPLObjectPtr &document)>;

    static void registerCreator(const QString &className, Creator creator);
    static void unregisterCreator(const QString &className);
    static bool hasCreator(const QString &className);
    // Null when no creator of that name is registered (or it made nothing).
    static KPLObjectPtr createStyle(const QString &className, quint64 styleIdentifier,
                                    const KPLObjectPtr &document);
};

// One offered stroke style: the creator class and the style identifier within
// it, with a name and a swatch for menus.
class KPLStrokeStyleListEntry : public KPLSimpleRepresentation
{
    PLATFORM_OBJECT(KPLStrokeStyleListEntry, KPLSimpleRepresentation)

    KPLStrokeStyleListEntry() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }
    void init() override;
    // A null class name is an assertion failure.
    void initWithCreator(const QString &className, quint64 styleIdentifier);
    static std::shared_ptr<KPLStrokeStyleListEntry> createWithCreator(const QString &className,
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
class KPLStrokeStyleList : public KPLList
{
    PLATFORM_OBJECT(KPLStrokeStyleList, KPLList)

    KPLStrokeStyleList() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }
    void init() override;
    void initWithName(const QString &listName, const QString &ownerName);
    static std::shared_ptr<KPLStrokeStyleList> createWithName(const QString &listName,
                                                              const QString &ownerName);

    void addEntry(const std::shared_ptr<KPLStrokeStyleListEntry> &entry);
    QList<std::shared_ptr<KPLStrokeStyleListEntry>> entries() const;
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

// The process-wide catalogue of prepared stroke styles: the providers' lists
// in registration order.
class KPLStrokeStyleServer : public KPLList
{
    PLATFORM_OBJECT(KPLStrokeStyleServer, KPLList)

    KPLStrokeStyleServer() = default;

    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }
    // Created on first use, under a lock; lives until the process ends.
    static std::shared_ptr<KPLStrokeStyleServer> sharedStrokeStyleServer();

    void registerList(const std::shared_ptr<KPLStrokeStyleList> &list);
    void unregisterList(const KPLStrokeStyleList *list);
    QList<std::shared_ptr<KPLStrokeStyleList>> registeredLists() const;
    QList<std::shared_ptr<KPLStrokeStyleListEntry>> entries() const;
};
