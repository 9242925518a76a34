/*
 * Orders a manager's styles with a given comparator and restores the earlier order on undo. Do
 * runs through doByRedoing, so do and redo share one sort; undo sorts as well, with a comparator
 * built from the order saved when the command was prepared.
 */
#include "VRNSortStylesCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"
#include <limits>

PLATFORM_DEFINE_CLASS(VRNSortStylesCmd, [](platform::Class &) {})

bool VRNSortStylesCmd::prepareWithStyleManager(
    const KPLGenericStyleManagerPtr &manager,
    const KPLGenericStyleManager::StyleComparator &comparator, platform::Error *)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: aStyleManager != nil"));
    PLATFORM_ASSERT(bool(comparator),
                    QStringLiteral("Invalid parameter not satisfying: aCmptr != NULL"));
    // This must be saved before the first sort, as it is the sole source for undo.
    m_originalOrder = manager->styles();
    m_comparator = comparator;
    setItems({manager});
    nameAfterManager(QStringLiteral("SortStyles"), manager.get());
    return true;
}

bool VRNSortStylesCmd::doCommand(platform::Error *error)
{
    return doByRedoing(error);
}

bool VRNSortStylesCmd::undo(platform::Error *)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (!manager)
        return false;
    QHash<const KPLGenericStyle *, qsizetype> positions;
    for (qsizetype i = 0; i < m_originalOrder.size(); ++i)
        positions.insert(m_originalOrder.at(i).get(), i);
    const auto position = [&](const KPLGenericStyle *style) {
        // A style that was not in the saved order gets the largest position and so goes behind the
        // known ones; several such styles compare equal and keep their relative order.
        return positions.value(style, std::numeric_limits<qsizetype>::max());
    };
    manager->sortStylesUsingComparator([&](const KPLGenericStyle *a, const KPLGenericStyle *b) {
        const qsizetype pa = position(a);
        const qsizetype pb = position(b);
        // If C A B was sorted to A B C, the positions are C = 0, A = 1, B = 2, and comparing them
        // yields C A B again.
        return pa < pb ? -1 : pa > pb ? 1 : 0;
    });
    restoreCurrentIndex(false);
    return true;
}

bool VRNSortStylesCmd::redo(platform::Error *)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (!manager)
        return false;
    doNotify();
    manager->sortStylesUsingComparator(m_comparator);
    // During a do, the "after" index has not been settled yet; doByRedoing does that once this
    // method returns. Restoring here would apply a stale value.
    if (commandState() == VRNCommandStateRedoing)
        restoreCurrentIndex(true);
    return true;
}
