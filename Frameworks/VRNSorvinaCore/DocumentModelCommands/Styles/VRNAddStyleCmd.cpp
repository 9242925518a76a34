/*
 * Inserts a given style into a style manager's list and removes it again on undo. Preparation
 * turns the requested position into a fixed index, which the later steps use both to insert the
 * style and to check that it is still where it was put.
 */
#include "VRNAddStyleCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNAddStyleCmd, [](platform::Class &) {})

bool VRNAddStyleCmd::prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                             const KPLGenericStylePtr &style, qint64 index,
                                             platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: aStyleManager != nil"));
    PLATFORM_ASSERT(style, QStringLiteral("Invalid parameter not satisfying: aStyle != nil"));
    const qint64 count = manager->countOfStyles();
    // With three styles, -1 and 0 to 3 pass, where both -1 and 3 append; -2 and 4 are refused.
    if (index < -1 || index > count)
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("styleIndex"),
            QStringLiteral("%1 lies outside 0...%2").arg(index).arg(count));
    if (manager->styles().contains(style))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("style"),
                                        QStringLiteral("the manager lists it already"));
    m_style = style;
    // Append is resolved to a real index here, so with four styles -1 becomes 4. Undo needs that
    // number to find the style again.
    m_styleIndex = index == -1 ? count : index;
    setItems({manager});
    // Chosen by the index as passed in, so an explicit index equal to the count is still named as
    // an insertion.
    nameAfterManager(index == -1 ? QStringLiteral("AddStyle") : QStringLiteral("InsertStyle"),
                     manager.get());
    return true;
}

bool VRNAddStyleCmd::doCommand(platform::Error *error)
{
    return doByRedoing(error);
}

bool VRNAddStyleCmd::undo(platform::Error *)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    // The bounds test has to precede at(). If another style now stands at the index, undo fails
    // without removing anything.
    if (!manager || m_styleIndex >= manager->countOfStyles() ||
        manager->styles().at(m_styleIndex) != m_style)
        return false;
    doNotify();
    manager->removeStylesAtIndexes(platform::IndexSet(m_styleIndex));
    restoreCurrentIndex(false);
    return true;
}

bool VRNAddStyleCmd::redo(platform::Error *)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    // An index equal to the count is allowed, as it inserts at the end.
    if (!manager || m_styleIndex > manager->countOfStyles())
        return false;
    manager->insertStyles({m_style}, platform::IndexSet(m_styleIndex));
    // The current index is put back only in a genuine redo; in any other state this method just
    // inserts.
    if (commandState() == VRNCommandStateRedoing)
        restoreCurrentIndex(true);
    return true;
}
