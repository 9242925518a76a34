#include "Dialogs/VRNKPLNewDocumentParameterViewController/VRNKPLNewDocumentParameterViewController.h"

#include "Dialogs/VRNDocumentSettingsDialog/VRNDocumentSettingsDialog.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QSizeF>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNKPLNewDocumentParameterViewController, [](Class &c) {
    using Self = VRNKPLNewDocumentParameterViewController;
    c.addAction(QStringLiteral("pageFormatPopUpChanged:"), &Self::pageFormatPopUpChanged);
    c.addAction(QStringLiteral("pageFormatDirectionChanged:"), &Self::pageFormatDirectionChanged);
    c.addAction(QStringLiteral("pageFormatHeightOrWidthChanged:"),
                &Self::pageFormatHeightOrWidthChanged);
    c.addAction(QStringLiteral("pageFlagsChanged:"), &Self::pageFlagsChanged);
    c.addAction(QStringLiteral("valueFieldChanged:"), &Self::valueFieldChanged);
})

namespace {

const QString LabelTable = QStringLiteral("VRNDefaultDocumentDomainAdditional");
constexpr double ViewWidth = 472;
constexpr double ViewHeight = 300;

QString text(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, LabelTable);
}

// A frame given from the top-left of the view.
Rect fromTop(double x, double y, double width, double height)
{
    return Rect(x, ViewHeight - y - height, width, height);
}

std::shared_ptr<TextField> addLabel(View &view, const QString &title, const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(title);
    label->setEditable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view.addSubview(label);
    return label;
}

} // namespace

QVariant VRNKPLNewDocumentParameterViewController::defaultValueForKey(const QString &key)
{
    return VRNDocumentSettingsDialog::documentDefaultValueForKey(key);
}

void VRNKPLNewDocumentParameterViewController::setDefaultValue(const QVariant &value,
                                                               const QString &key)
{
    VRNDocumentSettingsDialog::setDocumentDefaultValue(value, key);
}

std::shared_ptr<VRNNumberField>
VRNKPLNewDocumentParameterViewController::addNumberField(const QString &key, bool length,
                                                         const Rect &frame)
{
    auto field = create<VRNNumberField>(frame);
    if (length) {
        // Shown in the page unit, kept in points.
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
    field->setTarget(shared_from_this());
    field->setAction(QStringLiteral("valueFieldChanged:"));
    m_fieldKeys.insert(field.get(), key);
    m_fields.append(field);
    view()->addSubview(field);
    return field;
}

void VRNKPLNewDocumentParameterViewController::loadView()
{
    auto content = create<View>(Rect(0, 0, ViewWidth, ViewHeight));
    setView(content);
    View &v = *content;
    const auto self = shared_from_this();
    auto button = [&](const QString &title, ButtonType type, const Rect &frame,
                      const QString &action) {
        auto made = create<Button>(frame, title, type);
        made->setTarget(self);
        made->setAction(action);
        v.addSubview(made);
        return made;
    };

    addLabel(v, text(QStringLiteral("VRNNewDocumentDialogPages")), fromTop(16, 12, 130, 22));
    m_pageCount = addNumberField(KPLDefaultDocPageNumber, false, fromTop(150, 10, 80, 24));

    addLabel(v, text(QStringLiteral("VRNNewDocumentDialogFormat")), fromTop(16, 44, 130, 22));
    m_formatPopUp = create<PopUpButton>(fromTop(150, 40, 200, 28));
    m_formatPopUp->setTarget(self);
    m_formatPopUp->setAction(QStringLiteral("pageFormatPopUpChanged:"));
    v.addSubview(m_formatPopUp);

    addLabel(v, text(QStringLiteral("VRNNewDocumentDialogWidth")), fromTop(16, 78, 130, 22));
    m_width = addNumberField(KPLDefaultDocPageSizeWidth, true, fromTop(150, 76, 90, 24));
    addLabel(v, text(QStringLiteral("VRNNewDocumentDialogHeight")), fromTop(16, 108, 130, 22));
    m_height = addNumberField(KPLDefaultDocPageSizeHeight, true, fromTop(150, 106, 90, 24));
    for (const auto &field : {m_width, m_height})
        field->setAction(QStringLiteral("pageFormatHeightOrWidthChanged:"));

    m_portrait = button(text(QStringLiteral("VRNNewDocumentDialogPortrait")), ButtonType::Radio,
                        fromTop(260, 76, 160, 22), QStringLiteral("pageFormatDirectionChanged:"));
    m_portrait->setTag(0);
    m_landscape = button(text(QStringLiteral("VRNNewDocumentDialogLandscape")), ButtonType::Radio,
                         fromTop(260, 106, 160, 22), QStringLiteral("pageFormatDirectionChanged:"));
    m_landscape->setTag(1);

    m_doublePages =
        button(text(QStringLiteral("VRNNewDocumentDialogDoublePages")), ButtonType::Switch,
               fromTop(16, 140, 200, 22), QStringLiteral("pageFlagsChanged:"));
    m_firstPageRight =
        button(text(QStringLiteral("VRNNewDocumentDialogFirstPageRight")), ButtonType::Switch,
               fromTop(220, 140, 200, 22), QStringLiteral("pageFlagsChanged:"));

    addLabel(v, text(QStringLiteral("VRNNewDocumentDialogTop")), fromTop(16, 176, 60, 22));
    addNumberField(KPLDefaultDocBorderTop, true, fromTop(80, 174, 80, 24));
    addLabel(v, text(QStringLiteral("VRNNewDocumentDialogBottom")), fromTop(16, 206, 60, 22));
    addNumberField(KPLDefaultDocBorderBottom, true, fromTop(80, 204, 80, 24));
    m_innerLabel = addLabel(v, {}, fromTop(220, 176, 70, 22));
    addNumberField(KPLDefaultDocBorderLeft, true, fromTop(290, 174, 80, 24));
    m_outerLabel = addLabel(v, {}, fromTop(220, 206, 70, 22));
    addNumberField(KPLDefaultDocBorderRight, true, fromTop(290, 204, 80, 24));

    addLabel(v, text(QStringLiteral("VRNNewDocumentDialogColumns")), fromTop(16, 242, 60, 22));
    auto columns = addNumberField(KPLDefaultDocColumns, false, fromTop(80, 240, 80, 24));
    columns->setMaximum(99);
    addLabel(v, text(QStringLiteral("VRNNewDocumentDialogGutter")), fromTop(220, 242, 70, 22));
    addNumberField(KPLDefaultDocColumnsDistance, true, fromTop(290, 240, 80, 24));
}

void VRNKPLNewDocumentParameterViewController::fillFields()
{
    for (const auto &field : m_fields) {
        const QString key = m_fieldKeys.value(field.get());
        const QVariant value = defaultValueForKey(key);
        if (key == KPLDefaultDocPageNumber || key == KPLDefaultDocColumns)
            field->setIntegerValue(long(std::max<qlonglong>(1, value.toLongLong())));
        else
            field->setDoubleValue(float(value.toDouble()));
    }
    m_doublePages->setState(defaultValueForKey(KPLDefaultDocDoublePages).toBool() ? 1 : 0);
    m_firstPageRight->setState(defaultValueForKey(KPLDefaultDocRightFirstPage).toBool() ? 1 : 0);
}

void VRNKPLNewDocumentParameterViewController::prepareWithDefaults()
{
    view();
    m_formatPopUp->removeAllItems();
    // The pop-up takes the items of one menu; a second, same menu answers
    // the index lookups.
    m_formatMenu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    const MenuPtr menu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(menu->itemArray())) {
        menu->removeItem(item);
        m_formatPopUp->addItem(item);
    }
    // A new document starts with at least one page.
    if (defaultValueForKey(KPLDefaultDocPageNumber).toLongLong() < 1)
        setDefaultValue(qlonglong(1), KPLDefaultDocPageNumber);
    fillFields();
    updatePageFormatPopUp();
    updateUI();
}

bool VRNKPLNewDocumentParameterViewController::commitEditing()
{
    const auto window = isViewLoaded() ? view()->window() : nullptr;
    // Ending the field editor's session sends the field's action (which
    // writes the value) or fails on a refused text.
    return !window || window->makeFirstResponder(nullptr);
}

void VRNKPLNewDocumentParameterViewController::updatePageFormatPopUp()
{
    const float width = defaultValueForKey(KPLDefaultDocPageSizeWidth).toFloat();
    const float height = defaultValueForKey(KPLDefaultDocPageSizeHeight).toFloat();
    int direction = 2;
    const qint64 index = KPLPageFormat::indexOfStandardPageFormatWithSize(
        Size(width, height), *m_formatMenu, &direction);
    m_formatPopUp->selectItemAtIndex(int(index));
    m_width->setDoubleValue(width);
    m_height->setDoubleValue(height);
    const bool enabled = direction == 0 || direction == 1;
    m_portrait->setEnabled(enabled);
    m_landscape->setEnabled(enabled);
    if (enabled) {
        m_portrait->setState(direction == 0 ? 1 : 0);
        m_landscape->setState(direction == 1 ? 1 : 0);
    }
}

long VRNKPLNewDocumentParameterViewController::selectedDirection() const
{
    return m_landscape && m_landscape->state() ? 1 : 0;
}

bool VRNKPLNewDocumentParameterViewController::isDirectionEnabled() const
{
    return m_portrait && m_portrait->isEnabled();
}

void VRNKPLNewDocumentParameterViewController::updateUI()
{
    const bool facing = m_doublePages->state() != 0;
    m_firstPageRight->setEnabled(facing);
    m_innerLabel->setStringValue(text(facing ? QStringLiteral("VRNNewDocumentDialogInner")
                                             : QStringLiteral("VRNNewDocumentDialogLeft")));
    m_outerLabel->setStringValue(text(facing ? QStringLiteral("VRNNewDocumentDialogOuter")
                                             : QStringLiteral("VRNNewDocumentDialogRight")));
}

void VRNKPLNewDocumentParameterViewController::pageFormatPopUpChanged(Object *)
{
    const auto item = m_formatPopUp->selectedItem();
    const QVariant size = item ? item->representedObject() : QVariant();
    if (!size.canConvert<QSizeF>() || size.toSizeF().isEmpty())
        return;
    setDefaultValue(size.toSizeF().width(), KPLDefaultDocPageSizeWidth);
    setDefaultValue(size.toSizeF().height(), KPLDefaultDocPageSizeHeight);
    updatePageFormatPopUp();
}

void VRNKPLNewDocumentParameterViewController::pageFormatDirectionChanged(Object *)
{
    const float width = defaultValueForKey(KPLDefaultDocPageSizeWidth).toFloat();
    const float height = defaultValueForKey(KPLDefaultDocPageSizeHeight).toFloat();
    setDefaultValue(double(height), KPLDefaultDocPageSizeWidth);
    setDefaultValue(double(width), KPLDefaultDocPageSizeHeight);
    updatePageFormatPopUp();
}

void VRNKPLNewDocumentParameterViewController::pageFormatHeightOrWidthChanged(Object *sender)
{
    valueFieldChanged(sender);
    updatePageFormatPopUp();
}

void VRNKPLNewDocumentParameterViewController::pageFlagsChanged(Object *)
{
    setDefaultValue(m_doublePages->state() != 0, KPLDefaultDocDoublePages);
    setDefaultValue(m_firstPageRight->state() != 0, KPLDefaultDocRightFirstPage);
    updateUI();
}

void VRNKPLNewDocumentParameterViewController::valueFieldChanged(Object *sender)
{
    const QString key = m_fieldKeys.value(sender);
    auto *field = dynamic_cast<TextField *>(sender);
    if (key.isEmpty() || !field)
        return;
    if (key == KPLDefaultDocPageNumber || key == KPLDefaultDocColumns)
        setDefaultValue(qlonglong(std::max(1L, field->integerValue())), key);
    else
        setDefaultValue(field->doubleValue(), key);
}
