#pragma once

#include "VRNPageCmd.h"

#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

// Deletes pages: cuts them out in spreads, which it keeps; undo brings back
// the spreads as they were before, with the very pages, and redo the
// spreads the first do left. A spread cut for some pages of a spread lets
// go of them when undo brings them back, so that they are in their
// document again and in no other spread. Deleting every page of a manager
// is refused: a document keeps at least one page.
class VRNDeletePageCmd : public VRNPageCmd
{
    PLATFORM_OBJECT(VRNDeletePageCmd, VRNPageCmd)

    VRNDeletePageCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("DeletePages"),
                                               QStringLiteral("KPLPageCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "pageRepresentations" for a page of another
    // manager, or for every page of the manager.
    bool prepareWithPageLayoutManager(const KPLPageLayoutManagerPtr &manager,
                                      const QList<KPLPageRepresentationPtr> &pages,
                                      platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    bool cut(platform::Error *error);
    void releaseCutParts();

    QList<platform::ObjectPtr> m_cutSpreads; // the items after the first do
    QList<platform::ObjectPtr> m_deletedPages;
    // The spreads the cut made for pages it took out of a spread that keeps
    // others: they are in no document and let go of what undo brings back.
    QList<KPLPageContainerRepresentationPtr> m_cutParts;
};
