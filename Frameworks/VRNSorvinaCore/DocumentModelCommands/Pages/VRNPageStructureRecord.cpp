/*
 * Keeps a manager's page structure and layout flags from two moments and switches the manager
 * between them.
 */
#include "VRNPageStructureRecord.h"

void VRNPageStructureRecord::keepBefore()
{
    m_before = m_manager->pageStructureState();
    m_flagsBefore = m_manager->layoutManagerFlags();
}

void VRNPageStructureRecord::keepAfter()
{
    m_after = m_manager->pageStructureState();
    m_flagsAfter = m_manager->layoutManagerFlags();
}

bool VRNPageStructureRecord::canRestore(bool after) const
{
    // The test looks at the opposite state: restoring the state after the do requires the manager
    // to stand in the one before it, and the reverse.
    return isKept() && m_manager->standsInPageStructureState(after ? m_before : m_after);
}

bool VRNPageStructureRecord::restore(bool after)
{
    if (!canRestore(after))
        return false;
    const quint64 flags = after ? m_flagsAfter : m_flagsBefore;
    m_manager->beginPageTransaction();
    if (m_manager->layoutManagerFlags() != flags)
        m_manager->setLayoutManagerFlags(flags);
    m_manager->restorePageStructureState(after ? m_after : m_before);
    m_manager->endPageTransaction();
    return true;
}
