#pragma once

#include "KPLStyleServer/KPLStyleServer.h"

class KPLStrokeStyleList;
class KPLStrokeStyleListEntry;

// Posted on the default notification centre (object: the server) after a
// list was registered or unregistered.
extern const QString KPLStrokeStyleServerListDidChangeNotification;

// One offered stroke style: the creator class and the style identifier within
// it, with a name and a swatch for menus.
class KPLStrokeStyleListEntry : public KPLStyleListEntryBase<KPLStrokeStyleListEntry>
{
    PLATFORM_OBJECT(KPLStrokeStyleListEntry, KPLSimpleRepresentation)

    KPLStrokeStyleListEntry() = default;
};

// The entries of one provider, in the order added.
class KPLStrokeStyleList : public KPLStyleListBase<KPLStrokeStyleList, KPLStrokeStyleListEntry>
{
    PLATFORM_OBJECT(KPLStrokeStyleList, KPLList)

    KPLStrokeStyleList() = default;
};

// The process-wide catalogue of prepared stroke styles: the providers' lists
// in registration order.
class KPLStrokeStyleServer
    : public KPLStyleServerBase<KPLStrokeStyleServer, KPLStrokeStyleList, KPLStrokeStyleListEntry>
{
    PLATFORM_OBJECT(KPLStrokeStyleServer, KPLList)

    KPLStrokeStyleServer() = default;

    // Created on first use, under a lock; lives until the process ends.
    static std::shared_ptr<KPLStrokeStyleServer> sharedStrokeStyleServer()
    {
        return sharedServer();
    }
    static const QString &listDidChangeNotification()
    {
        return KPLStrokeStyleServerListDidChangeNotification;
    }
};
