#include "DDVFrameInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVFrameInspectorPane/DDVFrameInspectorPane.h"
#include "Inspectors/DDVOutlineInspectorPane/DDVOutlineInspectorPane.h"
#include "Inspectors/DDVShadowInspectorPane/DDVShadowInspectorPane.h"
#include "Inspectors/DDVShapeInspectorPane/DDVShapeInspectorPane.h"

PLATFORM_DEFINE_CLASS(DDVFrameInspector, [](platform::Class &) {})

QString DDVFrameInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVFrameInspectorToolTip"));
}

void DDVFrameInspector::viewDidLoad()
{
    addPaneController(platform::create<DDVFrameInspectorPane>());
    addPaneController(platform::create<DDVShapeInspectorPane>());
    addPaneController(platform::create<DDVOutlineInspectorPane>());
    addPaneController(platform::create<DDVShadowInspectorPane>());
    VRNInspectorController::viewDidLoad();
}
