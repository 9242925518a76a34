#include "QBKEditMasterPageDialog.h"

#include "QBKCatalogue.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"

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

PLATFORM_DEFINE_CLASS(QBKEditMasterPageDialog, [](Class &) {})

namespace {

constexpr double QBKEditMasterWidth = 400;
constexpr double QBKEditMasterHeight = 160;

Rect qbkEditMasterFrame(double x, double y, double width, double height)
{
    return Rect(x, QBKEditMasterHeight - y - height, width, height);
}

std::shared_ptr<TextField> qbkEditMasterLabel(View &view, const QString &title, const Rect &frame)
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

bool QBKEditMasterPageDialog::editMasterPageContainerViewModels(
    const QList<ObjectPtr> &spreadViewModels,
    const std::shared_ptr<VRNKPLPageLayoutManagerViewModel> &masters, Error *error)
{
    auto dialog = create<QBKEditMasterPageDialog>();
    dialog->setTitle(QBKLocalizedString(QStringLiteral("QBKEditMasterPageDialogTitle")));
    // One spread at a time, and only one that has its pages.
    const auto spread =
        spreadViewModels.size() == 1
            ? std::dynamic_pointer_cast<VRNKPLPageContainerViewModel>(spreadViewModels.first())
            : nullptr;
    if (!spread || !spread->pageContainer() || !dialog->m_form.begin(spreadViewModels, masters))
        return true; // nothing to edit: the dialog never shows
    if (const auto manager = masters ? masters->pageLayoutManager() : nullptr)
        if (const auto model = std::dynamic_pointer_cast<KPLDoc>(manager->documentModel()))
            dialog->m_document =
                std::dynamic_pointer_cast<VRNDocument>(model->baseDocumentOfModel());
    dialog->view();
    const bool facing = dialog->m_form.doublePages();
    dialog->m_leftLabel->setStringValue(
        QBKLocalizedString(facing ? QStringLiteral("QBKEditPagesDialogInner")
                                  : QStringLiteral("QBKEditPagesDialogLeft")));
    dialog->m_rightLabel->setStringValue(
        QBKLocalizedString(facing ? QStringLiteral("QBKEditPagesDialogOuter")
                                  : QStringLiteral("QBKEditPagesDialogRight")));
    dialog->fillFields();
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(dialog);
    window->runModal();
    window->setAccessoryViewController(nullptr);
    if (!dialog->m_finished)
        dialog->discardEditing();
    setError(error, dialog->m_finishError);
    return dialog->m_finishedWell;
}

void QBKEditMasterPageDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, QBKEditMasterWidth, QBKEditMasterHeight));
    setView(content);
    View &v = *content;
    auto number = [&](bool length, const Rect &frame) {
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
        v.addSubview(field);
        return field;
    };
    qbkEditMasterLabel(v, QBKLocalizedString(QStringLiteral("QBKAddMasterPageDialogName")),
                       qbkEditMasterFrame(16, 12, 70, 22));
    m_name = create<TextField>(qbkEditMasterFrame(90, 10, 180, 24));
    v.addSubview(m_name);
    qbkEditMasterLabel(v, QBKLocalizedString(QStringLiteral("QBKAddMasterPageDialogLabel")),
                       qbkEditMasterFrame(280, 12, 44, 22));
    m_label = create<PopUpButton>(qbkEditMasterFrame(326, 8, 60, 28));
    for (int type = 0; type <= 7; ++type)
        m_label->addItemWithTitle(type == 0 ? QStringLiteral("–") : QString::number(type));
    v.addSubview(m_label);
    qbkEditMasterLabel(v, QBKLocalizedString(QStringLiteral("QBKEditPagesDialogTop")),
                       qbkEditMasterFrame(16, 48, 60, 22));
    m_top = number(true, qbkEditMasterFrame(90, 46, 80, 24));
    qbkEditMasterLabel(v, QBKLocalizedString(QStringLiteral("QBKEditPagesDialogBottom")),
                       qbkEditMasterFrame(16, 78, 60, 22));
    m_bottom = number(true, qbkEditMasterFrame(90, 76, 80, 24));
    m_leftLabel = qbkEditMasterLabel(v, {}, qbkEditMasterFrame(210, 48, 70, 22));
    m_left = number(true, qbkEditMasterFrame(290, 46, 80, 24));
    m_rightLabel = qbkEditMasterLabel(v, {}, qbkEditMasterFrame(210, 78, 70, 22));
    m_right = number(true, qbkEditMasterFrame(290, 76, 80, 24));
    qbkEditMasterLabel(v, QBKLocalizedString(QStringLiteral("QBKEditPagesDialogColumns")),
                       qbkEditMasterFrame(16, 116, 70, 22));
    m_columns = number(false, qbkEditMasterFrame(90, 114, 80, 24));
    qbkEditMasterLabel(v, QBKLocalizedString(QStringLiteral("QBKEditPagesDialogGutter")),
                       qbkEditMasterFrame(210, 116, 70, 22));
    m_gutter = number(true, qbkEditMasterFrame(290, 114, 80, 24));
}

void QBKEditMasterPageDialog::fillFields()
{
    m_name->setStringValue(m_form.name());
    m_label->selectItemAtIndex(int(std::min<quint64>(m_form.colorLabel(), 7)));
    m_top->setDoubleValue(m_form.borderInset(QStringLiteral("topBorderInset")));
    m_bottom->setDoubleValue(m_form.borderInset(QStringLiteral("bottomBorderInset")));
    m_left->setDoubleValue(m_form.borderInset(QStringLiteral("leftBorderInset")));
    m_right->setDoubleValue(m_form.borderInset(QStringLiteral("rightBorderInset")));
    m_columns->setIntegerValue(long(std::max<quint64>(1, m_form.columnCount())));
    m_gutter->setDoubleValue(m_form.columnBarWidth());
}

bool QBKEditMasterPageDialog::commitEditing()
{
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    if (m_name->stringValue().isEmpty()) {
        beep();
        return false;
    }
    Error error;
    const bool applied =
        m_form.setName(m_name->stringValue(), &error) &&
        m_form.setColorLabel(quint64(std::max(0, m_label->indexOfSelectedItem())), &error) &&
        m_form.setBorderInset(QStringLiteral("topBorderInset"), m_top->doubleValue(), &error) &&
        m_form.setBorderInset(QStringLiteral("bottomBorderInset"), m_bottom->doubleValue(),
                              &error) &&
        m_form.setBorderInset(QStringLiteral("leftBorderInset"), m_left->doubleValue(), &error) &&
        m_form.setBorderInset(QStringLiteral("rightBorderInset"), m_right->doubleValue(), &error) &&
        m_form.setColumnCount(quint64(std::max(1L, m_columns->integerValue())), &error) &&
        m_form.setColumnBarWidth(m_gutter->doubleValue(), &error);
    if (!applied) {
        // The dialog stays open with what was done so far; Cancel takes it
        // back.
        if (const auto document = m_document.lock())
            document->presentError(error);
        else
            beep();
        return false;
    }
    m_finished = true;
    m_finishedWell = m_form.finish(true, &m_finishError);
    return true;
}

void QBKEditMasterPageDialog::discardEditing()
{
    if (m_finished)
        return;
    m_finished = true;
    m_finishedWell = m_form.finish(false, &m_finishError);
}

std::shared_ptr<View> QBKEditMasterPageDialog::initialFirstResponder() const
{
    return m_name;
}
