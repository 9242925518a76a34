/*
 * Keeps the single catalogue of vector shapes, whether it is first reached through the shared
 * accessor or through the class registry's factory. Both paths take one lock and share one pointer
 * and one initialised flag, so a second server is never made. Look-ups filter the registered lists
 * by type, and an entry becomes a real shape only when its creator is asked for one.
 */
#include "KPLVectorShapeServer.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include <mutex>

const QString KPLVectorShapeServerListDidChangeNotification =
    QStringLiteral("KPLVectorShapeServerListDidChangeNotification");
const QString KPLVectorShapeServerListTypeKey = QStringLiteral("ListType");
const QString KPLVectorShapeServerStockListsOwner = QStringLiteral("VRNStockShapeListsPlugIn");

PLATFORM_DEFINE_CLASS(KPLVectorShapeListEntry, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLVectorShapeList, [](platform::Class &c) { c.setVersion(1); })

namespace {

std::mutex &vectorShapeServerLock()
{
    static std::mutex lock;
    return lock;
}

// The one server once it is allocated (its init may not have run yet).
std::shared_ptr<KPLVectorShapeServer> &allocatedVectorShapeServer()
{
    static std::shared_ptr<KPLVectorShapeServer> server;
    return server;
}

// Read and written only under vectorShapeServerLock(), together with the server pointer.
bool vectorShapeServerInitialised = false;

} // namespace

// The server's constructor needs the private OnlyInstance tag, so the class registry makes it
// through allocateServer(). A second request yields null, which the cast passes on.
template <> platform::Class::Factory platform::detail::factoryFor<KPLVectorShapeServer>()
{
    return [] {
        return std::static_pointer_cast<platform::Object>(KPLVectorShapeServer::allocateServer());
    };
}

PLATFORM_DEFINE_CLASS(KPLVectorShapeServer, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<KPLVectorShapeServer> KPLVectorShapeServer::allocateServer()
{
    std::lock_guard guard(vectorShapeServerLock());
    std::shared_ptr<KPLVectorShapeServer> &server = allocatedVectorShapeServer();
    if (server)
        return nullptr;
    server = std::make_shared<KPLVectorShapeServer>(OnlyInstance());
    // Whoever allocates runs init (or decodes into it).
    vectorShapeServerInitialised = true;
    return server;
}

std::shared_ptr<KPLVectorShapeServer> KPLVectorShapeServer::sharedVectorShapeServer()
{
    std::lock_guard guard(vectorShapeServerLock());
    std::shared_ptr<KPLVectorShapeServer> &server = allocatedVectorShapeServer();
    if (!server)
        server = std::make_shared<KPLVectorShapeServer>(OnlyInstance());
    // A server that came from allocateServer() has the flag set already, so its init is left to
    // that caller and not repeated here.
    if (!vectorShapeServerInitialised) {
        vectorShapeServerInitialised = true;
        // Runs with the lock held, so init must not call sharedVectorShapeServer(): the mutex is
        // not recursive.
        server->init();
    }
    return server;
}

// ---- Entries

void KPLVectorShapeListEntry::init()
{
    KPLSimpleRepresentation::init();
    m_image = QImage();
    m_clipImage = QImage();
    m_creatorClassName.clear();
    m_shapeIdentifier = KPLVectorShapeNoIdentifier;
    m_shapeIsManagedByCreator = false;
}

void KPLVectorShapeListEntry::initWithCreator(const QString &creatorClassName,
                                              qint64 shapeIdentifier)
{
    init();
    m_creatorClassName = creatorClassName;
    m_shapeIdentifier = shapeIdentifier;
}

KPLVectorShapeListEntryPtr
KPLVectorShapeListEntry::createWithCreator(const QString &creatorClassName, qint64 shapeIdentifier)
{
    auto entry = std::make_shared<KPLVectorShapeListEntry>();
    entry->initWithCreator(creatorClassName, shapeIdentifier);
    return entry;
}

KPLVectorShapePtr KPLVectorShapeListEntry::shapeWithSize(const platform::Size &size) const
{
    // The creator is looked up by name on each call, so an entry can exist before its creator is
    // loaded.
    KPLVectorShapeCreatorProtocol *creator = KPLVectorShape::creatorNamed(m_creatorClassName);
    return creator ? creator->shape(quint64(m_shapeIdentifier), size) : nullptr;
}

// ---- Lists

void KPLVectorShapeList::init()
{
    KPLStyleListBase::init();
    m_listType = quint64(KPLVectorShapeNoIdentifier);
}

void KPLVectorShapeList::initWithName(const QString &listName, quint64 listType,
                                      const QString &ownerName)
{
    // The base resets through KPLList::init(), not through this class's init(), so the type has to
    // be set here.
    KPLStyleListBase::initWithName(listName, ownerName);
    m_listType = listType;
}

KPLVectorShapeListPtr KPLVectorShapeList::createWithName(const QString &listName, quint64 listType,
                                                         const QString &ownerName)
{
    auto list = std::make_shared<KPLVectorShapeList>();
    list->initWithName(listName, listType, ownerName);
    return list;
}

// ---- Server

QVariantMap KPLVectorShapeServer::userInfoForChangedList(const KPLVectorShapeList &list) const
{
    // Hides the base template's empty version. The base casts to the concrete server before
    // calling, so this one is chosen at compile time without being virtual.
    return {{KPLVectorShapeServerListTypeKey, list.listType()}};
}

QList<KPLVectorShapeListPtr> KPLVectorShapeServer::registeredListsOfType(quint64 listType) const
{
    QList<KPLVectorShapeListPtr> result;
    for (const KPLVectorShapeListPtr &list : registeredLists())
        if (list->listType() == listType)
            result << list;
    return result;
}

QList<KPLVectorShapeListEntryPtr> KPLVectorShapeServer::entriesOfType(quint64 listType) const
{
    // With lists registered as type 1 (a, b), type 0 (c) and type 1 (d), asking for type 1 gives
    // a, b, d.
    QList<KPLVectorShapeListEntryPtr> result;
    for (const KPLVectorShapeListPtr &list : registeredListsOfType(listType))
        result << list->entries();
    return result;
}

KPLVectorShapeListEntryPtr KPLVectorShapeServer::defaultEntryOfType(quint64 listType) const
{
    for (const KPLVectorShapeListPtr &list : registeredListsOfType(listType)) {
        if (list->ownerName() != KPLVectorShapeServerStockListsOwner)
            continue;
        const QList<KPLVectorShapeListEntryPtr> entries = list->entries();
        // The first stock list settles the answer: if it is empty the result is null, even when a
        // later stock list of the type has entries.
        return entries.isEmpty() ? nullptr : entries.first();
    }
    // In a const method shared_from_this() points to a const object; the cast removes that for the
    // error report.
    VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()), &staticClass(),
                     QStringLiteral("Could not find default entry. Maybe PlugIn with default "
                                    "vector graphic lists cannot be found!"));
    throw platform::Exception(QStringLiteral("No default shape available."),
                              QStringLiteral("Vector shape server could not find default shape."));
}
