#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

// The principal class of the StandardLayoutView plug-in: always loaded. Once
// every plug-in is loaded it registers the four page editors (layout, master,
// cover, cover and layout) and makes the layout page editor the one new
// document windows show.
class VRNStandardLayoutViewPlugIn : public VRNAbstractPlugIn
{
    PLATFORM_OBJECT(VRNStandardLayoutViewPlugIn, VRNAbstractPlugIn)

    ~VRNStandardLayoutViewPlugIn() override;
    void init() override;

    void applicationDidFinishLoadingPlugIns() override;

    // The page editor classes in the order of registration.
    static QList<const platform::Class *> pageEditorClasses();
};
