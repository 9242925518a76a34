#pragma once

#include "Documents/WindowController.h"
#include "Graphics/ImageRep.h"
#include "Runtime/Error.h"

#include <QByteArray>

#include <memory>

class VRNAbstractDialogWindowController;
class VRNNumberField;
class VRNPDFPageView;
class VRNRemovePDFPagesDialog;

namespace platform {
class Button;
class PopUpButton;
class TextField;
} // namespace platform

// The PDF page editor: shows the pages of a PDF one at a time, with page
// navigation, the page number, a button removing the page shown (after
// asking) and an action pop-up: "Copy Text of Page" and "Copy Text of
// Document" put the text of the page shown or of every page (one after the
// other, a line break between pages) on the general pasteboard, and
// "Remove Pages…" asks for a range. It
// edits only its own copy of the PDF bytes; the caller takes the result.
// A PDF keeps at least one page: the last page cannot be removed, and a
// range of every page is refused.
//
// As a sheet, OK ends with 1 only when pages were removed (else 0, as
// Cancel does). Main thread.
class VRNPDFEditorWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNPDFEditorWindowController, platform::WindowController)

public:
    enum ActionItemTag : long {
        ActionTitleTag = 0,
        CopyTextOfPageTag = 1,
        CopyTextOfDocumentTag = 2,
        RemovePagesTag = 3
    };

    VRNPDFEditorWindowController();
    ~VRNPDFEditorWindowController() override;

    // Shows the PDF at the page (the last page for an index past it). False
    // with the error when the data is no PDF with pages; the editor is then
    // idle.
    bool updateWithPDFData(const QByteArray &data, quint64 initialPageIndex,
                           platform::Error *error = nullptr);
    // Back to idle: no document, original page count 0.
    void cleanUpAfterEditing();

    QByteArray resultingPDFData() const { return m_data; }
    quint64 originalNumberOfPages() const { return m_originalNumberOfPages; }
    quint64 numberOfPages() const { return m_pageCount; }
    quint64 currentPageIndex() const { return m_currentPage; }
    void goToPageIndex(quint64 index);

    // Removes the pages first..last (indexes from 0, either order) from the
    // edited PDF and shows the page that follows them. False with the
    // error, changing nothing, for a range past the end or of every page.
    bool removePages(quint64 first, quint64 last, platform::Error *error = nullptr);
    // The text of the pages first..last of the edited PDF, pages joined by a
    // line break; empty for pages without text.
    QString textOfPages(quint64 first, quint64 last) const;

    // Actions.
    void jumpToPageByIndex(platform::Object *sender);
    void goToFirstPage(platform::Object *sender);
    void goToPreviousPage(platform::Object *sender);
    void goToNextPage(platform::Object *sender);
    void goToLastPage(platform::Object *sender);
    void closeDialogAction(platform::Object *sender);
    void removeCurrentPageAction(platform::Object *sender);
    void removePagesAction(platform::Object *sender);
    void performActionItem(platform::Object *sender);
    // The sender's tag: 1 the page shown, 2 the whole document. Beeps when
    // there is no text.
    void copyTextFromPDF(platform::Object *sender);

    std::shared_ptr<VRNPDFPageView> pdfView() const { return m_pdfView; }
    std::shared_ptr<VRNNumberField> pageTextField() const { return m_pageTextField; }
    std::shared_ptr<platform::TextField> pageRangeTextField() const { return m_pageRangeTextField; }
    std::shared_ptr<platform::Button> removeButton() const { return m_removeButton; }
    std::shared_ptr<platform::PopUpButton> actionButton() const { return m_actionButton; }
    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }
    std::shared_ptr<platform::Button> goToFirstPageButton() const { return m_navigation[0]; }
    std::shared_ptr<platform::Button> goToPreviousPageButton() const { return m_navigation[1]; }
    std::shared_ptr<platform::Button> goToNextPageButton() const { return m_navigation[2]; }
    std::shared_ptr<platform::Button> goToLastPageButton() const { return m_navigation[3]; }
    // The range form and its sheet window, made on first use.
    std::shared_ptr<VRNRemovePDFPagesDialog> removePagesDialog() const
    {
        return m_removePagesDialog;
    }
    std::shared_ptr<VRNAbstractDialogWindowController> removePagesWindow() const
    {
        return m_removePagesWindow;
    }

protected:
    void loadWindow() override;

private:
    void updateUI();
    void presentFailure(const platform::Error &error);

    QByteArray m_data;
    quint64 m_pageCount = 0;
    quint64 m_currentPage = 0;
    quint64 m_originalNumberOfPages = 0;

    std::shared_ptr<VRNPDFPageView> m_pdfView;
    std::shared_ptr<VRNNumberField> m_pageTextField;
    std::shared_ptr<platform::TextField> m_pageRangeTextField;
    std::shared_ptr<platform::Button> m_removeButton;
    std::shared_ptr<platform::PopUpButton> m_actionButton;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    std::shared_ptr<platform::Button> m_navigation[4];
    std::shared_ptr<VRNRemovePDFPagesDialog> m_removePagesDialog;
    std::shared_ptr<VRNAbstractDialogWindowController> m_removePagesWindow;
};
