#pragma once

#include "Dialogs/VRNDialogForm/VRNDialogFormController.h"
#include "Dialogs/VRNDialogForm/VRNPageFormatChoice.h"
#include "Dialogs/VRNKPLDocumentSetupViewController/VRNKPLDocumentSetup.h"

#include <memory>

class VRNDocument;
class VRNNumberField;

namespace platform {
class Button;
class PopUpButton;
class TextField;
} // namespace platform

// The document-setup form of the built-in domain: page count, page format
// and orientation, facing pages with a right first page and the four
// bleeds, for one document or (without one) the new-document defaults. The
// values and their rules are a VRNKPLDocumentSetup; this controller shows
// them in its view and, hosted in a VRNAbstractDialogWindowController,
// applies them on OK: to the document as one undo step, or to the defaults.
// Nothing changes before OK. Main thread.
class VRNKPLDocumentSetupViewController : public VRNDialogFormController
{
    PLATFORM_OBJECT(VRNKPLDocumentSetupViewController, VRNDialogFormController)

public:
    VRNKPLDocumentSetupViewController();

    // Fills the form from the document (null: the new-document defaults)
    // and remembers which of the two OK applies to.
    void reloadDataForDocument(const std::shared_ptr<VRNDocument> &document);
    std::shared_ptr<VRNDocument> document() const { return m_document.lock(); }

    // Ends field editing, then applies; a refused value or a failed command
    // is presented and keeps the dialog open (false).
    bool commitEditing() override;

    const VRNKPLDocumentSetup &setup() const { return m_setup; }

    void pageFormatPopUpChanged(platform::Object *sender);
    void pageFormatDirectionChanged(platform::Object *sender);
    void pageSizeFieldChanged(platform::Object *sender);
    void pageFlagsChanged(platform::Object *sender);
    void valueFieldChanged(platform::Object *sender);

    std::shared_ptr<VRNNumberField> pageCountField() const { return m_pageCount; }
    std::shared_ptr<platform::PopUpButton> formatPopUp() const { return m_format.popUp(); }
    std::shared_ptr<VRNNumberField> widthField() const { return m_format.widthField(); }
    std::shared_ptr<VRNNumberField> heightField() const { return m_format.heightField(); }
    std::shared_ptr<platform::Button> portraitButton() const { return m_format.portraitButton(); }
    std::shared_ptr<platform::Button> landscapeButton() const { return m_format.landscapeButton(); }
    std::shared_ptr<platform::Button> doublePagesButton() const { return m_doublePages; }
    std::shared_ptr<platform::Button> firstPageRightButton() const { return m_firstPageRight; }
    std::shared_ptr<platform::TextField> leftBleedLabel() const { return m_bleeds.leftCaption; }
    std::shared_ptr<platform::TextField> rightBleedLabel() const { return m_bleeds.rightCaption; }

protected:
    void loadView() override;

private:
    void fillFields();
    void readFields();
    void updatePageFormat();
    void updateLabels();
    void presentSetupError(const platform::Error &error);

    VRNKPLDocumentSetup m_setup;
    std::weak_ptr<VRNDocument> m_document;
    std::shared_ptr<VRNNumberField> m_pageCount;
    VRNPageFormatChoice m_format;
    std::shared_ptr<platform::Button> m_doublePages;
    std::shared_ptr<platform::Button> m_firstPageRight;
    VRNPageEdgeFields m_bleeds;
};
