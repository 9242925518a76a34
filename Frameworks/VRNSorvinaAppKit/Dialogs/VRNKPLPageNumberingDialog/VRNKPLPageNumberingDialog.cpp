/*
 * Shows a small form with a starting number and a numbering style, and applies them to one
 * document on OK. createForDocument reads the document into m_numbering, loads the view and fills
 * the controls from it. commitEditing goes the other way, from controls to m_numbering to the
 * document. The pop-up has one more item than the style list, so its indices are shifted by one in
 * both directions.
 */
#include "Dialogs/VRNKPLPageNumberingDialog/VRNKPLPageNumberingDialog.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Alert.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

// No actions are registered: the controls report nothing while they are edited, and their values
// are read only in commitEditing.
PLATFORM_DEFINE_CLASS(VRNKPLPageNumberingDialog, [](Class &) {})

namespace {

const QString PageNumberingTable = QStringLiteral("VRNKPLPageNumberingDialogAdditional");
constexpr double PageNumberingWidth = 380;
constexpr double PageNumberingHeight = 84;

QString pageNumberingText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, PageNumberingTable);
}

// A text field with editing, selection, bezel and background turned off serves as a plain caption.
void addPageNumberingLabel(View &view, const QString &title, const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(title);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view.addSubview(label);
}

} // namespace

// Gives null for a null document. The view has to be loaded before the controls are filled,
// because loadView creates them.
std::shared_ptr<VRNKPLPageNumberingDialog>
VRNKPLPageNumberingDialog::createForDocument(const std::shared_ptr<VRNDocument> &document)
{
    if (!document)
        return nullptr;
    auto dialog = create<VRNKPLPageNumberingDialog>();
    dialog->setTitle(pageNumberingText(QStringLiteral("Title")));
    // Held weakly, so an open form does not keep the document alive; commitEditing has to lock it
    // first.
    dialog->m_document = document;
    dialog->m_numbering.reloadFromDocument(*document);
    dialog->view();
    // A page's number is its index among the layout pages, counted from 0,
    // plus the offset: the first page's number is the offset itself.
    dialog->m_startsWith->setIntegerValue(long(dialog->m_numbering.pageIndex));
    dialog->m_stylePopUp->removeAllItems();
    dialog->m_stylePopUp->addItemWithTitle(pageNumberingText(QStringLiteral("NoStyle")));
    for (const QString &name : VRNKPLPageNumbering::numberingStyleNames(*document))
        dialog->m_stylePopUp->addItemWithTitle(name);
    // Item 0 is the entry for no style, so index -1 selects item 0 and index 2 selects item 3.
    dialog->m_stylePopUp->selectItemAtIndex(int(dialog->m_numbering.styleIndex + 1));
    return dialog;
}

void VRNKPLPageNumberingDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, PageNumberingWidth, PageNumberingHeight));
    setView(content);
    // Lets the layout below count y from the top, while the view counts from the bottom. The first
    // caption, at y 14 and 22 high in a form 84 high, ends up at 84 - 14 - 22 = 48.
    auto frame = [](double x, double y, double w, double h) {
        return Rect(x, PageNumberingHeight - y - h, w, h);
    };
    addPageNumberingLabel(*content, pageNumberingText(QStringLiteral("StartsWith")),
                          frame(16, 14, 150, 22));
    m_startsWith = create<VRNNumberField>(frame(170, 12, 80, 24));
    // The offset is a whole number and may be negative, hence no fraction digits and a minimum
    // below zero.
    m_startsWith->numberFormatter()->setMaximumFractionDigits(0);
    m_startsWith->setMinimum(-9999);
    m_startsWith->setMaximum(99999);
    content->addSubview(m_startsWith);
    addPageNumberingLabel(*content, pageNumberingText(QStringLiteral("Style")),
                          frame(16, 48, 150, 22));
    m_stylePopUp = create<PopUpButton>(frame(170, 44, 190, 28));
    content->addSubview(m_stylePopUp);
}

bool VRNKPLPageNumberingDialog::commitEditing()
{
    // Ends the edit in progress so that the number just typed is the one read below. If the field
    // refuses, the form beeps and nothing is applied.
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr)) {
        beep();
        return false;
    }
    m_numbering.pageIndex = m_startsWith->integerValue();
    // Undoes the shift made when the pop-up was filled: item 0 gives -1, which apply takes as no
    // style.
    m_numbering.styleIndex = m_stylePopUp->indexOfSelectedItem() - 1;
    // If the document has gone in the meantime, nothing is applied and the form still finishes
    // with true.
    const auto document = m_document.lock();
    Error error;
    if (document && !m_numbering.apply(*document, &error))
        document->presentError(error);
    return true;
}
