#include "QBKEditPagesDialog.h"

#include "QBKCatalogue.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(QBKEditPagesDialog, [](Class &c) {
    using Self = QBKEditPagesDialog;
    c.addAction(QStringLiteral("borderFieldChanged:"), &Self::borderFieldChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
    c.addAction(QStringLiteral("masterPopUpChanged:"), &Self::masterPopUpChanged);
})

namespace {

constexpr double QBKEditPagesWidth = 400;
constexpr double QBKEditPagesHeight = 160;

Rect qbkEditPagesFrame(double x, double y, double width, double height)
{
    return Rect(x, QBKEditPagesHeight - y - height, width, height);
}

std::shared_ptr<TextField> qbkEditPagesLabel(View &view, const QString &title, const Rect &frame)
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

std::shared_ptr<QBKEditPagesDialog>
QBKEditPagesDialog::createForPages(const std::shared_ptr<VRNDocument> &document,
                                   const QList<KPLPageRepresentationPtr> &pages)
{
    auto dialog = create<QBKEditPagesDialog>();
    if (!document || !dialog->m_form.begin(*document, pages))
        return nullptr;
    dialog->setTitle(QBKLocalizedString(QStringLiteral("QBKEditPagesDialogTitle")));
    dialog->m_document = document;
    dialog->view();
    const auto model = document->model();
    const bool facing = model && model->attribute(KPLDoublePageAttributeName).toBool();
    dialog->m_leftLabel->setStringValue(
        QBKLocalizedString(facing ? QStringLiteral("QBKEditPagesDialogInner")
                                  : QStringLiteral("QBKEditPagesDialogLeft")));
    dialog->m_rightLabel->setStringValue(
        QBKLocalizedString(facing ? QStringLiteral("QBKEditPagesDialogOuter")
                                  : QStringLiteral("QBKEditPagesDialogRight")));
    dialog->fillFields();
    return dialog;
}

bool QBKEditPagesDialog::editPages(const std::shared_ptr<VRNDocument> &document,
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

void QBKEditPagesDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, QBKEditPagesWidth, QBKEditPagesHeight));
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
    const QString borderChanged = QStringLiteral("borderFieldChanged:");
    qbkEditPagesLabel(v, QBKLocalizedString(QStringLiteral("QBKEditPagesDialogTop")),
                      qbkEditPagesFrame(16, 12, 60, 22));
    m_top = number(true, qbkEditPagesFrame(80, 10, 80, 24), borderChanged);
    qbkEditPagesLabel(v, QBKLocalizedString(QStringLiteral("QBKEditPagesDialogBottom")),
                      qbkEditPagesFrame(16, 42, 60, 22));
    m_bottom = number(true, qbkEditPagesFrame(80, 40, 80, 24), borderChanged);
    m_leftLabel = qbkEditPagesLabel(v, {}, qbkEditPagesFrame(220, 12, 70, 22));
    m_left = number(true, qbkEditPagesFrame(290, 10, 80, 24), borderChanged);
    m_rightLabel = qbkEditPagesLabel(v, {}, qbkEditPagesFrame(220, 42, 70, 22));
    m_right = number(true, qbkEditPagesFrame(290, 40, 80, 24), borderChanged);

    qbkEditPagesLabel(v, QBKLocalizedString(QStringLiteral("QBKEditPagesDialogColumns")),
                      qbkEditPagesFrame(16, 78, 60, 22));
    m_columns = number(false, qbkEditPagesFrame(80, 76, 80, 24), QStringLiteral("columnsChanged:"));
    qbkEditPagesLabel(v, QBKLocalizedString(QStringLiteral("QBKEditPagesDialogGutter")),
                      qbkEditPagesFrame(220, 78, 70, 22));
    m_gutter = number(true, qbkEditPagesFrame(290, 76, 80, 24), QStringLiteral("columnsChanged:"));

    qbkEditPagesLabel(v, QBKLocalizedString(QStringLiteral("QBKEditPagesDialogMaster")),
                      qbkEditPagesFrame(16, 116, 60, 22));
    m_masterPopUp = create<PopUpButton>(qbkEditPagesFrame(80, 112, 220, 28));
    m_masterPopUp->setTarget(self);
    m_masterPopUp->setAction(QStringLiteral("masterPopUpChanged:"));
    v.addSubview(m_masterPopUp);
}

void QBKEditPagesDialog::fillFields()
{
    const KPLPageRepresentationPtr first = m_form.pages().first();
    m_top->setDoubleValue(first->topBorderInset());
    m_bottom->setDoubleValue(first->bottomBorderInset());
    m_left->setDoubleValue(first->leftBorderInset());
    m_right->setDoubleValue(first->rightBorderInset());
    m_columns->setIntegerValue(long(std::max<quint64>(1, first->columnCount())));
    m_gutter->setDoubleValue(first->columnBarWidth());
    m_masterPopUp->removeAllItems();
    m_masterPopUp->addItemWithTitle(
        QBKLocalizedString(QStringLiteral("QBKEditPagesDialogNoMaster")));
    const auto masters = m_form.masterSpreads();
    for (const auto &master : masters)
        m_masterPopUp->addItemWithTitle(master->name());
    const qsizetype shown = masters.indexOf(first->masterPageContainer());
    m_masterPopUp->selectItemAtIndex(int(shown + 1));
}

void QBKEditPagesDialog::report(const Error &error)
{
    if (error.isNull())
        return;
    if (const auto document = m_document.lock())
        document->presentError(error);
}

void QBKEditPagesDialog::borderFieldChanged(Object *sender)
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

void QBKEditPagesDialog::columnsChanged(Object *sender)
{
    Error error;
    const bool done =
        sender == m_columns.get()
            ? m_form.setColumnCount(quint64(std::max(1L, m_columns->integerValue())), &error)
            : m_form.setColumnBarWidth(m_gutter->doubleValue(), &error);
    if (!done)
        report(error);
}

void QBKEditPagesDialog::masterPopUpChanged(Object *)
{
    const auto masters = m_form.masterSpreads();
    const int index = m_masterPopUp->indexOfSelectedItem() - 1;
    Error error;
    if (!m_form.setMasterPageContainer(
            index >= 0 && index < masters.size() ? masters[index] : nullptr, &error))
        report(error);
}

bool QBKEditPagesDialog::commitEditing()
{
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    m_form.finish(true, &m_finishError);
    return true;
}

void QBKEditPagesDialog::discardEditing()
{
    if (const auto shown = view()->window())
        shown->makeFirstResponder(nullptr); // an unfinished edit is undone with the rest
    m_form.finish(false, &m_finishError);
}
