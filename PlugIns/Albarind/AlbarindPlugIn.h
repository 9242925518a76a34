#pragma once

#include "VRNSorvinaAppKit.h"

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

// The principal class of the Albarind plug-in: always loaded. Making its
// shared instance registers the photo-book document domain with the domain
// server, so the domain exists from launch to quit. As a partner plug-in it
// names no preferred domain.
class AlbarindPlugIn : public VRNAbstractPlugIn, public VRNOEMPlugIn
{
    PLATFORM_OBJECT(AlbarindPlugIn, VRNAbstractPlugIn)

    void init() override;

    // The service's download page, from the plug-in's string table.
    QString downloadUpdateURL() const override;
};
