#pragma once

#include "Dialogs/VRNDocumentSettingsDialog/VRNDocumentSettingsDialog.h"

namespace platform {
class PopUpButton;
}

// The dialog of guides and smart guides: guides drawn in front, smart
// guides at centres and at edges, and the colours of guides, page guides,
// column guides and smart guides. With a view model it edits that document
// (undo name "DocumentGuides" of its string table), without one the
// new-document defaults.
class VRNHelplineDialogs : public VRNDocumentSettingsDialog
{
    PLATFORM_OBJECT(VRNHelplineDialogs, VRNDocumentSettingsDialog)

public:
    // The smart-guide options: bit 1 at centres, bit 2 at edges.
    static constexpr quint64 SmartGuidesAtCenters = 1;
    static constexpr quint64 SmartGuidesAtEdges = 2;

    static std::shared_ptr<VRNHelplineDialogs> documentGuidesEditor();
    static std::shared_ptr<VRNHelplineDialogs>
    createWithDocumentViewModel(const std::shared_ptr<KPLDocController> &viewModel);
    static signed char
    runModalWithDocumentViewModel(const std::shared_ptr<KPLDocController> &viewModel);
    static void beginSheetModalForWindow(const std::shared_ptr<platform::Window> &window,
                                         const std::shared_ptr<KPLDocController> &viewModel,
                                         std::function<void(long)> completionHandler);
    using VRNDocumentSettingsDialog::beginSheetModalForWindow;

    std::shared_ptr<platform::PopUpButton> helplineColorPopUp() const { return m_colorPopUps[0]; }
    std::shared_ptr<platform::PopUpButton> pageHelplineColorPopUp() const
    {
        return m_colorPopUps[1];
    }
    std::shared_ptr<platform::PopUpButton> pageColumnHelplineColorPopUp() const
    {
        return m_colorPopUps[2];
    }
    std::shared_ptr<platform::PopUpButton> smartGuidesColorPopUp() const
    {
        return m_colorPopUps[3];
    }
    std::shared_ptr<platform::Button> showSmartGuidesAtCenterButton() const
    {
        return m_centerButton;
    }
    std::shared_ptr<platform::Button> showSmartGuidesAtEdgesButton() const { return m_edgesButton; }
    std::shared_ptr<platform::Button> drawInFrontButton() const { return m_drawInFrontButton; }

protected:
    void loadWindow() override;
    void updateGUI() override;
    void writeToDocument(KPLDocController &viewModel) override;
    void writeToDefaults() override;
    QString commandSequenceName() const override;
    QString stringTable() const override { return QStringLiteral("VRNHelplineDialogsAdditional"); }

private:
    quint64 smartGuidesOptions() const;

    std::shared_ptr<platform::PopUpButton> m_colorPopUps[4];
    std::shared_ptr<platform::Button> m_centerButton;
    std::shared_ptr<platform::Button> m_edgesButton;
    std::shared_ptr<platform::Button> m_drawInFrontButton;
};
