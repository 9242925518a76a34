/*
 * Cuts the chain of linked frames at one frame by handing the work to a command on the frame's
 * content representation. Preparation captures the document, the representation and the side to
 * cut on; the check then makes sure a link exists there. The command itself changes nothing
 * directly: its direct step only notifies and its direct undo has nothing to restore, because the
 * actual cut is a follow-up command.
 */
#include "VRNShapeRepresentationCutPipeCmd.h"

#include "VRNShapeRepresentationsPipingCmd.h"

#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationCutPipeCmd.h"
#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNProcessCommand.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNShapeRepresentationCutPipeCmd, [](platform::Class &) {})

QString VRNShapeRepresentationCutPipeCmd::defaultName()
{
    return VRNShapeRepresentationsPipingCmd::defaultName();
}

void VRNShapeRepresentationCutPipeCmd::prepare(const KPLShapeRepresentationPtr &frame,
                                               unsigned mode, bool isBackPiping)
{
    // A null frame yields a null model, so the assertion below covers a missing frame as well as a
    // frame without a document.
    const auto model =
        frame ? platform::cachedPointerCast<KPLDoc>(frame->documentModel()) : nullptr;
    PLATFORM_ASSERT(frame && model, QStringLiteral("Invalid parameter not satisfying: aShapeRep "
                                                   "!= nil && documentModel != nil"));
    m_documentModel = model;
    m_mode = mode;
    // May be null for a frame without content. That is not an error yet; verifyArguments refuses
    // it.
    m_contentRep = frame->contentRepresentation();
    m_isBackPiping = isBackPiping;
}

bool VRNShapeRepresentationCutPipeCmd::prepareToCutAfter(const KPLShapeRepresentationPtr &frame,
                                                         platform::Error *)
{
    // Back piping has no meaning for this side, and the cut after a frame doesn't pass the flag
    // on.
    prepare(frame, CutAfter, false);
    return true;
}

bool VRNShapeRepresentationCutPipeCmd::prepareToCutBefore(const KPLShapeRepresentationPtr &frame,
                                                          bool isBackPiping, platform::Error *)
{
    prepare(frame, CutBefore, isBackPiping);
    return true;
}

bool VRNShapeRepresentationCutPipeCmd::verifyArguments(platform::Error *error)
{
    if (!VRNFollowUpCommand::verifyArguments(error))
        return false;
    // The null test must come first, as the later ones dereference the representation. In a chain
    // A, B, C, cutting after C or before A is refused, while after A and before B both pass and
    // concern the same link. The last test catches a mode that was never set.
    const bool atTheEnd = !m_contentRep || (m_mode == CutAfter && m_contentRep->isLastInPipe()) ||
                          (m_mode == CutBefore && m_contentRep->isFirstInPipe()) ||
                          (m_mode != CutAfter && m_mode != CutBefore);
    if (atTheEnd)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("shapeRepresentation"),
                                        QStringLiteral("there is no link to cut there"));
    return true;
}

bool VRNShapeRepresentationCutPipeCmd::processFollowUpCommands(platform::Error *error)
{
    return VRNProcessCommandForTarget<VRNContentRepresentationCutPipeCmd>(
        m_documentModel->baseDocument(),
        [&](VRNContentRepresentationCutPipeCmd &cut, platform::Error *e) {
            // Any mode other than CutAfter takes the second branch, which is sound only because
            // verifyArguments has let through just the two modes. NotFound names no position in
            // the content, in keeping with a cut that leaves it whole.
            return m_mode == CutAfter
                       ? cut.prepareToCutAfter(m_contentRep, platform::Range::NotFound, nullptr,
                                               nullptr, e)
                       : cut.prepareToCutBefore(m_contentRep, platform::Range::NotFound, nullptr,
                                                nullptr, m_isBackPiping, e);
        },
        error);
}

void VRNShapeRepresentationCutPipeCmd::doNotify()
{
    // Reached from doDirectModifications, so this announcement belongs to the direct step and not
    // to the follow-up that makes the cut.
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("contentRepresentation.contentPipe")});
    VRNFollowUpCommand::doNotify();
}
