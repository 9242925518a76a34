#pragma once

#include "QBKDocumentParameters.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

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

// The photo-book parameter form: the product, format, page count and name of
// the book, the borders and the columns of all layout pages, each group
// behind a change box that enables its controls. Its values and rules are a
// QBKDocumentParameters; OK applies them as one undo step, and a change of
// product puts the editor the domain prefers for the document in place of
// the current one. Shown modally in a VRNAbstractDialogWindowController.
// Main thread.
class QBKDocumentParameterDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(QBKDocumentParameterDialog, platform::ViewController)

public:
    // Null when the document names no product.
    static std::shared_ptr<QBKDocumentParameterDialog>
    createForDocument(const std::shared_ptr<VRNDocument> &document);
    // Runs the form modally; beeps and shows nothing for a document without
    // a product. False when nothing was shown.
    static bool showForDocument(const std::shared_ptr<VRNDocument> &document);

    bool commitEditing() override;
    const QBKDocumentParameters &parameters() const { return m_parameters; }

    void changeFlagsChanged(platform::Object *sender);
    void bookTypeChanged(platform::Object *sender);
    void formatChanged(platform::Object *sender);
    void columnsChanged(platform::Object *sender);

    std::shared_ptr<platform::Button> changePhotoBookButton() const { return m_changePhotoBook; }
    std::shared_ptr<platform::Button> changeBordersButton() const { return m_changeBorders; }
    std::shared_ptr<platform::Button> changeColumnsButton() const { return m_changeColumns; }
    std::shared_ptr<platform::PopUpButton> bookTypePopUp() const { return m_bookType; }
    std::shared_ptr<platform::PopUpButton> formatPopUp() const { return m_format; }
    std::shared_ptr<platform::PopUpButton> numberOfPagesPopUp() const { return m_numberOfPages; }
    std::shared_ptr<platform::TextField> bookNameField() const { return m_bookName; }
    std::shared_ptr<platform::TextField> formatSizeField() const { return m_formatSize; }
    std::shared_ptr<VRNNumberField> topField() const { return m_borders.top; }
    std::shared_ptr<VRNNumberField> leftField() const { return m_borders.left; }
    std::shared_ptr<platform::TextField> leftLabel() const { return m_borders.leftCaption; }
    std::shared_ptr<VRNNumberField> columnsField() const { return m_columns; }
    std::shared_ptr<VRNNumberField> gutterField() const { return m_gutter; }

protected:
    void loadView() override;

private:
    void fillFields(bool facingPages);
    void readFields();
    void updateEnabling();

    std::weak_ptr<VRNDocument> m_document;
    QBKDocumentParameters m_parameters;
    std::shared_ptr<platform::Button> m_changePhotoBook;
    std::shared_ptr<platform::Button> m_changeBorders;
    std::shared_ptr<platform::Button> m_changeColumns;
    std::shared_ptr<platform::PopUpButton> m_bookType;
    std::shared_ptr<platform::PopUpButton> m_format;
    std::shared_ptr<platform::PopUpButton> m_numberOfPages;
    std::shared_ptr<platform::TextField> m_bookName;
    std::shared_ptr<platform::TextField> m_formatSize;
    VRNPageEdgeFields m_borders;
    std::shared_ptr<VRNNumberField> m_columns;
    std::shared_ptr<platform::Stepper> m_columnsStepper;
    std::shared_ptr<VRNNumberField> m_gutter;
};
