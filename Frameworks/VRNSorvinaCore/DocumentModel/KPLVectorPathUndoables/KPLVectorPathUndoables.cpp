/*
 * Undoable edits of a vector path: each function changes the path and registers an inverse that
 * calls back into this namespace, so running the inverse registers the opposite step in turn.
 * Inserting and removing an element are each other's inverse as long as the element count moves by
 * exactly one; otherwise the whole earlier path is restored. The inverses hold the path strongly
 * but carry the document as a bare pointer. The overloads taking a document fetch its undo manager
 * and forward to the others.
 */
#include "KPLVectorPathUndoables.h"

#include "DocumentModel/KPLUndoRegistration/KPLUndoRegistration.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

namespace KPLVectorPathUndoables {

namespace {

// The rebuild did more than the one element (a close skipped, a move the
// path put after a close): undo puts the whole path back.
void registerRestore(platform::UndoManager &undoManager, const void *document,
                     const KPLVectorPathPtr &vectorPath, const platform::BezierPath &before)
{
    const platform::BezierPath after = vectorPath->bezierPath();
    if (after == before)
        return;
    // Passing after as the old path lets the undo register a step back to it, which makes the
    // redo.
    KPLRegisterUndoInverse(undoManager, document, [=](platform::UndoManager &manager) {
        setBezierPath(manager, document, vectorPath, before, after);
    });
}

} // namespace

void setBezierPath(platform::UndoManager &undoManager, const void *document,
                   const KPLVectorPathPtr &vectorPath, const platform::BezierPath &path,
                   const platform::BezierPath &oldPath)
{
    // The comparison is between the two arguments, not with the path held, so the caller must pass
    // the path's real current state as oldPath; undo restores exactly that value.
    if (!vectorPath || path == oldPath)
        return;
    KPLRegisterUndoInverse(undoManager, document, [=](platform::UndoManager &manager) {
        setBezierPath(manager, document, vectorPath, oldPath, path);
    });
    vectorPath->setBezierPath(path);
}

bool insertPathElementDesc(platform::UndoManager &undoManager, const void *document,
                           const KPLVectorPathPtr &vectorPath,
                           const KPLPathElementDescriptor &descriptor, int index,
                           platform::Error *error)
{
    if (!vectorPath)
        return false;
    // Must be a copy: bezierPath() returns a reference to the held path, which the insertion
    // rebuilds.
    const platform::BezierPath before = vectorPath->bezierPath();
    if (!vectorPath->insertPathElementDesc(descriptor, index, error))
        return false;
    // With 4 elements before and 5 after, removing at index is the exact inverse. An index beyond
    // the end leaves 4, and registerRestore then registers nothing if the rebuilt path equals the
    // old one.
    if (vectorPath->elementCount() == before.elementCount() + 1)
        KPLRegisterUndoInverse(undoManager, document, [=](platform::UndoManager &manager) {
            removePathElementAtIndex(manager, document, vectorPath, index);
        });
    else
        registerRestore(undoManager, document, vectorPath, before);
    return true;
}

bool removePathElementAtIndex(platform::UndoManager &undoManager, const void *document,
                              const KPLVectorPathPtr &vectorPath, int index, platform::Error *error)
{
    if (!vectorPath)
        return false;
    const platform::BezierPath before = vectorPath->bezierPath();
    // An index outside the path removes nothing, so there is nothing to put back.
    const bool removesElement = index >= 0 && index < vectorPath->elementCount();
    KPLPathElementDescriptor removed = KPLEmptyPathElementDescriptor;
    // The element has to be read before it is removed, and reading an index outside the path would
    // throw. Its points are in shown coordinates, the form insertPathElementDesc expects when undo
    // puts it back.
    if (removesElement) {
        platform::Point points[3];
        removed.elementType = quint64(vectorPath->elementAtIndexAssociatedPoints(index, points));
        std::copy(points, points + platform::BezierPath::pointCount(removed.kind()),
                  removed.points);
    }
    if (!vectorPath->removePathElementAtIndex(index, error))
        return false;
    if (!removesElement)
        return true;
    // Going from 5 elements to 4 means just this one went, so reinserting it at the same index is
    // enough.
    if (vectorPath->elementCount() == before.elementCount() - 1)
        KPLRegisterUndoInverse(undoManager, document, [=](platform::UndoManager &manager) {
            insertPathElementDesc(manager, document, vectorPath, removed, index);
        });
    else
        registerRestore(undoManager, document, vectorPath, before);
    return true;
}

void setElementDescriptor(platform::UndoManager &undoManager, const void *document,
                          const KPLVectorPathPtr &vectorPath,
                          const KPLPathElementDescriptor &descriptor, int index)
{
    if (!vectorPath)
        return;
    // Read before the write below. Since a write changes points but not the element's kind, this
    // descriptor still matches the element when undo writes it back.
    const KPLPathElementDescriptor previous = vectorPath->elementDescriptorAtIndex(index);
    KPLRegisterUndoInverse(undoManager, document, [=](platform::UndoManager &manager) {
        setElementDescriptor(manager, document, vectorPath, previous, index);
    });
    vectorPath->setElementDescriptor(descriptor, index);
}

void setBezierPath(VRNDocument &document, const KPLVectorPathPtr &vectorPath,
                   const platform::BezierPath &path, const platform::BezierPath &oldPath)
{
    // Without an undo manager the path stays unchanged, so no edit is made that could not be
    // undone.
    if (const platform::UndoManagerPtr undoManager = document.undoManager())
        setBezierPath(*undoManager, &document, vectorPath, path, oldPath);
}

bool insertPathElementDesc(VRNDocument &document, const KPLVectorPathPtr &vectorPath,
                           const KPLPathElementDescriptor &descriptor, int index,
                           platform::Error *error)
{
    // A document without an undo manager gives false with error left unfilled, so callers can't
    // count on a message with every failure.
    const platform::UndoManagerPtr undoManager = document.undoManager();
    return undoManager &&
           insertPathElementDesc(*undoManager, &document, vectorPath, descriptor, index, error);
}

bool removePathElementAtIndex(VRNDocument &document, const KPLVectorPathPtr &vectorPath, int index,
                              platform::Error *error)
{
    const platform::UndoManagerPtr undoManager = document.undoManager();
    return undoManager &&
           removePathElementAtIndex(*undoManager, &document, vectorPath, index, error);
}

void setElementDescriptor(VRNDocument &document, const KPLVectorPathPtr &vectorPath,
                          const KPLPathElementDescriptor &descriptor, int index)
{
    if (const platform::UndoManagerPtr undoManager = document.undoManager())
        setElementDescriptor(*undoManager, &document, vectorPath, descriptor, index);
}

} // namespace KPLVectorPathUndoables
