#pragma once

#include "KPLStrokeStyleServer/KPLStrokeStyleList.h"
#include "KPLStyleServer/KPLStyleServer.h"

// Posted on the default notification centre (object: the server) after a
// list was registered or unregistered.
extern const QString KPLStrokeStyleServerListDidChangeNotification;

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
