#pragma once

#include "Dialogs/VRNDialogForm/VRNDialogFormController.h"
#include "Dialogs/VRNDialogForm/VRNPageFormatChoice.h"
#include "Dialogs/VRNKPLEditMasterPageDialog/VRNKPLEditMasterPages.h"

#include <memory>

class VRNNumberField;
class VRNDocument;

namespace platform {
class PopUpButton;
class TextField;
} // namespace platform

// The edit-master-page form: name, colour label, page size, margins and
// columns of master spreads. Its rules are a VRNKPLEditMasterPages: the
// changes of OK land in the sequence opened when the form showed, one undo
// step; Cancel aborts it. Shown modally in a
// VRNAbstractDialogWindowController. A domain whose pages keep their
// product's size derives from it, names its own texts, leaves the size out
// and may edit fewer spreads at a time. Main thread.
class VRNKPLEditMasterPageDialog : public VRNDialogFormController
{
    PLATFORM_OBJECT(VRNKPLEditMasterPageDialog, VRNDialogFormController)

public:
    VRNKPLEditMasterPageDialog();
    // Runs the form for the spreads' view models of the master sequence;
    // false with the error when the sequence could not end or abort.
    static bool editMasterPageContainerViewModels(
        const QList<platform::ObjectPtr> &spreadViewModels,
        const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters, platform::Error *error);

    bool commitEditing() override;
    std::shared_ptr<platform::View> initialFirstResponder() const override;
    void discardEditing() override;
    std::shared_ptr<platform::TextField> nameField() const { return m_name; }
    std::shared_ptr<platform::PopUpButton> labelPopUp() const { return m_label; }
    std::shared_ptr<VRNNumberField> widthField() const { return m_format.widthField(); }
    std::shared_ptr<platform::PopUpButton> formatPopUp() const { return m_format.popUp(); }
    std::shared_ptr<platform::Button> portraitButton() const { return m_format.portraitButton(); }
    std::shared_ptr<platform::Button> landscapeButton() const { return m_format.landscapeButton(); }
    std::shared_ptr<VRNNumberField> topField() const { return m_borders.top; }

protected:
    // The form's words by their names: "Title", "Name", "Label", "Size",
    // "Top", "Bottom", "Left", "Right", "Inner", "Outer" (the sides of facing
    // pages), "Columns" and "Gutter".
    virtual QString text(const QString &which) const;
    // Whether the form offers the page size and its format.
    virtual bool offersPageSize() const { return true; }
    // Whether the form edits these spreads; when not, nothing is shown.
    virtual bool editsSpreads(const QList<platform::ObjectPtr> &spreadViewModels) const;
    // Runs a created form for the spreads (editMasterPageContainerViewModels
    // with the dialog given).
    static bool run(const std::shared_ptr<VRNKPLEditMasterPageDialog> &dialog,
                    const QList<platform::ObjectPtr> &spreadViewModels,
                    const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters,
                    platform::Error *error);

    void loadView() override;

private:
    void fillFields();
    // A standard format chosen, a size typed, an orientation button clicked:
    // the fields and the format pop-up show the new size, which OK applies.
    void formatPopUpChanged(platform::Object *sender);
    void sizeFieldChanged(platform::Object *sender);
    void directionChanged(platform::Object *sender);

    VRNKPLEditMasterPages m_form;
    std::weak_ptr<VRNDocument> m_document;
    platform::Error m_finishError;
    bool m_finished = false;
    bool m_finishedWell = true;
    std::shared_ptr<platform::TextField> m_name;
    std::shared_ptr<platform::PopUpButton> m_label;
    VRNPageFormatChoice m_format;
    VRNPageEdgeFields m_borders;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<VRNNumberField> m_gutter;
};
