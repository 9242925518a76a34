#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNKPLPageNumberingDialog/VRNKPLPageNumbering.h"

#include "Documents/ViewController.h"

#include <memory>

class VRNDocument;
class VRNNumberField;

namespace platform {
class PopUpButton;
}

// The page-numbering form: the number the first page shows and the
// numbering style, for one document; OK applies both as one undo step.
// Shown as a sheet in a VRNAbstractDialogWindowController. Main thread.
class VRNKPLPageNumberingDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(VRNKPLPageNumberingDialog, platform::ViewController)

public:
    static std::shared_ptr<VRNKPLPageNumberingDialog>
    createForDocument(const std::shared_ptr<VRNDocument> &document);

    bool commitEditing() override;
    const VRNKPLPageNumbering &numbering() const { return m_numbering; }

    std::shared_ptr<VRNNumberField> startsWithField() const { return m_startsWith; }
    std::shared_ptr<platform::PopUpButton> stylePopUp() const { return m_stylePopUp; }

protected:
    void loadView() override;

private:
    std::weak_ptr<VRNDocument> m_document;
    VRNKPLPageNumbering m_numbering;
    std::shared_ptr<VRNNumberField> m_startsWith;
    std::shared_ptr<platform::PopUpButton> m_stylePopUp;
};
