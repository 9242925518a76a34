/*
 * Copies a style of a manager, gives the copy a unique name and inserts it directly behind the
 * original. The copy and its index are fixed in doCommand; undo removes that object after checking
 * it is still in place, and redo inserts it again without copying anew. A static helper runs one
 * such command per style inside a single command sequence.
 */
#include "VRNDuplicateStyleCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Categories/ObjectCopying.h"
#include "Commands/ApplicationCommands.h"
#include "FoundationExtensions/StringAdditions.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNDuplicateStyleCmd, [](platform::Class &) {})

bool VRNDuplicateStyleCmd::prepareWithStyleManager(const KPLGenericStyleManagerPtr &manager,
                                                   const KPLGenericStylePtr &style,
                                                   platform::Error *error)
{
    PLATFORM_ASSERT(manager,
                    QStringLiteral("Invalid parameter not satisfying: aStyleManager != nil"));
    PLATFORM_ASSERT(style, QStringLiteral("Invalid parameter not satisfying: aStyle != nil"));
    if (!manager->styles().contains(style))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("style"),
                                        QStringLiteral("the manager does not list it"));
    m_style = style;
    // Clears what an earlier run may have left. Until the do sets an index, the -1 makes undo
    // return false.
    m_duplicate.reset();
    m_index = -1;
    setItems({manager});
    nameAfterManager(QStringLiteral("DuplicateStyle"), manager.get());
    return true;
}

bool VRNDuplicateStyleCmd::processDuplicatingStyles(const KPLGenericStyleManagerPtr &manager,
                                                    const QList<KPLGenericStylePtr> &styles,
                                                    const platform::ObjectPtr &target,
                                                    platform::Error *error)
{
    return VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &, platform::Error *sequenceError) {
            for (const auto &style : styles) {
                const bool made = VRNAppKit::createAndProcessCommandOfClass(
                    staticClass(),
                    [&](const VRNCommandPtr &command, platform::Error *prepareError) {
                        // The target is set before the command is prepared; without one, the
                        // command keeps the target it has.
                        if (target)
                            command->setTarget(target);
                        // The cast holds because the command was created from staticClass() just
                        // above.
                        return std::static_pointer_cast<VRNDuplicateStyleCmd>(command)
                            ->prepareWithStyleManager(manager, style, prepareError);
                    },
                    sequenceError);
                // Returning false ends the loop at the first failure, so the remaining styles are
                // not tried.
                if (!made)
                    return false;
            }
            return true;
        },
        error);
}

bool VRNDuplicateStyleCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    const KPLGenericStyleManagerPtr manager = styleManager();
    // The position is looked up at the do, not in preparation, because the list may have changed
    // in between. A missing manager is treated like an unlisted style.
    const qint64 position = manager ? manager->styles().indexOf(m_style) : -1;
    if (position < 0)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("style"),
                                        QStringLiteral("the manager does not list it"));
    auto duplicate =
        platform::cachedPointerCast<KPLGenericStyle>(QORFoundation::copyWithCopySpec(m_style, 7));
    // A failed copy ends the command before the manager has been touched.
    if (!duplicate)
        return false;
    // Named before the insertion, so the list of taken names does not yet include the copy's own
    // entry.
    duplicate->setName(
        VRNAppKit::uniqueCopyStringWithString(duplicate->name(), manager->arrayOfStyleNames()));
    m_duplicate = duplicate;
    // For a style at index 2 the copy goes to 3, and the style that stood at 3 moves to 4.
    m_index = position + 1;
    // Has to run before the insertion, which can shift the current index, and settleCurrentIndex
    // after it; undo and redo later call restoreCurrentIndex.
    rememberCurrentIndex();
    manager->insertStyles({m_duplicate}, platform::IndexSet(m_index));
    settleCurrentIndex();
    return true;
}

bool VRNDuplicateStyleCmd::undo(platform::Error *)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    // Compares the object, not the name: if something else now stands at the index, undo fails and
    // leaves the list alone.
    if (!manager || m_index < 0 || m_index >= manager->countOfStyles() ||
        manager->styles().at(m_index) != m_duplicate)
        return false;
    doNotify();
    manager->removeStylesAtIndexes(platform::IndexSet(m_index));
    restoreCurrentIndex(false);
    return true;
}

bool VRNDuplicateStyleCmd::redo(platform::Error *)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    // An index equal to the count is valid, as happens when the original is the last style.
    // Without a duplicate from an earlier do there is nothing to put back.
    if (!manager || !m_duplicate || m_index > manager->countOfStyles())
        return false;
    manager->insertStyles({m_duplicate}, platform::IndexSet(m_index));
    restoreCurrentIndex(true);
    return true;
}
