/*
 * Moves a representation from one container to another as an undoable step. Preparation looks up
 * its index in the source; the destination is set separately and must be there before the do,
 * which verifies it. The do allows for a drag that has already taken the representation out of the
 * source or put it into the destination, and notes the resulting index. Undo and redo then work
 * strictly with the two noted indexes and fail if the representation is not where they expect it.
 */
#include "VRNMoveSubRepresentationCmd.h"

#include "VRNRepresentationContainer.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "Runtime/Exception.h"
#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNMoveSubRepresentationCmd, [](platform::Class &) {})

QString VRNMoveSubRepresentationCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("MoveObject"),
                                           QStringLiteral("KPLRepresentationContainerCMDs"));
    return name.text();
}

bool VRNMoveSubRepresentationCmd::prepareWithSubRepresentation(
    const KPLRepresentationPtr &representation, const KPLObjectPtr &source, platform::Error *error)
{
    PLATFORM_ASSERT(representation,
                    QStringLiteral("Invalid parameter not satisfying: aRep != nil"));
    PLATFORM_ASSERT(source,
                    QStringLiteral("Invalid parameter not satisfying: sourceContainer != nil"));
    const qint64 index = VRNRepresentationContainer(source).indexOf(representation.get());
    if (index == platform::Range::NotFound)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("sourceContainer"),
                                        QStringLiteral("it does not hold the representation"));
    m_source = source;
    // Drops what an earlier preparation may have left, so setDestinationContainer() has to be
    // called after this method, not before.
    m_destination.reset();
    m_oldIndex = index;
    m_newIndex = -1;
    setItems({representation});
    return true;
}

bool VRNMoveSubRepresentationCmd::verifyArguments(platform::Error *error)
{
    if (!VRNModelCommand::verifyArguments(error))
        return false;
    if (VRNRepresentationContainer(m_destination).isNull())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("destinationContainer"),
                                        QStringLiteral("it holds no sub-representations"));
    // Within one container the do would take the representation out and append it, turning {A, B,
    // C} into {B, C, A}: a change of order, not a move between containers.
    if (m_destination == m_source)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("destinationContainer"),
                                        QStringLiteral("it is the source"));
    // The command's item is the representation, so both containers are checked separately.
    return verifyObjectsBelongToTarget({m_source, m_destination},
                                       QStringLiteral("destinationContainer"), error);
}

bool VRNMoveSubRepresentationCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    const auto representation = firstItem<KPLRepresentation>();
    if (!representation)
        return false;
    // Announced before either container is changed by this command.
    doNotify();
    const VRNRepresentationContainer source(m_source);
    const VRNRepresentationContainer destination(m_destination);
    // If the representation is no longer at its old index, nothing is removed, so another child
    // that has taken that place stays.
    if (source.at(m_oldIndex) == representation)
        source.remove(m_oldIndex);
    // A representation already in the destination keeps its place there. With two children and the
    // representation not among them, it is inserted at 2; if it is found at 1, m_newIndex becomes
    // 1 and nothing is inserted.
    const qint64 there = destination.indexOf(representation.get());
    m_inserted = there == platform::Range::NotFound;
    if (m_inserted) {
        // The count is read before the insertion and so equals the index the representation gets.
        m_newIndex = destination.count();
        destination.insert(representation, m_newIndex);
    } else {
        m_newIndex = there;
    }
    return true;
}

bool VRNMoveSubRepresentationCmd::undo(platform::Error *)
{
    // The representation leaves the destination even when a drag had put it
    // there before the command ran: undo gives the state before the move.
    const auto representation = firstItem<KPLRepresentation>();
    const VRNRepresentationContainer source(m_source);
    const VRNRepresentationContainer destination(m_destination);
    // All conditions are checked before the first change. An old index equal to the count is fine:
    // the last of three had index 2, and two children are left.
    if (!representation || destination.at(m_newIndex) != representation ||
        m_oldIndex > source.count())
        return false;
    // Removal comes first, so the representation is not in both containers at once.
    destination.remove(m_newIndex);
    source.insert(representation, m_oldIndex);
    return true;
}

bool VRNMoveSubRepresentationCmd::redo(platform::Error *)
{
    doNotify();
    const auto representation = firstItem<KPLRepresentation>();
    const VRNRepresentationContainer source(m_source);
    const VRNRepresentationContainer destination(m_destination);
    // Mirrors the check in undo(), which has put the representation back at m_oldIndex. A
    // destination that has become too short for m_newIndex makes redo fail with both containers
    // unchanged.
    if (!representation || source.at(m_oldIndex) != representation ||
        m_newIndex > destination.count())
        return false;
    source.remove(m_oldIndex);
    destination.insert(representation, m_newIndex);
    return true;
}

void VRNMoveSubRepresentationCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({KPLSubRepresentationsKey});
    VRNModelCommand::doNotify();
}
