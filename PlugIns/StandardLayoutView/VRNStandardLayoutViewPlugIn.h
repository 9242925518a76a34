#pragma once

#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include <QIcon>
#include <QStringList>

namespace platform {
class Error;
}

// The identifiers of the inspectors the plug-in adds to every inspector
// panel, in their order.
extern const QString DDVDocumentInspectorIdentifier; // "DocumentInspector"
extern const QString DDVMetricsInspectorIdentifier;  // "MetricsInspector"
extern const QString DDVFrameInspectorIdentifier;    // "FrameInspector"
extern const QString DDVTextInspectorIdentifier;     // "TextInspector"
extern const QString DDVColorInspectorIdentifier;    // "ColorInspector"
extern const QString DDVWrapInspectorIdentifier;     // "WrapInspector"
extern const QString DDVMediaInspectorIdentifier;    // "MediaInspector"

// The principal class of the StandardLayoutView plug-in: always loaded. Once
// every plug-in is loaded it registers the four page editors (layout, master,
// cover, cover and layout) and makes the layout page editor the one new
// document windows show. It is also the inspector provider that fills every
// new inspector panel with the plug-in's inspectors.
class VRNStandardLayoutViewPlugIn : public VRNAbstractPlugIn, public VRNInspectorProviderProtocol
{
    PLATFORM_OBJECT(VRNStandardLayoutViewPlugIn, VRNAbstractPlugIn)

    ~VRNStandardLayoutViewPlugIn() override;
    void init() override;

    void applicationDidFinishLoadingPlugIns() override;

    // The page editor classes in the order of registration.
    static QList<const platform::Class *> pageEditorClasses();

    // --- inspectors (VRNStandardLayoutViewPlugIn.Inspectors.cpp)
    // Adds the inspectors in their order, each with its identifier and
    // icon; false, leaving those added, at one that cannot be made.
    // A class of the table that is not in the runtime makes the answer NO
    // with an error naming it; the other inspectors are still added.
    bool addInspectorControllersToInspectorPanel(VRNInspectorPanelController &panel,
                                                 platform::Error *error) override;
    // The inspector classes of the table, in their order; the plug-in
    // checks them when it loads (VRNCheckInspectorClasses).
    static QStringList inspectorClassNames();
    // The tab icons, drawn whenever they are shown: 13 x 13 points (the
    // text-flow icon 17 x 14).
    static QIcon documentInspectorImage();
    static QIcon metricsInspectorImage();
    static QIcon shadowInspectorImage();
    static QIcon textInspectorImage();
    static QIcon colorInspectorImage();
    static QIcon textFlowInspectorImage();
};
