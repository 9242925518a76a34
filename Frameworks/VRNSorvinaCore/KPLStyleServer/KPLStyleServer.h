#pragma once

#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLSimpleRepresentation/KPLSimpleRepresentation.h"
#include "Foundation/NotificationCenter.h"
#include "Runtime/Exception.h"

#include <QImage>

#include <functional>
#include <limits>
#include <mutex>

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

// The shared code of the style servers (stroke styles, shadow styles): each
// kind declares its entry, list and server classes on these templates. The
// templates register no class of their own: every concrete class registers
// directly under KPLSimpleRepresentation or KPLList.

// One offered style: the creator class and the style identifier within it,
// with a name and a swatch for menus.
template <typename Entry> class KPLStyleListEntryBase : public KPLSimpleRepresentation
{
public:
    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }

    void init() override
    {
        KPLSimpleRepresentation::init();
        m_styleIdentifier = quint64(std::numeric_limits<qint64>::max());
    }

    // A null class name is an assertion failure.
    void initWithCreator(const QString &className, quint64 styleIdentifier)
    {
        PLATFORM_ASSERT(!className.isNull(), QStringLiteral("aClassName != nil"));
        init();
        m_creatorClassName = className;
        m_styleIdentifier = styleIdentifier;
    }

    static std::shared_ptr<Entry> createWithCreator(const QString &className,
                                                    quint64 styleIdentifier)
    {
        auto entry = std::make_shared<Entry>();
        entry->initWithCreator(className, styleIdentifier);
        return entry;
    }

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
    QVariantMap dictionaryRepresentation() const
    {
        return dictionaryRepresentationWithCreatorClassName(m_creatorClassName, m_styleIdentifier);
    }
    static QVariantMap dictionaryRepresentationWithCreatorClassName(const QString &className,
                                                                    quint64 styleIdentifier)
    {
        return {{QStringLiteral("creatorClassName"), className},
                {QStringLiteral("styleIdentifier"), styleIdentifier}};
    }

    // The style of this entry, made by its registered creator (null without).
    KPLObjectPtr createStyleForDocument(const KPLObjectPtr &document) const
    {
        return KPLStyleCreatorRegistry::createStyle(m_creatorClassName, m_styleIdentifier,
                                                    document);
    }

    QString description() const override
    {
        return QStringLiteral("%1 - %2 %3")
            .arg(KPLSimpleRepresentation::description(), m_creatorClassName)
            .arg(qint64(m_styleIdentifier));
    }

private:
    QImage m_swatch;
    QString m_localizedName;
    QString m_creatorClassName;
    quint64 m_styleIdentifier = quint64(std::numeric_limits<qint64>::max());
    bool m_managedByCreator = false;
};

// The entries of one provider, in the order added.
template <typename List, typename Entry> class KPLStyleListBase : public KPLList
{
public:
    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }

    void init() override
    {
        KPLList::init();
        m_listName = QStringLiteral("unnamed List");
    }

    void initWithName(const QString &listName, const QString &ownerName)
    {
        KPLList::init();
        m_listName = listName;
        m_ownerName = ownerName;
        m_privateID = 0;
    }

    static std::shared_ptr<List> createWithName(const QString &listName, const QString &ownerName)
    {
        auto list = std::make_shared<List>();
        list->initWithName(listName, ownerName);
        return list;
    }

    void addEntry(const std::shared_ptr<Entry> &entry) { addObject(entry); }

    QList<std::shared_ptr<Entry>> entries() const
    {
        QList<std::shared_ptr<Entry>> result;
        for (const KPLObjectPtr &object : objects())
            if (auto entry = std::dynamic_pointer_cast<Entry>(object))
                result << entry;
        return result;
    }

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

// A process-wide catalogue of prepared styles: the providers' lists in
// registration order. Server names its change notification with a static
// listDidChangeNotification().
template <typename Server, typename List, typename Entry> class KPLStyleServerBase : public KPLList
{
public:
    KPLObjectClassLayer classLayer() const override { return KPLObjectServiceClassLayer; }

    // Created on first use, under a lock; lives until the process ends.
    static std::shared_ptr<Server> sharedServer()
    {
        static std::mutex mutex;
        static std::shared_ptr<Server> server;
        std::lock_guard lock(mutex);
        if (!server)
            server = platform::create<Server>();
        return server;
    }

    // Both post the server's change notification (object: the server; user
    // info: what the server's userInfoForChangedList answers for the list).
    void registerList(const std::shared_ptr<List> &list)
    {
        addObject(list);
        platform::NotificationCenter::defaultCenter()->post(
            Server::listDidChangeNotification(), shared_from_this(),
            static_cast<const Server *>(this)->userInfoForChangedList(*list));
    }
    void unregisterList(const List *list)
    {
        if (!list)
            return;
        removeObjectIdenticalTo(list);
        platform::NotificationCenter::defaultCenter()->post(
            Server::listDidChangeNotification(), shared_from_this(),
            static_cast<const Server *>(this)->userInfoForChangedList(*list));
    }
    // A server that says which list changed hides this.
    QVariantMap userInfoForChangedList(const List &) const { return {}; }

    QList<std::shared_ptr<List>> registeredLists() const
    {
        QList<std::shared_ptr<List>> result;
        for (const KPLObjectPtr &object : objects())
            if (auto list = std::dynamic_pointer_cast<List>(object))
                result << list;
        return result;
    }

    QList<std::shared_ptr<Entry>> entries() const
    {
        QList<std::shared_ptr<Entry>> result;
        for (const auto &list : registeredLists())
            result << list->entries();
        return result;
    }
};
