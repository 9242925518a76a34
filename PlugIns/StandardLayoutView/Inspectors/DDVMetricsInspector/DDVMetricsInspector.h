#pragma once

#include "AppKit/Inspectors/VRNInspectorController.h"

// The metrics inspector: the geometry pane (reading its values from the
// layout document view) above the align pane.
class DDVMetricsInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(DDVMetricsInspector, VRNInspectorController)

    QString tooltip() const override;

protected:
    void viewDidLoad() override;
};
