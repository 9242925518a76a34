/*
 * Registers the plain shadow with the shadow style server and makes its fill style, its editor and
 * the default shadow of a document. Creating the shared provider runs init, which enters the class
 * name as a style creator, registers a list with one entry and installs the shadow factory of
 * KPLRepresentation. That factory ends in createShadowForDocument, which finds the provider again
 * by its class name and asks it for the fill style.
 */
#include "Views/VRNStyleProviders/VRNDefaultShadowStyleProvider.h"

#include "Views/VRNStyleProviders/VRNDefaultShadowStyleInspectorViewController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLShadowFillStyle/KPLShadowFillStyle.h"
#include "KPLShadowStyleServer/KPLShadowStyleServer.h"

#include "Runtime/Class.h"
#include "Runtime/Exception.h"

#include <mutex>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDefaultShadowStyleProvider, [](Class &c) {
    c.setClassSide<VRNShadowFillStyleProvider>(
        std::make_shared<VRNDefaultShadowStyleProvider::ProviderSide>());
})

void VRNDefaultShadowStyleProvider::init()
{
    Object::init();
    const QString className = staticClass().name();
    // The server the document controller hands out; asking the controller
    // here would make one before the program makes its own.
    const auto server = KPLShadowStyleServer::sharedShadowStyleServer();
    // The same class name goes to the creator, the list and its entry, and createShadowForDocument
    // looks the provider up by it.
    VRNShadowFillStyleProvider::registerAsStyleCreator(className);
    auto list = KPLShadowStyleList::createWithName(QString(), className);
    auto entry = KPLShadowStyleListEntry::createWithCreator(className, 0);
    entry->setLocalizedName(KPLShadowFillStyle::defaultStyleName());
    list->addEntry(entry);
    server->registerList(list);
    KPLRepresentation::setShadowStyleFactory([](const KPLObjectPtr &model) {
        return createShadowForDocument(std::dynamic_pointer_cast<KPLDoc>(model));
    });
}

std::shared_ptr<VRNDefaultShadowStyleProvider> VRNDefaultShadowStyleProvider::sharedProvider()
{
    static std::once_flag once;
    static std::shared_ptr<VRNDefaultShadowStyleProvider> provider;
    // Creation registers a list and a factory, so it must happen once, even when several threads
    // ask together.
    std::call_once(once, [] { provider = create<VRNDefaultShadowStyleProvider>(); });
    return provider;
}

ObjectPtr
VRNDefaultShadowStyleProvider::createShadowForDocument(const std::shared_ptr<KPLDoc> &document)
{
    std::shared_ptr<KPLShadow> shadow;
    // shadow stays null without a document, without a manager or when the current style is no
    // KPLShadow; a new one is then made below.
    if (const auto manager = document ? document->shadowStyleManager() : nullptr)
        shadow = std::dynamic_pointer_cast<KPLShadow>(manager->currentStyleForLinkOperation());
    if (!shadow)
        shadow = KPLObject::createForDocument<KPLShadow>(document);
    // A fill style already present is kept. If no provider answers to the name, the shadow is
    // returned without one.
    if (!shadow->shadowFillStyle())
        if (auto *provider = VRNShadowFillStyleProvider::providerNamed(staticClass().name()))
            shadow->setShadowFillStyle(provider->createStyleWithIdentifier(0, document));
    return shadow;
}

std::shared_ptr<KPLGenericStyle>
VRNDefaultShadowStyleProvider::ProviderSide::createStyleWithIdentifier(
    quint64, const std::shared_ptr<KPLDoc> &document)
{
    auto style = KPLObject::createForDocument<KPLShadowFillStyle>(document);
    PLATFORM_ASSERT(style != nullptr,
                    QStringLiteral("Cannot create shadow style. No shadow fill style found."));
    return style;
}

std::shared_ptr<VRNAbstractSubPaneViewController>
VRNDefaultShadowStyleProvider::ProviderSide::editorViewControllerForStyleIdentifier(quint64)
{
    return create<VRNDefaultShadowStyleInspectorViewController>();
}
