#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPageDialog.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QSizeF>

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

Rect editPageFrame(double x, double y, double width, double height)
{
    return Rect(x, EditPageHeight - y - height, width, height);
}

std::shared_ptr<TextField> addEditPageLabel(View &view, const QString &title, const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(title);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view.addSubview(label);
    return label;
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
    View &v = *content;
    const auto self = shared_from_this();
    auto number = [&](bool length, const Rect &frame, const QString &action) {
        auto field = create<VRNNumberField>(frame);
        if (length) {
            field->setFieldStyle(1);
            field->setNormalizeToPointUnitType(true);
            field->numberFormatter()->setMaximumFractionDigits(3);
            field->setMinimum(0);
            field->setMaximum(14400);
        } else {
            field->numberFormatter()->setMaximumFractionDigits(0);
            field->setMinimum(1);
            field->setMaximum(99);
        }
        field->setTarget(self);
        field->setAction(action);
        v.addSubview(field);
        return field;
    };
    auto radio = [&](const QString &key, const Rect &frame, long tag) {
        auto made = create<Button>(frame,
                                   VRNSorvinaAppKit::localizedString(
                                       key, QStringLiteral("VRNDefaultDocumentDomainAdditional")),
                                   ButtonType::Radio);
        made->setTag(tag);
        made->setTarget(self);
        made->setAction(QStringLiteral("directionChanged:"));
        v.addSubview(made);
        return made;
    };
    m_formatPopUp = create<PopUpButton>(editPageFrame(16, 10, 200, 28));
    m_formatPopUp->setTarget(self);
    m_formatPopUp->setAction(QStringLiteral("formatPopUpChanged:"));
    v.addSubview(m_formatPopUp);
    m_formatMenu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    const MenuPtr items = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(items->itemArray())) {
        items->removeItem(item);
        m_formatPopUp->addItem(item);
    }
    const QString sizeChanged = QStringLiteral("sizeFieldChanged:");
    m_width = number(true, editPageFrame(230, 12, 80, 24), sizeChanged);
    m_height = number(true, editPageFrame(316, 12, 80, 24), sizeChanged);
    m_width->setMinimum(1);
    m_height->setMinimum(1);
    m_portrait =
        radio(QStringLiteral("VRNNewDocumentDialogPortrait"), editPageFrame(16, 46, 120, 22), 0);
    m_landscape =
        radio(QStringLiteral("VRNNewDocumentDialogLandscape"), editPageFrame(140, 46, 120, 22), 1);

    const QString borderChanged = QStringLiteral("borderFieldChanged:");
    addEditPageLabel(v, editPageText(QStringLiteral("VRNKPLPageDialogTop")),
                     editPageFrame(16, 82, 60, 22));
    m_top = number(true, editPageFrame(80, 80, 80, 24), borderChanged);
    addEditPageLabel(v, editPageText(QStringLiteral("VRNKPLPageDialogBottom")),
                     editPageFrame(16, 112, 60, 22));
    m_bottom = number(true, editPageFrame(80, 110, 80, 24), borderChanged);
    m_leftLabel = addEditPageLabel(v, {}, editPageFrame(220, 82, 70, 22));
    m_left = number(true, editPageFrame(290, 80, 80, 24), borderChanged);
    m_rightLabel = addEditPageLabel(v, {}, editPageFrame(220, 112, 70, 22));
    m_right = number(true, editPageFrame(290, 110, 80, 24), borderChanged);

    addEditPageLabel(v, editPageText(QStringLiteral("VRNKPLPageDialogColumns")),
                     editPageFrame(16, 148, 60, 22));
    m_columns = number(false, editPageFrame(80, 146, 80, 24), QStringLiteral("columnsChanged:"));
    addEditPageLabel(v, editPageText(QStringLiteral("VRNKPLPageDialogGutter")),
                     editPageFrame(220, 148, 70, 22));
    m_gutter = number(true, editPageFrame(290, 146, 80, 24), QStringLiteral("columnsChanged:"));

    addEditPageLabel(v, editPageText(QStringLiteral("VRNKPLPageDialogMaster")),
                     editPageFrame(16, 186, 60, 22));
    m_masterPopUp = create<PopUpButton>(editPageFrame(80, 182, 220, 28));
    m_masterPopUp->setTarget(self);
    m_masterPopUp->setAction(QStringLiteral("masterPopUpChanged:"));
    v.addSubview(m_masterPopUp);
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
    int direction = 2;
    const qint64 index = KPLPageFormat::indexOfStandardPageFormatWithSize(
        Size(float(size.width), float(size.height)), *m_formatMenu, &direction);
    m_formatPopUp->selectItemAtIndex(int(index));
    m_width->setDoubleValue(size.width);
    m_height->setDoubleValue(size.height);
    const bool enabled = direction == 0 || direction == 1;
    m_portrait->setEnabled(enabled);
    m_landscape->setEnabled(enabled);
    m_portrait->setState(enabled && direction == 0 ? 1 : 0);
    m_landscape->setState(enabled && direction == 1 ? 1 : 0);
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
    const auto item = m_formatPopUp->selectedItem();
    const QVariant size = item ? item->representedObject() : QVariant();
    if (!size.canConvert<QSizeF>() || size.toSizeF().isEmpty()) {
        showSize(Size(m_width->doubleValue(), m_height->doubleValue()));
        return;
    }
    applySize(Size(size.toSizeF().width(), size.toSizeF().height()));
}

void VRNKPLEditPageDialog::directionChanged(Object *)
{
    // Either cell swaps the sides, the one shown too.
    applySize(Size(m_height->doubleValue(), m_width->doubleValue()));
}

void VRNKPLEditPageDialog::sizeFieldChanged(Object *)
{
    applySize(Size(m_width->doubleValue(), m_height->doubleValue()));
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
