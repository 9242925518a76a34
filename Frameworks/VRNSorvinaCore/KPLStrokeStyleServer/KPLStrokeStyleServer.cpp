#include "KPLStrokeStyleServer.h"

#include "Foundation/NotificationCenter.h"
#include "Runtime/Exception.h"

#include <QHash>

#include <mutex>

const QString KPLStrokeStyleServerListDidChangeNotification =
    QStringLiteral("KPLStrokeStyleServerListDidChangeNotification");

PLATFORM_DEFINE_CLASS(KPLStrokeStyleListEntry, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLStrokeStyleList, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLStrokeStyleServer, [](platform::Class &c) { c.setVersion(1); })

// ---- Creators

namespace {

struct CreatorTable
{
    std::mutex mutex;
    QHash<QString, KPLStyleCreatorRegistry::Creator> creators;
};

CreatorTable &creatorTable()
{
    static CreatorTable table;
    return table;
}

} // namespace

void KPLStyleCreatorRegistry::registerCreator(const QString &className, Creator creator)
{
    std::lock_guard lock(creatorTable().mutex);
    creatorTable().creators.insert(className, std::move(creator));
}

void KPLStyleCreatorRegistry::unregisterCreator(const QString &className)
{
    std::lock_guard lock(creatorTable().mutex);
    creatorTable().creators.remove(className);
}

bool KPLStyleCreatorRegistry::hasCreator(const QString &className)
{
    std::lock_guard lock(creatorTable().mutex);
    return creatorTable().creators.contains(className);
}

KPLObjectPtr KPLStyleCreatorRegistry::createStyle(const QString &className, quint64 styleIdentifier,
                                                  const KPLObjectPtr &document)
{
    Creator creator;
    {
        std::lock_guard lock(creatorTable().mutex);
        creator = creatorTable().creators.value(className);
    }
    return creator ? creator(styleIdentifier, document) : nullptr;
}

// ---- Entry

void KPLStrokeStyleListEntry::init()
{
    Super::init();
    m_styleIdentifier = quint64(std::numeric_limits<qint64>::max());
}

void KPLStrokeStyleListEntry::initWithCreator(const QString &className, quint64 styleIdentifier)
{
    PLATFORM_ASSERT(!className.isNull(), QStringLiteral("aClassName != nil"));
    init();
    m_creatorClassName = className;
    m_styleIdentifier = styleIdentifier;
}

std::shared_ptr<KPLStrokeStyleListEntry>
KPLStrokeStyleListEntry::createWithCreator(const QString &className, quint64 styleIdentifier)
{
    auto entry = std::make_shared<KPLStrokeStyleListEntry>();
    entry->initWithCreator(className, styleIdentifier);
    return entry;
}

QVariantMap KPLStrokeStyleListEntry::dictionaryRepresentation() const
{
    return dictionaryRepresentationWithCreatorClassName(m_creatorClassName, m_styleIdentifier);
}

QVariantMap
KPLStrokeStyleListEntry::dictionaryRepresentationWithCreatorClassName(const QString &className,
                                                                      quint64 styleIdentifier)
{
    return {{QStringLiteral("creatorClassName"), className},
            {QStringLiteral("styleIdentifier"), styleIdentifier}};
}

KPLObjectPtr KPLStrokeStyleListEntry::createStyleForDocument(const KPLObjectPtr &document) const
{
    return KPLStyleCreatorRegistry::createStyle(m_creatorClassName, m_styleIdentifier, document);
}

QString KPLStrokeStyleListEntry::description() const
{
    return QStringLiteral("%1 - %2 %3")
        .arg(Super::description(), m_creatorClassName)
        .arg(qint64(m_styleIdentifier));
}

// ---- List

void KPLStrokeStyleList::init()
{
    Super::init();
    m_listName = QStringLiteral("unnamed List");
}

void KPLStrokeStyleList::initWithName(const QString &listName, const QString &ownerName)
{
    Super::init();
    m_listName = listName;
    m_ownerName = ownerName;
    m_privateID = 0;
}

std::shared_ptr<KPLStrokeStyleList> KPLStrokeStyleList::createWithName(const QString &listName,
                                                                       const QString &ownerName)
{
    auto list = std::make_shared<KPLStrokeStyleList>();
    list->initWithName(listName, ownerName);
    return list;
}

void KPLStrokeStyleList::addEntry(const std::shared_ptr<KPLStrokeStyleListEntry> &entry)
{
    addObject(entry);
}

QList<std::shared_ptr<KPLStrokeStyleListEntry>> KPLStrokeStyleList::entries() const
{
    QList<std::shared_ptr<KPLStrokeStyleListEntry>> result;
    for (const KPLObjectPtr &object : objects())
        if (auto entry = std::dynamic_pointer_cast<KPLStrokeStyleListEntry>(object))
            result << entry;
    return result;
}

// ---- Server

std::shared_ptr<KPLStrokeStyleServer> KPLStrokeStyleServer::sharedStrokeStyleServer()
{
    static std::mutex mutex;
    static std::shared_ptr<KPLStrokeStyleServer> server;
    std::lock_guard lock(mutex);
    if (!server)
        server = platform::create<KPLStrokeStyleServer>();
    return server;
}

void KPLStrokeStyleServer::registerList(const std::shared_ptr<KPLStrokeStyleList> &list)
{
    addObject(list);
    platform::NotificationCenter::defaultCenter()->post(
        KPLStrokeStyleServerListDidChangeNotification, shared_from_this());
}

void KPLStrokeStyleServer::unregisterList(const KPLStrokeStyleList *list)
{
    removeObjectIdenticalTo(list);
    platform::NotificationCenter::defaultCenter()->post(
        KPLStrokeStyleServerListDidChangeNotification, shared_from_this());
}

QList<std::shared_ptr<KPLStrokeStyleList>> KPLStrokeStyleServer::registeredLists() const
{
    QList<std::shared_ptr<KPLStrokeStyleList>> result;
    for (const KPLObjectPtr &object : objects())
        if (auto list = std::dynamic_pointer_cast<KPLStrokeStyleList>(object))
            result << list;
    return result;
}

QList<std::shared_ptr<KPLStrokeStyleListEntry>> KPLStrokeStyleServer::entries() const
{
    QList<std::shared_ptr<KPLStrokeStyleListEntry>> result;
    for (const auto &list : registeredLists())
        result << list->entries();
    return result;
}
