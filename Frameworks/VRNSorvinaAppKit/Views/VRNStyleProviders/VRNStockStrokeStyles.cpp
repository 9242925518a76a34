/*
 * Supplies the plain line stroke as a provider like those found by class name. Making the shared
 * instance runs init, which registers the class as a style creator and then publishes a one-entry
 * list on the shared stroke style server. Later requests go by class name to the ProviderSide
 * object, which ignores the identifier and makes the style or its editor.
 */
#include "Views/VRNStyleProviders/VRNStockStrokeStyles.h"

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"

#include "Runtime/Class.h"
#include "Runtime/Exception.h"

#include <mutex>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNStockStrokeStyles, [](Class &c) {
    // Stored under the VRNStrokeStyleProvider interface, the key that providerNamed looks up;
    // under another type the creator would find no provider and return null.
    c.setClassSide<VRNStrokeStyleProvider>(std::make_shared<VRNStockStrokeStyles::ProviderSide>());
})

void VRNStockStrokeStyles::init()
{
    Object::init();
    const QString className = staticClass().name();
    // The server the document controller hands out; asking the controller
    // here would make one before the program makes its own.
    const auto server = KPLStrokeStyleServer::sharedStrokeStyleServer();
    // The creator is registered before the list is published, so the entry never names a creator
    // class the registry lacks.
    VRNStrokeStyleProvider::registerAsStyleCreator(className);
    auto list = KPLStrokeStyleList::createWithName(QString(), className);
    auto entry = KPLStrokeStyleListEntry::createWithCreator(className, 0);
    entry->setLocalizedName(KPLLineStrokeStyle::defaultStyleName());
    list->addEntry(entry);
    server->registerList(list);
}

std::shared_ptr<VRNStockStrokeStyles> VRNStockStrokeStyles::sharedProvider()
{
    static std::once_flag once;
    static std::shared_ptr<VRNStockStrokeStyles> provider;
    // Concurrent first callers wait here, so the list is registered once.
    std::call_once(once, [] { provider = create<VRNStockStrokeStyles>(); });
    return provider;
}

std::shared_ptr<KPLLineStrokeStyle> VRNStockStrokeStyles::ProviderSide::createStyleWithIdentifier(
    quint64, const std::shared_ptr<KPLDoc> &document)
{
    auto style = KPLObject::createForDocument<KPLLineStrokeStyle>(document);
    // The creation result is checked here, before the style reaches the caller.
    PLATFORM_ASSERT(style != nullptr,
                    QStringLiteral("Cannot create stroke style. No line stroke style found."));
    return style;
}

std::shared_ptr<VRNAbstractSubPaneViewController>
VRNStockStrokeStyles::ProviderSide::editorViewControllerForStyleIdentifier(quint64)
{
    return create<VRNDefaultStrokeStyleInspectorViewController>();
}
