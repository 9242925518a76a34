#pragma once

#include "KPLStyleServer/KPLStyleServer.h"
#include "KPLShadowStyleServer/KPLShadowStyleListEntry.h"

// The entries of one provider, in the order added.
class KPLShadowStyleList : public KPLStyleListBase<KPLShadowStyleList, KPLShadowStyleListEntry>
{
    PLATFORM_OBJECT(KPLShadowStyleList, KPLList)

    KPLShadowStyleList() = default;
};
