#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPageDialog.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNKPLNewMasterPageDialog, [](Class &c) {
    c.addAction(QStringLiteral("pagesFieldChanged:"),
                &VRNKPLNewMasterPageDialog::pagesFieldChanged);
})

namespace {

const QString NewMasterDialogTable = QStringLiteral("VRNKPLNewMasterPageDialogAdditional");
constexpr double NewMasterWidth = 400;
constexpr double NewMasterHeight = 230;

QString newMasterText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, NewMasterDialogTable);
}

Rect newMasterFrame(double x, double y, double width, double height)
{
    return Rect(x, NewMasterHeight - y - height, width, height);
}

std::shared_ptr<TextField> newMasterLabel(View &view, const QString &title, const Rect &frame)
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

std::shared_ptr<VRNKPLNewMasterPageDialog> VRNKPLNewMasterPageDialog::createForMasterPageManager(
    const KPLPageLayoutManagerPtr &masterPageManager)
{
    auto dialog = create<VRNKPLNewMasterPageDialog>();
    dialog->setTitle(newMasterText(QStringLiteral("Title")));
    dialog->m_form.prepare(
        VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(masterPageManager));
    dialog->view();
    dialog->m_pages->setMaximum(double(dialog->m_form.maximumPages));
    const bool facing = dialog->m_form.doublePages;
    dialog->m_leftLabel->setStringValue(newMasterText(
        facing ? QStringLiteral("VRNKPLPageDialogInner") : QStringLiteral("VRNKPLPageDialogLeft")));
    dialog->m_rightLabel->setStringValue(
        newMasterText(facing ? QStringLiteral("VRNKPLPageDialogOuter")
                             : QStringLiteral("VRNKPLPageDialogRight")));
    dialog->fillFields();
    return dialog;
}

long VRNKPLNewMasterPageDialog::showAddMasterPageDialogForMasterPageManager(
    const KPLPageLayoutManagerPtr &masterPageManager)
{
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(createForMasterPageManager(masterPageManager));
    const long response = window->runModal();
    window->setAccessoryViewController(nullptr);
    return response;
}

void VRNKPLNewMasterPageDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, NewMasterWidth, NewMasterHeight));
    setView(content);
    View &v = *content;
    const auto self = shared_from_this();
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
        field->setTarget(self);
        v.addSubview(field);
        return field;
    };
    newMasterLabel(v, newMasterText(QStringLiteral("VRNKPLPageDialogName")),
                   newMasterFrame(16, 12, 70, 22));
    m_name = create<TextField>(newMasterFrame(90, 10, 180, 24));
    v.addSubview(m_name);
    newMasterLabel(v, newMasterText(QStringLiteral("VRNKPLPageDialogLabel")),
                   newMasterFrame(280, 12, 44, 22));
    m_label = create<PopUpButton>(newMasterFrame(326, 8, 60, 28));
    for (int type = 0; type <= 7; ++type)
        m_label->addItemWithTitle(type == 0 ? QStringLiteral("–") : QString::number(type));
    v.addSubview(m_label);

    newMasterLabel(v, newMasterText(QStringLiteral("VRNKPLPageDialogSize")),
                   newMasterFrame(16, 48, 70, 22));
    m_width = number(true, newMasterFrame(90, 46, 80, 24));
    m_height = number(true, newMasterFrame(180, 46, 80, 24));
    m_width->setMinimum(1);
    m_height->setMinimum(1);

    newMasterLabel(v, newMasterText(QStringLiteral("VRNKPLPageDialogPages")),
                   newMasterFrame(16, 84, 70, 22));
    m_pages = number(false, newMasterFrame(90, 82, 60, 24));
    m_pages->setAction(QStringLiteral("pagesFieldChanged:"));
    m_sides = newMasterLabel(v, {}, newMasterFrame(160, 84, 220, 22));

    newMasterLabel(v, newMasterText(QStringLiteral("VRNKPLPageDialogTop")),
                   newMasterFrame(16, 120, 60, 22));
    m_top = number(true, newMasterFrame(90, 118, 80, 24));
    newMasterLabel(v, newMasterText(QStringLiteral("VRNKPLPageDialogBottom")),
                   newMasterFrame(16, 150, 60, 22));
    m_bottom = number(true, newMasterFrame(90, 148, 80, 24));
    m_leftLabel = newMasterLabel(v, {}, newMasterFrame(210, 120, 70, 22));
    m_left = number(true, newMasterFrame(290, 118, 80, 24));
    m_rightLabel = newMasterLabel(v, {}, newMasterFrame(210, 150, 70, 22));
    m_right = number(true, newMasterFrame(290, 148, 80, 24));
    newMasterLabel(v, newMasterText(QStringLiteral("VRNKPLPageDialogColumns")),
                   newMasterFrame(16, 186, 70, 22));
    m_columns = number(false, newMasterFrame(90, 184, 80, 24));
    newMasterLabel(v, newMasterText(QStringLiteral("VRNKPLPageDialogGutter")),
                   newMasterFrame(210, 186, 70, 22));
    m_gutter = number(true, newMasterFrame(290, 184, 80, 24));
}

void VRNKPLNewMasterPageDialog::fillFields()
{
    m_name->setStringValue(m_form.name);
    m_label->selectItemAtIndex(int(std::min<quint64>(m_form.colorLabel, 7)));
    m_width->setDoubleValue(m_form.pageWidth);
    m_height->setDoubleValue(m_form.pageHeight);
    m_pages->setIntegerValue(long(m_form.numberOfPages));
    m_sides->setStringValue(newMasterText(QStringLiteral("VRNKPLPageDialogSides"))
                                .arg(m_form.leftPages)
                                .arg(m_form.rightPages));
    m_top->setDoubleValue(m_form.borderTop);
    m_bottom->setDoubleValue(m_form.borderBottom);
    m_left->setDoubleValue(m_form.borderLeft);
    m_right->setDoubleValue(m_form.borderRight);
    m_columns->setIntegerValue(long(m_form.columns));
    m_gutter->setDoubleValue(m_form.columnDistance);
}

void VRNKPLNewMasterPageDialog::readFields()
{
    m_form.name = m_name->stringValue();
    m_form.colorLabel = quint64(std::max(0, m_label->indexOfSelectedItem()));
    m_form.pageWidth = m_width->doubleValue();
    m_form.pageHeight = m_height->doubleValue();
    m_form.pagesChanged(quint64(std::max(1L, m_pages->integerValue())));
    m_form.borderTop = m_top->doubleValue();
    m_form.borderBottom = m_bottom->doubleValue();
    m_form.borderLeft = m_left->doubleValue();
    m_form.borderRight = m_right->doubleValue();
    m_form.columns = quint64(std::max(1L, m_columns->integerValue()));
    m_form.columnDistance = m_gutter->doubleValue();
}

void VRNKPLNewMasterPageDialog::pagesFieldChanged(Object *)
{
    readFields();
    fillFields();
}

bool VRNKPLNewMasterPageDialog::commitEditing()
{
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    readFields();
    if (m_form.name.isEmpty()) {
        beep();
        return false;
    }
    Error error;
    if (!m_form.apply(&error)) {
        const auto manager = m_form.masters() ? m_form.masters()->pageLayoutManager() : nullptr;
        const auto model =
            manager ? std::dynamic_pointer_cast<KPLDoc>(manager->documentModel()) : nullptr;
        if (const auto document =
                model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocumentOfModel())
                      : nullptr)
            document->presentError(error);
    }
    return true;
}

std::shared_ptr<View> VRNKPLNewMasterPageDialog::initialFirstResponder() const
{
    return m_name;
}
