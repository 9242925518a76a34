/*
 * Places one stop in a gradation colour's list of stops and takes it out again. The index is
 * worked out once, while preparing, and do, undo and redo all rely on it, so the list must stand
 * as it did then whenever one of them runs. Do is only the argument check followed by redo.
 */
#include "VRNAddColorStopCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "Runtime/Exception.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNAddColorStopCmd, [](platform::Class &) {})

QString VRNAddColorStopCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("AddColorStop"),
                                           QStringLiteral("KPLGradationColorCMDs"));
    return name.text();
}

bool VRNAddColorStopCmd::prepareWithDestination(
    const std::shared_ptr<KPLGradationColor> &gradationColor, const KPLColorRepresentationPtr &stop,
    platform::Error *error)
{
    PLATFORM_ASSERT(gradationColor,
                    QStringLiteral("Invalid parameter not satisfying: gradationColor != nil"));
    PLATFORM_ASSERT(stop, QStringLiteral("Invalid parameter not satisfying: rep != nil"));
    if (stop->countOwners() > 0)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("representation"),
                                        QStringLiteral("it is a stop of a gradation already"));
    const QList<KPLColorRepresentationPtr> stops = gradationColor->colorRepresentations();
    // The binary search needs the existing stops to be in order of position already. It finds the
    // first stop that does not come before the new one: with stops at 0, 0.5 and 1, a new stop at
    // 0.5 gets index 1, and one beyond 1 gets index 3, the end.
    const auto place = std::lower_bound(
        stops.cbegin(), stops.cend(), stop,
        [](const KPLColorRepresentationPtr &existing, const KPLColorRepresentationPtr &added) {
            return existing->compareGradationColorPosition(*added) < 0;
        });
    m_stop = stop;
    m_index = place - stops.cbegin();
    setItems({gradationColor});
    return true;
}

bool VRNAddColorStopCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    return redo(error);
}

bool VRNAddColorStopCmd::undo(platform::Error *)
{
    const auto gradation = firstItem<KPLGradationColor>();
    // The very same stop must stand at the index, not just an equal one; otherwise undo fails and
    // leaves the list alone.
    if (!gradation || m_index >= gradation->countOfColorRepresentations() ||
        gradation->colorRepresentations().at(m_index) != m_stop)
        return false;
    doNotify();
    gradation->removeColorRepresentationAtIndex(m_index);
    return true;
}

bool VRNAddColorStopCmd::redo(platform::Error *)
{
    const auto gradation = firstItem<KPLGradationColor>();
    // An index equal to the count is valid here, since it appends.
    if (!gradation || m_index > gradation->countOfColorRepresentations())
        return false;
    gradation->insertColorRepresentation(m_stop, m_index);
    return true;
}

void VRNAddColorStopCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("colorRepresentations")});
    VRNModelCommand::doNotify();
}
