#pragma once

#include "Dialogs/VRNDocumentSettingsDialog/VRNDocumentSettingsDialog.h"

class VRNNumberField;

namespace platform {
class PopUpButton;
}

// The dialog of the document grid: cell width and height (in the page unit,
// kept in points), horizontal and vertical subdivisions, drawn in front of
// the contents, and its colour. With a view model it edits that document
// (undo name "DocumentGrid" of its string table), without one the
// new-document defaults.
class VRNDocumentGridEditor : public VRNDocumentSettingsDialog
{
    PLATFORM_OBJECT(VRNDocumentGridEditor, VRNDocumentSettingsDialog)

public:
    // A dialog for the new-document defaults, not yet shown.
    static std::shared_ptr<VRNDocumentGridEditor> documentGridEditor();
    static std::shared_ptr<VRNDocumentGridEditor>
    createWithDocumentViewModel(const std::shared_ptr<KPLDocController> &viewModel);
    // Shows the dialog modally and applies on OK: the return code.
    static signed char
    runModalWithDocumentViewModel(const std::shared_ptr<KPLDocController> &viewModel);
    // Shows it as a sheet; on OK the changes are applied before the handler
    // (required) gets the return code.
    static void beginSheetModalForWindow(const std::shared_ptr<platform::Window> &window,
                                         const std::shared_ptr<KPLDocController> &viewModel,
                                         std::function<void(long)> completionHandler);
    using VRNDocumentSettingsDialog::beginSheetModalForWindow;

    std::shared_ptr<VRNNumberField> horWidth() const { return m_horWidth; }
    std::shared_ptr<VRNNumberField> verWidth() const { return m_verWidth; }
    std::shared_ptr<VRNNumberField> horSubdivisions() const { return m_horSubdivisions; }
    std::shared_ptr<VRNNumberField> verSubdivisions() const { return m_verSubdivisions; }
    std::shared_ptr<platform::PopUpButton> colorPopUp() const { return m_colorPopUp; }
    std::shared_ptr<platform::Button> drawInFrontButton() const { return m_drawInFrontButton; }

protected:
    void loadWindow() override;
    void updateGUI() override;
    void writeToDocument(KPLDocController &viewModel) override;
    void writeToDefaults() override;
    QString commandSequenceName() const override;
    QString stringTable() const override
    {
        return QStringLiteral("VRNDocumentGridEditorAdditional");
    }

private:
    std::shared_ptr<VRNNumberField> m_horWidth;
    std::shared_ptr<VRNNumberField> m_horSubdivisions;
    std::shared_ptr<VRNNumberField> m_verWidth;
    std::shared_ptr<VRNNumberField> m_verSubdivisions;
    std::shared_ptr<platform::PopUpButton> m_colorPopUp;
    std::shared_ptr<platform::Button> m_drawInFrontButton;
};
