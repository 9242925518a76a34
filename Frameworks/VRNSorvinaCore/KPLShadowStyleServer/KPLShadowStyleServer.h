#pragma once

#include "KPLShadowStyleServer/KPLShadowStyleList.h"
#include "KPLStyleServer/KPLStyleServer.h"

// Posted on the default notification centre (object: the server) after a
// list was registered or unregistered.
extern const QString KPLShadowStyleServerListDidChangeNotification;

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
