/*
 * Runs up to two commands inside one command sequence: a cut of the chain, when the flag is
 * switched on and the representation is not at the end it needs, and then the sub-command that
 * writes the flag. doCommand opens and closes the sequence, while processSteps fills it and
 * reports whether the steps went through. The mode, the new flag and the document model come from
 * the inherited prepare methods, which must have run before.
 */
#include "VRNContentRepresentationAutoPipingCmd.h"

#include "VRNContentRepresentationCutPipeCmd.h"

#include "DocumentModelCommands/Generic/VRNProcessCommand.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Commands/VRNCommandProcessor/VRNCommandProcessor.h"
#include "Runtime/Log.h"
#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNContentRepresentationAutoPipingCmd, [](platform::Class &) {})

bool VRNContentRepresentationAutoPipingCmd::processSteps(platform::Error *error)
{
    const auto representation = contentRepresentation();
    const platform::ObjectPtr document = m_documentModel->baseDocument();
    if (m_newFlag) {
        // Supply needs the representation to be first in its chain, discharge needs it to be last.
        // In a chain A-B-C, supply on B cuts the link A-B, while supply on A cuts nothing.
        const bool cutBefore = m_mode == Supply && !representation->isFirstInPipe();
        const bool cutAfter = m_mode == Discharge && !representation->isLastInPipe();
        if ((cutBefore || cutAfter) &&
            !VRNProcessCommandForTarget<VRNContentRepresentationCutPipeCmd>(
                document,
                [&](VRNContentRepresentationCutPipeCmd &cut, platform::Error *e) {
                    return cutBefore
                               ? cut.prepareToCutBefore(representation, platform::Range::NotFound,
                                                        nullptr, nullptr, false, e)
                               : cut.prepareToCutAfter(representation, platform::Range::NotFound,
                                                       nullptr, nullptr, e);
                },
                error))
            return false;
    }
    // The flag comes after the cut, because the cut command clears the automatic flags on both
    // sides of the link and would wipe a value set earlier.
    return VRNProcessCommandForTarget<VRNContentRepresentationAutoPipingSubCmd>(
        document,
        [&](VRNContentRepresentationAutoPipingSubCmd &flag, platform::Error *e) {
            return m_mode == Supply
                       ? flag.prepareWithContentRepresentation(representation, m_newFlag, e)
                       : flag.prepareWithContentRepresentationAutoDischarge(representation,
                                                                            m_newFlag, e);
        },
        error);
}

bool VRNContentRepresentationAutoPipingCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    finishedDirectChanges();
    if (!contentRepresentation() || !m_documentModel)
        return false;
    const std::shared_ptr<VRNCommandProcessor> processor = VRNCommandProcessor::sharedProcessor();
    const VRNCommandSequencePtr sequence = processor->beginCommandSequence();
    if (const platform::ObjectPtr document = m_documentModel->baseDocument())
        sequence->setTarget(document);
    // With any other mode the sequence is closed without steps.
    if (m_mode != Supply && m_mode != Discharge)
        return processor->endCommandSequence(sequence, error);
    if (processSteps(error))
        return processor->endCommandSequence(sequence, error);
    // The abort gets an error of its own, so the one processSteps left in `error` still reaches
    // the caller.
    platform::Error abortError;
    if (!processor->abortCommandSequence(sequence, &abortError)) {
        platform::log(QStringLiteral("Warning: could not take back the steps of %1: %2")
                          .arg(description(), abortError.localizedDescription()));
        processor->discardCommandSequence(sequence);
    }
    return false;
}

void VRNContentRepresentationAutoPipingCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("contentPipe")});
    VRNCommand::doNotify();
}
