#pragma once

#include "KPLStrokeStyleServer/KPLStrokeStyleListEntry.h"
#include "KPLStyleServer/KPLStyleServer.h"

// The entries of one provider, in the order added.
class KPLStrokeStyleList : public KPLStyleListBase<KPLStrokeStyleList, KPLStrokeStyleListEntry>
{
    PLATFORM_OBJECT(KPLStrokeStyleList, KPLList)

    KPLStrokeStyleList() = default;
};
