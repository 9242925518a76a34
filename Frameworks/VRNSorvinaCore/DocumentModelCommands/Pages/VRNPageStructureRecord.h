#pragma once

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

// The page structure of one page sequence before and after a command's
// first do, with the sequence's layout flags: undo and redo bring back those
// very spreads, pages, guides and master elements in their places, so that
// the steps around the command find what they recorded.
class VRNPageStructureRecord
{
public:
    VRNPageStructureRecord() = default;
    explicit VRNPageStructureRecord(KPLPageLayoutManagerPtr manager) : m_manager(std::move(manager))
    {
    }

    const KPLPageLayoutManagerPtr &manager() const { return m_manager; }
    void keepBefore();
    void keepAfter();
    bool isKept() const { return !m_before.isEmpty() && !m_after.isEmpty(); }
    // Whether the sequence stands in the other state, so that the state
    // after (or before) the first do can be restored; not after changes
    // behind the undo manager's back.
    bool canRestore(bool after) const;
    // Restores one state in a page transaction; false, changing nothing,
    // when it cannot be restored.
    bool restore(bool after);

private:
    KPLPageLayoutManagerPtr m_manager;
    KPLPageStructureState m_before;
    KPLPageStructureState m_after;
    quint64 m_flagsBefore = 0;
    quint64 m_flagsAfter = 0;
};
