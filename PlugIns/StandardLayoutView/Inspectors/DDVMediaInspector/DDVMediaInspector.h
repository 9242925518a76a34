#pragma once

#include "AppKit/Inspectors/VRNInspectorController.h"

// The media inspector: the one media pane.
class DDVMediaInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(DDVMediaInspector, VRNInspectorController)

    QString tooltip() const override;

protected:
    void viewDidLoad() override;
};
