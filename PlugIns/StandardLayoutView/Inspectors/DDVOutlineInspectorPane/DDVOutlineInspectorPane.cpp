#include "DDVOutlineInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVStrokeStyleEditor/DDVStrokeStyleEditor.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"
#include "ViewModels/VRNKPLLineStrokeStyleViewModel/VRNKPLLineStrokeStyleViewModel.h"

using namespace platform;

const QString DDVOutlineInspectorPaneIdentifier = QStringLiteral("DDVOutlineInspectorPane");

PLATFORM_DEFINE_CLASS(DDVOutlineInspectorPane, [](Class &) {})

void DDVOutlineInspectorPane::init()
{
    DDVStyleSelectorPane::init();
    const QString title = ddvInspectorString(QStringLiteral("DDVOutlineInspectorTitle"));
    setTitle(title.isEmpty() ? QStringLiteral("Outline") : title);
    setStyleViewControllerForCreator(defaultCreatorClassName(), create<DDVStrokeStyleEditor>());
}

QString DDVOutlineInspectorPane::paneIdentifier() const
{
    return DDVOutlineInspectorPaneIdentifier;
}

ObjectPtr DDVOutlineInspectorPane::viewModelForEditedStyle(const ObjectPtr &style) const
{
    return VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLLineStrokeStyleViewModel>(
        std::dynamic_pointer_cast<KPLGenericStyle>(style));
}

QList<QList<DDVStyleSelectorPane::Entry>> DDVOutlineInspectorPane::serverEntries() const
{
    QList<QList<Entry>> lists;
    for (const auto &list : KPLStrokeStyleServer::sharedStrokeStyleServer()->registeredLists()) {
        QList<Entry> entries;
        for (const auto &entry : list->entries())
            entries.append({entry->localizedName(), entry->dictionaryRepresentation(), entry});
        lists.append(entries);
    }
    return lists;
}

ObjectPtr DDVOutlineInspectorPane::createStyleForEntry(const ObjectPtr &entry) const
{
    const auto strokeEntry = std::dynamic_pointer_cast<KPLStrokeStyleListEntry>(entry);
    return strokeEntry ? ObjectPtr(strokeEntry->createStyleForDocument(inspectedDocumentModel()))
                       : nullptr;
}

QString DDVOutlineInspectorPane::visibilityTitle() const
{
    const QString title = ddvInspectorString(QStringLiteral("DDVOutlineInspectorVisible"));
    return title.isEmpty() ? QStringLiteral("Show outline") : title;
}
