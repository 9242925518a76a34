#include "DDVDocumentInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVLayerInspectorPane/DDVLayerInspectorPane.h"
#include "Inspectors/DDVPageInspectorPane/DDVPageInspectorPane.h"

PLATFORM_DEFINE_CLASS(DDVDocumentInspector, [](platform::Class &) {})

QString DDVDocumentInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVDocumentInspectorToolTip"));
}

void DDVDocumentInspector::viewDidLoad()
{
    // Pages first, then layers, top to bottom.
    addPaneController(platform::create<DDVPageInspectorPane>());
    addPaneController(platform::create<DDVLayerInspectorPane>());
    VRNInspectorController::viewDidLoad();
}
