/*
 * Lets the content of one frame flow on into another through a chain of follow-up commands.
 * Preparation collects the two frames, their content representations and the neighbouring frames
 * in the pipes as items; verification turns away pairs that cannot be linked. The follow-ups then
 * fill a destination without content, pipe the two representations and fit newly made content into
 * its frame. What this class puts back itself on undo and redo is the destination's representation
 * flags, recorded while the content was made.
 */
#include "VRNShapeRepresentationsPipingCmd.h"

#include "VRNApplyAdjustRuleCmd.h"
#include "VRNSetContentRepresentationCmd.h"

#include "DocumentModelCommands/ContentPiping/VRNContentRepresentationsPipingCmd.h"
#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNProcessCommand.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNShapeRepresentationsPipingCmd, [](platform::Class &) {})

namespace {

// A missing content type on either side counts as a mismatch, even when both are missing. Two
// separate type objects still match when their identifiers are equal.
bool sameContentTypes(const KPLContentRepresentation &a, const KPLContentRepresentation &b)
{
    const auto typeA = a.contentType();
    const auto typeB = b.contentType();
    return typeA && typeB && (typeA == typeB || typeA->typeIdentifier() == typeB->typeIdentifier());
}

} // namespace

QString VRNShapeRepresentationsPipingCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("ChangePiping"),
                                           QStringLiteral("KPLShapeRepresentationCMDs"));
    return name.text();
}

bool VRNShapeRepresentationsPipingCmd::prepareWithSource(
    const KPLShapeRepresentationPtr &source, const KPLShapeRepresentationPtr &destination,
    platform::Error *)
{
    // A null frame yields a null model, so the assertion below covers missing frames as well as
    // frames from two different models.
    const KPLObjectPtr sourceModel = source ? source->documentModel() : nullptr;
    const KPLObjectPtr destinationModel = destination ? destination->documentModel() : nullptr;
    PLATFORM_ASSERT(sourceModel && destinationModel && sourceModel == destinationModel,
                    QStringLiteral("Invalid parameter not satisfying: srcDocumentModel != nil && "
                                   "dstDocumentModel != nil && srcDocumentModel == "
                                   "dstDocumentModel"));
    m_documentModel = platform::cachedPointerCast<KPLDoc>(sourceModel);
    m_source = source;
    m_destination = destination;
    // Either representation may be null at this point. A null source is refused in
    // verifyArguments, while a null destination is what later makes processFollowUpCommands create
    // content.
    m_sourceContentRep = source->contentRepresentation();
    m_destinationContentRep = destination->contentRepresentation();
    // Besides the two frames, the items take in the frame that now follows the source and the one
    // that now precedes the destination, because doNotify announces the pipe change to the items.
    // With A piped to B and C piped to D, piping A to D gives the items A, B, D, C.
    QList<platform::ObjectPtr> frames{source};
    const auto frameOf = [](const std::shared_ptr<KPLContentRepresentation> &representation) {
        return representation ? representation->shapeRepresentation() : nullptr;
    };
    if (const auto next = frameOf(m_sourceContentRep ? m_sourceContentRep->nextInPipe() : nullptr))
        frames.append(next);
    frames.append(destination);
    if (const auto previous =
            frameOf(m_destinationContentRep ? m_destinationContentRep->prevInPipe() : nullptr))
        frames.append(previous);
    setItems(frames);
    return true;
}

bool VRNShapeRepresentationsPipingCmd::verifyArguments(platform::Error *error)
{
    if (!VRNFollowUpCommand::verifyArguments(error))
        return false;
    // Only contents that flow through chains can be piped (an image frame
    // or a master element cannot).
    if (m_sourceContentRep && !m_sourceContentRep->isPipeable())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("srcShapeRep"),
                                        QStringLiteral("its content cannot flow on"));
    // A destination without a representation passes, since it is filled later with content of the
    // source's type. A source without one falls through to the refusal below, which is why
    // processFollowUpCommands can dereference m_sourceContentRep without a test.
    if (m_sourceContentRep && (!m_destinationContentRep || m_sourceContentRep->allowsBeingPipedTo(
                                                               m_destinationContentRep.get())))
        return true;
    VRN_REPORT_ERROR(selfCommand(), &objectClass(),
                     QStringLiteral("Piping impossible. Cannot handle backpiping or ring piping!"));
    return VRNRefuseCommandArgument(error, className(), QStringLiteral("dstShapeRep"),
                                    QStringLiteral("the frames cannot be piped that way"));
}

bool VRNShapeRepresentationsPipingCmd::processFollowUpCommands(platform::Error *error)
{
    // The follow-up commands below are aimed at the base document, not at the frames they change.
    const platform::ObjectPtr document =
        m_documentModel ? m_documentModel->baseDocument() : nullptr;
    bool filled = false;
    // Filling has to come first: the type check and the piping command further down both need a
    // destination representation.
    if (!m_destinationContentRep) {
        // The new content takes its type from the source's content, so the type check further down
        // compares like with like.
        const KPLContentPtr empty =
            KPLContent::contentOfContentType(m_sourceContentRep->content()->contentType());
        if (!empty)
            return VRNRefuseCommandArgument(error, className(), QStringLiteral("srcShapeRep"),
                                            QStringLiteral("its content type makes no content"));
        // m_filled outlives this call and tells undo and redo that there are flags to put back;
        // the local variable filled only decides whether the adjust rule is applied in this run.
        m_filled = true;
        m_destinationFlagsBefore = m_destination->representationFlags();
        // The destination is handed over while the representation is made, which may change its
        // flags, so they are read on both sides of this call. If they went from 4 to 6, undo would
        // write 4 and redo 6.
        m_destinationContentRep =
            KPLContentRepresentation::contentRepresentationOfContent(empty, m_destination.get());
        m_destinationFlagsAfter = m_destination->representationFlags();
        // Placing the representation in the frame is left to a command of its own, so that this
        // step is undone and redone along with the other follow-ups.
        if (!VRNProcessCommandForTarget<VRNSetContentRepresentationCmd>(
                document,
                [&](VRNSetContentRepresentationCmd &set, platform::Error *e) {
                    return set.prepareWithContentRepresentations({m_destinationContentRep},
                                                                 {m_destination}, e);
                },
                error))
            return false;
        filled = true;
    }
    // Runs after the filling step so that both pointers are set before they are dereferenced.
    if (!sameContentTypes(*m_sourceContentRep, *m_destinationContentRep))
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("dstShapeRep"),
                                        QStringLiteral("its content is of another type"));
    if (!VRNProcessCommandForTarget<VRNContentRepresentationsPipingCmd>(
            document,
            [&](VRNContentRepresentationsPipingCmd &piping, platform::Error *e) {
                return piping.prepareWithSource(m_sourceContentRep, m_destinationContentRep, e);
            },
            error))
        return false;
    // A destination that already had content keeps the adjust rule it has.
    if (!filled)
        return true;
    return VRNProcessCommandForTarget<VRNApplyAdjustRuleCmd>(
        document,
        [&](VRNApplyAdjustRuleCmd &adjust, platform::Error *e) {
            return adjust.prepareWithAdjustRule(KPLAdjustContentFitsInFrame, {m_destination}, e);
        },
        error);
}

// Undone after its follow-ups, redone before them.
bool VRNShapeRepresentationsPipingCmd::undoDirectModifications(platform::Error *)
{
    // As this runs after the follow-ups have been undone, the recorded value has the last word
    // over whatever they did to the flags. The setter is skipped when the flags already match.
    if (m_filled && m_destination->representationFlags() != m_destinationFlagsBefore)
        m_destination->setRepresentationFlags(m_destinationFlagsBefore);
    return true;
}

bool VRNShapeRepresentationsPipingCmd::redoDirectModifications(platform::Error *error)
{
    // The flags are back in their filled state before the follow-ups put the content into the
    // frame again.
    if (m_filled && m_destination->representationFlags() != m_destinationFlagsAfter)
        m_destination->setRepresentationFlags(m_destinationFlagsAfter);
    // The direct modification consists of the notification alone, so redo announces the change
    // once the flags are in place.
    return doDirectModifications(error);
}

void VRNShapeRepresentationsPipingCmd::doNotify()
{
    // Goes to the frames gathered in prepareWithSource, so the former pipe neighbours hear of the
    // change as well.
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("contentRepresentation.contentPipe")});
    VRNFollowUpCommand::doNotify();
}
