/*
 * Swaps the content shown by frames and can take the swap back and repeat it. Preparation decides
 * per frame whether its content representation is reused or replaced, and the do, undo and redo
 * steps follow that decision by comparing the frame's old and new representation: the same object
 * means only its content changes, different objects mean the representation itself is exchanged.
 * Doing is the same as redoing; the first run differs only in that no undone state has been
 * recorded yet. Adjustment and the type handler's answer come afterwards as follow-ups.
 */
#include "VRNSetContentCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"

PLATFORM_DEFINE_CLASS(VRNSetContentCmd, [](platform::Class &) {})

namespace {

// Types with one identifier are one type wherever they come from.
bool sameType(const KPLContent &a, const KPLContent &b)
{
    const auto typeA = a.contentType();
    const auto typeB = b.contentType();
    // A missing type matches nothing, not even another missing type, so such a content leads to a
    // new representation instead of reuse.
    return typeA && typeB && (typeA == typeB || typeA->typeIdentifier() == typeB->typeIdentifier());
}

} // namespace

QString VRNSetContentCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("SetContent"),
                                           QStringLiteral("KPLShapeRepresentationCMDs"));
    return name.text();
}

bool VRNSetContentCmd::prepareWithContent(const std::shared_ptr<KPLContent> &content,
                                          const KPLShapeRepresentationPtr &frame,
                                          platform::Error *error)
{
    if (!frame)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("shapeRepresentation"),
                                        QStringLiteral("no frame was given"));
    // Widening to the aliases happens only in this overload; callers of the list overload get
    // exactly the frames they pass.
    return prepareWithContent(content, frame->allAliases(), error);
}

bool VRNSetContentCmd::prepareWithContent(const std::shared_ptr<KPLContent> &content,
                                          const QList<KPLShapeRepresentationPtr> &frames,
                                          platform::Error *error)
{
    if (!content)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("content"),
                                        QStringLiteral("no content was given"));
    // A command can be prepared again, so records of an earlier preparation must not mix with the
    // new frames.
    m_oldRepresentations.clear();
    m_newRepresentations.clear();
    m_oldContents.clear();
    m_content = content;
    QList<platform::ObjectPtr> objects;
    for (const KPLShapeRepresentationPtr &frame : frames) {
        // Null frames are dropped without an error. A list holding nothing else still prepares,
        // and verifyArguments then refuses the command.
        if (!frame)
            continue;
        objects.append(frame);
        const auto representation = frame->contentRepresentation();
        const auto shown = representation ? representation->content() : nullptr;
        if (representation)
            m_oldRepresentations.insert(frame.get(), representation);
        if (shown)
            m_oldContents.insert(frame.get(), shown);
        // With a text content to place, a frame showing text of the same type keeps its
        // representation, while an empty frame or one showing a picture gets a new one. The new
        // one is only stored here; the frame receives it when the command is done, and redo places
        // this same object again.
        m_newRepresentations.insert(
            frame.get(),
            shown && sameType(*shown, *content)
                ? representation
                : KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    }
    setItems(objects);
    return true;
}

std::shared_ptr<KPLContent>
VRNSetContentCmd::previousContentForShapeRepresentation(const KPLShapeRepresentation *frame) const
{
    // While the command is in effect, "previous" is what the frame showed before it. After an
    // undo, the given content is the previous one, whichever frame is asked about. In other states
    // there is no answer.
    switch (commandState()) {
    case VRNCommandStateLiveUpdated:
    case VRNCommandStateDone:
    case VRNCommandStateRedone:
        return m_oldContents.value(frame);
    case VRNCommandStateUndone:
        return m_content;
    default:
        return nullptr;
    }
}

bool VRNSetContentCmd::verifyArguments(platform::Error *error)
{
    if (!VRNContentPlacementCmd::verifyArguments(error))
        return false;
    const QList<KPLShapeRepresentationPtr> all = frames();
    if (all.isEmpty())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("shapeRepresentations"),
                                        QStringLiteral("no frame was given"));
    return verifyFramesAccept({all.first()}, m_content, error);
}

bool VRNSetContentCmd::doDirectModifications(platform::Error *error)
{
    return redoDirectModifications(error);
}

bool VRNSetContentCmd::redoDirectModifications(platform::Error *)
{
    // What the representations show now is what undo gives back; taken
    // before any changes, since the frames of one chain show one content.
    const QList<KPLShapeRepresentationPtr> all = frames();
    // Two passes are needed. If A and B are chained and show X, a single pass would give A the new
    // content first, then read that same content from B and record it as B's old one, so undo
    // could not bring back X.
    for (const KPLShapeRepresentationPtr &frame : all) {
        const auto newOne = newRepresentationOf(frame.get());
        // Only reused representations need this: a replaced one is kept as an object in the old
        // representations, together with whatever it shows.
        if (newOne && newOne == oldRepresentationOf(frame.get()))
            if (const auto shown = newOne->content())
                m_oldContents.insert(frame.get(), shown);
    }
    for (const KPLShapeRepresentationPtr &frame : all) {
        const auto oldOne = oldRepresentationOf(frame.get());
        const auto newOne = newRepresentationOf(frame.get());
        if (newOne && newOne == oldOne) {
            // On the first do there is no recorded state for the frame, so the fallback m_content
            // is set. After an undo, the content recorded there is set, which may be a different
            // object.
            newOne->setContent(m_shownContents.value(frame.get(), m_content));
        } else if (newOne != oldOne) {
            frame->setContentRepresentation(newOne);
        }
    }
    return true;
}

bool VRNSetContentCmd::undoDirectModifications(platform::Error *)
{
    // Later commands may have merged other contents into the new content,
    // or handed its text on to another content object: redo gives back what
    // the representations show now.
    const QList<KPLShapeRepresentationPtr> all = frames();
    // Recorded in a separate pass for the same reason as in redo: restoring one frame of a chain
    // changes what the others show.
    for (const KPLShapeRepresentationPtr &frame : all) {
        const auto newOne = newRepresentationOf(frame.get());
        if (newOne && newOne == oldRepresentationOf(frame.get()))
            if (const auto shown = newOne->content())
                m_shownContents.insert(frame.get(), shown);
    }
    for (const KPLShapeRepresentationPtr &frame : all) {
        const auto oldOne = oldRepresentationOf(frame.get());
        const auto newOne = newRepresentationOf(frame.get());
        if (newOne && newOne == oldOne) {
            // Reuse presupposes that the frame showed a content, so a record exists; the check
            // keeps a null content from being set.
            if (const auto oldContent = m_oldContents.value(frame.get()))
                newOne->setContent(oldContent);
        } else if (newOne != oldOne) {
            frame->setContentRepresentation(oldOne);
        }
    }
    return true;
}

bool VRNSetContentCmd::processFollowUpCommands(platform::Error *error)
{
    // The first argument is false here and true in VRNSetContentRepresentationCmd: with adjust
    // rule 0 this command leaves the adjustment out.
    if (!processAdjustment(false, m_makeProportional, error))
        return false;
    // Comes last, so the handler meets frames that are already adjusted. It receives the command
    // itself and can ask it for the previous contents. A content without a handler needs no
    // answer.
    if (KPLContentTypeHandler *handler = m_content->contentTypeHandler())
        handler->didSetContentUsingCommand(this);
    return true;
}
