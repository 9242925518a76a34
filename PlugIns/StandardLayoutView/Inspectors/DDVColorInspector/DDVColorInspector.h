#pragma once

#include "AppKit/Inspectors/VRNInspectorController.h"

// The colour inspector: the colour list of the inspected document, which
// applies a clicked colour to the selected frames or the edited text.
class DDVColorInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(DDVColorInspector, VRNInspectorController)

    QString tooltip() const override;

protected:
    void viewDidLoad() override;
};
