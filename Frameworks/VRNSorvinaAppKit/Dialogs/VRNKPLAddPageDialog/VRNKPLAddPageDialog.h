/*
 * Connects a set of page-insertion values with the controls that show and edit them.
 * createForDocument yields a filled form, and showAddPageDialog runs such a form modally. Action
 * methods react to single controls while the form is open, and commitEditing gathers what the
 * controls hold and applies it. The control pointers are set in loadView, so their accessors
 * return null until the view has been loaded.
 */
#pragma once

#include "Dialogs/VRNDialogForm/VRNDialogFormController.h"
#include "Dialogs/VRNDialogForm/VRNPageFormatChoice.h"
#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPages.h"

#include <memory>

class VRNDocument;
class VRNNumberField;

namespace platform {
class Button;
class PopUpButton;
class Stepper;
class TextField;
} // namespace platform

// The insert-pages form: how many pages, before or after which page, the
// master spread or a page range whose layout is taken over, size and
// orientation, borders and columns. Its values and rules are a
// VRNKPLAddPages; OK applies them. Shown modally in a
// VRNAbstractDialogWindowController. Main thread.
class VRNKPLAddPageDialog : public VRNDialogFormController
{
    PLATFORM_OBJECT(VRNKPLAddPageDialog, VRNDialogFormController)

public:
    VRNKPLAddPageDialog();
    // The document must not be null, as it is dereferenced at once. proposedPageIndex counts from
    // 0 while the form shows numbers from 1, so index 4 appears as page 5 if the layout has that
    // many pages.
    static std::shared_ptr<VRNKPLAddPageDialog>
    createForDocument(const std::shared_ptr<VRNDocument> &document, quint64 proposedPageIndex);
    // Runs the form modally: the modal response (ModalResponseStop on OK).
    static long showAddPageDialog(const std::shared_ptr<VRNDocument> &document,
                                  quint64 proposedPageIndex);

    // Returns false only when the active field refuses to end editing; a failed insertion still
    // returns true.
    bool commitEditing() override;
    // Not a live copy of the form: borders, columns and position, for example, arrive here only
    // through commitEditing.
    const VRNKPLAddPages &pages() const { return m_pages; }

    // The format, direction, size and take-over handlers ignore the sender; the others read the
    // new value or tag from it.
    void formatPopUpChanged(platform::Object *sender);
    void directionChanged(platform::Object *sender);
    void sizeFieldChanged(platform::Object *sender);
    void takeOverLayoutChanged(platform::Object *sender);
    void rangeFieldChanged(platform::Object *sender);
    void positionChanged(platform::Object *sender);
    void pageNumberChanged(platform::Object *sender);
    void columnsChanged(platform::Object *sender);

    std::shared_ptr<VRNNumberField> pagesField() const { return m_count; }
    std::shared_ptr<platform::Button> beforeButton() const { return m_before; }
    std::shared_ptr<platform::Button> afterButton() const { return m_after; }
    std::shared_ptr<VRNNumberField> pageNumberField() const { return m_pageNumber; }
    std::shared_ptr<platform::PopUpButton> masterPopUp() const { return m_masterPopUp; }
    std::shared_ptr<platform::PopUpButton> formatPopUp() const { return m_format.popUp(); }
    std::shared_ptr<VRNNumberField> widthField() const { return m_format.widthField(); }
    std::shared_ptr<VRNNumberField> heightField() const { return m_format.heightField(); }
    std::shared_ptr<platform::Button> takeOverLayoutButton() const { return m_takeOver; }
    std::shared_ptr<VRNNumberField> fromPageField() const { return m_from; }
    std::shared_ptr<VRNNumberField> toPageField() const { return m_to; }
    std::shared_ptr<platform::Stepper> pageNumberStepper() const { return m_pageNumberStepper; }
    std::shared_ptr<platform::Stepper> fromPageStepper() const { return m_fromStepper; }
    std::shared_ptr<platform::Stepper> toPageStepper() const { return m_toStepper; }
    std::shared_ptr<VRNNumberField> columnsField() const { return m_columns; }
    std::shared_ptr<platform::Stepper> columnsStepper() const { return m_columnsStepper; }

protected:
    void loadView() override;

private:
    // fillFields and readFields are opposites, so a value added to the form needs a line in both.
    void fillFields();
    void readFields();
    void updateFormat();
    void updateEnabling();

    // Weak, so an open form does not keep the document alive.
    std::weak_ptr<VRNDocument> m_document;
    VRNKPLAddPages m_pages;
    std::shared_ptr<VRNNumberField> m_count;
    std::shared_ptr<platform::Button> m_before;
    std::shared_ptr<platform::Button> m_after;
    std::shared_ptr<VRNNumberField> m_pageNumber;
    std::shared_ptr<platform::PopUpButton> m_masterPopUp;
    VRNPageFormatChoice m_format;
    std::shared_ptr<platform::Button> m_takeOver;
    std::shared_ptr<VRNNumberField> m_from;
    std::shared_ptr<VRNNumberField> m_to;
    std::shared_ptr<platform::Stepper> m_pageNumberStepper;
    std::shared_ptr<platform::Stepper> m_fromStepper;
    std::shared_ptr<platform::Stepper> m_toStepper;
    std::shared_ptr<platform::Stepper> m_columnsStepper;
    // Its side captions are changed after loading to suit facing or single pages.
    VRNPageEdgeFields m_borders;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<VRNNumberField> m_gutter;
};
