#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"

#include "Documents/ViewController.h"

#include <memory>

class VRNNumberField;

namespace platform {
class Button;
class ImageView;
class PopUpButton;
class Stepper;
class TextField;
} // namespace platform

// The creation parameters of a new photo book, shown in the new-document
// window while the photo-book domain is selected: the product, its format
// and page count (from the catalogue), the product name, the page borders
// and the columns.
//
// The view shows the photo-book defaults (the QBKDefaultNode dictionary of
// the user defaults) each time it is prepared; only a confirmed creation
// (commitEditing) writes the controls back into them, so cancelling the
// window leaves the defaults as they were. The domain makes the document
// from those defaults.
//
// Owned by the photo-book domain for its life. Main thread.
class QBKNewDocumentViewController : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(QBKNewDocumentViewController, platform::ViewController)

public:
    // Fills every control from the photo-book defaults.
    void prepareWithDefaults();
    // Ends the field being edited and writes every control into the
    // photo-book defaults; false when a field refuses its text.
    bool commitEditing() override;

    // The product pop-up changed: the format and page menus are rebuilt,
    // the product's default page count selected.
    void productTypeChanged(platform::Object *sender);
    // The format pop-up changed: the page menu is rebuilt.
    void productFormatChanged(platform::Object *sender);
    // The columns stepper changed: the column field follows.
    void columnsStepperChanged(platform::Object *sender);
    // The import button: ends the new-document window's session, orders the
    // window out and runs the domain's PDF import assistant.
    void startPDFImportAssistant(platform::Object *sender);
    // The note button: the domain's note on books laid out in a photo
    // application, run modally.
    void showiPhotoNote(platform::Object *sender);

    std::shared_ptr<platform::PopUpButton> productTypePopUp() const { return m_productTypePopUp; }
    std::shared_ptr<platform::PopUpButton> productFormatPopUp() const
    {
        return m_productFormatPopUp;
    }
    std::shared_ptr<platform::PopUpButton> numberOfPagesPopUp() const
    {
        return m_numberOfPagesPopUp;
    }
    std::shared_ptr<platform::TextField> formatSizeTextField() const { return m_formatSize; }
    std::shared_ptr<platform::TextField> bookNameTextField() const { return m_bookName; }
    std::shared_ptr<VRNNumberField> borderTop() const { return m_borderTop; }
    std::shared_ptr<VRNNumberField> borderLeft() const { return m_borderLeft; }
    std::shared_ptr<VRNNumberField> borderBottom() const { return m_borderBottom; }
    std::shared_ptr<VRNNumberField> borderRight() const { return m_borderRight; }
    std::shared_ptr<platform::TextField> columns() const { return m_columns; }
    std::shared_ptr<platform::Stepper> columnsStepper() const { return m_columnsStepper; }
    std::shared_ptr<VRNNumberField> columnDistance() const { return m_columnDistance; }
    std::shared_ptr<platform::ImageView> coverImageView() const { return m_coverImage; }
    std::shared_ptr<platform::Button> importButton() const { return m_importButton; }
    std::shared_ptr<platform::Button> noteButton() const { return m_noteButton; }

    // The resource name of a product's picture: products 7 and 12 share one,
    // products 2 and 5 and no product have none, an unknown product shows
    // product 0's.
    static QString pictureNameForProductType(qint64 type);

protected:
    void loadView() override;

private:
    // The picture of the selected product and the page size text of the
    // selected product and format.
    void updateUI();
    qint64 selectedTag(const platform::PopUpButton &popUp) const;

    std::shared_ptr<platform::PopUpButton> m_productTypePopUp;
    std::shared_ptr<platform::PopUpButton> m_productFormatPopUp;
    std::shared_ptr<platform::TextField> m_formatSize;
    std::shared_ptr<platform::TextField> m_bookName;
    std::shared_ptr<platform::PopUpButton> m_numberOfPagesPopUp;
    std::shared_ptr<VRNNumberField> m_borderTop;
    std::shared_ptr<VRNNumberField> m_borderLeft;
    std::shared_ptr<VRNNumberField> m_borderBottom;
    std::shared_ptr<VRNNumberField> m_borderRight;
    std::shared_ptr<platform::TextField> m_columns;
    std::shared_ptr<platform::Stepper> m_columnsStepper;
    std::shared_ptr<VRNNumberField> m_columnDistance;
    std::shared_ptr<platform::ImageView> m_coverImage;
    std::shared_ptr<platform::Button> m_importButton;
    std::shared_ptr<platform::Button> m_noteButton;
};
