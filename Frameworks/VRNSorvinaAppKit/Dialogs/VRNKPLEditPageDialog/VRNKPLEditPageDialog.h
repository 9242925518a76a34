#pragma once

#include "Dialogs/VRNDialogForm/VRNDialogFormController.h"
#include "Dialogs/VRNDialogForm/VRNPageFormatChoice.h"
#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPages.h"

#include <memory>

class VRNDocument;
class VRNNumberField;

namespace platform {
class Button;
class PopUpButton;
class TextField;
} // namespace platform

// The edit-pages form: size with format and orientation, margins, columns
// and master spread of chosen pages, starting from the first page's values.
// Every control changes the pages at once through a VRNKPLEditPages; OK
// keeps the changes as one undo step, Cancel undoes them all. Shown
// modally in a VRNAbstractDialogWindowController. A domain whose pages keep
// their product's size derives from it, names its own texts and leaves the
// size out. Main thread.
class VRNKPLEditPageDialog : public VRNDialogFormController
{
    PLATFORM_OBJECT(VRNKPLEditPageDialog, VRNDialogFormController)

public:
    VRNKPLEditPageDialog();
    // Null when there are no pages to edit.
    static std::shared_ptr<VRNKPLEditPageDialog>
    createForPages(const std::shared_ptr<VRNDocument> &document,
                   const QList<KPLPageRepresentationPtr> &pages);
    // Runs the form modally: false with the error when the changes could not
    // be kept or undone. Without pages nothing is shown and the answer is true.
    static bool editPages(const std::shared_ptr<VRNDocument> &document,
                          const QList<KPLPageRepresentationPtr> &pages, platform::Error *error);
    // Runs a prepared form modally (a null form: nothing to edit, true).
    static bool runModal(const std::shared_ptr<VRNKPLEditPageDialog> &form, platform::Error *error);

    bool commitEditing() override;
    void discardEditing() override;
    const platform::Error &finishError() const { return m_finishError; }

    void formatPopUpChanged(platform::Object *sender);
    void directionChanged(platform::Object *sender);
    void sizeFieldChanged(platform::Object *sender);
    void borderFieldChanged(platform::Object *sender);
    void columnsChanged(platform::Object *sender);
    void masterPopUpChanged(platform::Object *sender);

    std::shared_ptr<platform::PopUpButton> formatPopUp() const { return m_format.popUp(); }
    std::shared_ptr<VRNNumberField> widthField() const { return m_format.widthField(); }
    std::shared_ptr<VRNNumberField> heightField() const { return m_format.heightField(); }
    std::shared_ptr<platform::Button> landscapeButton() const { return m_format.landscapeButton(); }
    std::shared_ptr<VRNNumberField> topField() const { return m_borders.top; }
    std::shared_ptr<VRNNumberField> columnsField() const { return m_columns; }
    std::shared_ptr<platform::PopUpButton> masterPopUp() const { return m_masterPopUp; }

protected:
    // The form's words by their names: "Title", "Top", "Bottom", "Left",
    // "Right", "Inner", "Outer" (the sides of facing pages), "Columns",
    // "Gutter", "Master" and "NoMaster".
    virtual QString text(const QString &which) const;
    // Whether the form offers the page size and its format.
    virtual bool offersPageSize() const { return true; }
    // Starts the form on a created dialog: false when there are no pages.
    bool prepare(const std::shared_ptr<VRNDocument> &document,
                 const QList<KPLPageRepresentationPtr> &pages);

    void loadView() override;

private:
    void fillFields();
    void showSize(const platform::Size &size);
    void applySize(const platform::Size &size);
    void report(const platform::Error &error);

    std::weak_ptr<VRNDocument> m_document;
    VRNKPLEditPages m_form;
    platform::Error m_finishError;
    VRNPageFormatChoice m_format;
    VRNPageEdgeFields m_borders;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<VRNNumberField> m_gutter;
    std::shared_ptr<platform::PopUpButton> m_masterPopUp;
};
