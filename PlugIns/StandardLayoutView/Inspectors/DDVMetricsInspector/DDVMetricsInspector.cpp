/*
 * Puts together an inspector of two panes: both are created and added inside viewDidLoad, before
 * the base class's own viewDidLoad runs, so the base implementation already finds them in place,
 * in the order they were added.
 */
#include "DDVMetricsInspector.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVAlignInspectorPane/DDVAlignInspectorPane.h"
#include "Inspectors/DDVGeometryInspectorPane/DDVGeometryInspectorPane.h"

PLATFORM_DEFINE_CLASS(DDVMetricsInspector, [](platform::Class &) {})

QString DDVMetricsInspector::tooltip() const
{
    return ddvInspectorString(QStringLiteral("DDVMetricsInspectorToolTip"));
}

void DDVMetricsInspector::viewDidLoad()
{
    // The geometry pane first, then the align pane.
    auto geometry = platform::create<DDVGeometryInspectorPane>();
    // Set before the pane is added, so the pane joins the inspector already configured.
    geometry->setUsesDataSource(true);
    addPaneController(geometry);
    addPaneController(platform::create<DDVAlignInspectorPane>());
    VRNInspectorController::viewDidLoad();
}
