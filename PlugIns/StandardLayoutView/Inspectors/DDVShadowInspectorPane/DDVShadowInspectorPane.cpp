/*
 * Fills in the shadow-specific parts of the style selector pane: its titles, the style lists on
 * offer, the name of the notification for changed lists and the editor for a given style. The
 * lists come from the shared shadow style server, and each entry is handed on together with the
 * server object behind it. createStyleForEntry takes such an object, casts it back to a shadow
 * entry and has it make a style for the inspected document.
 */
#include "DDVShadowInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "KPLShadowStyleServer/KPLShadowStyleServer.h"
#include "Views/VRNStyleProviders/VRNShadowFillStyleProvider.h"

#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"

using namespace platform;

const QString DDVShadowInspectorPaneIdentifier = QStringLiteral("DDVShadowInspectorPane");

PLATFORM_DEFINE_CLASS(DDVShadowInspectorPane, [](Class &) {})

void DDVShadowInspectorPane::init()
{
    DDVStyleSelectorPane::init();
    const QString title = ddvInspectorString(QStringLiteral("DDVShadowInspectorTitle"));
    // An empty lookup result gives way to the English word, so the pane never has a blank title.
    setTitle(title.isEmpty() ? QStringLiteral("Shadow") : title);
}

QString DDVShadowInspectorPane::paneIdentifier() const
{
    return DDVShadowInspectorPaneIdentifier;
}

std::shared_ptr<VRNAbstractSubPaneViewController>
DDVShadowInspectorPane::providerEditor(const QString &creatorClassName,
                                       quint64 styleIdentifier) const
{
    // The provider is looked up by its class name; a name without a provider yields no editor
    // instead of a null call.
    VRNShadowFillStyleProvider *provider =
        VRNShadowFillStyleProvider::providerNamed(creatorClassName);
    return provider ? provider->editorViewControllerForStyleIdentifier(styleIdentifier) : nullptr;
}

QString DDVShadowInspectorPane::serverListDidChangeNotification() const
{
    return KPLShadowStyleServerListDidChangeNotification;
}

QList<QList<DDVStyleSelectorPane::Entry>> DDVShadowInspectorPane::serverEntries() const
{
    // The outer list keeps one element per registered list, in the server's order. Empty lists
    // stay in: two lists with 2 and 0 entries give one group of 2 and one empty group.
    QList<QList<Entry>> lists;
    for (const auto &list : KPLShadowStyleServer::sharedShadowStyleServer()->registeredLists()) {
        QList<Entry> entries;
        for (const auto &entry : list->entries())
            entries.append({entry->localizedName(), entry->dictionaryRepresentation(), entry});
        lists.append(entries);
    }
    return lists;
}

ObjectPtr DDVShadowInspectorPane::createStyleForEntry(const ObjectPtr &entry) const
{
    // An object of another type, or null, casts to null and so produces no style.
    const auto shadowEntry = std::dynamic_pointer_cast<KPLShadowStyleListEntry>(entry);
    return shadowEntry ? ObjectPtr(shadowEntry->createStyleForDocument(inspectedDocumentModel()))
                       : nullptr;
}

QString DDVShadowInspectorPane::visibilityTitle() const
{
    const QString title = ddvInspectorString(QStringLiteral("DDVShadowInspectorVisible"));
    return title.isEmpty() ? QStringLiteral("Show shadow") : title;
}
