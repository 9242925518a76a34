#pragma once

#include "AppKit/Inspectors/VRNInspectorController.h"

// The text inspector: the character pane of the text being edited above the
// text style and paragraph style panes.
class DDVTextInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(DDVTextInspector, VRNInspectorController)

    QString tooltip() const override;

protected:
    void viewDidLoad() override;
};
