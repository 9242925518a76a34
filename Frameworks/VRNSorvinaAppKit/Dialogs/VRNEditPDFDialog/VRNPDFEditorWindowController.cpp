/*
 * Keeps a working copy of a PDF as bytes, shows one page of it at a time and lets the user walk
 * through the pages, remove some or copy their text. updateWithPDFData has to load a document
 * first; from then on the bytes, the page count and the current index are the shared state, and
 * updateUI sets the controls from them after a change. A page is decoded from the bytes when it is
 * to be shown, so a removal replaces the bytes and decodes again. Indexes count from 0 inside and
 * from 1 in the page field. cleanUpAfterEditing returns the editor to its empty state.
 */
#include "Dialogs/VRNEditPDFDialog/VRNPDFEditorWindowController.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNEditPDFDialog/VRNPDFPageView.h"
#include "Dialogs/VRNEditPDFDialog/VRNRemovePDFPagesDialog.h"
#include "VRNSorvinaAppKit.h"

#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/QORPDFView/QORPDFView.h"
#include "AppKit/VRNNumberField/VRNNumberFormatter.h"

#include "Documents/DocumentController.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include <algorithm>

using namespace platform;

// The controls built in loadWindow find their methods through these strings, so a name changed
// here has to change there too.
PLATFORM_DEFINE_CLASS(VRNPDFEditorWindowController, [](Class &c) {
    c.addAction(QStringLiteral("jumpToPageByIndex:"),
                &VRNPDFEditorWindowController::jumpToPageByIndex);
    c.addAction(QStringLiteral("goToFirstPage:"), &VRNPDFEditorWindowController::goToFirstPage);
    c.addAction(QStringLiteral("goToPreviousPage:"),
                &VRNPDFEditorWindowController::goToPreviousPage);
    c.addAction(QStringLiteral("goToNextPage:"), &VRNPDFEditorWindowController::goToNextPage);
    c.addAction(QStringLiteral("goToLastPage:"), &VRNPDFEditorWindowController::goToLastPage);
    c.addAction(QStringLiteral("closeDialogAction:"),
                &VRNPDFEditorWindowController::closeDialogAction);
    c.addAction(QStringLiteral("removeCurrentPageAction:"),
                &VRNPDFEditorWindowController::removeCurrentPageAction);
    // Bound to removePagesAction, which asks for a range; removePages itself does the removal.
    c.addAction(QStringLiteral("removePages:"), &VRNPDFEditorWindowController::removePagesAction);
    c.addAction(QStringLiteral("performActionItem:"),
                &VRNPDFEditorWindowController::performActionItem);
    c.addAction(QStringLiteral("copyTextFromPDF:"), &VRNPDFEditorWindowController::copyTextFromPDF);
})

namespace {

constexpr double PDFEditorWidth = 540;
constexpr double PDFEditorHeight = 660;
// The page view takes everything above this height, 660 - 100 = 560, and the two control rows at y
// 14 and 58 lie below it.
constexpr double PDFEditorViewBottom = 100;

QString pdfEditorText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNEditPDFDialogAdditional"));
}

std::shared_ptr<Button> addPDFEditorButton(View &view, const Rect &frame, const QString &title,
                                           const QString &action, const ObjectPtr &target)
{
    auto button = create<Button>(frame, title);
    button->setTarget(target);
    button->setAction(action);
    view.addSubview(button);
    return button;
}

} // namespace

VRNPDFEditorWindowController::VRNPDFEditorWindowController() = default;

VRNPDFEditorWindowController::~VRNPDFEditorWindowController() = default;

void VRNPDFEditorWindowController::loadWindow()
{
    auto made = create<Window>(Rect(0, 0, PDFEditorWidth, PDFEditorHeight), TitledWindowMask);
    made->setContentSize({PDFEditorWidth, PDFEditorHeight});
    made->setTitle(pdfEditorText(QStringLiteral("Title")));
    const auto self = shared_from_this();
    View &content = *made->contentView();

    m_pdfView = create<VRNPDFPageView>(
        Rect(0, PDFEditorViewBottom, PDFEditorWidth, PDFEditorHeight - PDFEditorViewBottom));
    content.addSubview(m_pdfView);

    // The page row: navigation around the page number, the page count,
    // the remove button and the action pop-up.
    const double row = 58;
    // The three arrays run in parallel, and their order of first, previous, next and last is what
    // updateUI counts on when it enables the buttons by index.
    const QString navigationTitles[4] = {QStringLiteral("\u00ab"), QStringLiteral("\u2039"),
                                         QStringLiteral("\u203a"), QStringLiteral("\u00bb")};
    const QString navigationActions[4] = {
        QStringLiteral("goToFirstPage:"), QStringLiteral("goToPreviousPage:"),
        QStringLiteral("goToNextPage:"), QStringLiteral("goToLastPage:")};
    // The second button ends at 46 + 32 = 78 and the third starts at 136, which leaves room for
    // the page field from 82 to 132.
    const double navigationX[4] = {12, 46, 136, 170};
    for (int i = 0; i < 4; ++i)
        m_navigation[i] = addPDFEditorButton(content, Rect(navigationX[i], row, 32, 28),
                                             navigationTitles[i], navigationActions[i], self);
    m_pageTextField = create<VRNNumberField>(Rect(82, row + 2, 50, 24));
    m_pageTextField->numberFormatter()->setMinimumFractionDigits(0);
    m_pageTextField->numberFormatter()->setMaximumFractionDigits(0);
    // The lower bound is 0 and not 1 because updateUI puts 0 into the field when no document is
    // loaded.
    m_pageTextField->setMinimum(0);
    m_pageTextField->setTarget(self);
    m_pageTextField->setAction(QStringLiteral("jumpToPageByIndex:"));
    content.addSubview(m_pageTextField);

    m_pageRangeTextField = create<TextField>(Rect(210, row + 4, 110, 20));
    m_pageRangeTextField->setEditable(false);
    m_pageRangeTextField->setSelectable(false);
    m_pageRangeTextField->setBezeled(false);
    m_pageRangeTextField->setDrawsBackground(false);
    content.addSubview(m_pageRangeTextField);

    m_removeButton = addPDFEditorButton(content, Rect(320, row, 110, 28),
                                        pdfEditorText(QStringLiteral("RemoveThisPage")),
                                        QStringLiteral("removeCurrentPageAction:"), self);

    m_actionButton = create<PopUpButton>(Rect(436, row, 92, 28));
    m_actionButton->addItemWithTitle(pdfEditorText(QStringLiteral("Actions")));
    // The first item is the pop-up's caption and no command: performActionItem does nothing for
    // its tag.
    m_actionButton->itemAtIndex(0)->setTag(ActionTitleTag);
    m_actionButton->addItemWithTitle(pdfEditorText(QStringLiteral("CopyTextOfPage")));
    // The tags tell performActionItem and copyTextFromPDF what was chosen. Positions matter too,
    // since updateUI reaches this item by its index 1.
    m_actionButton->itemAtIndex(1)->setTag(CopyTextOfPageTag);
    m_actionButton->addItemWithTitle(pdfEditorText(QStringLiteral("CopyTextOfDocument")));
    m_actionButton->itemAtIndex(2)->setTag(CopyTextOfDocumentTag);
    m_actionButton->addItemWithTitle(pdfEditorText(QStringLiteral("RemovePages")));
    m_actionButton->itemAtIndex(3)->setTag(RemovePagesTag);
    m_actionButton->selectItemAtIndex(0);
    m_actionButton->setTarget(self);
    m_actionButton->setAction(QStringLiteral("performActionItem:"));
    content.addSubview(m_actionButton);

    m_cancelButton = addPDFEditorButton(content, Rect(PDFEditorWidth - 196, 14, 88, 30),
                                        pdfEditorText(QStringLiteral("Cancel")),
                                        QStringLiteral("closeDialogAction:"), self);
    // The tags 0 here and 1 on OK are the codes that closeDialogAction passes on.
    m_cancelButton->setTag(0);
    m_cancelButton->setKeyEquivalentEscape(true);
    m_okButton = addPDFEditorButton(content, Rect(PDFEditorWidth - 100, 14, 88, 30),
                                    pdfEditorText(QStringLiteral("OK")),
                                    QStringLiteral("closeDialogAction:"), self);
    m_okButton->setTag(1);
    m_okButton->setKeyEquivalentReturn(true);
    setWindow(made);
    // Has to follow the creation of the controls, which updateUI uses without null checks.
    updateUI();
}

// Page 0 is decoded first, whichever page was asked for, because it shows whether the bytes can be
// read and tells the page count. A failure empties the editor, so an earlier document does not
// stay in view.
bool VRNPDFEditorWindowController::updateWithPDFData(const QByteArray &data,
                                                     quint64 initialPageIndex, Error *error)
{
    // Loads the window so that the page view and the controls exist before they are used below.
    window();
    const auto first = PDFImageRep::fromData(data, 0, error);
    if (!first || first->pageCount() <= 0) {
        // When decoding fails, error stays as fromData left it; only a PDF that decodes but has no
        // pages gets this one.
        if (first)
            setError(error, Error::withDescription(QStringLiteral("VRNPDFEditor"), 1,
                                                   pdfEditorText(QStringLiteral("NoPages"))));
        cleanUpAfterEditing();
        return false;
    }
    m_data = data;
    m_pageCount = quint64(first->pageCount());
    m_originalNumberOfPages = m_pageCount;
    // The count is at least 1 here, so the subtraction cannot wrap. With 5 pages, an initial index
    // of 9 becomes 4.
    m_currentPage = std::min(initialPageIndex, m_pageCount - 1);
    m_pdfView->setPage(m_currentPage == 0 ? first
                                          : PDFImageRep::fromData(m_data, int(m_currentPage)));
    updateUI();
    return true;
}

// Also runs after a failed load. Both page counts drop to 0 together, so closeDialogAction sees an
// unchanged document.
void VRNPDFEditorWindowController::cleanUpAfterEditing()
{
    window();
    m_data.clear();
    m_pageCount = 0;
    m_currentPage = 0;
    m_originalNumberOfPages = 0;
    m_pdfView->setPage(nullptr);
    updateUI();
}

void VRNPDFEditorWindowController::goToPageIndex(quint64 index)
{
    // Without pages the subtraction below would wrap to a huge index.
    if (m_pageCount == 0)
        return;
    index = std::min(index, m_pageCount - 1);
    // Decoding is skipped when the page is already current, but a view that holds no page is tried
    // again even for the same index.
    if (index != m_currentPage || !m_pdfView->page()) {
        m_currentPage = index;
        m_pdfView->setPage(PDFImageRep::fromData(m_data, int(index)));
    }
    updateUI();
}

// Both ends are inclusive and count from 0. With 10 pages, removing 3 to 5 takes away 5 - 3 + 1 =
// 3, leaves 7 and shows index 3, formerly 6. Removing 8 to 9 leaves 8 and shows min(8, 7) = 7.
bool VRNPDFEditorWindowController::removePages(quint64 first, quint64 last, Error *error)
{
    if (last < first)
        std::swap(first, last);
    const QByteArray shortened =
        KPLPDFFrameTypeHandler::PDFDataWithoutPages(m_data, qint64(first), qint64(last), error);
    // No member has changed up to here, so a failure leaves the document and the shown page as
    // they were.
    if (shortened.isEmpty())
        return false;
    m_data = shortened;
    // The count is unsigned, so the range has to lie inside the document and leave at least one
    // page.
    m_pageCount -= last - first + 1;
    // The page after the removed ones, or the new last page.
    m_currentPage = std::min(first, m_pageCount - 1);
    // Set directly and not through goToPageIndex, which would skip the decoding when the index
    // stays the same although another page now stands there.
    m_pdfView->setPage(PDFImageRep::fromData(m_data, int(m_currentPage)));
    updateUI();
    return true;
}

void VRNPDFEditorWindowController::updateUI()
{
    const bool shows = m_pageCount > 0;
    m_navigation[0]->setEnabled(shows && m_currentPage > 0);
    m_navigation[1]->setEnabled(shows && m_currentPage > 0);
    m_navigation[2]->setEnabled(shows && m_currentPage + 1 < m_pageCount);
    m_navigation[3]->setEnabled(shows && m_currentPage + 1 < m_pageCount);
    m_pageTextField->setEnabled(shows);
    // The maximum is set before the value, so the new number already falls inside the field's
    // range.
    m_pageTextField->setMaximum(double(m_pageCount));
    // Index 0 shows as page 1; a 0 in the field means that no document is loaded.
    m_pageTextField->setIntegerValue(shows ? long(m_currentPage + 1) : 0);
    // The localized text has to contain a %1 for the page count.
    m_pageRangeTextField->setStringValue(
        pdfEditorText(QStringLiteral("PageOfPages")).arg(qulonglong(m_pageCount)));
    // A PDF keeps one page at least.
    m_removeButton->setEnabled(m_pageCount > 1);
    m_actionButton->itemAtIndex(1)->setEnabled(m_pageCount > 1);
    m_actionButton->setEnabled(m_pageCount > 1);
}

void VRNPDFEditorWindowController::jumpToPageByIndex(Object *sender)
{
    auto *field = dynamic_cast<Control *>(sender);
    if (!field)
        return;
    const long number = field->integerValue();
    // Only the number of another page moves the view. With 8 pages and index 2 shown, 5 goes to
    // index 4, while 0, 3 and 9 end in updateUI, which writes 3 back into the field. The test for
    // at least 1 comes before the casts, which would turn a negative number into a large one.
    if (number >= 1 && quint64(number) <= m_pageCount && quint64(number) != m_currentPage + 1)
        goToPageIndex(quint64(number - 1));
    else
        updateUI();
}

void VRNPDFEditorWindowController::goToFirstPage(Object *)
{
    goToPageIndex(0);
}

void VRNPDFEditorWindowController::goToPreviousPage(Object *)
{
    // On the first page the unsigned index would wrap, and goToPageIndex would then cut it down to
    // the last page.
    if (m_currentPage > 0)
        goToPageIndex(m_currentPage - 1);
}

void VRNPDFEditorWindowController::goToNextPage(Object *)
{
    // Needs no check of its own, since goToPageIndex stops at the last page.
    goToPageIndex(m_currentPage + 1);
}

void VRNPDFEditorWindowController::goToLastPage(Object *)
{
    if (m_pageCount > 0)
        goToPageIndex(m_pageCount - 1);
}

void VRNPDFEditorWindowController::closeDialogAction(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    // A sender that is not a control closes the editor like Cancel.
    const long tag = control ? control->tag() : 0;
    const WindowPtr shown = window();
    if (const auto parent = shown->sheetParent()) {
        // Nothing removed is nothing to hand back, whichever button it was.
        parent->endSheet(shown, m_pageCount == m_originalNumberOfPages ? 0 : tag);
        return;
    }
    // Without a sheet parent the window is taken to run modally, so the application's modal loop
    // is stopped instead.
    shown->orderOut(nullptr);
    Application::sharedApplication()->stopModalWithCode(tag);
}

void VRNPDFEditorWindowController::removeCurrentPageAction(Object *)
{
    // The action checks this itself and does not rely on updateUI having disabled the button.
    if (m_pageCount <= 1) {
        beep();
        return;
    }
    Alert alert;
    alert.setAlertStyle(AlertStyle::Warning);
    alert.setMessageText(pdfEditorText(QStringLiteral("RemovePDFPageAlertTitle")));
    alert.setInformativeText(pdfEditorText(QStringLiteral("RemovePDFPageAlertText")));
    // The order of the two buttons matters: the handler takes FirstButtonReturn, the button added
    // first, as consent.
    alert.addButtonWithTitle(pdfEditorText(QStringLiteral("YES")));
    alert.addButtonWithTitle(pdfEditorText(QStringLiteral("NO")));
    const auto self = std::static_pointer_cast<VRNPDFEditorWindowController>(shared_from_this());
    // Noted when the question is asked, so the answer applies to the page the user saw then,
    // whatever is current later.
    const quint64 page = m_currentPage;
    alert.beginSheetModalForWindow(window(), [self, page](int response) {
        if (response != FirstButtonReturn)
            return;
        Error error;
        if (!self->removePages(page, page, &error))
            self->presentFailure(error);
    });
}

void VRNPDFEditorWindowController::removePagesAction(Object *)
{
    if (m_pageCount <= 1) {
        beep();
        return;
    }
    // The range dialog and its window are made on first use and kept for later removals.
    if (!m_removePagesWindow) {
        m_removePagesDialog = create<VRNRemovePDFPagesDialog>();
        m_removePagesWindow = create<VRNAbstractDialogWindowController>();
        m_removePagesWindow->setAccessoryViewController(m_removePagesDialog);
    }
    // The kept dialog may still hold values from an earlier showing, so count and range are set
    // each time, the count first. The range starts as the current page alone.
    m_removePagesDialog->setPageCount(m_pageCount);
    m_removePagesDialog->setRange(m_currentPage, m_currentPage);
    const auto self = std::static_pointer_cast<VRNPDFEditorWindowController>(shared_from_this());
    m_removePagesWindow->beginSheetModalForWindow(window(), [self](long response) {
        // Any response other than ModalResponseStop leaves the document alone.
        if (response != ModalResponseStop)
            return;
        Error error;
        // The ends are read only once the sheet is confirmed, and removePages swaps them if they
        // come in the wrong order.
        if (!self->removePages(self->m_removePagesDialog->fromPage(),
                               self->m_removePagesDialog->toPage(), &error))
            self->presentFailure(error);
    });
}

void VRNPDFEditorWindowController::performActionItem(Object *)
{
    // Read before the pop-up is reset, because afterwards the selected item would be the caption.
    const auto item = m_actionButton->selectedItem();
    const long tag = item ? item->tag() : ActionTitleTag;
    // The pop-up shows its title again whatever was chosen.
    m_actionButton->selectItemAtIndex(0);
    if (tag == RemovePagesTag) {
        removePagesAction(m_actionButton.get());
    } else if (tag == CopyTextOfPageTag || tag == CopyTextOfDocumentTag) {
        // copyTextFromPDF reads the choice from its sender's tag, so a temporary item carries the
        // tag into the direct call.
        MenuItem chosen(QString(), QStringLiteral("copyTextFromPDF:"));
        chosen.setTag(tag);
        copyTextFromPDF(&chosen);
    }
}

// Both ends are inclusive and count from 0. The result is empty when there is no document or the
// bytes cannot be read.
QString VRNPDFEditorWindowController::textOfPages(quint64 first, quint64 last) const
{
    if (m_data.isEmpty() || m_pageCount == 0)
        return {};
    // The pages read as the PDF view reads a selection over a whole page.
    auto reader = create<QORPDFView>(Rect(0, 0, 10, 10));
    if (!reader->loadData(m_data))
        return {};
    const int count = reader->pageCount();
    QStringList pages;
    // Also bounded by the reader's own count, which comes from a separate load of the bytes and
    // not from m_pageCount.
    for (quint64 page = first; page <= last && page < quint64(count); ++page) {
        const Size size = reader->pageSize(int(page));
        pages << reader->selectionFromPoint(int(page), Point(0, 0), Point(size.width, size.height))
                     .text;
    }
    return pages.join(QLatin1Char('\n'));
}

void VRNPDFEditorWindowController::copyTextFromPDF(Object *sender)
{
    const auto *item = dynamic_cast<const UserInterfaceItem *>(sender);
    // A sender without a tag, or null, copies the current page.
    const long tag = item ? item->tag() : CopyTextOfPageTag;
    if (m_pageCount == 0) {
        beep();
        return;
    }
    const QString text = tag == CopyTextOfDocumentTag ? textOfPages(0, m_pageCount - 1)
                                                      : textOfPages(m_currentPage, m_currentPage);
    // Trimming matters because three pages without text join to two line breaks, which is not an
    // empty string. The test comes before clearContents, so a copy that finds no text leaves the
    // pasteboard as it was.
    if (text.trimmed().isEmpty()) {
        beep();
        return;
    }
    auto pasteboard = Pasteboard::generalPasteboard();
    pasteboard->clearContents();
    pasteboard->setData(text.toUtf8(), PasteboardTypeString);
}

// The alert is a sheet on the editor's window, so the editor stays open behind it. Its handler is
// empty because no answer changes anything.
void VRNPDFEditorWindowController::presentFailure(const Error &error)
{
    Alert alert;
    alert.setAlertStyle(AlertStyle::Warning);
    alert.setMessageText(error.localizedDescription());
    alert.beginSheetModalForWindow(window(), [](int) {});
}
