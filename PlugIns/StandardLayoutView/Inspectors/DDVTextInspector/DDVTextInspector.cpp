#include "DDVTextInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVTextInspector/DDVTextInspectorPane.h"

PLATFORM_DEFINE_CLASS(DDVTextInspector, [](platform::Class &) {})

QString DDVTextInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVTextInspectorToolTip"));
}

void DDVTextInspector::viewDidLoad()
{
    addPaneController(platform::create<DDVTextInspectorPane>());
    VRNInspectorController::viewDidLoad();
}
