#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

// The shape of the commands on the pages of one page layout manager: every
// structural change runs inside a page transaction of the manager, and the
// change is announced to the manager under "pageRepresentations". A
// structural command keeps the manager's page structure from before and
// after its first do: undo and redo bring back those very spreads, pages,
// guides and master elements in their places, so that the steps around it
// find what they recorded.
class VRNPageCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNPageCmd, VRNModelCommand)

    VRNPageCmd() = default;

    KPLPageLayoutManagerPtr pageLayoutManager() const { return m_pageLayoutManager; }

    bool verifyArguments(platform::Error *error) override;
    void doNotify() override;

protected:
    static QString nameForKey(const QString &key);
    // False with an error naming "pageRepresentations" when the list is
    // empty or a page is not one of the manager's.
    bool verifyPages(const KPLPageLayoutManager &manager,
                     const QList<KPLPageRepresentationPtr> &pages, platform::Error *error) const;
    QList<KPLPageRepresentationPtr> pageItems() const
    {
        return itemsOfClass<KPLPageRepresentation>();
    }

    // The states around the first do; restoring one runs in a page
    // transaction. A sequence that no longer stands in the other state
    // (changed behind the undo manager's back) is left alone: false.
    void keepStructureBefore() { m_structureBefore = m_pageLayoutManager->pageStructureState(); }
    void keepStructureAfter() { m_structureAfter = m_pageLayoutManager->pageStructureState(); }
    bool hasStructureStates() const
    {
        return !m_structureBefore.isEmpty() && !m_structureAfter.isEmpty();
    }
    bool restoreStructure(bool after);

    KPLPageLayoutManagerPtr m_pageLayoutManager;
    KPLPageStructureState m_structureBefore;
    KPLPageStructureState m_structureAfter;
};
