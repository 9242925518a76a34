/*
 * Runs a modal dialog that adds a master page to a photo-book document. A form model is first
 * filled from the document's product and format, then its values are copied into the controls. On
 * commit the controls are read back into a copy of that form, which is applied. The dialog holds
 * the document only weakly, so it is looked up again at commit time.
 */
#include "QBKAddMasterPageDialog.h"

#include "QBKCatalogue.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Alert.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(QBKAddMasterPageDialog, [](Class &) {})

namespace {

constexpr double QBKAddMasterWidth = 400;
constexpr double QBKAddMasterHeight = 200;

} // namespace

// Returns false before touching the form if the document has no model, its master page manager is
// of another class, or no product and format can be read from it. Callers must then discard the
// form.
bool QBKAddMasterPageDialog::prepareForm(VRNDocument &document, VRNKPLNewMasterPage *form)
{
    const auto model = document.model();
    const auto masters =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager())
              : nullptr;
    qint64 type = QBKNotFound, format = QBKNotFound;
    if (!masters || !QBKGetProductAndFormatTypeFromDocument(*model, &type, &format))
        return false;
    // Comes first because the lines below replace the name, page size and page limit with values
    // that suit the product.
    form->prepare(VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(masters));
    form->name = QBKLocalizedString(QStringLiteral("QBKAddMasterPageDialogNewName"));
    const Size size = QBKPageSizeForProductAndFormat(type, format);
    form->pageWidth = size.width;
    form->pageHeight = size.height;
    // Calendars and cards of products 7 to 10 have single-page spreads.
    form->maximumPages = type >= 7 && type <= 10 ? 1 : 2;
    // Must follow the assignment above, since it is passed the new limit: product 8 gives 1,
    // product 3 gives 2.
    form->pagesChanged(form->maximumPages);
    return true;
}

std::shared_ptr<QBKAddMasterPageDialog>
QBKAddMasterPageDialog::createForDocument(const std::shared_ptr<VRNDocument> &document)
{
    if (!document)
        return nullptr;
    auto dialog = create<QBKAddMasterPageDialog>();
    if (!prepareForm(*document, &dialog->m_form))
        return nullptr;
    dialog->setTitle(QBKLocalizedString(QStringLiteral("QBKAddMasterPageDialogTitle")));
    dialog->m_document = document;
    // Asking for the view makes loadView() run, which creates the controls. fillFields()
    // dereferences them, so it cannot come earlier.
    dialog->view();
    dialog->fillFields();
    return dialog;
}

// The result tells whether the dialog was shown, not whether a page was added: cancelling also
// gives true. False means the document could not supply a form.
bool QBKAddMasterPageDialog::showForDocument(const std::shared_ptr<VRNDocument> &document)
{
    const auto dialog = createForDocument(document);
    if (!dialog) {
        beep();
        return false;
    }
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    // Blocks until the dialog ends; the controller is detached from the window only afterwards.
    window->runModal();
    window->setAccessoryViewController(nullptr);
    return true;
}

// Only builds and places the controls; their contents come from fillFields(). The width and height
// above must leave room for the fixed positions used here.
void QBKAddMasterPageDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, QBKAddMasterWidth, QBKAddMasterHeight));
    setView(content);
    VRNDialogFormBuilder form(*content, shared_from_this());
    auto label = [&](const char *key, const Rect &at) {
        form.label(QBKLocalizedString(QLatin1String(key)), at);
    };
    label("QBKAddMasterPageDialogName", {16, 12, 70, 22});
    m_name = form.textField({90, 10, 180, 24});
    label("QBKAddMasterPageDialogLabel", {280, 12, 44, 22});
    m_label = form.colorLabelPopUp({326, 8, 60, 28});
    label("QBKAddMasterPageDialogFormat", {16, 48, 70, 22});
    m_format = form.popUp({90, 44, 180, 28});

    m_borders = form.edgeFields({.captionX = 16,
                                 .fieldX = 90,
                                 .secondCaptionX = 210,
                                 .secondFieldX = 290,
                                 .top = 86,
                                 .captionWidth = 70},
                                QBKLocalizedString(QStringLiteral("QBKNewDocumentTop")),
                                QBKLocalizedString(QStringLiteral("QBKNewDocumentBottom")));
    label("QBKNewDocumentColumns", {16, 156, 70, 22});
    m_columns = form.countField({90, 154, 80, 24}, 99);
    label("QBKNewDocumentGutter", {210, 156, 70, 22});
    m_gutter = form.lengthField({290, 154, 80, 24});
}

void QBKAddMasterPageDialog::fillFields()
{
    m_name->setStringValue(m_form.name);
    // Clamps to 7, so a stored label of 9 selects item 7.
    m_label->selectItemAtIndex(int(std::min<quint64>(m_form.colorLabel, 7)));
    // The one size the product allows.
    m_format->removeAllItems();
    m_format->addItemWithTitle(QBKLocalizedString(QStringLiteral("QBKContentPage")));
    m_format->selectItemAtIndex(0);
    m_borders.top->setDoubleValue(m_form.borderTop);
    m_borders.bottom->setDoubleValue(m_form.borderBottom);
    m_borders.left->setDoubleValue(m_form.borderLeft);
    m_borders.right->setDoubleValue(m_form.borderRight);
    m_columns->setIntegerValue(long(m_form.columns));
    m_gutter->setDoubleValue(m_form.columnDistance);
    // On facing pages the side margins are named inner and outer instead of left and right; the
    // same two fields serve both cases.
    const bool facing = m_form.doublePages;
    m_borders.leftCaption->setStringValue(QBKLocalizedString(
        facing ? QStringLiteral("QBKNewDocumentInner") : QStringLiteral("QBKParameterLeft")));
    m_borders.rightCaption->setStringValue(QBKLocalizedString(
        facing ? QStringLiteral("QBKNewDocumentOuter") : QStringLiteral("QBKParameterRight")));
}

// Starts from a copy of m_form so that whatever has no control here, such as the page size, keeps
// its prepared value. The format pop-up is not read, as it has just one item.
VRNKPLNewMasterPage QBKAddMasterPageDialog::values() const
{
    VRNKPLNewMasterPage form = m_form;
    form.name = m_name->stringValue();
    // A negative index, meaning no selection, becomes label 0.
    form.colorLabel = quint64(std::max(0, m_label->indexOfSelectedItem()));
    form.borderTop = m_borders.top->doubleValue();
    form.borderBottom = m_borders.bottom->doubleValue();
    form.borderLeft = m_borders.left->doubleValue();
    form.borderRight = m_borders.right->doubleValue();
    // At least one column is kept, so an entry of 0 becomes 1.
    form.columns = quint64(std::max(1L, m_columns->integerValue()));
    form.columnDistance = m_gutter->doubleValue();
    return form;
}

// Returning false keeps the dialog open for correction; true lets it close.
bool QBKAddMasterPageDialog::commitEditing()
{
    const auto shown = view()->window();
    // Taking focus from the active field ends its editing, so text still being typed reaches
    // values(). If the field refuses, the commit stops here.
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    const VRNKPLNewMasterPage form = values();
    if (form.name.isEmpty()) {
        beep();
        return false;
    }
    const auto document = m_document.lock();
    qint64 type = QBKNotFound, format = QBKNotFound;
    // The document may have gone or changed since the dialog was prepared. Nothing can be
    // corrected in the fields then, so it beeps and closes. The type and format serve only as a
    // check here.
    if (!document || !document->model() ||
        !QBKGetProductAndFormatTypeFromDocument(*document->model(), &type, &format)) {
        beep();
        return true;
    }
    Error error;
    // The dialog closes either way; a failure is shown to the user.
    if (!form.apply(&error) && !error.isNull())
        document->presentError(error);
    return true;
}

std::shared_ptr<View> QBKAddMasterPageDialog::initialFirstResponder() const
{
    return m_name;
}
