#pragma once

#include "Runtime/Class.h"

#include <QString>

#include <functional>
#include <memory>

class KPLDoc;
class KPLObject;
class VRNAbstractSubPaneViewController;

namespace VRNStyleProviders {

// The loaded class of that name; null for an empty name or no such class.
const platform::Class *classNamed(const QString &className);
// Makes create the creator of the styles that list entries and documents
// name with the class name (KPLStyleCreatorRegistry).
void registerCreator(
    const QString &className,
    std::function<std::shared_ptr<KPLObject>(quint64, const std::shared_ptr<KPLDoc> &)> create);

} // namespace VRNStyleProviders

// What a class that makes styles of one kind answers as its class side
// (platform::Class::setClassSide, under the kind's interface Provider): a
// new Style for one of its identifiers and a new editor for such styles. A
// style keeps the class name and the identifier ("creatorClassName",
// "styleIdentifier"), so a pane finds the provider again by the name a
// document stores.
template <typename Provider, typename Style> class VRNStyleProvider
{
public:
    virtual ~VRNStyleProvider() = default;

    // A new style for the document model (which may be null), or null for an
    // identifier the provider does not know.
    virtual std::shared_ptr<Style>
    createStyleWithIdentifier(quint64 styleIdentifier, const std::shared_ptr<KPLDoc> &document) = 0;
    // A new editor for styles of the identifier (the caller keeps it), or
    // null.
    virtual std::shared_ptr<VRNAbstractSubPaneViewController>
    editorViewControllerForStyleIdentifier(quint64 styleIdentifier) = 0;

    // The provider of the class of that name; null when no such class is
    // loaded or it is no provider of this kind.
    static Provider *providerNamed(const QString &className)
    {
        const platform::Class *cls = VRNStyleProviders::classNamed(className);
        return cls ? cls->template classSide<Provider>() : nullptr;
    }
    // Makes the provider of the class the creator of the styles that list
    // entries and documents name with it: only registered providers create
    // styles.
    static void registerAsStyleCreator(const QString &className)
    {
        VRNStyleProviders::registerCreator(
            className,
            [className](quint64 identifier,
                        const std::shared_ptr<KPLDoc> &document) -> std::shared_ptr<KPLObject> {
                Provider *provider = providerNamed(className);
                return provider ? provider->createStyleWithIdentifier(identifier, document)
                                : nullptr;
            });
    }
};
