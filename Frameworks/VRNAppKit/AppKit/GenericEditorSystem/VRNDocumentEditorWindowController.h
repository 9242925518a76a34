#pragma once

#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"

// The window controller of a document window: hands its document to every
// pane and lets the panes rebuild. Its frame is saved under
// "DefaultEditorWindow".
class VRNDocumentEditorWindowController : public VRNEditorWindowController
{
    PLATFORM_OBJECT(VRNDocumentEditorWindowController, VRNEditorWindowController)

    using VRNEditorWindowController::VRNEditorWindowController;

    // Every pane readies itself and schedules its rebuild.
    void setupWindowForDocument();
    void setDocument(const std::shared_ptr<platform::Document> &document) override;

protected:
    void editorWindowDidLoad() override;
};
