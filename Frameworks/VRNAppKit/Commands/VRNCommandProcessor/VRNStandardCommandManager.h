#pragma once

#include "VRNCommandManager.h"

#include "Runtime/Error.h"

#include <functional>

// The recording rules of a command manager, for the document and the
// application to build on: commands are done and registered with the undo
// manager, one undo action per command; a command that processes follow-up
// commands from inside its do step is recorded after them, unless it has
// finished its direct changes first.
//
// The class implementing it must also derive from platform::Object (commands
// reach their manager as an object). Ownership runs one way: the manager owns
// its undo manager, the undo actions own their commands, and both the actions
// and the commands reach the manager weakly, so dropping the last outside
// reference to the manager frees it with its undo stack.
class VRNStandardCommandManager : public VRNCommandManager
{
public:
    using ErrorPresenter = std::function<void(const platform::Error &error)>;

    explicit VRNStandardCommandManager(platform::UndoManagerPtr undoManager);

    bool doCommand(const VRNCommandPtr &command, platform::Error *error) override;
    bool undo(const VRNCommandPtr &command, platform::Error *error) override;
    bool redo(const VRNCommandPtr &command, platform::Error *error) override;
    bool executeImmediate(const VRNCommandPtr &command, platform::Error *error) override;
    bool executeWithLiveUpdate(const VRNCommandPtr &command, platform::Error *error) override;
    bool undoLiveUpdate(const VRNCommandPtr &command, platform::Error *error) override;
    bool redoLiveUpdate(const VRNCommandPtr &command, platform::Error *error) override;

    void disableUndoRegistration() override;
    void enableUndoRegistration() override;
    bool isUndoRegistrationEnabled() const override;

    VRNCommandTargetDocument *targetDocument() const override { return nullptr; }
    // Not allowed: a manager's document is itself or none.
    void setTargetDocument(VRNCommandTargetDocument *document);
    // The undo manager given at construction; a class whose undo manager
    // lives elsewhere (a platform document makes its own) answers that one,
    // and the rules above use whatever this answers.
    platform::UndoManagerPtr undoManager() const override { return m_undoManager; }

    // How an undo or redo that fails when the undo manager performs it is
    // shown to the user; without one the failure is logged.
    void setErrorPresenter(ErrorPresenter presenter) { m_errorPresenter = std::move(presenter); }

private:
    enum class Step { Undo, Redo };
    void registerStep(const VRNCommandPtr &command, Step step);
    void registerUndo(const VRNCommandPtr &command);
    void registerRedo(const VRNCommandPtr &command);
    void presentError(const platform::Error &error) const;

    platform::UndoManagerPtr m_undoManager;
    QList<VRNCommandPtr> m_commandStack;
    ErrorPresenter m_errorPresenter;
};
