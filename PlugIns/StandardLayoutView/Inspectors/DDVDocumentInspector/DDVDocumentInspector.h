#pragma once

#include "AppKit/Inspectors/VRNInspectorController.h"

// The document inspector: the document's pages above its layers.
class DDVDocumentInspector : public VRNInspectorController
{
    PLATFORM_OBJECT(DDVDocumentInspector, VRNInspectorController)

    QString tooltip() const override;

protected:
    void viewDidLoad() override;
};
