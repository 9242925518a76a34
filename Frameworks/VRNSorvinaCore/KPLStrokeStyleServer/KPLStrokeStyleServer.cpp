/*
 * Defines the stroke style server's change notification name and registers its entry, list and
 * server classes, each at class version 1.
 */
#include "KPLStrokeStyleServer.h"

const QString KPLStrokeStyleServerListDidChangeNotification =
    QStringLiteral("KPLStrokeStyleServerListDidChangeNotification");

PLATFORM_DEFINE_CLASS(KPLStrokeStyleListEntry, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLStrokeStyleList, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLStrokeStyleServer, [](platform::Class &c) { c.setVersion(1); })
