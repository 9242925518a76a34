#pragma once

#include "AppKit/Inspectors/VRNInspectorController.h"

// The text wrap inspector: one pane, the text wrap pane.
class DDVWrapInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(DDVWrapInspector, VRNInspectorController)

    QString tooltip() const override;

protected:
    void viewDidLoad() override;
};
