#pragma once

#include "Views/VRNStyleProviders/VRNShadowFillStyleProvider.h"

#include "Runtime/Object.h"

// The provider of the plain shadow (identifier 0): its list on the shadow
// style server holds one entry, and its class side makes the plain shadow
// fill style and its editor, VRNDefaultShadowStyleInspectorViewController,
// whatever the identifier. Made once at launch, before the plug-ins load;
// it also makes the shadow that a frame whose shadow is switched on gets
// when it has none (KPLRepresentation::setShadowStyleFactory).
class VRNDefaultShadowStyleProvider : public platform::Object
{
    PLATFORM_OBJECT(VRNDefaultShadowStyleProvider, platform::Object)

    VRNDefaultShadowStyleProvider() = default;
    void init() override;

    static std::shared_ptr<VRNDefaultShadowStyleProvider> sharedProvider();

    // A new shadow (KPLShadow) for the document model: the document's
    // current shadow when it has a shadow manager, else a new one, with a
    // shadow fill style of this provider either way.
    static platform::ObjectPtr createShadowForDocument(const std::shared_ptr<KPLDoc> &document);

    class ProviderSide : public VRNShadowFillStyleProvider
    {
    public:
        std::shared_ptr<KPLGenericStyle>
        createStyleWithIdentifier(quint64 styleIdentifier,
                                  const std::shared_ptr<KPLDoc> &document) override;
        std::shared_ptr<VRNAbstractSubPaneViewController>
        editorViewControllerForStyleIdentifier(quint64 styleIdentifier) override;
    };
};
