#pragma once

#include "Foundation/UndoManager.h"

#include <memory>

// Registers the inverse of a direct model change on a document's undo
// manager (target: the document, compared by identity only). The action
// holds the manager weakly and runs the operation with it while it lives,
// so the operation can register its own inverse for redo; the manager
// carries the step's action name over to that step.
template <typename Operation>
void KPLRegisterUndoInverse(platform::UndoManager &undoManager, const void *document,
                            Operation operation)
{
    undoManager.registerUndo(document, [manager = undoManager.weak_from_this(), operation] {
        if (auto live = std::static_pointer_cast<platform::UndoManager>(manager.lock()))
            operation(*live);
    });
}
