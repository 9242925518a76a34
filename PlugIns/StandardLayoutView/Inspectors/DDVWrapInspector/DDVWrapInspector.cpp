/*
 * Builds the text wrap inspector from a single pane and looks up its tooltip among the inspector
 * strings.
 */
#include "DDVWrapInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVWrapTextInspectorPane/DDVWrapTextInspectorPane.h"

PLATFORM_DEFINE_CLASS(DDVWrapInspector, [](platform::Class &) {})

QString DDVWrapInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVWrapInspectorToolTip"));
}

void DDVWrapInspector::viewDidLoad()
{
    // Added before the base class's viewDidLoad(), which therefore runs with the pane in place.
    addPaneController(platform::create<DDVWrapTextInspectorPane>());
    VRNInspectorController::viewDidLoad();
}
