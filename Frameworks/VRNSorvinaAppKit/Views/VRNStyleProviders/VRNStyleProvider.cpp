/*
 * Holds the untemplated half of the style providers: a class lookup by name, and an adapter that
 * fits a provider's creator to the signature the style creator registry expects.
 */
#include "Views/VRNStyleProviders/VRNStyleProvider.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "KPLStyleServer/KPLStyleServer.h"

namespace VRNStyleProviders {

const platform::Class *classNamed(const QString &className)
{
    return className.isEmpty() ? nullptr : platform::Class::named(className);
}

void registerCreator(
    const QString &className,
    std::function<std::shared_ptr<KPLObject>(quint64, const std::shared_ptr<KPLDoc> &)> create)
{
    KPLStyleCreatorRegistry::registerCreator(
        className, [create = std::move(create)](quint64 identifier, const KPLObjectPtr &document) {
            // A document that is null or not a KPLDoc reaches create as null.
            return create(identifier, std::dynamic_pointer_cast<KPLDoc>(document));
        });
}

} // namespace VRNStyleProviders
