/*
 * Exchanges the child at an index of a container for another representation, as an undoable step.
 * Preparation keeps both objects, the one found and its replacement. Do, undo and redo all go
 * through replace(), which swaps only if the expected object is at the index; undo merely passes
 * the two in opposite order. The index stays the same throughout, since an exchange does not shift
 * the other children.
 */
#include "VRNReplaceSubRepresentationCmd.h"

#include "VRNRepresentationContainer.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNReplaceSubRepresentationCmd, [](platform::Class &) {})

QString VRNReplaceSubRepresentationCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("ReplaceObject"),
                                           QStringLiteral("KPLRepresentationContainerCMDs"));
    return name.text();
}

bool VRNReplaceSubRepresentationCmd::prepareWithDestination(const KPLObjectPtr &container,
                                                            qint64 index,
                                                            const KPLRepresentationPtr &replacement,
                                                            platform::Error *error)
{
    PLATFORM_ASSERT(
        container,
        QStringLiteral("Invalid parameter not satisfying: representationContainer != nil"));
    PLATFORM_ASSERT(index >= 0,
                    QStringLiteral("Invalid parameter not satisfying: repIndex != NSNotFound"));
    PLATFORM_ASSERT(replacement, QStringLiteral("Invalid parameter not satisfying: newRep != nil"));
    const KPLRepresentationPtr found = VRNRepresentationContainer(container).at(index);
    // Also ensures that m_oldRepresentation is not null, so undo has an object to put back.
    if (!found)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("representationIndex"),
                                        QStringLiteral("the container has no sub-representation "
                                                       "at %1")
                                            .arg(index));
    // Without this the replacement would end up in two containers, or twice in the same one.
    if (VRNRepresentationContainer::enclosingContainerOf(*replacement))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("replacement"),
                                        QStringLiteral("it is in a container already"));
    m_oldRepresentation = found;
    m_representation = replacement;
    m_index = index;
    setItems({container});
    return true;
}

// Answers from the command's state which of the two objects was displaced last, so the result
// changes with each undo and redo.
KPLRepresentationPtr VRNReplaceSubRepresentationCmd::previousRepresentation() const
{
    switch (commandState()) {
    // A live update counts as done: the replacement is in place and the old one is out.
    case VRNCommandStateLiveUpdated:
    case VRNCommandStateDone:
    case VRNCommandStateRedone:
        return m_oldRepresentation;
    case VRNCommandStateUndone:
        return m_representation;
    // In other states, such as before the first do, there is no displaced representation to name.
    default:
        return nullptr;
    }
}

bool VRNReplaceSubRepresentationCmd::verifyArguments(platform::Error *error)
{
    if (!VRNModelCommand::verifyArguments(error))
        return false;
    // The item is the container, so the replacement is checked separately.
    return verifyObjectsBelongToTarget({m_representation}, QStringLiteral("replacement"), error);
}

// The one step that changes the container. With {A, B, C} and index 1, replace(B, X) gives {A, X,
// C} and replace(X, B) leads back. If the expected object is not there, it returns false and the
// container stays as it was.
bool VRNReplaceSubRepresentationCmd::replace(const KPLRepresentationPtr &expected,
                                             const KPLRepresentationPtr &with)
{
    const VRNRepresentationContainer container(firstItem<KPLObject>());
    if (container.at(m_index) != expected)
        return false;
    container.replace(m_index, with);
    return true;
}

bool VRNReplaceSubRepresentationCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // replace() makes the same comparison but reports a bare false. Checking here as well gives
    // the caller an error that names the argument, and does so before anything is announced.
    if (VRNRepresentationContainer(firstItem<KPLObject>()).at(m_index) != m_oldRepresentation)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("representationIndex"),
                                        QStringLiteral("the representation is no longer there"));
    // Must stay ahead of replace(), so that whoever is told can still find the old representation
    // in place.
    doNotify();
    return replace(m_oldRepresentation, m_representation);
}

bool VRNReplaceSubRepresentationCmd::undo(platform::Error *)
{
    // What the do put in is now expected at the index, and the old object goes back.
    return replace(m_representation, m_oldRepresentation);
}

bool VRNReplaceSubRepresentationCmd::redo(platform::Error *)
{
    return replace(m_oldRepresentation, m_representation);
}

void VRNReplaceSubRepresentationCmd::doNotify()
{
    // The container is the item, and its list of children is what changes.
    doNotifyItemsWithAffectedKeyPaths({KPLSubRepresentationsKey});
    VRNModelCommand::doNotify();
}
