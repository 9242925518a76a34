#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "VRNPageStructureRecord.h"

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

    // The states around the first do (see VRNPageStructureRecord).
    void keepStructureBefore()
    {
        m_structure = VRNPageStructureRecord(m_pageLayoutManager);
        m_structure.keepBefore();
    }
    void keepStructureAfter() { m_structure.keepAfter(); }
    bool hasStructureStates() const { return m_structure.isKept(); }
    bool canRestoreStructure(bool after) const { return m_structure.canRestore(after); }
    bool restoreStructure(bool after) { return m_structure.restore(after); }

    KPLPageLayoutManagerPtr m_pageLayoutManager;
    VRNPageStructureRecord m_structure;
};
