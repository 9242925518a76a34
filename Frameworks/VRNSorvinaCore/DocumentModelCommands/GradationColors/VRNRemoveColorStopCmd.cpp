/*
 * Takes one stop out of a gradation colour and puts the same object back at the same index on
 * undo. Preparing records the stop together with its index, and both do and redo go ahead only
 * while that pair still matches the list. Do checks the arguments and the stop, notifies, and
 * leaves the removal to redo.
 */
#include "VRNRemoveColorStopCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNRemoveColorStopCmd, [](platform::Class &) {})

QString VRNRemoveColorStopCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("RemoveColorStop"),
                                           QStringLiteral("KPLGradationColorCMDs"));
    return name.text();
}

bool VRNRemoveColorStopCmd::prepareWithDestination(
    const std::shared_ptr<KPLGradationColor> &gradationColor, qint64 index, bool willBeDeleted,
    platform::Error *error)
{
    PLATFORM_ASSERT(gradationColor,
                    QStringLiteral("Invalid parameter not satisfying: gradationColor != nil"));
    // A negative index is a programming error and asserts, while one past the end is refused with
    // an error.
    PLATFORM_ASSERT(index >= 0,
                    QStringLiteral("Invalid parameter not satisfying: repIndex != NSNotFound"));
    const qint64 count = gradationColor->countOfColorRepresentations();
    // With 3 stops the valid indexes are 0 to 2; 3 is refused.
    if (index >= count)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("representationIndex"),
                                        QStringLiteral("the gradation has %1 stops").arg(count));
    m_stop = gradationColor->colorRepresentations().at(index);
    m_index = index;
    m_willBeDeleted = willBeDeleted;
    setItems({gradationColor});
    return true;
}

// Compares by identity, so another stop that has moved to the index does not count. A true result
// also means that the gradation exists, which redo relies on when it uses the item unchecked.
bool VRNRemoveColorStopCmd::stopStandsAtIndex() const
{
    const auto gradation = firstItem<KPLGradationColor>();
    return gradation && m_index < gradation->countOfColorRepresentations() &&
           gradation->colorRepresentations().at(m_index) == m_stop;
}

bool VRNRemoveColorStopCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // The list may have changed since preparing; checking before the notification means that a
    // refused command announces nothing.
    if (!stopStandsAtIndex())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("representationIndex"),
                                        QStringLiteral("the stop is no longer there"));
    doNotify();
    return redo(error);
}

bool VRNRemoveColorStopCmd::undo(platform::Error *)
{
    const auto gradation = firstItem<KPLGradationColor>();
    // The list is one shorter after the removal, so the former last index equals the count: of 3
    // stops, number 2 goes back into a list of 2.
    if (!gradation || m_index > gradation->countOfColorRepresentations())
        return false;
    gradation->insertColorRepresentation(m_stop, m_index);
    return true;
}

bool VRNRemoveColorStopCmd::redo(platform::Error *)
{
    if (!stopStandsAtIndex())
        return false;
    firstItem<KPLGradationColor>()->removeColorRepresentationAtIndex(m_index);
    return true;
}

void VRNRemoveColorStopCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("colorRepresentations")});
    VRNModelCommand::doNotify();
}
