#include "KPLShadowStyleServer.h"

#include "Foundation/NotificationCenter.h"
#include "Runtime/Exception.h"

#include <mutex>

const QString KPLShadowStyleServerListDidChangeNotification =
    QStringLiteral("KPLShadowStyleServerListDidChangeNotification");

PLATFORM_DEFINE_CLASS(KPLShadowStyleListEntry, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLShadowStyleList, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLShadowStyleServer, [](platform::Class &c) { c.setVersion(1); })

// ---- Entry

void KPLShadowStyleListEntry::init()
{
    Super::init();
    m_styleIdentifier = quint64(std::numeric_limits<qint64>::max());
}

void KPLShadowStyleListEntry::initWithCreator(const QString &className, quint64 styleIdentifier)
{
    PLATFORM_ASSERT(!className.isNull(), QStringLiteral("aClassName != nil"));
    init();
    m_creatorClassName = className;
    m_styleIdentifier = styleIdentifier;
}

std::shared_ptr<KPLShadowStyleListEntry>
KPLShadowStyleListEntry::createWithCreator(const QString &className, quint64 styleIdentifier)
{
    auto entry = std::make_shared<KPLShadowStyleListEntry>();
    entry->initWithCreator(className, styleIdentifier);
    return entry;
}

QVariantMap KPLShadowStyleListEntry::dictionaryRepresentation() const
{
    return dictionaryRepresentationWithCreatorClassName(m_creatorClassName, m_styleIdentifier);
}

QVariantMap
KPLShadowStyleListEntry::dictionaryRepresentationWithCreatorClassName(const QString &className,
                                                                      quint64 styleIdentifier)
{
    return {{QStringLiteral("creatorClassName"), className},
            {QStringLiteral("styleIdentifier"), styleIdentifier}};
}

KPLObjectPtr KPLShadowStyleListEntry::createStyleForDocument(const KPLObjectPtr &document) const
{
    return KPLStyleCreatorRegistry::createStyle(m_creatorClassName, m_styleIdentifier, document);
}

QString KPLShadowStyleListEntry::description() const
{
    return QStringLiteral("%1 - %2 %3")
        .arg(Super::description(), m_creatorClassName)
        .arg(qint64(m_styleIdentifier));
}

// ---- List

void KPLShadowStyleList::init()
{
    Super::init();
    m_listName = QStringLiteral("unnamed List");
}

void KPLShadowStyleList::initWithName(const QString &listName, const QString &ownerName)
{
    Super::init();
    m_listName = listName;
    m_ownerName = ownerName;
    m_privateID = 0;
}

std::shared_ptr<KPLShadowStyleList> KPLShadowStyleList::createWithName(const QString &listName,
                                                                       const QString &ownerName)
{
    auto list = std::make_shared<KPLShadowStyleList>();
    list->initWithName(listName, ownerName);
    return list;
}

void KPLShadowStyleList::addEntry(const std::shared_ptr<KPLShadowStyleListEntry> &entry)
{
    addObject(entry);
}

QList<std::shared_ptr<KPLShadowStyleListEntry>> KPLShadowStyleList::entries() const
{
    QList<std::shared_ptr<KPLShadowStyleListEntry>> result;
    for (const KPLObjectPtr &object : objects())
        if (auto entry = std::dynamic_pointer_cast<KPLShadowStyleListEntry>(object))
            result << entry;
    return result;
}

// ---- Server

std::shared_ptr<KPLShadowStyleServer> KPLShadowStyleServer::sharedShadowStyleServer()
{
    static std::mutex mutex;
    static std::shared_ptr<KPLShadowStyleServer> server;
    std::lock_guard lock(mutex);
    if (!server)
        server = platform::create<KPLShadowStyleServer>();
    return server;
}

void KPLShadowStyleServer::registerList(const std::shared_ptr<KPLShadowStyleList> &list)
{
    addObject(list);
    platform::NotificationCenter::defaultCenter()->post(
        KPLShadowStyleServerListDidChangeNotification, shared_from_this());
}

void KPLShadowStyleServer::unregisterList(const KPLShadowStyleList *list)
{
    removeObjectIdenticalTo(list);
    platform::NotificationCenter::defaultCenter()->post(
        KPLShadowStyleServerListDidChangeNotification, shared_from_this());
}

QList<std::shared_ptr<KPLShadowStyleList>> KPLShadowStyleServer::registeredLists() const
{
    QList<std::shared_ptr<KPLShadowStyleList>> result;
    for (const KPLObjectPtr &object : objects())
        if (auto list = std::dynamic_pointer_cast<KPLShadowStyleList>(object))
            result << list;
    return result;
}

QList<std::shared_ptr<KPLShadowStyleListEntry>> KPLShadowStyleServer::entries() const
{
    QList<std::shared_ptr<KPLShadowStyleListEntry>> result;
    for (const auto &list : registeredLists())
        result << list->entries();
    return result;
}
