/*
 * Adds a guide through the insert and remove helpers of the base class. Preparing refuses a guide
 * that already has a spread, do checks the arguments and notifies before it hands over to redo,
 * and undo removes the guide.
 */
#include "VRNAddHelplineShapeRepresentationCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

PLATFORM_DEFINE_CLASS(VRNAddHelplineShapeRepresentationCmd, [](platform::Class &) {})

bool VRNAddHelplineShapeRepresentationCmd::prepareWithPageContainer(
    const KPLPageContainerPtr &spread, const std::shared_ptr<KPLHelplineShapeRepresentation> &guide,
    platform::Error *error)
{
    // Must come first: it asserts that the guide is not null before the guide is dereferenced
    // below.
    prepare(spread, guide);
    if (KPLPageContainer::pageContainerOfObject(*guide))
        return VRNRefuseCommandArgument(error, className(),
                                        QStringLiteral("helplineShapeRepresentation"),
                                        QStringLiteral("the guide stands in a spread already"));
    return true;
}

bool VRNAddHelplineShapeRepresentationCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    return redo(error);
}

bool VRNAddHelplineShapeRepresentationCmd::undo(platform::Error *)
{
    removeGuide();
    return true;
}

bool VRNAddHelplineShapeRepresentationCmd::redo(platform::Error *)
{
    // A negative index makes insertGuide append.
    insertGuide(-1);
    return true;
}
