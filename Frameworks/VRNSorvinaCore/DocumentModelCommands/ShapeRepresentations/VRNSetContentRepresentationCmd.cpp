/*
 * Places ready-made content representations in frames, or empties the frames when no
 * representation is given. Preparation only pairs frames with representations and records the
 * present ones; it reports no errors, as the checks follow in verifyArguments and at the start of
 * the first do. Undo and redo then switch between the two recorded sets through one shared placing
 * routine. The adjustment runs as a follow-up after the placing.
 */
#include "VRNSetContentRepresentationCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"

#include "Commands/ApplicationCommands.h"

PLATFORM_DEFINE_CLASS(VRNSetContentRepresentationCmd, [](platform::Class &) {})

QString VRNSetContentRepresentationCmd::defaultName()
{
    // Uses the same name entry as VRNSetContentCmd, so both commands carry the same name.
    static const VRNStaticCommandName name(QStringLiteral("SetContent"),
                                           QStringLiteral("KPLShapeRepresentationCMDs"));
    return name.text();
}

bool VRNSetContentRepresentationCmd::prepareWithContentRepresentations(
    const QList<std::shared_ptr<KPLContentRepresentation>> &representations,
    const QList<KPLShapeRepresentationPtr> &frames, platform::Error *)
{
    m_oldRepresentations.clear();
    m_newRepresentations.clear();
    QList<platform::ObjectPtr> objects;
    // The index counts skipped null frames too, so the pairing stays positional. For frames A,
    // null, B and representations r0, r1, r2, B gets r2 and r1 goes unused; with r0 alone, B has
    // no entry.
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const KPLShapeRepresentationPtr &frame = frames.at(i);
        if (!frame)
            continue;
        objects.append(frame);
        // A frame without an entry had no representation before, which is how undo knows to leave
        // it empty again.
        if (const auto current = frame->contentRepresentation())
            m_oldRepresentations.insert(frame.get(), current);
        if (i < representations.size() && representations.at(i))
            m_newRepresentations.insert(frame.get(), representations.at(i));
    }
    setItems(objects);
    return true;
}

bool VRNSetContentRepresentationCmd::processWithContentRepresentations(
    const QList<std::shared_ptr<KPLContentRepresentation>> &representations,
    const QList<KPLShapeRepresentationPtr> &frames, unsigned adjustRule, platform::Error *error)
{
    return VRNAppKit::createAndProcessCommandOfClass(
        staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            // The cast needs no check because the command is created from this very class. The
            // rule has to be set before processing, since the follow-up adjustment depends on it.
            auto placing = std::static_pointer_cast<VRNSetContentRepresentationCmd>(command);
            placing->setAdjustRule(adjustRule);
            return placing->prepareWithContentRepresentations(representations, frames,
                                                              prepareError);
        },
        error);
}

bool VRNSetContentRepresentationCmd::verifyArguments(platform::Error *error)
{
    if (!VRNContentPlacementCmd::verifyArguments(error))
        return false;
    // An entirely empty set means removal and is allowed. A partial one is not: two frames with
    // one representation are refused in the loop below, because the second frame would get no
    // content.
    if (m_newRepresentations.isEmpty())
        return true;
    for (const KPLShapeRepresentationPtr &frame : frames()) {
        const auto representation = newRepresentationOf(frame.get());
        const auto content = representation ? representation->content() : nullptr;
        if (!content)
            return VRNRefuseCommandArgument(error, className(),
                                            QStringLiteral("contentRepresentations"),
                                            QStringLiteral("a frame gets no content"));
        // The frame's own representation is the one replaced: its content
        // need not be replaceable by itself.
        if (representation != oldRepresentationOf(frame.get()) &&
            !verifyFramesAccept({frame}, content, error))
            return false;
    }
    return true;
}

bool VRNSetContentRepresentationCmd::doDirectModifications(platform::Error *error)
{
    // A removal without frames passes the early return in verifyArguments and is stopped here,
    // before anything is announced or changed.
    if (frames().isEmpty())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("shapeRepresentations"),
                                        QStringLiteral("no frame was given"));
    // Must precede the placing, as observers are to find the old representations still in their
    // frames. Undo and redo place without this call.
    doNotify();
    placeRepresentations(true);
    return true;
}

bool VRNSetContentRepresentationCmd::undoDirectModifications(platform::Error *)
{
    placeRepresentations(false);
    return true;
}

bool VRNSetContentRepresentationCmd::redoDirectModifications(platform::Error *)
{
    placeRepresentations(true);
    return true;
}

bool VRNSetContentRepresentationCmd::processFollowUpCommands(platform::Error *error)
{
    // Both switches are fixed here, whereas VRNSetContentCmd leaves "proportional" to its caller.
    return processAdjustment(true, true, error);
}
