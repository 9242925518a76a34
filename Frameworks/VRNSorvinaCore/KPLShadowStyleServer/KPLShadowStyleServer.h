#pragma once

#include "KPLStyleServer/KPLStyleServer.h"

class KPLShadowStyleList;
class KPLShadowStyleListEntry;

// Posted on the default notification centre (object: the server) after a
// list was registered or unregistered.
extern const QString KPLShadowStyleServerListDidChangeNotification;

// One offered shadow style: the creator class and the style identifier within
// it, with a name and a swatch for menus.
class KPLShadowStyleListEntry : public KPLStyleListEntryBase<KPLShadowStyleListEntry>
{
    PLATFORM_OBJECT(KPLShadowStyleListEntry, KPLSimpleRepresentation)

    KPLShadowStyleListEntry() = default;
};

// The entries of one provider, in the order added.
class KPLShadowStyleList : public KPLStyleListBase<KPLShadowStyleList, KPLShadowStyleListEntry>
{
    PLATFORM_OBJECT(KPLShadowStyleList, KPLList)

    KPLShadowStyleList() = default;
};

// The process-wide catalogue of prepared shadow styles: the providers' lists
// in registration order.
class KPLShadowStyleServer
    : public KPLStyleServerBase<KPLShadowStyleServer, KPLShadowStyleList, KPLShadowStyleListEntry>
{
    PLATFORM_OBJECT(KPLShadowStyleServer, KPLList)

    KPLShadowStyleServer() = default;

    // Created on first use, under a lock; lives until the process ends.
    static std::shared_ptr<KPLShadowStyleServer> sharedShadowStyleServer()
    {
        return sharedServer();
    }
    static const QString &listDidChangeNotification()
    {
        return KPLShadowStyleServerListDidChangeNotification;
    }
};
