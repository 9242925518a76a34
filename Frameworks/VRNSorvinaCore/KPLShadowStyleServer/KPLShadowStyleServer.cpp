/*
 * Defines the shadow style server's change notification name and registers its entry, list and
 * server classes, each at class version 1.
 */
#include "KPLShadowStyleServer.h"

const QString KPLShadowStyleServerListDidChangeNotification =
    QStringLiteral("KPLShadowStyleServerListDidChangeNotification");

PLATFORM_DEFINE_CLASS(KPLShadowStyleListEntry, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLShadowStyleList, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLShadowStyleServer, [](platform::Class &c) { c.setVersion(1); })
