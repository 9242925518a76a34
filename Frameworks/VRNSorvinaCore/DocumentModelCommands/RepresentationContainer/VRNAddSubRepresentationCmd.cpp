/*
 * Inserts a representation into a container as an undoable step. Preparation checks the arguments
 * and settles the index, and the container becomes the command's item. The first do is
 * verification followed by redo(), so the first and later insertions share one path. Undo takes
 * the representation out only if that same object is still at the index.
 */
#include "VRNAddSubRepresentationCmd.h"

#include "VRNRepresentationContainer.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNAddSubRepresentationCmd, [](platform::Class &) {})

QString VRNAddSubRepresentationCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("AddObject"),
                                           QStringLiteral("KPLRepresentationContainerCMDs"));
    return name.text();
}

bool VRNAddSubRepresentationCmd::prepareWithDestination(const KPLObjectPtr &container,
                                                        const KPLRepresentationPtr &representation,
                                                        qint64 index, platform::Error *error)
{
    PLATFORM_ASSERT(
        container,
        QStringLiteral("Invalid parameter not satisfying: representationContainer != nil"));
    PLATFORM_ASSERT(representation, QStringLiteral("Invalid parameter not satisfying: rep != nil"));
    const VRNRepresentationContainer destination(container);
    if (destination.isNull())
        return VRNRefuseCommandArgument(error, className(),
                                        QStringLiteral("representationContainer"),
                                        QStringLiteral("it holds no sub-representations"));
    // A representation sits in one container at a time, so it has to leave its present one before
    // it can be added here.
    if (VRNRepresentationContainer::enclosingContainerOf(*representation))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("representation"),
                                        QStringLiteral("it is in a container already"));
    const qint64 count = destination.count();
    // The count itself is a valid index and means the end: with three children, 0 to 3 and -1
    // pass, while 4 and -2 are refused.
    if (index < -1 || index > count)
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("representationIndex"),
            QStringLiteral("%1 lies outside 0...%2").arg(index).arg(count));
    m_representation = representation;
    // -1 is resolved now, so that undo and redo work at a fixed place: with three children it
    // becomes 3.
    m_index = index == -1 ? count : index;
    setItems({container});
    return true;
}

bool VRNAddSubRepresentationCmd::verifyArguments(platform::Error *error)
{
    if (!VRNModelCommand::verifyArguments(error))
        return false;
    // The base class is given the container as item, not the representation, so the latter needs
    // its own check here.
    return verifyObjectsBelongToTarget({m_representation}, QStringLiteral("representation"), error);
}

bool VRNAddSubRepresentationCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    return redo(error);
}

bool VRNAddSubRepresentationCmd::undo(platform::Error *)
{
    const VRNRepresentationContainer container(firstItem<KPLObject>());
    // Compares identity, not just the index: if the children have shifted since, nothing is
    // announced or removed and undo fails.
    if (container.isNull() || container.at(m_index) != m_representation)
        return false;
    doNotify();
    container.remove(m_index);
    return true;
}

bool VRNAddSubRepresentationCmd::redo(platform::Error *)
{
    const VRNRepresentationContainer container(firstItem<KPLObject>());
    // The container may have shrunk, and setRepresentation() may have stored null, since
    // preparation. An index equal to the count passes, as that appends.
    if (container.isNull() || !m_representation || m_index > container.count())
        return false;
    container.insert(m_representation, m_index);
    return true;
}

void VRNAddSubRepresentationCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({KPLSubRepresentationsKey});
    VRNModelCommand::doNotify();
}
