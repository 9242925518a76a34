#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNKPLEditMasterPageDialog/VRNKPLEditMasterPages.h"

#include "Documents/ViewController.h"

#include <memory>

class VRNNumberField;
class VRNDocument;

namespace platform {
class PopUpButton;
class TextField;
} // namespace platform

// The photo-book edit master spread form: name, colour label, borders and
// columns of one master spread; the page size follows the product and is not
// offered. Its rules are a VRNKPLEditMasterPages: the changes of OK land in
// the sequence opened when the form showed, one undo step; Cancel aborts it.
// Shown modally in a VRNAbstractDialogWindowController. Main thread.
class QBKEditMasterPageDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(QBKEditMasterPageDialog, platform::ViewController)

public:
    // Runs the form for one spread's view model of the master sequence; for
    // several spreads, or one without a spread, nothing is shown. False with
    // the error when the sequence could not end or abort.
    static bool editMasterPageContainerViewModels(
        const QList<platform::ObjectPtr> &spreadViewModels,
        const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters, platform::Error *error);

    bool commitEditing() override;
    std::shared_ptr<platform::View> initialFirstResponder() const override;
    void discardEditing() override;
    std::shared_ptr<platform::TextField> nameField() const { return m_name; }
    std::shared_ptr<platform::PopUpButton> labelPopUp() const { return m_label; }
    std::shared_ptr<VRNNumberField> topField() const { return m_top; }

protected:
    void loadView() override;

private:
    void fillFields();

    VRNKPLEditMasterPages m_form;
    std::weak_ptr<VRNDocument> m_document;
    platform::Error m_finishError;
    bool m_finished = false;
    bool m_finishedWell = true;
    std::shared_ptr<platform::TextField> m_name;
    std::shared_ptr<platform::PopUpButton> m_label;
    std::shared_ptr<VRNNumberField> m_top;
    std::shared_ptr<VRNNumberField> m_bottom;
    std::shared_ptr<VRNNumberField> m_left;
    std::shared_ptr<VRNNumberField> m_right;
    std::shared_ptr<platform::TextField> m_leftLabel;
    std::shared_ptr<platform::TextField> m_rightLabel;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<VRNNumberField> m_gutter;
};
