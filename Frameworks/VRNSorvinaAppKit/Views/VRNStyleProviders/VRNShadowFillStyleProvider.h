#pragma once

#include <QString>

#include <memory>

class KPLDoc;
class KPLGenericStyle;
class VRNAbstractSubPaneViewController;

// What a class that makes shadow fill styles answers as its class side: the
// shadow counterpart of VRNStrokeStyleProvider.
class VRNShadowFillStyleProvider
{
public:
    virtual ~VRNShadowFillStyleProvider();

    // A new shadow fill style (KPLShadowFillStyle) for the document model
    // (which may be null), or null for an unknown identifier.
    virtual std::shared_ptr<KPLGenericStyle>
    createStyleWithIdentifier(quint64 styleIdentifier, const std::shared_ptr<KPLDoc> &document) = 0;
    virtual std::shared_ptr<VRNAbstractSubPaneViewController>
    editorViewControllerForStyleIdentifier(quint64 styleIdentifier) = 0;

    static VRNShadowFillStyleProvider *providerNamed(const QString &className);
    static void registerAsStyleCreator(const QString &className);
};
