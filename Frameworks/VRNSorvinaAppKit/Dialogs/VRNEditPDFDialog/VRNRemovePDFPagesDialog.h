#pragma once

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"

#include "Documents/ViewController.h"

#include <memory>

class VRNNumberField;

namespace platform {
class TextField;
}

// The form asking which pages of a PDF to remove: from and to page (numbers
// from 1; fromPage and toPage hold indexes from 0). OK takes a range typed
// backwards in order, and refuses a range holding every page: a PDF keeps
// at least one page. Shown as a sheet in a VRNAbstractDialogWindowController
// over the PDF editor. Main thread.
class VRNRemovePDFPagesDialog : public platform::ViewController, public VRNDialogEditing
{
    PLATFORM_OBJECT(VRNRemovePDFPagesDialog, platform::ViewController)

public:
    VRNRemovePDFPagesDialog() = default;

    // The page count of the document whose pages are removed: the fields'
    // maximum.
    quint64 pageCount() const { return m_pageCount; }
    void setPageCount(quint64 count);
    quint64 fromPage() const { return m_fromPage; }
    quint64 toPage() const { return m_toPage; }
    // Shows the range (indexes from 0).
    void setRange(quint64 fromPage, quint64 toPage);

    bool commitEditing() override;

    std::shared_ptr<VRNNumberField> fromPageField() const { return m_from; }
    std::shared_ptr<VRNNumberField> toPageField() const { return m_to; }
    std::shared_ptr<platform::TextField> errorLabel() const { return m_errorLabel; }

protected:
    void loadView() override;

private:
    quint64 m_pageCount = 0;
    quint64 m_fromPage = 0;
    quint64 m_toPage = 0;
    std::shared_ptr<VRNNumberField> m_from;
    std::shared_ptr<VRNNumberField> m_to;
    std::shared_ptr<platform::TextField> m_countLabel;
    std::shared_ptr<platform::TextField> m_errorLabel;
};
