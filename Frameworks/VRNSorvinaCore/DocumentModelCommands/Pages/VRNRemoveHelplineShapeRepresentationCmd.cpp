/*
 * Removes one guide from its spread as an undoable step. The do verifies, announces the change and
 * then removes through redo; the removal records the guide's index in m_index, which undo uses to
 * insert it again, so undo must follow a removal.
 */
#include "VRNRemoveHelplineShapeRepresentationCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNRemoveHelplineShapeRepresentationCmd, [](platform::Class &) {})

bool VRNRemoveHelplineShapeRepresentationCmd::prepareWithPageContainer(
    const KPLPageContainerPtr &spread, const std::shared_ptr<KPLHelplineShapeRepresentation> &guide,
    platform::Error *error)
{
    prepare(spread, guide);
    // The guide must be found in the spread now, since the removal later relies on its index
    // there.
    if (indexInSpread() == platform::Range::NotFound)
        return VRNRefuseCommandArgument(error, className(),
                                        QStringLiteral("helplineShapeRepresentation"),
                                        QStringLiteral("the guide is not one of the spread's"));
    return true;
}

bool VRNRemoveHelplineShapeRepresentationCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    return redo(error);
}

bool VRNRemoveHelplineShapeRepresentationCmd::undo(platform::Error *)
{
    insertGuide(m_index);
    return true;
}

bool VRNRemoveHelplineShapeRepresentationCmd::redo(platform::Error *)
{
    removeGuide();
    return true;
}
