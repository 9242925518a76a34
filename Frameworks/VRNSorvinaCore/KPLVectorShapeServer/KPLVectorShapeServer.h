#pragma once

#include "KPLStyleServer/KPLStyleServer.h"
#include "KPLVectorShapeServer/KPLVectorShapeList.h"

// Posted on the default notification centre (object: the server) after a
// list was registered or unregistered; the user info holds the list's type
// as a number under "ListType".
extern const QString KPLVectorShapeServerListDidChangeNotification;
extern const QString KPLVectorShapeServerListTypeKey; // "ListType"
// The owner name of the stock shape lists, which hold the default entries.
extern const QString KPLVectorShapeServerStockListsOwner; // "VRNStockShapeListsPlugIn"

// The process-wide catalogue of ready-made shapes: the plug-ins' lists in
// registration order. Registration and look-ups run on the main thread.
class KPLVectorShapeServer
    : public KPLStyleServerBase<KPLVectorShapeServer, KPLVectorShapeList, KPLVectorShapeListEntry>
{
    PLATFORM_OBJECT(KPLVectorShapeServer, KPLList)

private:
    // Only the server's own allocation makes one.
    struct OnlyInstance
    {
        explicit OnlyInstance() = default;
    };

public:
    explicit KPLVectorShapeServer(OnlyInstance) {}

    // Created on first use, under a lock; lives until the process ends.
    static std::shared_ptr<KPLVectorShapeServer> sharedVectorShapeServer();
    // Makes the one server while none exists (its init not run yet) and
    // answers null afterwards: the class registry allocates through it, so a
    // second server is never made.
    static std::shared_ptr<KPLVectorShapeServer> allocateServer();
    static const QString &listDidChangeNotification()
    {
        return KPLVectorShapeServerListDidChangeNotification;
    }
    QVariantMap userInfoForChangedList(const KPLVectorShapeList &list) const;

    QList<KPLVectorShapeListPtr> registeredListsOfType(quint64 listType) const;
    // The entries of every registered list of the type, list after list.
    QList<KPLVectorShapeListEntryPtr> entriesOfType(quint64 listType) const;
    // The first entry of the first stock list of the type (null when that
    // list is empty). Without a stock list of the type: an error is added
    // to the thread's error tracker, then platform::Exception "No default
    // shape available." is thrown.
    KPLVectorShapeListEntryPtr defaultEntryOfType(quint64 listType) const;
};

template <> platform::Class::Factory platform::detail::factoryFor<KPLVectorShapeServer>();
