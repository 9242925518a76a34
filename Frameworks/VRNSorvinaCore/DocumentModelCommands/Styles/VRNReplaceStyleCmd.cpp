/*
 * Swaps one style for another in the objects that use it, leaving the manager's list as it is. Do,
 * undo and redo all go through replace(), with the two styles exchanged for undo. Do starts from
 * the owners the caller chose; each successful step then stores the owners it changed, and the
 * next step works on exactly those.
 */
#include "VRNReplaceStyleCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNReplaceStyleCmd, [](platform::Class &) {})

bool VRNReplaceStyleCmd::prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                                 qint64 styleIndex,
                                                 const KPLGenericStylePtr &replacement,
                                                 platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: aStyleManager != nil"));
    PLATFORM_ASSERT(styleIndex >= 0,
                    QStringLiteral("Invalid parameter not satisfying: aStyleIndex != NSNotFound"));
    PLATFORM_ASSERT(replacement,
                    QStringLiteral("Invalid parameter not satisfying: newStyle != nil"));
    if (!verifyIndexes(*manager, platform::IndexSet(styleIndex), QStringLiteral("styleIndex"),
                       error))
        return false;
    m_styleIndex = styleIndex;
    // The index was verified just above, so at() is in range. The style is held from here on, and
    // later steps no longer use the index.
    m_oldStyle = manager->styles().at(styleIndex);
    m_newStyle = replacement;
    setItems({manager});
    nameAfterManager(QStringLiteral("ReplaceStyle"), manager.get());
    return true;
}

KPLGenericStylePtr VRNReplaceStyleCmd::previousStyle() const
{
    // A live update counts as a do. In any state not listed, such as before the first do, there is
    // no previous style.
    switch (commandState()) {
    case VRNCommandStateLiveUpdated:
    case VRNCommandStateDone:
    case VRNCommandStateRedone:
        return m_oldStyle;
    case VRNCommandStateUndone:
        return m_newStyle;
    default:
        return nullptr;
    }
}

bool VRNReplaceStyleCmd::replace(const KPLGenericStylePtr &style, const KPLGenericStylePtr &with,
                                 const KPLObjectList &owners, platform::Error *error)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (!manager)
        return false;
    // On undo and redo, owners refers to m_affectedOwners itself, so the result is collected in a
    // separate list and assigned only after the manager has succeeded.
    KPLObjectList affected;
    // Undo and redo name the owners the step before changed: none means none
    // here (the manager takes an empty list for all owners).
    if (owners.isEmpty() && commandState() != VRNCommandStateDoing) {
        // This path never reaches the manager, so protection is tested here to refuse a protected
        // style even when there is nothing to change.
        if (style->isProtected())
            return VRNRefuseCommandArgument(
                error, className(), QStringLiteral("style"),
                QStringLiteral("\u201c%1\u201d is protected").arg(style->name()));
        m_affectedOwners.clear();
        return true;
    }
    if (!manager->replaceStyle(style, with, owners, &affected))
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("style"),
            QStringLiteral("\u201c%1\u201d cannot be replaced").arg(style->name()));
    m_affectedOwners = affected;
    return true;
}

bool VRNReplaceStyleCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    // An empty m_ownersToProcess means all owners during the do. If two objects use the old style
    // and a third already uses the new one, the two are recorded, and undo leaves the third alone.
    return replace(m_oldStyle, m_newStyle, m_ownersToProcess, error);
}

bool VRNReplaceStyleCmd::undo(platform::Error *error)
{
    return replace(m_newStyle, m_oldStyle, m_affectedOwners, error);
}

bool VRNReplaceStyleCmd::redo(platform::Error *error)
{
    return replace(m_oldStyle, m_newStyle, m_affectedOwners, error);
}
