#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPage.h"

#include "Documents/ViewController.h"

#include <memory>

class VRNNumberField;
class KPLPageLayoutManager;

namespace platform {
class PopUpButton;
class TextField;
} // namespace platform

// The new-master-page form: name, colour label, page size, number of pages
// (the counts of left and right pages shown beside it), borders and
// columns. Its values and rules are a VRNKPLNewMasterPage; OK applies them.
// Shown modally in a VRNAbstractDialogWindowController. Main thread.
class VRNKPLNewMasterPageDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(VRNKPLNewMasterPageDialog, platform::ViewController)

public:
    static std::shared_ptr<VRNKPLNewMasterPageDialog>
    createForMasterPageManager(const std::shared_ptr<KPLPageLayoutManager> &masterPageManager);
    // Runs the form modally: the modal response (ModalResponseStop on OK).
    static long
    showAddMasterPageDialogForMasterPageManager(const std::shared_ptr<KPLPageLayoutManager> &m);

    bool commitEditing() override;
    std::shared_ptr<platform::View> initialFirstResponder() const override;
    const VRNKPLNewMasterPage &form() const { return m_form; }
    void pagesFieldChanged(platform::Object *sender);

    std::shared_ptr<platform::TextField> nameField() const { return m_name; }
    std::shared_ptr<platform::PopUpButton> labelPopUp() const { return m_label; }
    std::shared_ptr<VRNNumberField> pagesField() const { return m_pages; }
    std::shared_ptr<VRNNumberField> widthField() const { return m_width; }
    std::shared_ptr<VRNNumberField> heightField() const { return m_height; }

protected:
    void loadView() override;

private:
    void fillFields();
    void readFields();

    VRNKPLNewMasterPage m_form;
    std::shared_ptr<platform::TextField> m_name;
    std::shared_ptr<platform::PopUpButton> m_label;
    std::shared_ptr<VRNNumberField> m_width;
    std::shared_ptr<VRNNumberField> m_height;
    std::shared_ptr<VRNNumberField> m_pages;
    std::shared_ptr<platform::TextField> m_sides;
    std::shared_ptr<VRNNumberField> m_top;
    std::shared_ptr<VRNNumberField> m_bottom;
    std::shared_ptr<VRNNumberField> m_left;
    std::shared_ptr<VRNNumberField> m_right;
    std::shared_ptr<platform::TextField> m_leftLabel;
    std::shared_ptr<platform::TextField> m_rightLabel;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<VRNNumberField> m_gutter;
};
