#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPageDialog.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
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

PLATFORM_DEFINE_CLASS(VRNKPLAddPageDialog, [](Class &c) {
    using Self = VRNKPLAddPageDialog;
    c.addAction(QStringLiteral("formatPopUpChanged:"), &Self::formatPopUpChanged);
    c.addAction(QStringLiteral("directionChanged:"), &Self::directionChanged);
    c.addAction(QStringLiteral("sizeFieldChanged:"), &Self::sizeFieldChanged);
    c.addAction(QStringLiteral("takeOverLayoutChanged:"), &Self::takeOverLayoutChanged);
    c.addAction(QStringLiteral("rangeFieldChanged:"), &Self::rangeFieldChanged);
    c.addAction(QStringLiteral("positionChanged:"), &Self::positionChanged);
    c.addAction(QStringLiteral("pageNumberChanged:"), &Self::pageNumberChanged);
    c.addAction(QStringLiteral("columnsChanged:"), &Self::columnsChanged);
})

namespace {

const QString AddPageTable = QStringLiteral("VRNKPLAddPageDialogAdditional");
constexpr double AddPageWidth = 470;
constexpr double AddPageHeight = 300;

QString addPageText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, AddPageTable);
}

Rect addPageFrame(double x, double y, double width, double height)
{
    return Rect(x, AddPageHeight - y - height, width, height);
}

std::shared_ptr<TextField> addAddPageLabel(View &view, const QString &title, const Rect &frame)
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

std::shared_ptr<VRNKPLAddPageDialog>
VRNKPLAddPageDialog::createForDocument(const std::shared_ptr<VRNDocument> &document,
                                       quint64 proposedPageIndex)
{
    auto dialog = create<VRNKPLAddPageDialog>();
    dialog->setTitle(addPageText(QStringLiteral("Title")));
    dialog->m_document = document;
    dialog->m_pages.prepare(*document, proposedPageIndex);
    dialog->view();
    dialog->m_masterPopUp->removeAllItems();
    for (const QString &name : VRNKPLAddPages::masterSpreadNames(*document))
        dialog->m_masterPopUp->addItemWithTitle(name);
    const quint64 count = VRNKPLAddPages::layoutPageCount(*document);
    for (const auto &field : {dialog->m_pageNumber, dialog->m_from, dialog->m_to})
        field->setMaximum(double(std::max<quint64>(1, count)));
    for (const auto &stepper :
         {dialog->m_pageNumberStepper, dialog->m_fromStepper, dialog->m_toStepper})
        stepper->setMaxValue(double(std::max<quint64>(1, count)));
    const auto model = document->model();
    const bool facing = model && model->attribute(KPLDoublePageAttributeName).toBool();
    dialog->m_leftLabel->setStringValue(addPageText(
        facing ? QStringLiteral("VRNKPLPageDialogInner") : QStringLiteral("VRNKPLPageDialogLeft")));
    dialog->m_rightLabel->setStringValue(
        addPageText(facing ? QStringLiteral("VRNKPLPageDialogOuter")
                           : QStringLiteral("VRNKPLPageDialogRight")));
    dialog->fillFields();
    return dialog;
}

long VRNKPLAddPageDialog::showAddPageDialog(const std::shared_ptr<VRNDocument> &document,
                                            quint64 proposedPageIndex)
{
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(createForDocument(document, proposedPageIndex));
    return window->runModal();
}

void VRNKPLAddPageDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, AddPageWidth, AddPageHeight));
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
            field->setMaximum(9999);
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

    addAddPageLabel(v, addPageText(QStringLiteral("VRNKPLPageDialogPages")),
                    addPageFrame(16, 12, 70, 22));
    m_count = number(false, addPageFrame(90, 10, 60, 24), {});
    m_before = button(addPageText(QStringLiteral("VRNKPLPageDialogBefore")), ButtonType::Radio,
                      addPageFrame(170, 4, 120, 20), QStringLiteral("positionChanged:"));
    m_before->setTag(0);
    m_after = button(addPageText(QStringLiteral("VRNKPLPageDialogAfter")), ButtonType::Radio,
                     addPageFrame(170, 24, 120, 20), QStringLiteral("positionChanged:"));
    m_after->setTag(1);
    m_pageNumber =
        number(false, addPageFrame(296, 10, 60, 24), QStringLiteral("pageNumberChanged:"));
    auto stepper = [&](const Rect &frame, const QString &action) {
        auto made = create<Stepper>(frame);
        made->setMinValue(1);
        made->setMaxValue(9999);
        made->setTarget(self);
        made->setAction(action);
        v.addSubview(made);
        return made;
    };
    m_pageNumberStepper =
        stepper(addPageFrame(358, 10, 20, 24), QStringLiteral("pageNumberChanged:"));

    addAddPageLabel(v, addPageText(QStringLiteral("VRNKPLPageDialogMaster")),
                    addPageFrame(16, 52, 70, 22));
    m_masterPopUp = create<PopUpButton>(addPageFrame(90, 48, 200, 28));
    v.addSubview(m_masterPopUp);

    m_takeOver =
        button(addPageText(QStringLiteral("VRNKPLPageDialogTakeOverLayout")), ButtonType::Switch,
               addPageFrame(16, 84, 230, 22), QStringLiteral("takeOverLayoutChanged:"));
    m_from = number(false, addPageFrame(250, 82, 56, 24), QStringLiteral("rangeFieldChanged:"));
    m_fromStepper = stepper(addPageFrame(308, 82, 20, 24), QStringLiteral("rangeFieldChanged:"));
    addAddPageLabel(v, addPageText(QStringLiteral("VRNKPLPageDialogTo")),
                    addPageFrame(334, 84, 24, 22));
    m_to = number(false, addPageFrame(360, 82, 56, 24), QStringLiteral("rangeFieldChanged:"));
    m_toStepper = stepper(addPageFrame(418, 82, 20, 24), QStringLiteral("rangeFieldChanged:"));

    m_formatPopUp = create<PopUpButton>(addPageFrame(16, 118, 200, 28));
    m_formatPopUp->setTarget(self);
    m_formatPopUp->setAction(QStringLiteral("formatPopUpChanged:"));
    v.addSubview(m_formatPopUp);
    m_formatMenu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    const MenuPtr items = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(items->itemArray())) {
        items->removeItem(item);
        m_formatPopUp->addItem(item);
    }
    m_width = number(true, addPageFrame(230, 120, 80, 24), QStringLiteral("sizeFieldChanged:"));
    m_height = number(true, addPageFrame(316, 120, 80, 24), QStringLiteral("sizeFieldChanged:"));
    m_width->setMinimum(1);
    m_height->setMinimum(1);
    m_portrait = button(
        VRNSorvinaAppKit::localizedString(QStringLiteral("VRNNewDocumentDialogPortrait"),
                                          QStringLiteral("VRNDefaultDocumentDomainAdditional")),
        ButtonType::Radio, addPageFrame(16, 152, 120, 22), QStringLiteral("directionChanged:"));
    m_portrait->setTag(0);
    m_landscape = button(
        VRNSorvinaAppKit::localizedString(QStringLiteral("VRNNewDocumentDialogLandscape"),
                                          QStringLiteral("VRNDefaultDocumentDomainAdditional")),
        ButtonType::Radio, addPageFrame(140, 152, 120, 22), QStringLiteral("directionChanged:"));
    m_landscape->setTag(1);

    addAddPageLabel(v, addPageText(QStringLiteral("VRNKPLPageDialogTop")),
                    addPageFrame(16, 188, 60, 22));
    m_top = number(true, addPageFrame(80, 186, 80, 24), {});
    addAddPageLabel(v, addPageText(QStringLiteral("VRNKPLPageDialogBottom")),
                    addPageFrame(16, 218, 60, 22));
    m_bottom = number(true, addPageFrame(80, 216, 80, 24), {});
    m_leftLabel = addAddPageLabel(v, {}, addPageFrame(220, 188, 70, 22));
    m_left = number(true, addPageFrame(290, 186, 80, 24), {});
    m_rightLabel = addAddPageLabel(v, {}, addPageFrame(220, 218, 70, 22));
    m_right = number(true, addPageFrame(290, 216, 80, 24), {});
    addAddPageLabel(v, addPageText(QStringLiteral("VRNKPLPageDialogColumns")),
                    addPageFrame(16, 254, 60, 22));
    m_columns = number(false, addPageFrame(80, 252, 56, 24), QStringLiteral("columnsChanged:"));
    m_columns->setMaximum(99);
    m_columnsStepper = stepper(addPageFrame(138, 252, 20, 24), QStringLiteral("columnsChanged:"));
    m_columnsStepper->setMaxValue(99);
    addAddPageLabel(v, addPageText(QStringLiteral("VRNKPLPageDialogGutter")),
                    addPageFrame(220, 254, 70, 22));
    m_gutter = number(true, addPageFrame(290, 252, 80, 24), {});
}

void VRNKPLAddPageDialog::fillFields()
{
    m_count->setIntegerValue(long(m_pages.numberOfPages));
    m_before->setState(m_pages.after ? 0 : 1);
    m_after->setState(m_pages.after ? 1 : 0);
    m_pageNumber->setIntegerValue(long(m_pages.pageNumber));
    m_pageNumberStepper->setIntegerValue(long(m_pages.pageNumber));
    if (m_pages.masterIndex >= 0)
        m_masterPopUp->selectItemAtIndex(int(m_pages.masterIndex));
    m_takeOver->setState(m_pages.takeOverLayout ? 1 : 0);
    m_from->setIntegerValue(long(m_pages.fromPage));
    m_to->setIntegerValue(long(m_pages.toPage));
    m_fromStepper->setIntegerValue(long(m_pages.fromPage));
    m_toStepper->setIntegerValue(long(m_pages.toPage));
    m_top->setDoubleValue(m_pages.borderTop);
    m_bottom->setDoubleValue(m_pages.borderBottom);
    m_left->setDoubleValue(m_pages.borderLeft);
    m_right->setDoubleValue(m_pages.borderRight);
    m_columns->setIntegerValue(long(m_pages.columns));
    m_columnsStepper->setIntegerValue(long(m_pages.columns));
    m_gutter->setDoubleValue(m_pages.columnDistance);
    updateFormat();
    updateEnabling();
}

void VRNKPLAddPageDialog::readFields()
{
    m_pages.numberOfPages = quint64(std::max(1L, m_count->integerValue()));
    m_pages.after = m_after->state() != 0;
    m_pages.pageNumber = quint64(std::max(1L, m_pageNumber->integerValue()));
    m_pages.masterIndex = m_masterPopUp->indexOfSelectedItem();
    m_pages.takeOverLayout = m_takeOver->state() != 0;
    m_pages.fromPage = quint64(std::max(1L, m_from->integerValue()));
    m_pages.toPage = quint64(std::max(1L, m_to->integerValue()));
    m_pages.pageWidth = m_width->doubleValue();
    m_pages.pageHeight = m_height->doubleValue();
    m_pages.borderTop = m_top->doubleValue();
    m_pages.borderBottom = m_bottom->doubleValue();
    m_pages.borderLeft = m_left->doubleValue();
    m_pages.borderRight = m_right->doubleValue();
    m_pages.columns = quint64(std::max(1L, m_columns->integerValue()));
    m_pages.columnDistance = m_gutter->doubleValue();
}

void VRNKPLAddPageDialog::updateFormat()
{
    int direction = 2;
    const qint64 index = KPLPageFormat::indexOfStandardPageFormatWithSize(
        Size(float(m_pages.pageWidth), float(m_pages.pageHeight)), *m_formatMenu, &direction);
    m_formatPopUp->selectItemAtIndex(int(index));
    m_width->setDoubleValue(m_pages.pageWidth);
    m_height->setDoubleValue(m_pages.pageHeight);
    const bool enabled = direction == 0 || direction == 1;
    m_portrait->setEnabled(enabled);
    m_landscape->setEnabled(enabled);
    m_portrait->setState(enabled && direction == 0 ? 1 : 0);
    m_landscape->setState(enabled && direction == 1 ? 1 : 0);
}

void VRNKPLAddPageDialog::updateEnabling()
{
    const bool takeOver = m_takeOver->state() != 0;
    for (const auto &field : {m_from, m_to}) {
        field->setEnabled(takeOver);
        field->setEditable(takeOver);
    }
    m_fromStepper->setEnabled(takeOver);
    m_toStepper->setEnabled(takeOver);
    m_masterPopUp->setEnabled(!takeOver);
}

void VRNKPLAddPageDialog::formatPopUpChanged(Object *)
{
    const auto item = m_formatPopUp->selectedItem();
    const QVariant size = item ? item->representedObject() : QVariant();
    if (size.canConvert<QSizeF>() && !size.toSizeF().isEmpty()) {
        m_pages.pageWidth = size.toSizeF().width();
        m_pages.pageHeight = size.toSizeF().height();
    }
    updateFormat();
}

void VRNKPLAddPageDialog::directionChanged(Object *)
{
    m_pages.pageWidth = m_width->doubleValue();
    m_pages.pageHeight = m_height->doubleValue();
    std::swap(m_pages.pageWidth, m_pages.pageHeight);
    updateFormat();
}

void VRNKPLAddPageDialog::sizeFieldChanged(Object *)
{
    m_pages.pageWidth = m_width->doubleValue();
    m_pages.pageHeight = m_height->doubleValue();
    updateFormat();
}

void VRNKPLAddPageDialog::takeOverLayoutChanged(Object *)
{
    updateEnabling();
}

void VRNKPLAddPageDialog::positionChanged(Object *sender)
{
    const auto *clicked = dynamic_cast<Control *>(sender);
    const bool after = clicked && clicked->tag() == 1;
    m_before->setState(after ? 0 : 1);
    m_after->setState(after ? 1 : 0);
}

void VRNKPLAddPageDialog::rangeFieldChanged(Object *sender)
{
    // A field and its stepper show one value; the end that was edited wins.
    const auto *control = dynamic_cast<Control *>(sender);
    const quint64 value = quint64(std::max(1L, control ? control->integerValue() : 1L));
    if (sender == m_from.get() || sender == m_fromStepper.get())
        m_pages.fromPageChanged(value);
    else
        m_pages.toPageChanged(value);
    m_from->setIntegerValue(long(m_pages.fromPage));
    m_to->setIntegerValue(long(m_pages.toPage));
    m_fromStepper->setIntegerValue(long(m_pages.fromPage));
    m_toStepper->setIntegerValue(long(m_pages.toPage));
}

void VRNKPLAddPageDialog::pageNumberChanged(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    const long value = std::clamp(control ? control->integerValue() : 1L, 1L,
                                  long(m_pageNumberStepper->maxValue()));
    m_pageNumber->setIntegerValue(value);
    m_pageNumberStepper->setIntegerValue(value);
}

void VRNKPLAddPageDialog::columnsChanged(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    const long value = std::clamp(control ? control->integerValue() : 1L, 1L, 99L);
    m_columns->setIntegerValue(value);
    m_columnsStepper->setIntegerValue(value);
}

bool VRNKPLAddPageDialog::commitEditing()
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
    if (!m_pages.apply(*document, &error))
        document->presentError(error);
    return true;
}
