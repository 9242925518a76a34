/*
 * Holds the do, undo and follow-up steps shared by commands that merge outlines into the first
 * frame. Subclasses fill in the old and new shapes; the direct steps swap them on the first frame,
 * and the follow-up step removes the remaining frames.
 */
#include "VRNOutlineMergeCmd.h"

#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(VRNOutlineMergeCmd, [](platform::Class &) {})

QList<KPLShapeRepresentationPtr> VRNOutlineMergeCmd::shapeItems() const
{
    QList<KPLShapeRepresentationPtr> frames;
    // The named list lives for the whole loop and, being const, is not detached by the iteration.
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all)
        if (auto frame = platform::cachedPointerCast<KPLShapeRepresentation>(item))
            frames.append(frame);
    return frames;
}

KPLShapeRepresentationPtr VRNOutlineMergeCmd::firstFrame() const
{
    const QList<platform::ObjectPtr> all = items();
    return all.isEmpty() ? nullptr
                         : platform::cachedPointerCast<KPLShapeRepresentation>(all.first());
}

bool VRNOutlineMergeCmd::undoDirectModifications(platform::Error *)
{
    const KPLShapeRepresentationPtr frame = firstFrame();
    // Fails without touching the frame when preparation stored no old shape.
    if (!frame || !m_oldVectorShape)
        return false;
    frame->setShape(m_oldVectorShape);
    return true;
}

bool VRNOutlineMergeCmd::redoDirectModifications(platform::Error *)
{
    const KPLShapeRepresentationPtr frame = firstFrame();
    if (!frame || !m_newVectorShape)
        return false;
    frame->setShape(m_newVectorShape);
    return true;
}

bool VRNOutlineMergeCmd::processFollowUpCommands(platform::Error *error)
{
    const QList<platform::ObjectPtr> frames = items();
    // A single frame has nothing to remove, and the direct modification has already set its shape.
    if (frames.size() < 2)
        return true;
    // Starts at 1 because the first frame stays and carries the result. The first failed removal
    // ends the step before the shape command runs.
    for (qsizetype i = 1; i < frames.size(); ++i)
        if (!VRNRemoveSubRepresentationCmd::processRemovalOf(
                platform::cachedPointerCast<KPLRepresentation>(frames.at(i)), true, error))
            return false;
    return VRNSetShapeCmd::processWithShape(m_newVectorShape, {firstFrame()}, error);
}

void VRNOutlineMergeCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("shape")});
    VRNFollowUpCommand::doNotify();
}
