/*
 * Runs one adjust rule on a list of frames so that it can be undone. Preparing stores the rule,
 * sets the undo name and makes the non-null frames the items. The first run and each redo take the
 * same path: record the geometry of a frame and its content representation, then let the frame
 * adjust itself. Undo writes the records back, paired with the frames by position, so the items
 * must keep their order between a run and its undo.
 */
#include "VRNApplyAdjustRuleCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

#include "Commands/ApplicationCommands.h"

PLATFORM_DEFINE_CLASS(VRNApplyAdjustRuleCmd, [](platform::Class &) {})

namespace {

const QString adjustRuleTable = QStringLiteral("KPLShapeRepresentationCMDs");

} // namespace

QString VRNApplyAdjustRuleCmd::defaultName()
{
    return QStringLiteral("Apply Adjust Rule");
}

QString VRNApplyAdjustRuleCmd::localizedActionNameForRule(unsigned rule)
{
    QString key;
    switch (rule) {
    case KPLAdjustFrameToContent:
        key = QStringLiteral("AdjustFrameToContentSizeUndo");
        break;
    case KPLAdjustContentStretchedToFrame:
    case KPLAdjustContentProportionally:
    case KPLAdjustContentCoversFrame:
        key = QStringLiteral("AdjustContentToFrameSizeUndo");
        break;
    case KPLAdjustOriginalSizeThenFrame:
        key = QStringLiteral("AdjustFrameToOriginalSizeUndo");
        break;
    case KPLAdjustContentToOriginalSize:
        key = QStringLiteral("AdjustContentToOriginalSizeUndo");
        break;
    case KPLAdjustContentFitsInFrame:
        key = QStringLiteral("AdjustContentToFitInShapeUndo");
        break;
    // Rule 0 ends here as well; prepareWithAdjustRule() takes the empty string as a sign to leave
    // the command's name alone.
    default:
        return QString();
    }
    return VRNCommandName(key, adjustRuleTable);
}

bool VRNApplyAdjustRuleCmd::prepareWithAdjustRule(unsigned rule,
                                                  const QList<KPLShapeRepresentationPtr> &frames,
                                                  platform::Error *error)
{
    // Refused before anything is stored, so the rule, name and items stay as they were. The rule
    // is unsigned, so the upper bound is the only one to test.
    if (rule > KPLAdjustFitThenFrameToContent)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("adjustRule"),
                                        QStringLiteral("%1 is no adjust rule").arg(rule));
    m_adjustRule = rule;
    const QString name = localizedActionNameForRule(rule);
    if (!name.isEmpty())
        setName(name);
    QList<platform::ObjectPtr> objects;
    for (const KPLShapeRepresentationPtr &frame : frames)
        if (frame)
            objects.append(frame);
    setItems(objects);
    return true;
}

bool VRNApplyAdjustRuleCmd::processWithAdjustRule(unsigned rule,
                                                  const QList<KPLShapeRepresentationPtr> &frames,
                                                  platform::Error *error)
{
    return VRNAppKit::createAndProcessCommandOfClass(
        staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            return std::static_pointer_cast<VRNApplyAdjustRuleCmd>(command)->prepareWithAdjustRule(
                rule, frames, prepareError);
        },
        error);
}

bool VRNApplyAdjustRuleCmd::verifyArguments(platform::Error *error)
{
    if (!VRNModelCommand::verifyArguments(error))
        return false;
    // Tested again here because setAdjustRule() stores a rule without checking it.
    if (m_adjustRule > KPLAdjustFitThenFrameToContent)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("adjustRule"),
                                        QStringLiteral("%1 is no adjust rule").arg(m_adjustRule));
    return true;
}

bool VRNApplyAdjustRuleCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    return redo(error);
}

bool VRNApplyAdjustRuleCmd::redo(platform::Error *)
{
    // Without this the records of the last run would stay in front, and undo, which takes record i
    // for frame i, would put back their older geometry.
    m_records.clear();
    for (const KPLShapeRepresentationPtr &frame : itemsOfClass<KPLShapeRepresentation>()) {
        Record record;
        // Recorded before the frame is adjusted, and with a copy of the prefix, so that the record
        // shares no prefix object with the frame that is about to change.
        record.frame = {frame->pathBounds(), frame->transformPrefix()->copy()};
        if (const auto content = frame->contentRepresentation()) {
            // A frame without a content representation leaves this pointer null, which undo relies
            // on to skip the content.
            record.contentRepresentation = content;
            record.content = {content->pathBounds(), content->transformPrefix()->copy()};
        }
        m_records.append(record);
        frame->adjustWithAdjustRule(m_adjustRule);
    }
    return true;
}

bool VRNApplyAdjustRuleCmd::undo(platform::Error *)
{
    const QList<KPLShapeRepresentationPtr> frames = itemsOfClass<KPLShapeRepresentation>();
    for (qsizetype i = 0; i < frames.size() && i < m_records.size(); ++i) {
        const KPLShapeRepresentationPtr &frame = frames.at(i);
        const Record &record = m_records.at(i);
        frame->beginEditing();
        // The prefix goes back as another copy, so later changes to the frame's prefix do not
        // reach the record.
        frame->setTransformPrefix(record.frame.transformPrefix->copy(), KPLTransformMode::Keep);
        frame->setPathBounds(record.frame.pathBounds, KPLTransformMode::Keep);
        // The content geometry is written only to the very representation it was taken from. If
        // the frame now shows another one, or had none when recorded, only the frame's own
        // geometry goes back.
        if (const auto content = frame->contentRepresentation();
            content && content == record.contentRepresentation) {
            content->setTransformPrefix(record.content.transformPrefix->copy(),
                                        KPLTransformMode::Carry);
            content->setPathBounds(record.content.pathBounds, KPLTransformMode::Carry);
        }
        frame->endEditing();
    }
    return true;
}
