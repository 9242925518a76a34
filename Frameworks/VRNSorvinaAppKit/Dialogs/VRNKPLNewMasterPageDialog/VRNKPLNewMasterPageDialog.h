#pragma once

#include "Dialogs/VRNDialogForm/VRNDialogFormController.h"
#include "Dialogs/VRNDialogForm/VRNPageFormatChoice.h"
#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPage.h"

#include <memory>

class VRNNumberField;
class KPLPageLayoutManager;

namespace platform {
class Button;
class PopUpButton;
class Stepper;
class TextField;
} // namespace platform

// The new-master-page form: name, colour label, page format (the standard
// formats with the orientation, or a size of the user's own), number of
// pages with the counts of left and right pages beside it (shown only),
// borders and columns. Its values and rules are a VRNKPLNewMasterPage; OK
// applies them. Shown modally in a VRNAbstractDialogWindowController. Main
// thread.
class VRNKPLNewMasterPageDialog : public VRNDialogFormController
{
    PLATFORM_OBJECT(VRNKPLNewMasterPageDialog, VRNDialogFormController)

public:
    VRNKPLNewMasterPageDialog();
    static std::shared_ptr<VRNKPLNewMasterPageDialog>
    createForMasterPageManager(const std::shared_ptr<KPLPageLayoutManager> &masterPageManager);
    // Runs the form modally: the modal response (ModalResponseStop on OK).
    static long
    showAddMasterPageDialogForMasterPageManager(const std::shared_ptr<KPLPageLayoutManager> &m);

    bool commitEditing() override;
    std::shared_ptr<platform::View> initialFirstResponder() const override;
    const VRNKPLNewMasterPage &form() const { return m_form; }

    // The pages field or its stepper: the other takes the value, and the
    // left and right counts follow.
    void pagesFieldChanged(platform::Object *sender);
    // The left or right stepper: that count is set, the other takes the
    // rest of the pages.
    void leftRightPagesChanged(platform::Object *sender);
    // A standard format chosen: its size (the user-defined entry changes
    // nothing).
    void formatPopUpChanged(platform::Object *sender);
    // Either orientation button swaps width and height.
    void directionChanged(platform::Object *sender);
    void sizeFieldChanged(platform::Object *sender);

    std::shared_ptr<platform::TextField> nameField() const { return m_name; }
    std::shared_ptr<platform::PopUpButton> labelPopUp() const { return m_label; }
    std::shared_ptr<VRNNumberField> pagesField() const { return m_pages; }
    std::shared_ptr<platform::Stepper> pagesStepper() const { return m_pagesStepper; }
    std::shared_ptr<VRNNumberField> leftPagesField() const { return m_leftPages; }
    std::shared_ptr<platform::Stepper> leftPagesStepper() const { return m_leftPagesStepper; }
    std::shared_ptr<VRNNumberField> rightPagesField() const { return m_rightPages; }
    std::shared_ptr<platform::Stepper> rightPagesStepper() const { return m_rightPagesStepper; }
    std::shared_ptr<platform::PopUpButton> formatPopUp() const { return m_format.popUp(); }
    std::shared_ptr<VRNNumberField> widthField() const { return m_format.widthField(); }
    std::shared_ptr<VRNNumberField> heightField() const { return m_format.heightField(); }
    std::shared_ptr<platform::Button> portraitButton() const { return m_format.portraitButton(); }
    std::shared_ptr<platform::Button> landscapeButton() const { return m_format.landscapeButton(); }

protected:
    void loadView() override;

private:
    void fillFields();
    void readFields();
    void showPageCounts();

    VRNKPLNewMasterPage m_form;
    std::shared_ptr<platform::TextField> m_name;
    std::shared_ptr<platform::PopUpButton> m_label;
    VRNPageFormatChoice m_format;
    std::shared_ptr<VRNNumberField> m_pages;
    std::shared_ptr<platform::Stepper> m_pagesStepper;
    std::shared_ptr<VRNNumberField> m_leftPages;
    std::shared_ptr<platform::Stepper> m_leftPagesStepper;
    std::shared_ptr<VRNNumberField> m_rightPages;
    std::shared_ptr<platform::Stepper> m_rightPagesStepper;
    VRNPageEdgeFields m_borders;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<VRNNumberField> m_gutter;
};
