#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPages.h"

#include "Documents/ViewController.h"

#include <memory>

class VRNDocument;
class VRNNumberField;

namespace platform {
class PopUpButton;
class TextField;
} // namespace platform

// The photo-book edit pages form: borders, columns and master spread of the
// chosen pages, starting from the first page's values. The page size follows
// the product and is not offered. Every control changes the pages at once
// through their view models inside one command sequence; OK keeps the
// changes as one undo step, Cancel undoes them all. Shown modally in a
// VRNAbstractDialogWindowController. Main thread.
class QBKEditPagesDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(QBKEditPagesDialog, platform::ViewController)

public:
    // Null when there are no pages to edit.
    static std::shared_ptr<QBKEditPagesDialog>
    createForPages(const std::shared_ptr<VRNDocument> &document,
                   const QList<KPLPageRepresentationPtr> &pages);
    // Runs the form modally: false with the error when the changes could not
    // be kept or undone. Without pages nothing is shown and the answer is true.
    static bool editPages(const std::shared_ptr<VRNDocument> &document,
                          const QList<KPLPageRepresentationPtr> &pages, platform::Error *error);

    bool commitEditing() override;
    void discardEditing() override;
    const platform::Error &finishError() const { return m_finishError; }

    void borderFieldChanged(platform::Object *sender);
    void columnsChanged(platform::Object *sender);
    void masterPopUpChanged(platform::Object *sender);

    std::shared_ptr<VRNNumberField> topField() const { return m_top; }
    std::shared_ptr<VRNNumberField> columnsField() const { return m_columns; }
    std::shared_ptr<platform::PopUpButton> masterPopUp() const { return m_masterPopUp; }

protected:
    void loadView() override;

private:
    void fillFields();
    void report(const platform::Error &error);

    std::weak_ptr<VRNDocument> m_document;
    VRNKPLEditPages m_form;
    platform::Error m_finishError;
    std::shared_ptr<VRNNumberField> m_top;
    std::shared_ptr<VRNNumberField> m_bottom;
    std::shared_ptr<VRNNumberField> m_left;
    std::shared_ptr<VRNNumberField> m_right;
    std::shared_ptr<platform::TextField> m_leftLabel;
    std::shared_ptr<platform::TextField> m_rightLabel;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<VRNNumberField> m_gutter;
    std::shared_ptr<platform::PopUpButton> m_masterPopUp;
};
