#pragma once

#include "KPLShadowStyleServer/KPLShadowStyleListEntry.h"
#include "KPLStyleServer/KPLStyleServer.h"

// The entries of one provider, in the order added.
class KPLShadowStyleList : public KPLStyleListBase<KPLShadowStyleList, KPLShadowStyleListEntry>
{
    PLATFORM_OBJECT(KPLShadowStyleList, KPLList)

    KPLShadowStyleList() = default;
};
