/*
 * Gives the media inspector its localized tool tip and its media pane, which is added before the
 * base class runs its own viewDidLoad.
 */
#include "DDVMediaInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVMediaInspectorPane/DDVMediaInspectorPane.h"

PLATFORM_DEFINE_CLASS(DDVMediaInspector, [](platform::Class &) {})

QString DDVMediaInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVMediaInspectorToolTip"));
}

void DDVMediaInspector::viewDidLoad()
{
    addPaneController(platform::create<DDVMediaInspectorPane>());
    VRNInspectorController::viewDidLoad();
}
