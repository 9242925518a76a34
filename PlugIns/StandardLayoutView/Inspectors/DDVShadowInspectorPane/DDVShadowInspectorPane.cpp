#include "DDVShadowInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVShadowStyleEditor/DDVShadowStyleEditor.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "KPLShadowStyleServer/KPLShadowStyleServer.h"
#include "ViewModels/VRNKPLShadowFillStyleViewModel/VRNKPLShadowFillStyleViewModel.h"

using namespace platform;

const QString DDVShadowInspectorPaneIdentifier = QStringLiteral("DDVShadowInspectorPane");

PLATFORM_DEFINE_CLASS(DDVShadowInspectorPane, [](Class &) {})

void DDVShadowInspectorPane::init()
{
    DDVStyleSelectorPane::init();
    const QString title = ddvInspectorString(QStringLiteral("DDVShadowInspectorTitle"));
    setTitle(title.isEmpty() ? QStringLiteral("Shadow") : title);
    setStyleViewControllerForCreator(defaultCreatorClassName(), create<DDVShadowStyleEditor>());
}

QString DDVShadowInspectorPane::paneIdentifier() const
{
    return DDVShadowInspectorPaneIdentifier;
}

ObjectPtr DDVShadowInspectorPane::viewModelForEditedStyle(const ObjectPtr &style) const
{
    return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLShadowFillStyleViewModel>(
        std::dynamic_pointer_cast<KPLGenericStyle>(style));
}

QList<QList<DDVStyleSelectorPane::Entry>> DDVShadowInspectorPane::serverEntries() const
{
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
    const auto shadowEntry = std::dynamic_pointer_cast<KPLShadowStyleListEntry>(entry);
    return shadowEntry ? ObjectPtr(shadowEntry->createStyleForDocument(inspectedDocumentModel()))
                       : nullptr;
}

QString DDVShadowInspectorPane::visibilityTitle() const
{
    const QString title = ddvInspectorString(QStringLiteral("DDVShadowInspectorVisible"));
    return title.isEmpty() ? QStringLiteral("Show shadow") : title;
}
