#include "Views/VRNStyleProviders/VRNShadowFillStyleProvider.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "KPLStyleServer/KPLStyleServer.h"

#include "Runtime/Class.h"

VRNShadowFillStyleProvider::~VRNShadowFillStyleProvider() = default;

VRNShadowFillStyleProvider *VRNShadowFillStyleProvider::providerNamed(const QString &className)
{
    const platform::Class *cls = className.isEmpty() ? nullptr : platform::Class::named(className);
    return cls ? cls->classSide<VRNShadowFillStyleProvider>() : nullptr;
}

void VRNShadowFillStyleProvider::registerAsStyleCreator(const QString &className)
{
    KPLStyleCreatorRegistry::registerCreator(
        className, [className](quint64 identifier, const KPLObjectPtr &document) -> KPLObjectPtr {
            VRNShadowFillStyleProvider *provider = providerNamed(className);
            return provider ? provider->createStyleWithIdentifier(
                                  identifier, std::dynamic_pointer_cast<KPLDoc>(document))
                            : nullptr;
        });
}
