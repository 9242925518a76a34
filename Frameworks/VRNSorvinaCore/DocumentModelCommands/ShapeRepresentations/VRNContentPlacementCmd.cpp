/*
 * Holds what commands that swap the content representations of frames have in common. Two hashes
 * keyed by frame pointer give the old and the new representation; this class only reads them, so
 * the derived command has to fill them before placing. placeRepresentations() works in both
 * directions and also gives a frame its former flags and inflow path when the old one returns.
 * processAdjustment() runs further commands on the first frame's aliases, and the two verify
 * methods refuse unfit documents, frames or contents.
 */
#include "VRNContentPlacementCmd.h"

#include "VRNApplyAdjustRuleCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"

#include "Commands/VRNCommandProcessor/VRNCommandManager.h"
#include "Commands/VRNCommandProcessor/VRNCommandTargetDocument.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(VRNContentPlacementCmd, [](platform::Class &) {})

std::shared_ptr<KPLContentRepresentation>
VRNContentPlacementCmd::previousContentRepresentationForShapeRepresentation(
    const KPLShapeRepresentation *frame) const
{
    // The answer is the representation the command has on record but the frame does not show at
    // the moment: the old one while the command is in effect, the new one after undo.
    switch (commandState()) {
    case VRNCommandStateLiveUpdated:
    case VRNCommandStateDone:
    case VRNCommandStateRedone:
        return oldRepresentationOf(frame);
    case VRNCommandStateUndone:
        return newRepresentationOf(frame);
    default:
        return nullptr;
    }
}

bool VRNContentPlacementCmd::verifyArguments(platform::Error *error)
{
    if (!VRNFollowUpCommand::verifyArguments(error))
        return false;
    // The model is reached from the target by way of the command manager and its document. A miss
    // at any step leaves it null, so the single test below covers them all.
    auto *manager = platform::cachedCast<VRNCommandManager>(target().get());
    VRNCommandTargetDocument *document = manager ? manager->targetDocument() : nullptr;
    const auto model =
        document ? platform::cachedPointerCast<KPLDoc>(document->dataModel()) : nullptr;
    if (!model)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("target"),
                                        QStringLiteral("its document has no document model"));
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        const auto *frame = platform::cachedCast<const KPLObject>(item.get());
        const KPLObjectPtr owner = frame ? frame->documentModel() : nullptr;
        // A frame that has no document model yet passes; only one that belongs to a different
        // model is refused.
        if (owner && owner != model)
            return VRNRefuseCommandArgument(error, className(),
                                            QStringLiteral("shapeRepresentations"),
                                            QStringLiteral("a frame belongs to another document"));
    }
    return true;
}

bool VRNContentPlacementCmd::verifyFramesAccept(const QList<KPLShapeRepresentationPtr> &frames,
                                                const std::shared_ptr<KPLContent> &content,
                                                platform::Error *error) const
{
    for (const KPLShapeRepresentationPtr &frame : frames)
        if (!content || !frame->canReplaceContentWithContent(content))
            return VRNRefuseCommandArgument(
                error, className(), QStringLiteral("content"),
                QStringLiteral("a frame shows a content that cannot be replaced by it"));
    return true;
}

void VRNContentPlacementCmd::placeRepresentations(bool newOnes)
{
    for (const KPLShapeRepresentationPtr &frame : frames()) {
        const auto oldOne = oldRepresentationOf(frame.get());
        const auto newOne = newRepresentationOf(frame.get());
        // A frame missing from both hashes gives null twice and is skipped here, rather than
        // losing the content it shows.
        if (oldOne == newOne)
            continue;
        // A content sets its frame up (a text frame does not clip, keeps an
        // inflow path): taking it back gives the frame the state it had.
        auto *framed = platform::cachedCast<KPLFrameRepresentation>(frame.get());
        // Read before setContentRepresentation() can alter them. An entry that exists is kept, so
        // a redo does not overwrite the first state. A frame that is no KPLFrameRepresentation is
        // recorded with a null inflow path and gets only its flags back.
        if (newOnes && !m_framesBefore.contains(frame.get()))
            m_framesBefore.insert(frame.get(), {frame->representationFlags(),
                                                framed ? framed->contentInflowPath() : nullptr});
        frame->setContentRepresentation(newOnes ? newOne : oldOne);
        const auto before = m_framesBefore.constFind(frame.get());
        if (newOnes || before == m_framesBefore.cend())
            continue;
        // This comes after the old content is set, because setting a content can change the flags
        // and path once more. Values that already match are not written again.
        if (frame->representationFlags() != before->flags)
            frame->setRepresentationFlags(before->flags);
        if (framed && framed->contentInflowPath() != before->inflowPath)
            framed->setContentInflowPath(before->inflowPath);
    }
}

bool VRNContentPlacementCmd::processAdjustment(bool always, bool makeProportional,
                                               platform::Error *error)
{
    const QList<KPLShapeRepresentationPtr> all = frames();
    // With rule 0 and always false nothing runs at all, so "proportional" is not set either, even
    // if makeProportional asks for it. With always true the adjust command runs even for rule 0.
    if (all.isEmpty() || (!always && m_adjustRule == 0))
        return true;
    const QList<KPLShapeRepresentationPtr> aliases = all.first()->allAliases();
    // If the adjustment fails, "proportional" is left alone and the caller gets false with the
    // error.
    if (!VRNApplyAdjustRuleCmd::processWithAdjustRule(m_adjustRule, aliases, error))
        return false;
    if (!makeProportional)
        return true;
    QList<platform::ObjectPtr> objects{aliases.cbegin(), aliases.cend()};
    return VRNSetPropertyCmd::processSetPropertyCmdWithValue(true, QStringLiteral("proportional"),
                                                             objects, error);
}

void VRNContentPlacementCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({affectedKeyPath()});
    VRNFollowUpCommand::doNotify();
}
