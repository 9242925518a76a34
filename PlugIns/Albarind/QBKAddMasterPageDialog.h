#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"
#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPage.h"

#include "Documents/ViewController.h"

#include <memory>

class VRNDocument;
class VRNNumberField;

namespace platform {
class PopUpButton;
class TextField;
} // namespace platform

// The photo-book add master spread form: name, colour label, borders and
// columns. The page size is the product's (the format pop-up offers that one
// size) and the spread has one page for the single-page products 7 to 10,
// two for every other product. OK stores the borders and columns as the
// document's defaults for new pages and appends the spread as one undoable
// command; its unique name and label are set on it outside the undo
// history. Shown modally in a VRNAbstractDialogWindowController. Main thread.
class QBKAddMasterPageDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(QBKAddMasterPageDialog, platform::ViewController)

public:
    // Fills the form for the document's product: false when the document
    // names no product.
    static bool prepareForm(VRNDocument &document, VRNKPLNewMasterPage *form);
    // Null when the document names no product.
    static std::shared_ptr<QBKAddMasterPageDialog>
    createForDocument(const std::shared_ptr<VRNDocument> &document);
    // Beeps and shows nothing for a document without a product.
    static bool showForDocument(const std::shared_ptr<VRNDocument> &document);

    bool commitEditing() override;
    std::shared_ptr<platform::View> initialFirstResponder() const override;
    // The form with the fields' values.
    VRNKPLNewMasterPage values() const;

    std::shared_ptr<platform::TextField> nameField() const { return m_name; }
    std::shared_ptr<platform::PopUpButton> labelPopUp() const { return m_label; }
    std::shared_ptr<platform::PopUpButton> formatPopUp() const { return m_format; }
    std::shared_ptr<VRNNumberField> topField() const { return m_borders.top; }
    std::shared_ptr<VRNNumberField> columnsField() const { return m_columns; }

protected:
    void loadView() override;

private:
    void fillFields();

    std::weak_ptr<VRNDocument> m_document;
    VRNKPLNewMasterPage m_form;
    std::shared_ptr<platform::TextField> m_name;
    std::shared_ptr<platform::PopUpButton> m_label;
    std::shared_ptr<platform::PopUpButton> m_format;
    VRNPageEdgeFields m_borders;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<VRNNumberField> m_gutter;
};
