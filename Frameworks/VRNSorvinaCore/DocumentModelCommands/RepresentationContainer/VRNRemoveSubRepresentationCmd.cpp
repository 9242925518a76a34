/*
 * Removes the child at an index of a container as an undoable step. Preparation picks up the
 * object found there; do and redo go ahead only while that same object is still at the index, and
 * undo inserts it again. Callers that have just the representation use processRemovalOf(), which
 * finds the container and index itself and has a command of this class created and processed.
 */
#include "VRNRemoveSubRepresentationCmd.h"

#include "VRNRepresentationContainer.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "Commands/ApplicationCommands.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNRemoveSubRepresentationCmd, [](platform::Class &) {})

QString VRNRemoveSubRepresentationCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("RemoveObject"),
                                           QStringLiteral("KPLRepresentationContainerCMDs"));
    return name.text();
}

bool VRNRemoveSubRepresentationCmd::prepareWithDestination(const KPLObjectPtr &container,
                                                           qint64 index, bool willBeDeleted,
                                                           platform::Error *error)
{
    PLATFORM_ASSERT(
        container,
        QStringLiteral("Invalid parameter not satisfying: representationContainer != nil"));
    // A negative index, such as the result of a failed search, is treated as a programming error,
    // whereas one beyond the end gets an ordinary refusal below.
    PLATFORM_ASSERT(index >= 0,
                    QStringLiteral("Invalid parameter not satisfying: repIndex != NSNotFound"));
    const KPLRepresentationPtr found = VRNRepresentationContainer(container).at(index);
    if (!found)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("representationIndex"),
                                        QStringLiteral("the container has no sub-representation "
                                                       "at %1")
                                            .arg(index));
    // The pointer serves twice: as the identity that do and redo compare against, and as the
    // object that undo puts back.
    m_representation = found;
    m_index = index;
    // The flag does not alter the removal: do, undo and redo act alike for both values, and it is
    // merely kept for those who ask.
    m_willBeDeleted = willBeDeleted;
    setItems({container});
    return true;
}

bool VRNRemoveSubRepresentationCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    const VRNRepresentationContainer container(firstItem<KPLObject>());
    // The children may have changed since preparation. If B was picked at index 1 of {A, B, C} and
    // A has gone since, index 1 holds C, and the command refuses instead of removing the wrong
    // child.
    if (container.at(m_index) != m_representation)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("representationIndex"),
                                        QStringLiteral("the representation is no longer there"));
    // Comes after the check, so a refused command announces nothing.
    doNotify();
    container.remove(m_index);
    return true;
}

bool VRNRemoveSubRepresentationCmd::undo(platform::Error *)
{
    const VRNRepresentationContainer container(firstItem<KPLObject>());
    // An index equal to the count is valid: removing index 2 of three children leaves two, and
    // undo appends at 2.
    if (container.isNull() || m_index > container.count())
        return false;
    container.insert(m_representation, m_index);
    return true;
}

bool VRNRemoveSubRepresentationCmd::redo(platform::Error *)
{
    const VRNRepresentationContainer container(firstItem<KPLObject>());
    // The same identity check as in the do, but a mismatch just returns false without filling in
    // an error.
    if (container.at(m_index) != m_representation)
        return false;
    container.remove(m_index);
    return true;
}

void VRNRemoveSubRepresentationCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({KPLSubRepresentationsKey});
    VRNModelCommand::doNotify();
}

bool VRNRemoveSubRepresentationCmd::processRemovalOf(const KPLRepresentationPtr &representation,
                                                     bool willBeDeleted, platform::Error *error)
{
    // The null test is needed because the lookup takes a reference; a null representation ends in
    // the same refusal as one without a container.
    const KPLObjectPtr container =
        representation ? VRNRepresentationContainer::enclosingContainerOf(*representation)
                       : nullptr;
    if (!container)
        return VRNRefuseCommandArgument(error, staticClass().name(),
                                        QStringLiteral("representation"),
                                        QStringLiteral("it is in no container"));
    const qint64 index = VRNRepresentationContainer(container).indexOf(representation.get());
    // The callback captures the local container and index by reference, so it may run only while
    // this call lasts.
    return VRNAppKit::createAndProcessCommandOfClass(
        staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            // The cast is unchecked and relies on staticClass() being the class passed above.
            return std::static_pointer_cast<VRNRemoveSubRepresentationCmd>(command)
                ->prepareWithDestination(container, index, willBeDeleted, prepareError);
        },
        error);
}
