/*
 * Supplies the stroke side of a style selector pane whose shared behaviour sits in
 * DDVStyleSelectorPane. The lists of the shared stroke style server become rows of name,
 * dictionary and entry object. An entry handed back is turned into a style for the inspected
 * document, and a creator class name leads to the provider that makes the editor. Titles come from
 * localized strings with English fallbacks.
 */
#include "DDVOutlineInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"
#include "Views/VRNStyleProviders/VRNStrokeStyleProvider.h"

#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"

using namespace platform;

const QString DDVOutlineInspectorPaneIdentifier = QStringLiteral("DDVOutlineInspectorPane");

PLATFORM_DEFINE_CLASS(DDVOutlineInspectorPane, [](Class &) {})

void DDVOutlineInspectorPane::init()
{
    DDVStyleSelectorPane::init();
    const QString title = ddvInspectorString(QStringLiteral("DDVOutlineInspectorTitle"));
    setTitle(title.isEmpty() ? QStringLiteral("Outline") : title);
}

QString DDVOutlineInspectorPane::paneIdentifier() const
{
    return DDVOutlineInspectorPaneIdentifier;
}

// Gives null when no provider goes by the creator name, so the caller must cope with a style that
// has no editor.
std::shared_ptr<VRNAbstractSubPaneViewController>
DDVOutlineInspectorPane::providerEditor(const QString &creatorClassName,
                                        quint64 styleIdentifier) const
{
    VRNStrokeStyleProvider *provider = VRNStrokeStyleProvider::providerNamed(creatorClassName);
    return provider ? provider->editorViewControllerForStyleIdentifier(styleIdentifier) : nullptr;
}

QString DDVOutlineInspectorPane::serverListDidChangeNotification() const
{
    return KPLStrokeStyleServerListDidChangeNotification;
}

QList<QList<DDVStyleSelectorPane::Entry>> DDVOutlineInspectorPane::serverEntries() const
{
    QList<QList<Entry>> lists;
    for (const auto &list : KPLStrokeStyleServer::sharedStrokeStyleServer()->registeredLists()) {
        QList<Entry> entries;
        // The third field keeps the list entry itself, which createStyleForEntry later casts back
        // to a stroke entry.
        for (const auto &entry : list->entries())
            entries.append({entry->localizedName(), entry->dictionaryRepresentation(), entry});
        lists.append(entries);
    }
    return lists;
}

// A null entry, or one of another type, gives a null style.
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
