#pragma once

#include "KPLStyleServer/KPLStyleServer.h"

// One offered shadow style: the creator class and the style identifier within
// it, with a name and a swatch for menus.
class KPLShadowStyleListEntry : public KPLStyleListEntryBase<KPLShadowStyleListEntry>
{
    PLATFORM_OBJECT(KPLShadowStyleListEntry, KPLSimpleRepresentation)

    KPLShadowStyleListEntry() = default;
};
