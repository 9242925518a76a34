/*
 * Turns a document's photo-book settings into a form, and the form's final state back into changes
 * on the document. createForDocument loads a QBKDocumentParameters, has loadView make the controls
 * and lets fillFields copy the values in. While the form is open, the choices live in the controls
 * alone: a new type refills the formats, a new format refills the page counts, and both end in
 * updateEnabling. commitEditing copies the controls into m_parameters through readFields and then
 * applies them to the document, which is held weakly and may be gone by then.
 */
#include "QBKDocumentParameterDialog.h"

#include "QBKCatalogue.h"
#include "QBKDocumentDomain.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"

#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

// The names must match, colon included, the strings loadView hands to the form builder, since that
// text links a control to its method.
PLATFORM_DEFINE_CLASS(QBKDocumentParameterDialog, [](Class &c) {
    using Self = QBKDocumentParameterDialog;
    c.addAction(QStringLiteral("changeFlagsChanged:"), &Self::changeFlagsChanged);
    c.addAction(QStringLiteral("bookTypeChanged:"), &Self::bookTypeChanged);
    c.addAction(QStringLiteral("formatChanged:"), &Self::formatChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
})

namespace {

constexpr double QBKParameterDialogWidth = 520;
constexpr double QBKParameterDialogHeight = 300;

// Moves the menu's items into the pop-up and selects the item of the tag,
// else the first one.
void fillQBKParameterPopUp(PopUpButton &popUp, Menu &menu, qint64 tag)
{
    popUp.removeAllItems();
    // The loop runs over a copy of the item array because removeItem takes entries out of the
    // menu's own list. Each item leaves its menu before the pop-up gets it.
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(menu.itemArray())) {
        menu.removeItem(item);
        popUp.addItem(item);
    }
    // A negative index means that no item has the tag, as when a newly chosen product lacks the
    // old format.
    const int index = popUp.indexOfItemWithTag(long(tag));
    popUp.selectItemAtIndex(index >= 0 ? index : 0);
}

qint64 qbkSelectedTag(const PopUpButton &popUp)
{
    const auto item = popUp.selectedItem();
    return item ? qint64(item->tag()) : QBKNotFound;
}

// The document's window shows the editor the domain prefers for it (the
// cover editor once the book has a cover).
void qbkShowPreferredEditor(VRNDocument &document)
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto current = manager ? std::dynamic_pointer_cast<VRNEditorViewController>(
                                       manager->currentEditorViewController())
                                 : nullptr;
    const auto window = current ? current->editorWindowController() : nullptr;
    if (!window)
        return;
    const QString identifier =
        QBKDocumentDomain::sharedDomain()->identifierOfPreferredEditorViewControllerForDocument(
            document);
    // An empty identifier means the domain names no editor; an equal one means the right editor is
    // already showing and need not be replaced.
    if (identifier.isEmpty() || identifier == current->identifier())
        return;
    const auto replaced = window->replaceEditorViewController(current, identifier);
    if (const auto editor = std::dynamic_pointer_cast<VRNDocumentEditorViewController>(replaced))
        editor->setupForDocumentAndScheduleReloadData();
}

} // namespace

std::shared_ptr<QBKDocumentParameterDialog>
QBKDocumentParameterDialog::createForDocument(const std::shared_ptr<VRNDocument> &document)
{
    QBKDocumentParameters parameters;
    if (!document || !parameters.reloadFromDocument(*document))
        return nullptr;
    auto dialog = create<QBKDocumentParameterDialog>();
    dialog->setTitle(QBKLocalizedString(QStringLiteral("QBKDocumentParameterDialogTitle")));
    dialog->m_document = document;
    dialog->m_parameters = parameters;
    // Asking for the view makes loadView run; fillFields dereferences the controls made there and
    // would meet null pointers without this call.
    dialog->view();
    const auto layout =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    dialog->fillFields(layout && layout->doublePages());
    return dialog;
}

bool QBKDocumentParameterDialog::showForDocument(const std::shared_ptr<VRNDocument> &document)
{
    const auto dialog = createForDocument(document);
    if (!dialog) {
        beep();
        return false;
    }
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    window->runModal();
    return true;
}

void QBKDocumentParameterDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, QBKParameterDialogWidth, QBKParameterDialogHeight));
    setView(content);
    VRNDialogFormBuilder form(*content, shared_from_this());
    auto label = [&](const char *key, const Rect &at) {
        form.label(QBKLocalizedString(QLatin1String(key)), at);
    };
    auto change = [&](const char *key, const Rect &at) {
        return form.checkBox(QBKLocalizedString(QLatin1String(key)), at,
                             QStringLiteral("changeFlagsChanged:"));
    };

    // Change boxes stand at x 12, captions at 200 and controls at 292. A control 220 wide ends at
    // 512, which leaves 8 of the 520. Rows are 30 apart, and pop-ups start 4 above their caption.
    m_changePhotoBook = change("QBKParameterChangePhotoBook", {12, 10, 180, 22});
    label("QBKNewDocumentProduct", {200, 12, 90, 22});
    m_bookType = form.popUp({292, 8, 220, 26}, QStringLiteral("bookTypeChanged:"));
    label("QBKNewDocumentFormat", {200, 42, 90, 22});
    m_format = form.popUp({292, 38, 220, 26}, QStringLiteral("formatChanged:"));
    label("QBKNewDocumentSize", {200, 72, 90, 22});
    m_formatSize = form.label({}, {292, 72, 220, 22});
    label("QBKNewDocumentPages", {200, 102, 90, 22});
    m_numberOfPages = form.popUp({292, 98, 120, 26});
    label("QBKNewDocumentName", {200, 132, 90, 22});
    m_bookName = form.textField({292, 130, 220, 24});

    m_changeBorders = change("QBKParameterChangeBorders", {12, 172, 180, 22});
    m_borders = form.edgeFields({.captionX = 200,
                                 .fieldX = 272,
                                 .secondCaptionX = 362,
                                 .secondFieldX = 432,
                                 .top = 170,
                                 .captionWidth = 70,
                                 .captionDrop = 4},
                                QBKLocalizedString(QStringLiteral("QBKNewDocumentTop")),
                                QBKLocalizedString(QStringLiteral("QBKNewDocumentBottom")));

    const QString columnsChanged = QStringLiteral("columnsChanged:");
    m_changeColumns = change("QBKParameterChangeColumns", {12, 252, 180, 22});
    label("QBKNewDocumentColumns", {200, 254, 70, 22});
    // Field and stepper share the limit 99 and one action, so columnsChanged can copy a change of
    // either into both; its clamp must keep the same limit.
    m_columns = form.countField({272, 250, 56, 24}, 99, columnsChanged);
    m_columnsStepper = form.stepper({330, 250, 20, 24}, 99, columnsChanged);
    label("QBKNewDocumentGutter", {362, 254, 70, 22});
    m_gutter = form.lengthField({432, 250, 80, 24});
}

void QBKDocumentParameterDialog::fillFields(bool facingPages)
{
    const QBKDocumentParameters &p = m_parameters;
    fillQBKParameterPopUp(*m_bookType, *QBKMenuWithProductTypes(p.type), p.type);
    fillQBKParameterPopUp(*m_format, *QBKMenuWithFormatsForProductType(p.type), p.format);
    // A page count the catalogue doesn't offer selects the first item instead, so the form can
    // show another count than the document has. That count reaches the document only if
    // changePhotoBook is on.
    fillQBKParameterPopUp(*m_numberOfPages,
                          *QBKMenuWithAvailablePageNumbersForProductAndFormatType(p.type, p.format),
                          p.pageCount);
    m_bookName->setStringValue(p.name);
    m_borders.top->setDoubleValue(p.borderTop);
    m_borders.bottom->setDoubleValue(p.borderBottom);
    m_borders.left->setDoubleValue(p.borderLeft);
    m_borders.right->setDoubleValue(p.borderRight);
    m_columns->setIntegerValue(long(p.columns));
    m_columnsStepper->setIntegerValue(long(p.columns));
    m_gutter->setDoubleValue(p.columnDistance);
    // The boxes start off, so accepting an untouched form asks for no change. The call to
    // updateEnabling below depends on these states.
    m_changePhotoBook->setState(0);
    m_changeBorders->setState(0);
    m_changeColumns->setState(0);
    m_borders.leftCaption->setStringValue(QBKLocalizedString(
        facingPages ? QStringLiteral("QBKNewDocumentInner") : QStringLiteral("QBKParameterLeft")));
    m_borders.rightCaption->setStringValue(QBKLocalizedString(
        facingPages ? QStringLiteral("QBKNewDocumentOuter") : QStringLiteral("QBKParameterRight")));
    updateEnabling();
}

void QBKDocumentParameterDialog::readFields()
{
    QBKDocumentParameters &p = m_parameters;
    // Values are read whether their box is on or not; the three flags tell apply which groups to
    // change.
    p.changePhotoBook = m_changePhotoBook->state() != 0;
    p.changeBorders = m_changeBorders->state() != 0;
    p.changeColumns = m_changeColumns->state() != 0;
    p.type = qbkSelectedTag(*m_bookType);
    p.format = qbkSelectedTag(*m_format);
    p.pageCount = qbkSelectedTag(*m_numberOfPages);
    p.name = m_bookName->stringValue();
    p.borderTop = m_borders.top->doubleValue();
    p.borderBottom = m_borders.bottom->doubleValue();
    p.borderLeft = m_borders.left->doubleValue();
    p.borderRight = m_borders.right->doubleValue();
    // The lower bound comes before the cast: -1 as a quint64 would be 18446744073709551615
    // columns. It also lifts the 0 that a document without layout pages gives.
    p.columns = quint64(std::max(1L, m_columns->integerValue()));
    p.columnDistance = m_gutter->doubleValue();
}

void QBKDocumentParameterDialog::updateEnabling()
{
    const bool book = m_changePhotoBook->state() != 0;
    m_bookType->setEnabled(book);
    m_format->setEnabled(book);
    m_numberOfPages->setEnabled(book);
    m_bookName->setEnabled(book);
    const bool borders = m_changeBorders->state() != 0;
    for (const auto &field : {m_borders.top, m_borders.bottom, m_borders.left, m_borders.right})
        field->setEnabled(borders);
    const bool columns = m_changeColumns->state() != 0;
    m_columns->setEnabled(columns);
    m_columnsStepper->setEnabled(columns);
    m_gutter->setEnabled(columns);
    // The size follows the tags selected at this moment, so the pop-ups must be refilled before
    // this method runs.
    m_formatSize->setStringValue(QBKPageSizeAsStringForProductAndFormat(qbkSelectedTag(*m_bookType),
                                                                        qbkSelectedTag(*m_format)));
}

void QBKDocumentParameterDialog::changeFlagsChanged(Object *)
{
    updateEnabling();
}

void QBKDocumentParameterDialog::bookTypeChanged(Object *)
{
    // The chosen format is saved before the refill removes its item; it stays chosen if the new
    // type offers the same tag.
    const qint64 format = qbkSelectedTag(*m_format);
    fillQBKParameterPopUp(*m_format, *QBKMenuWithFormatsForProductType(qbkSelectedTag(*m_bookType)),
                          format);
    // Called directly because the page counts depend on the type as well as the format; it also
    // brings the size text up to date.
    formatChanged(nullptr);
}

void QBKDocumentParameterDialog::formatChanged(Object *)
{
    // The count survives if the new menu has it. With 60 selected and a new menu of 26 and 72, the
    // first item, 26, is chosen, not the nearest.
    const qint64 count = qbkSelectedTag(*m_numberOfPages);
    fillQBKParameterPopUp(*m_numberOfPages,
                          *QBKMenuWithAvailablePageNumbersForProductAndFormatType(
                              qbkSelectedTag(*m_bookType), qbkSelectedTag(*m_format)),
                          count);
    updateEnabling();
}

void QBKDocumentParameterDialog::columnsChanged(Object *sender)
{
    // The field and its stepper show one value.
    const auto *control = dynamic_cast<Control *>(sender);
    // A null sender, or one that is no Control, gives 1. Otherwise 0 becomes 1 and 120 becomes 99.
    const long value = std::clamp(control ? control->integerValue() : 1L, 1L, 99L);
    m_columns->setIntegerValue(value);
    m_columnsStepper->setIntegerValue(value);
}

bool QBKDocumentParameterDialog::commitEditing()
{
    // Giving up the first responder ends a running text edit, so its text reaches the field before
    // readFields. If the field refuses, false keeps the form open. A view without a window skips
    // this step.
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    readFields();
    const auto document = m_document.lock();
    if (!document)
        return true;
    Error error;
    // Stays false unless apply succeeds with another type, so the editor is swapped only after the
    // new product is in place.
    bool productChanged = false;
    // The dialog closes either way; a failure is shown to the user.
    if (!m_parameters.apply(*document, &productChanged, &error))
        document->presentError(error);
    else if (productChanged)
        qbkShowPreferredEditor(*document);
    return true;
}
