#include "Views/VRNStyleProviders/VRNStrokeStyleProvider.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "KPLStyleServer/KPLStyleServer.h"

#include "Runtime/Class.h"

VRNStrokeStyleProvider::~VRNStrokeStyleProvider() = default;

VRNStrokeStyleProvider *VRNStrokeStyleProvider::providerNamed(const QString &className)
{
    const platform::Class *cls = className.isEmpty() ? nullptr : platform::Class::named(className);
    return cls ? cls->classSide<VRNStrokeStyleProvider>() : nullptr;
}

void VRNStrokeStyleProvider::registerAsStyleCreator(const QString &className)
{
    KPLStyleCreatorRegistry::registerCreator(
        className, [className](quint64 identifier, const KPLObjectPtr &document) -> KPLObjectPtr {
            VRNStrokeStyleProvider *provider = providerNamed(className);
            return provider ? provider->createStyleWithIdentifier(
                                  identifier, std::dynamic_pointer_cast<KPLDoc>(document))
                            : nullptr;
        });
}
