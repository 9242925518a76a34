/*
 * Declares a form controller that holds two copies of its state: the controls, and a
 * VRNGlobalDocumentParameters read from the document at creation. Handlers react to single
 * controls while the form is open, and commitEditing brings the two together before applying them.
 * The control accessors return null until the view has been loaded, which createForDocument takes
 * care of.
 */
#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"
#include "Dialogs/VRNDialogForm/VRNPageFormatChoice.h"
#include "Dialogs/VRNGlobalDocumentParameterDialog/VRNGlobalDocumentParameters.h"

#include "Documents/ViewController.h"

#include <memory>

class VRNDocument;
class VRNNumberField;

namespace platform {
class Button;
class PopUpButton;
class Stepper;
class TextField;
} // namespace platform

// The document-parameter form: page layout, page format, borders and
// columns of a whole document, each group behind a change box that enables
// its controls. Its values and rules are a VRNGlobalDocumentParameters; OK
// applies them as one undo step. Shown modally in a
// VRNAbstractDialogWindowController. Main thread.
class VRNGlobalDocumentParameterDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(VRNGlobalDocumentParameterDialog, platform::ViewController)

public:
    // The way to get a usable form: it reads the document, loads the view and fills the controls.
    // The document must not be null.
    static std::shared_ptr<VRNGlobalDocumentParameterDialog>
    createForDocument(const std::shared_ptr<VRNDocument> &document);
    // Runs the form modally: the modal response (ModalResponseStop on OK).
    static long
    showGlobalDocumentParameterDialogForDocument(const std::shared_ptr<VRNDocument> &document);

    // Reads the controls and applies them to the document. A failure to apply is presented to the
    // user and still returns true; false comes from a field that refuses to end editing.
    bool commitEditing() override;
    // While the form is open just the page size follows the controls; the other values are those
    // read from the document until commitEditing runs.
    const VRNGlobalDocumentParameters &parameters() const { return m_parameters; }

    // The handlers are registered by name in the class definition and reached from the controls
    // through those names.
    void formatPopUpChanged(platform::Object *sender);
    void directionChanged(platform::Object *sender);
    void sizeFieldChanged(platform::Object *sender);
    void pageFlagsChanged(platform::Object *sender);
    void changeFlagsChanged(platform::Object *sender);
    void columnsChanged(platform::Object *sender);

    std::shared_ptr<platform::Button> changePageModeButton() const { return m_changeMode; }
    std::shared_ptr<platform::Button> changePageFormatButton() const { return m_changeFormat; }
    std::shared_ptr<platform::Button> changeBordersButton() const { return m_changeBorders; }
    std::shared_ptr<platform::Button> changeColumnsButton() const { return m_changeColumns; }
    std::shared_ptr<platform::Button> doublePagesButton() const { return m_doublePages; }
    std::shared_ptr<platform::Button> firstPageRightButton() const { return m_firstPageRight; }
    std::shared_ptr<platform::PopUpButton> formatPopUp() const { return m_format.popUp(); }
    std::shared_ptr<VRNNumberField> widthField() const { return m_format.widthField(); }
    std::shared_ptr<VRNNumberField> heightField() const { return m_format.heightField(); }
    std::shared_ptr<platform::Button> portraitButton() const { return m_format.portraitButton(); }
    std::shared_ptr<platform::Button> landscapeButton() const { return m_format.landscapeButton(); }
    std::shared_ptr<VRNNumberField> topField() const { return m_borders.top; }
    std::shared_ptr<VRNNumberField> leftField() const { return m_borders.left; }
    // Its text changes with the double-page box: left for single pages, inner for facing ones.
    std::shared_ptr<platform::TextField> leftLabel() const { return m_borders.leftCaption; }
    std::shared_ptr<VRNNumberField> columnsField() const { return m_columns; }
    std::shared_ptr<platform::Stepper> columnsStepper() const { return m_columnsStepper; }
    std::shared_ptr<VRNNumberField> gutterField() const { return m_gutter; }

protected:
    void loadView() override;

private:
    void fillFields();
    // Replaces the values in m_parameters with those of the controls, so the controls must exist.
    void readFields();
    // Shows the size from m_parameters; store a new size there before calling it.
    void updateFormat();
    void updateEnabling();

    // Weak, so that an open form does not keep the document alive; commitEditing locks it and
    // copes with null.
    std::weak_ptr<VRNDocument> m_document;
    VRNGlobalDocumentParameters m_parameters;
    std::shared_ptr<platform::Button> m_changeMode;
    std::shared_ptr<platform::Button> m_changeFormat;
    std::shared_ptr<platform::Button> m_changeBorders;
    std::shared_ptr<platform::Button> m_changeColumns;
    std::shared_ptr<platform::Button> m_doublePages;
    std::shared_ptr<platform::Button> m_firstPageRight;
    VRNPageFormatChoice m_format;
    VRNPageEdgeFields m_borders;
    std::shared_ptr<VRNNumberField> m_columns;
    // Shows the same number as m_columns; columnsChanged keeps the two equal.
    std::shared_ptr<platform::Stepper> m_columnsStepper;
    std::shared_ptr<VRNNumberField> m_gutter;
};
