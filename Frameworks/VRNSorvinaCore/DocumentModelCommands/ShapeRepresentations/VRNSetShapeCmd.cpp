/*
 * Replaces the outlines of frames while keeping enough to switch back and forth exactly.
 * Preparation stores the source, either a copied shape or a shape-list entry, along with each
 * frame's present shape and transform prefix. The new outlines are made only when the command is
 * first done, and are then kept in lists that run parallel to the frames. Whether those lists are
 * filled tells redo if it is making outlines or putting them back.
 */
#include "VRNSetShapeCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "KPLVectorShapeServer/KPLVectorShapeListEntry.h"

#include "Commands/ApplicationCommands.h"

PLATFORM_DEFINE_CLASS(VRNSetShapeCmd, [](platform::Class &) {})

QString VRNSetShapeCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("SetShape"),
                                           QStringLiteral("KPLShapeRepresentationCMDs"));
    return name.text();
}

bool VRNSetShapeCmd::prepareWithShape(const std::shared_ptr<KPLVectorShape> &shape,
                                      const QList<KPLShapeRepresentationPtr> &frames,
                                      platform::Error *error)
{
    if (!shape || !shape->isValid())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("shape"),
                                        QStringLiteral("it is no valid outline"));
    // The frames are checked before the source is replaced, so a refusal here leaves the earlier
    // source in place.
    if (!prepareFrames(frames, error))
        return false;
    // Copied so that later edits to the caller's shape don't reach the command between preparation
    // and the first do.
    m_newShape = std::static_pointer_cast<KPLVectorShape>(shape->copy());
    // Exactly one source may be set. newOutlineFor looks at the entry first, so an entry left from
    // an earlier preparation would win over the new shape.
    m_shapeListEntry = nullptr;
    return true;
}

bool VRNSetShapeCmd::prepareWithShapeListEntry(
    const std::shared_ptr<KPLVectorShapeListEntry> &entry,
    const QList<KPLShapeRepresentationPtr> &frames, platform::Error *error)
{
    if (!entry)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("shapeListEntry"),
                                        QStringLiteral("there is no entry"));
    if (!prepareFrames(frames, error))
        return false;
    m_newShape = nullptr;
    m_shapeListEntry = entry;
    return true;
}

bool VRNSetShapeCmd::prepareFrames(const QList<KPLShapeRepresentationPtr> &frames,
                                   platform::Error *error)
{
    QList<platform::ObjectPtr> objects;
    m_oldShapes.clear();
    m_oldTransformPrefixes.clear();
    for (const KPLShapeRepresentationPtr &frame : frames) {
        if (!frame || !frame->shape())
            return VRNRefuseCommandArgument(error, className(),
                                            QStringLiteral("shapeRepresentations"),
                                            QStringLiteral("a frame has no shape"));
        objects.append(frame);
        // The shape is kept as the object itself, because undo has to return that same object,
        // while the prefix is copied so that moving the frame can't alter the record.
        m_oldShapes.append(frame->shape());
        m_oldTransformPrefixes.append(frame->transformPrefix()->copy());
    }
    // Empty lists mark the command as not yet done, so the next redo makes outlines for these
    // frames.
    m_newShapes.clear();
    m_newTransformPrefixes.clear();
    setItems(objects);
    return true;
}

std::shared_ptr<KPLVectorShape>
VRNSetShapeCmd::newOutlineFor(const KPLShapeRepresentation &frame) const
{
    // The size comes from the frame's own bounds, not from the transformed bounds that redo uses
    // to find the centre.
    if (m_shapeListEntry)
        return m_shapeListEntry->shapeWithSize(frame.bounds().size);
    // Each frame gets its own copy; with a shared one, a point edit in one frame would change the
    // outline of the others.
    return m_newShape ? std::static_pointer_cast<KPLVectorShape>(m_newShape->copy()) : nullptr;
}

bool VRNSetShapeCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // Doing has no code of its own beyond the check; redo recognises the first run by itself.
    return redo(error);
}

bool VRNSetShapeCmd::undo(platform::Error *)
{
    const QList<KPLShapeRepresentationPtr> frames = itemsOfClass<KPLShapeRepresentation>();
    for (qsizetype i = 0; i < frames.size() && i < m_oldShapes.size(); ++i) {
        const KPLShapeRepresentationPtr &frame = frames.at(i);
        frame->beginEditing();
        // A fresh copy goes to the frame so that the record stays intact for further rounds of
        // undo and redo. Carry takes the content and sub-representations back along with the
        // origin.
        frame->setTransformPrefix(m_oldTransformPrefixes.at(i)->copy(), KPLTransformMode::Carry);
        frame->setShape(m_oldShapes.at(i));
        frame->endEditing();
    }
    return true;
}

bool VRNSetShapeCmd::redo(platform::Error *error)
{
    // The first do makes each frame's outline; redo puts back those very
    // outlines and origins, which later commands (point edits) recorded.
    const QList<KPLShapeRepresentationPtr> frames = itemsOfClass<KPLShapeRepresentation>();
    // For three frames, 0 differs from 3 on the first run and 3 equals 3 on later ones. Without
    // frames the sizes are equal at once, and the command succeeds without doing anything.
    const bool first = m_newShapes.size() != frames.size();
    QList<std::shared_ptr<KPLVectorShape>> outlines;
    if (first) {
        // Every outline is made before any frame changes: an entry whose
        // creator makes none leaves all frames as they are.
        for (const KPLShapeRepresentationPtr &frame : frames) {
            auto outline = newOutlineFor(*frame);
            // Refusing at this point is harmless to the document, as no frame has begun editing
            // yet.
            if (!outline || !outline->isValid())
                return VRNRefuseCommandArgument(error, className(),
                                                QStringLiteral("shapeListEntry"),
                                                QStringLiteral("it makes no outline"));
            outlines.append(outline);
        }
        m_newShapes.clear();
        m_newTransformPrefixes.clear();
    }
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const KPLShapeRepresentationPtr &frame = frames.at(i);
        frame->beginEditing();
        if (first) {
            // Has to be read before setShape, since the new outline changes the bounds. With
            // bounds from x 100 to 300 and y 50 to 150, the origin moves to (200, 100).
            const platform::Rect bounds = frame->transformedBounds();
            frame->translateTo({bounds.midX(), bounds.midY()}, KPLTransformMode::Carry);
            m_newShapes.append(outlines.at(i));
            // Taken after the move, so redo can restore the new origin directly. It could not be
            // computed again from the bounds with certainty once the frame has been changed and
            // restored.
            m_newTransformPrefixes.append(frame->transformPrefix()->copy());
        } else {
            frame->setTransformPrefix(m_newTransformPrefixes.at(i)->copy(),
                                      KPLTransformMode::Carry);
        }
        // Both branches meet here with the shape list filled. The frame gets the stored object
        // itself, not a copy, so its identity survives undo and redo.
        frame->setShape(m_newShapes.at(i));
        frame->endEditing();
    }
    return true;
}

void VRNSetShapeCmd::doNotify()
{
    // The frames' shape is announced first, then the base class adds its own notifications.
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("shape")});
    VRNModelCommand::doNotify();
}

bool VRNSetShapeCmd::processWithShape(const std::shared_ptr<KPLVectorShape> &shape,
                                      const QList<KPLShapeRepresentationPtr> &frames,
                                      platform::Error *error)
{
    return VRNAppKit::createAndProcessCommandOfClass(
        staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            // The cast relies on the command being created from staticClass(). An error in
            // preparation is reported through prepareError.
            return std::static_pointer_cast<VRNSetShapeCmd>(command)->prepareWithShape(
                shape, frames, prepareError);
        },
        error);
}
