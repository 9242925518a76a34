#pragma once

#include "Dialogs/VRNDocumentPropertiesPanel/VRNDocumentPropertiesForm.h"

#include "Documents/WindowController.h"
#include "Interface/ControlTextEditingDelegate.h"

class VRNDocument;
namespace platform {
class MenuItem;
class TextField;
class Window;
} // namespace platform

// The one floating panel that shows and edits the title, author and comment
// of the document in the main window, with its creation and modification
// dates. It follows the main window: when another document window becomes
// main it shows that window's document (a burst of changes costs one
// update, of the last window), and nothing when no document window is main.
// What is typed is committed, as undoable commands on the document, when
// a field ends editing, when the panel switches documents, when it loses
// the keyboard and when the inspected window closes.
//
// A process-wide singleton: it holds the inspected document and windows
// weakly. Main thread.
class VRNDocumentPropertiesPanelController : public platform::WindowController,
                                             public platform::ControlTextEditingDelegate
{
    PLATFORM_OBJECT(VRNDocumentPropertiesPanelController, platform::WindowController)

public:
    static std::shared_ptr<VRNDocumentPropertiesPanelController> sharedController();
    ~VRNDocumentPropertiesPanelController() override;

    std::shared_ptr<VRNDocument> inspectedDocument() const { return m_form.inspectedDocument(); }
    const VRNDocumentPropertiesForm &form() const { return m_form; }
    // Shows the document (null or another kind of object: nothing).
    void inspectDocument(const platform::ObjectPtr &document);
    // Commits what is typed in the fields.
    void commitEditing();

    void toggleDocumentPropertiesPanel(platform::Object *sender);
    // The panel's window identifier ("DocumentProperties"); window
    // restoration hands the shared panel back for it.
    static QString defaultWindowIdentifier();
    static void registerRestorationClass();
    bool validateMenuItem(platform::MenuItem &item);

    std::shared_ptr<platform::TextField> titleField() const { return m_title; }
    std::shared_ptr<platform::TextField> authorField() const { return m_author; }
    std::shared_ptr<platform::TextField> commentField() const { return m_comment; }
    std::shared_ptr<platform::TextField> creationDateField() const { return m_created; }
    std::shared_ptr<platform::TextField> modificationDateField() const { return m_modified; }

    void controlTextDidChange(platform::Control &control, platform::TextView &editor) override;
    void controlTextDidEndEditing(platform::Control &control, platform::TextView &editor,
                                  platform::TextMovement movement) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void inspectWindow(const std::shared_ptr<platform::Window> &window, bool queued);
    void showValues();
    void startListening();

    VRNDocumentPropertiesForm m_form;
    std::weak_ptr<platform::Window> m_lastWindowAskedToInspect;
    std::weak_ptr<platform::Window> m_lastMainWindowBeforeAppSwitch;
    bool m_inspectionQueued = false;
    bool m_listening = false;
    bool m_showingValues = false;
    std::shared_ptr<platform::TextField> m_title;
    std::shared_ptr<platform::TextField> m_author;
    std::shared_ptr<platform::TextField> m_comment;
    std::shared_ptr<platform::TextField> m_created;
    std::shared_ptr<platform::TextField> m_modified;
};
