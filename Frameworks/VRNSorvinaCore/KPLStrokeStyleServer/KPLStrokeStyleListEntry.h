#pragma once

#include "KPLStyleServer/KPLStyleServer.h"

// One offered stroke style: the creator class and the style identifier within
// it, with a name and a swatch for menus.
class KPLStrokeStyleListEntry : public KPLStyleListEntryBase<KPLStrokeStyleListEntry>
{
    PLATFORM_OBJECT(KPLStrokeStyleListEntry, KPLSimpleRepresentation)

    KPLStrokeStyleListEntry() = default;
};
