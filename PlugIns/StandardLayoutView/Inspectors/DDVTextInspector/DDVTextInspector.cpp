/*
 * Builds the text inspector's stack of three panes when its view loads and looks up its tooltip in
 * the plug-in's string table.
 */
#include "DDVTextInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVTextInspector/DDVParagraphStyleInspectorPane.h"
#include "Inspectors/DDVTextInspector/DDVTextInspectorPane.h"
#include "Inspectors/DDVTextInspector/DDVTextStyleInspectorPane.h"

PLATFORM_DEFINE_CLASS(DDVTextInspector, [](platform::Class &) {})

QString DDVTextInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVTextInspectorToolTip"));
}

void DDVTextInspector::viewDidLoad()
{
    // The character pane, then the text style and the paragraph style panes.
    addPaneController(platform::create<DDVTextInspectorPane>());
    addPaneController(platform::create<DDVTextStyleInspectorPane>());
    addPaneController(platform::create<DDVParagraphStyleInspectorPane>());
    // The base class runs last, so it finds all three panes already added, in the order set above.
    VRNInspectorController::viewDidLoad();
}
