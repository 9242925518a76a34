#pragma once

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"

// The window controller of a document window: hands its document to every
// pane and lets the panes rebuild. Its frame is saved under
// "DefaultEditorWindow". The edit-mode manager hands it the active mode's
// cursor, which every pane shows over its document.
class VRNDocumentEditorWindowController : public VRNEditorWindowController,
                                          public VRNDocumentCursorClient
{
    PLATFORM_OBJECT(VRNDocumentEditorWindowController, VRNEditorWindowController)

    using VRNEditorWindowController::VRNEditorWindowController;

    // Every pane readies itself and schedules its rebuild.
    void setupWindowForDocument();
    void setDocument(const std::shared_ptr<platform::Document> &document) override;
    void setDocumentCursor(const std::shared_ptr<platform::Cursor> &cursor) override;

protected:
    void editorWindowDidLoad() override;
};
