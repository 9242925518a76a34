#include "Dialogs/VRNGlobalDocumentParameterDialog/VRNGlobalDocumentParameterDialog.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QSizeF>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGlobalDocumentParameterDialog, [](Class &c) {
    using Self = VRNGlobalDocumentParameterDialog;
    c.addAction(QStringLiteral("formatPopUpChanged:"), &Self::formatPopUpChanged);
    c.addAction(QStringLiteral("directionChanged:"), &Self::directionChanged);
    c.addAction(QStringLiteral("sizeFieldChanged:"), &Self::sizeFieldChanged);
    c.addAction(QStringLiteral("pageFlagsChanged:"), &Self::pageFlagsChanged);
    c.addAction(QStringLiteral("changeFlagsChanged:"), &Self::changeFlagsChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
})

namespace {

const QString GlobalParameterDialogTable =
    QStringLiteral("VRNGlobalDocumentParameterDialogAdditional");
const QString GlobalParameterLabelTable = QStringLiteral("VRNDefaultDocumentDomainAdditional");
constexpr double GlobalParameterDialogWidth = 500;
constexpr double GlobalParameterDialogHeight = 290;

QString globalParameterText(const QString &key, const QString &table = GlobalParameterDialogTable)
{
    return VRNSorvinaAppKit::localizedString(key, table);
}

Rect globalParameterFrame(double x, double y, double width, double height)
{
    return Rect(x, GlobalParameterDialogHeight - y - height, width, height);
}

std::shared_ptr<TextField> addGlobalParameterLabel(View &view, const QString &title,
                                                   const Rect &frame)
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

std::shared_ptr<VRNGlobalDocumentParameterDialog>
VRNGlobalDocumentParameterDialog::createForDocument(const std::shared_ptr<VRNDocument> &document)
{
    auto dialog = create<VRNGlobalDocumentParameterDialog>();
    dialog->setTitle(globalParameterText(QStringLiteral("Title")));
    dialog->m_document = document;
    dialog->m_parameters.reloadFromDocument(*document);
    dialog->view();
    dialog->fillFields();
    return dialog;
}

long VRNGlobalDocumentParameterDialog::showGlobalDocumentParameterDialogForDocument(
    const std::shared_ptr<VRNDocument> &document)
{
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(createForDocument(document));
    return window->runModal();
}

void VRNGlobalDocumentParameterDialog::loadView()
{
    auto content =
        create<View>(Rect(0, 0, GlobalParameterDialogWidth, GlobalParameterDialogHeight));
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
        if (!action.isEmpty())
            field->setAction(action);
        v.addSubview(field);
        return field;
    };
    auto button = [&](const QString &title, ButtonType type, const Rect &frame,
                      const QString &action) {
        auto made = create<Button>(frame, title, type);
        made->setTarget(self);
        made->setAction(action);
        v.addSubview(made);
        return made;
    };
    const QString changeFlags = QStringLiteral("changeFlagsChanged:");

    m_changeMode = button(globalParameterText(QStringLiteral("VRNGlobalDocumentParameterPageMode")),
                          ButtonType::Switch, globalParameterFrame(12, 10, 200, 22), changeFlags);
    m_doublePages = button(globalParameterText(QStringLiteral("VRNNewDocumentDialogDoublePages"),
                                               GlobalParameterLabelTable),
                           ButtonType::Switch, globalParameterFrame(220, 10, 130, 22),
                           QStringLiteral("pageFlagsChanged:"));
    m_firstPageRight =
        button(globalParameterText(QStringLiteral("VRNNewDocumentDialogFirstPageRight"),
                                   GlobalParameterLabelTable),
               ButtonType::Switch, globalParameterFrame(220, 34, 270, 22),
               QStringLiteral("pageFlagsChanged:"));

    m_changeFormat =
        button(globalParameterText(QStringLiteral("VRNGlobalDocumentParameterPageFormat")),
               ButtonType::Switch, globalParameterFrame(12, 70, 200, 22), changeFlags);
    m_formatPopUp = create<PopUpButton>(globalParameterFrame(220, 66, 180, 28));
    m_formatPopUp->setTarget(self);
    m_formatPopUp->setAction(QStringLiteral("formatPopUpChanged:"));
    v.addSubview(m_formatPopUp);
    m_formatMenu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    const MenuPtr items = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(items->itemArray())) {
        items->removeItem(item);
        m_formatPopUp->addItem(item);
    }
    addGlobalParameterLabel(
        v,
        globalParameterText(QStringLiteral("VRNNewDocumentDialogWidth"), GlobalParameterLabelTable),
        globalParameterFrame(220, 102, 60, 22));
    m_width =
        number(true, globalParameterFrame(282, 100, 80, 24), QStringLiteral("sizeFieldChanged:"));
    addGlobalParameterLabel(v,
                            globalParameterText(QStringLiteral("VRNNewDocumentDialogHeight"),
                                                GlobalParameterLabelTable),
                            globalParameterFrame(368, 102, 60, 22));
    m_height =
        number(true, globalParameterFrame(420, 100, 72, 24), QStringLiteral("sizeFieldChanged:"));
    m_width->setMinimum(1);
    m_height->setMinimum(1);
    m_portrait = button(globalParameterText(QStringLiteral("VRNNewDocumentDialogPortrait"),
                                            GlobalParameterLabelTable),
                        ButtonType::Radio, globalParameterFrame(220, 130, 120, 22),
                        QStringLiteral("directionChanged:"));
    m_portrait->setTag(0);
    m_landscape = button(globalParameterText(QStringLiteral("VRNNewDocumentDialogLandscape"),
                                             GlobalParameterLabelTable),
                         ButtonType::Radio, globalParameterFrame(344, 130, 120, 22),
                         QStringLiteral("directionChanged:"));
    m_landscape->setTag(1);

    m_changeBorders =
        button(globalParameterText(QStringLiteral("VRNGlobalDocumentParameterBorders")),
               ButtonType::Switch, globalParameterFrame(12, 168, 200, 22), changeFlags);
    addGlobalParameterLabel(
        v,
        globalParameterText(QStringLiteral("VRNNewDocumentDialogTop"), GlobalParameterLabelTable),
        globalParameterFrame(220, 168, 60, 22));
    m_top = number(true, globalParameterFrame(282, 166, 80, 24), {});
    addGlobalParameterLabel(v,
                            globalParameterText(QStringLiteral("VRNNewDocumentDialogBottom"),
                                                GlobalParameterLabelTable),
                            globalParameterFrame(220, 198, 60, 22));
    m_bottom = number(true, globalParameterFrame(282, 196, 80, 24), {});
    m_leftLabel = addGlobalParameterLabel(v, {}, globalParameterFrame(368, 168, 60, 22));
    m_left = number(true, globalParameterFrame(420, 166, 72, 24), {});
    m_rightLabel = addGlobalParameterLabel(v, {}, globalParameterFrame(368, 198, 60, 22));
    m_right = number(true, globalParameterFrame(420, 196, 72, 24), {});

    m_changeColumns =
        button(globalParameterText(QStringLiteral("VRNGlobalDocumentParameterColumns")),
               ButtonType::Switch, globalParameterFrame(12, 240, 200, 22), changeFlags);
    addGlobalParameterLabel(v,
                            globalParameterText(QStringLiteral("VRNNewDocumentDialogColumns"),
                                                GlobalParameterLabelTable),
                            globalParameterFrame(220, 240, 60, 22));
    m_columns =
        number(false, globalParameterFrame(282, 238, 56, 24), QStringLiteral("columnsChanged:"));
    m_columnsStepper = create<Stepper>(globalParameterFrame(340, 238, 20, 24));
    m_columnsStepper->setMinValue(1);
    m_columnsStepper->setMaxValue(99);
    m_columnsStepper->setTarget(self);
    m_columnsStepper->setAction(QStringLiteral("columnsChanged:"));
    v.addSubview(m_columnsStepper);
    addGlobalParameterLabel(v,
                            globalParameterText(QStringLiteral("VRNNewDocumentDialogGutter"),
                                                GlobalParameterLabelTable),
                            globalParameterFrame(368, 240, 60, 22));
    m_gutter = number(true, globalParameterFrame(420, 238, 72, 24), {});
}

void VRNGlobalDocumentParameterDialog::fillFields()
{
    const VRNGlobalDocumentParameters &p = m_parameters;
    m_changeMode->setState(p.changePageMode ? 1 : 0);
    m_changeFormat->setState(p.changePageFormat ? 1 : 0);
    m_changeBorders->setState(p.changeBorders ? 1 : 0);
    m_changeColumns->setState(p.changeColumns ? 1 : 0);
    m_doublePages->setState(p.doublePages ? 1 : 0);
    m_firstPageRight->setState(p.firstPageRight ? 1 : 0);
    m_top->setDoubleValue(p.borderTop);
    m_bottom->setDoubleValue(p.borderBottom);
    m_left->setDoubleValue(p.borderLeft);
    m_right->setDoubleValue(p.borderRight);
    m_columns->setIntegerValue(long(p.columns));
    m_columnsStepper->setIntegerValue(long(p.columns));
    m_gutter->setDoubleValue(p.columnDistance);
    updateFormat();
    updateEnabling();
}

void VRNGlobalDocumentParameterDialog::readFields()
{
    VRNGlobalDocumentParameters &p = m_parameters;
    p.changePageMode = m_changeMode->state() != 0;
    p.changePageFormat = m_changeFormat->state() != 0;
    p.changeBorders = m_changeBorders->state() != 0;
    p.changeColumns = m_changeColumns->state() != 0;
    p.doublePages = m_doublePages->state() != 0;
    p.firstPageRight = m_firstPageRight->state() != 0;
    p.pageWidth = float(m_width->doubleValue());
    p.pageHeight = float(m_height->doubleValue());
    p.borderTop = m_top->doubleValue();
    p.borderBottom = m_bottom->doubleValue();
    p.borderLeft = m_left->doubleValue();
    p.borderRight = m_right->doubleValue();
    p.columns = quint64(std::max(1L, m_columns->integerValue()));
    p.columnDistance = m_gutter->doubleValue();
}

void VRNGlobalDocumentParameterDialog::updateFormat()
{
    int direction = 2;
    const qint64 index = KPLPageFormat::indexOfStandardPageFormatWithSize(
        Size(float(m_parameters.pageWidth), float(m_parameters.pageHeight)), *m_formatMenu,
        &direction);
    m_formatPopUp->selectItemAtIndex(int(index));
    m_width->setDoubleValue(m_parameters.pageWidth);
    m_height->setDoubleValue(m_parameters.pageHeight);
    const bool oriented = direction == 0 || direction == 1;
    const bool enabled = m_changeFormat->state() != 0;
    m_portrait->setEnabled(enabled && oriented);
    m_landscape->setEnabled(enabled && oriented);
    m_portrait->setState(oriented && direction == 0 ? 1 : 0);
    m_landscape->setState(oriented && direction == 1 ? 1 : 0);
}

void VRNGlobalDocumentParameterDialog::updateEnabling()
{
    const bool facing = m_doublePages->state() != 0;
    m_leftLabel->setStringValue(
        globalParameterText(facing ? QStringLiteral("VRNNewDocumentDialogInner")
                                   : QStringLiteral("VRNNewDocumentDialogLeft"),
                            GlobalParameterLabelTable));
    m_rightLabel->setStringValue(
        globalParameterText(facing ? QStringLiteral("VRNNewDocumentDialogOuter")
                                   : QStringLiteral("VRNNewDocumentDialogRight"),
                            GlobalParameterLabelTable));
    const bool mode = m_changeMode->state() != 0;
    m_doublePages->setEnabled(mode);
    m_firstPageRight->setEnabled(mode);
    const bool format = m_changeFormat->state() != 0;
    m_formatPopUp->setEnabled(format);
    m_width->setEnabled(format);
    m_height->setEnabled(format);
    updateFormat(); // the orientation buttons follow the size as well
    const bool borders = m_changeBorders->state() != 0;
    for (const auto &field : {m_top, m_bottom, m_left, m_right})
        field->setEnabled(borders);
    const bool columns = m_changeColumns->state() != 0;
    m_columns->setEnabled(columns);
    m_columnsStepper->setEnabled(columns);
    m_gutter->setEnabled(columns);
}

void VRNGlobalDocumentParameterDialog::formatPopUpChanged(Object *)
{
    const auto item = m_formatPopUp->selectedItem();
    const QVariant size = item ? item->representedObject() : QVariant();
    if (size.canConvert<QSizeF>() && !size.toSizeF().isEmpty()) {
        m_parameters.pageWidth = size.toSizeF().width();
        m_parameters.pageHeight = size.toSizeF().height();
    }
    updateFormat();
}

void VRNGlobalDocumentParameterDialog::directionChanged(Object *)
{
    m_parameters.pageWidth = m_width->doubleValue();
    m_parameters.pageHeight = m_height->doubleValue();
    m_parameters.swapWidthAndHeight();
    updateFormat();
}

void VRNGlobalDocumentParameterDialog::sizeFieldChanged(Object *)
{
    m_parameters.pageWidth = m_width->doubleValue();
    m_parameters.pageHeight = m_height->doubleValue();
    updateFormat();
}

void VRNGlobalDocumentParameterDialog::pageFlagsChanged(Object *)
{
    updateEnabling();
}

void VRNGlobalDocumentParameterDialog::changeFlagsChanged(Object *)
{
    updateEnabling();
}

void VRNGlobalDocumentParameterDialog::columnsChanged(Object *sender)
{
    // The field and its stepper show one value.
    const auto *control = dynamic_cast<Control *>(sender);
    const long value = std::clamp(control ? control->integerValue() : 1L, 1L, 99L);
    m_columns->setIntegerValue(value);
    m_columnsStepper->setIntegerValue(value);
}

bool VRNGlobalDocumentParameterDialog::commitEditing()
{
    const auto shown = view()->window();
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    readFields();
    const auto document = m_document.lock();
    if (!document)
        return true;
    Error error;
    // The dialog closes either way; a failure is shown to the user.
    if (!m_parameters.apply(*document, &error))
        document->presentError(error);
    return true;
}
