#pragma once

#include <QString>

#include <memory>

class KPLDoc;
class KPLLineStrokeStyle;
class VRNAbstractSubPaneViewController;

// What a class that makes line stroke styles answers as its class side
// (platform::Class::setClassSide): a new style for one of its identifiers and
// a new editor for such styles. A style keeps the class name and the
// identifier ("creatorClassName", "styleIdentifier"), so the outline pane
// finds the provider again by the name a document stores.
class VRNStrokeStyleProvider
{
public:
    virtual ~VRNStrokeStyleProvider();

    // A new style for the document model (which may be null), or null for an
    // identifier the provider does not know.
    virtual std::shared_ptr<KPLLineStrokeStyle>
    createStyleWithIdentifier(quint64 styleIdentifier, const std::shared_ptr<KPLDoc> &document) = 0;
    // A new editor for styles of the identifier (the caller keeps it), or
    // null.
    virtual std::shared_ptr<VRNAbstractSubPaneViewController>
    editorViewControllerForStyleIdentifier(quint64 styleIdentifier) = 0;

    // The provider of the class of that name; null when no such class is
    // loaded or it is no stroke style provider.
    static VRNStrokeStyleProvider *providerNamed(const QString &className);
    // Makes the provider of the class the creator of the styles that list
    // entries and documents name with it (KPLStyleCreatorRegistry): only
    // registered providers create styles.
    static void registerAsStyleCreator(const QString &className);
};
