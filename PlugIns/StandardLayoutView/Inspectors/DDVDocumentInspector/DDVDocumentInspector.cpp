/*
 * Fills the document inspector with its three panes when its view loads, and takes its tooltip
 * from the plug-in's inspector strings.
 */
#include "DDVDocumentInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVLayerInspectorPane/DDVLayerInspectorPane.h"
#include "Inspectors/DDVNumberingStyleInspectorPane/DDVNumberingStyleInspectorPane.h"
#include "Inspectors/DDVPageInspectorPane/DDVPageInspectorPane.h"

PLATFORM_DEFINE_CLASS(DDVDocumentInspector, [](platform::Class &) {})

QString DDVDocumentInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVDocumentInspectorToolTip"));
}

void DDVDocumentInspector::viewDidLoad()
{
    // Pages, layers, numbering styles, top to bottom.
    addPaneController(platform::create<DDVPageInspectorPane>());
    addPaneController(platform::create<DDVLayerInspectorPane>());
    addPaneController(platform::create<DDVNumberingStyleInspectorPane>());
    // Called last, so the panes have already been added when the base class does its own loading.
    VRNInspectorController::viewDidLoad();
}
