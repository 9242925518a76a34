#pragma once

#include "Views/VRNStyleProviders/VRNStrokeStyleProvider.h"

#include "Runtime/Object.h"

// The provider of the plain line stroke (identifier 0): its list on the
// stroke style server holds one entry, and its class side makes the plain
// style (KPLLineStrokeStyle for the document) and its editor,
// VRNDefaultStrokeStyleInspectorViewController, whatever the identifier. A
// line stroke style without a creator class name counts as this provider's
// style 0. The program makes the one instance at launch, before the
// plug-ins load.
class VRNStockStrokeStyles : public platform::Object
{
    PLATFORM_OBJECT(VRNStockStrokeStyles, platform::Object)

    VRNStockStrokeStyles() = default;
    // Registers the list with the document controller's stroke style server
    // (the shared server without one) and the class as a style creator.
    void init() override;

    // Made on the first call, once per process; lives until the process ends.
    static std::shared_ptr<VRNStockStrokeStyles> sharedProvider();

    // The class side: what the provider answers by its class name.
    class ProviderSide : public VRNStrokeStyleProvider
    {
    public:
        std::shared_ptr<KPLLineStrokeStyle>
        createStyleWithIdentifier(quint64 styleIdentifier,
                                  const std::shared_ptr<KPLDoc> &document) override;
        std::shared_ptr<VRNAbstractSubPaneViewController>
        editorViewControllerForStyleIdentifier(quint64 styleIdentifier) override;
    };
};
