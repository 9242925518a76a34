#pragma once

#include "AppKit/Inspectors/VRNInspectorController.h"

// The frame inspector: the frame pane, the fill (shape) pane, the outline
// and shadow panes and the content pane with its text, group, image and PDF
// sub-panes, top to bottom.
class DDVFrameInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(DDVFrameInspector, VRNInspectorController)

    QString tooltip() const override;

protected:
    void viewDidLoad() override;
};
