#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPageDialog.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNKPLEditPageDialog, [](Class &c) {
    using Self = VRNKPLEditPageDialog;
    c.addAction(QStringLiteral("formatPopUpChanged:"), &Self::formatPopUpChanged);
    c.addAction(QStringLiteral("directionChanged:"), &Self::directionChanged);
    c.addAction(QStringLiteral("sizeFieldChanged:"), &Self::sizeFieldChanged);
    c.addAction(QStringLiteral("borderFieldChanged:"), &Self::borderFieldChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
    c.addAction(QStringLiteral("masterPopUpChanged:"), &Self::masterPopUpChanged);
})

namespace {

const QString EditPageTable = QStringLiteral("VRNKPLEditPageDialogAdditional");
constexpr double EditPageWidth = 440;
constexpr double EditPageHeight = 230;

QString editPageText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, EditPageTable);
}

} // namespace

std::shared_ptr<VRNKPLEditPageDialog>
VRNKPLEditPageDialog::createForPages(const std::shared_ptr<VRNDocument> &document,
                                     const QList<KPLPageRepresentationPtr> &pages)
{
    auto dialog = create<VRNKPLEditPageDialog>();
    if (!document || !dialog->m_form.begin(*document, pages))
        return nullptr;
    dialog->setTitle(editPageText(QStringLiteral("Title")));
    dialog->m_document = document;
    dialog->view();
    const auto model = document->model();
    const bool facing = model && model->attribute(KPLDoublePageAttributeName).toBool();
    dialog->m_leftLabel->setStringValue(editPageText(
        facing ? QStringLiteral("VRNKPLPageDialogInner") : QStringLiteral("VRNKPLPageDialogLeft")));
    dialog->m_rightLabel->setStringValue(
        editPageText(facing ? QStringLiteral("VRNKPLPageDialogOuter")
                            : QStringLiteral("VRNKPLPageDialogRight")));
    dialog->fillFields();
    return dialog;
}

bool VRNKPLEditPageDialog::editPages(const std::shared_ptr<VRNDocument> &document,
                                     const QList<KPLPageRepresentationPtr> &pages, Error *error)
{
    const auto form = createForPages(document, pages);
    if (!form)
        return true; // nothing to edit: nothing shown, nothing changed
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(form);
    window->runModal();
    window->setAccessoryViewController(nullptr);
    if (!form->finishError().isNull()) {
        setError(error, form->finishError());
        return false;
    }
    return true;
}

void VRNKPLEditPageDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, EditPageWidth, EditPageHeight));
    setView(content);
    VRNDialogFormBuilder form(*content, shared_from_this());
    const QString domainTable = QStringLiteral("VRNDefaultDocumentDomainAdditional");
    m_format.build(form,
                   {{16, 10, 200, 28},
                    {230, 12, 80, 24},
                    {316, 12, 80, 24},
                    {16, 46, 120, 22},
                    {140, 46, 120, 22}},
                   {QStringLiteral("formatPopUpChanged:"), QStringLiteral("sizeFieldChanged:"),
                    QStringLiteral("directionChanged:")},
                   VRNSorvinaAppKit::localizedString(QStringLiteral("VRNNewDocumentDialogPortrait"),
                                                     domainTable),
                   VRNSorvinaAppKit::localizedString(
                       QStringLiteral("VRNNewDocumentDialogLandscape"), domainTable));

    const QString borderChanged = QStringLiteral("borderFieldChanged:");
    form.label(editPageText(QStringLiteral("VRNKPLPageDialogTop")), {16, 82, 60, 22});
    m_top = form.lengthField({80, 80, 80, 24}, borderChanged);
    form.label(editPageText(QStringLiteral("VRNKPLPageDialogBottom")), {16, 112, 60, 22});
    m_bottom = form.lengthField({80, 110, 80, 24}, borderChanged);
    m_leftLabel = form.label({}, {220, 82, 70, 22});
    m_left = form.lengthField({290, 80, 80, 24}, borderChanged);
    m_rightLabel = form.label({}, {220, 112, 70, 22});
    m_right = form.lengthField({290, 110, 80, 24}, borderChanged);

    const QString columnsChanged = QStringLiteral("columnsChanged:");
    form.label(editPageText(QStringLiteral("VRNKPLPageDialogColumns")), {16, 148, 60, 22});
    m_columns = form.countField({80, 146, 80, 24}, 99, columnsChanged);
    form.label(editPageText(QStringLiteral("VRNKPLPageDialogGutter")), {220, 148, 70, 22});
    m_gutter = form.lengthField({290, 146, 80, 24}, columnsChanged);

    form.label(editPageText(QStringLiteral("VRNKPLPageDialogMaster")), {16, 186, 60, 22});
    m_masterPopUp = form.popUp({80, 182, 220, 28}, QStringLiteral("masterPopUpChanged:"));
}

void VRNKPLEditPageDialog::fillFields()
{
    const KPLPageRepresentationPtr first = m_form.pages().first();
    showSize(m_form.firstPageSize());
    m_top->setDoubleValue(first->topBorderInset());
    m_bottom->setDoubleValue(first->bottomBorderInset());
    m_left->setDoubleValue(first->leftBorderInset());
    m_right->setDoubleValue(first->rightBorderInset());
    m_columns->setIntegerValue(long(std::max<quint64>(1, first->columnCount())));
    m_gutter->setDoubleValue(first->columnBarWidth());
    m_masterPopUp->removeAllItems();
    m_masterPopUp->addItemWithTitle(editPageText(QStringLiteral("VRNKPLPageDialogNoMaster")));
    const auto masters = m_form.masterSpreads();
    for (const auto &master : masters)
        m_masterPopUp->addItemWithTitle(master->name());
    const qsizetype shown = masters.indexOf(first->masterPageContainer());
    m_masterPopUp->selectItemAtIndex(int(shown + 1));
}

void VRNKPLEditPageDialog::showSize(const Size &size)
{
    m_format.showSize(size.width, size.height);
}

void VRNKPLEditPageDialog::report(const Error &error)
{
    if (error.isNull())
        return;
    if (const auto document = m_document.lock())
        document->presentError(error);
}

void VRNKPLEditPageDialog::applySize(const Size &size)
{
    Error error;
    if (!m_form.setPageSize(Size(float(size.width), float(size.height)), &error))
        report(error);
    showSize(size);
}

void VRNKPLEditPageDialog::formatPopUpChanged(Object *)
{
    if (const auto size = m_format.selectedFormatSize())
        applySize(*size);
    else
        showSize(m_format.fieldSize());
}

void VRNKPLEditPageDialog::directionChanged(Object *)
{
    // Either cell swaps the sides, the one shown too.
    const Size shown = m_format.fieldSize();
    applySize(Size(shown.height, shown.width));
}

void VRNKPLEditPageDialog::sizeFieldChanged(Object *)
{
    applySize(m_format.fieldSize());
}

void VRNKPLEditPageDialog::borderFieldChanged(Object *sender)
{
    const std::pair<VRNNumberField *, QString> keys[] = {
        {m_top.get(), QStringLiteral("topBorderInset")},
        {m_bottom.get(), QStringLiteral("bottomBorderInset")},
        {m_left.get(), QStringLiteral("leftBorderInset")},
        {m_right.get(), QStringLiteral("rightBorderInset")}};
    for (const auto &[field, key] : keys)
        if (field == sender) {
            Error error;
            if (!m_form.setBorderInset(key, field->doubleValue(), &error))
                report(error);
        }
}

void VRNKPLEditPageDialog::columnsChanged(Object *sender)
{
    Error error;
    const bool done =
        sender == m_columns.get()
            ? m_form.setColumnCount(quint64(std::max(1L, m_columns->integerValue())), &error)
            : m_form.setColumnBarWidth(m_gutter->doubleValue(), &error);
    if (!done)
        report(error);
}

void VRNKPLEditPageDialog::masterPopUpChanged(Object *)
{
    const auto masters = m_form.masterSpreads();
    const int index = m_masterPopUp->indexOfSelectedItem() - 1;
    Error error;
    if (!m_form.setMasterPageContainer(
            index >= 0 && index < masters.size() ? masters[index] : nullptr, &error))
        report(error);
}

bool VRNKPLEditPageDialog::commitEditing()
{
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    m_form.finish(true, &m_finishError);
    return true;
}

void VRNKPLEditPageDialog::discardEditing()
{
    if (const auto shown = view()->window())
        shown->makeFirstResponder(nullptr); // an unfinished edit is undone with the rest
    m_form.finish(false, &m_finishError);
}
