#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

#include "Foundation/UndoManager.h"

class VRNCommandTargetDocument;

// What carries commands out and records them for undo: the document, or the
// application for commands aimed at no document. VRNStandardCommandManager
// implements the recording rules.
class VRNCommandManager
{
public:
    virtual ~VRNCommandManager() = default;

    // Does the command and records it for undo.
    virtual bool doCommand(const VRNCommandPtr &command, platform::Error *error) = 0;
    // Undoes a recorded command and registers its redo.
    virtual bool undo(const VRNCommandPtr &command, platform::Error *error) = 0;
    // Redoes an undone command and registers its undo.
    virtual bool redo(const VRNCommandPtr &command, platform::Error *error) = 0;
    // The steps alone, without recording.
    virtual bool executeImmediate(const VRNCommandPtr &command, platform::Error *error) = 0;
    virtual bool executeWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error) = 0;
    virtual bool undoLiveUpdate(const VRNCommandPtr &command, platform::Error *error) = 0;
    virtual bool redoLiveUpdate(const VRNCommandPtr &command, platform::Error *error) = 0;

    virtual void disableUndoRegistration() = 0;
    virtual void enableUndoRegistration() = 0;
    virtual bool isUndoRegistrationEnabled() const = 0;

    // The document itself, or null for the application.
    virtual VRNCommandTargetDocument *targetDocument() const = 0;
    virtual platform::UndoManagerPtr undoManager() const = 0;
};
