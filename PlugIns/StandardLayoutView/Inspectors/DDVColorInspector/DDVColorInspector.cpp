/*
 * Makes the colour inspector out of a single pane, which is added before the base class's
 * viewDidLoad runs so that the base finds it.
 */
#include "DDVColorInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVColorInspector/DDVColorStyleInspectorPane.h"

PLATFORM_DEFINE_CLASS(DDVColorInspector, [](platform::Class &) {})

QString DDVColorInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVColorInspectorToolTip"));
}

void DDVColorInspector::viewDidLoad()
{
    addPaneController(platform::create<DDVColorStyleInspectorPane>());
    VRNInspectorController::viewDidLoad();
}
