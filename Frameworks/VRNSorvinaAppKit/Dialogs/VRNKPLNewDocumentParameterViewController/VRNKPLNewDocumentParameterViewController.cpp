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

const QString ParameterLabelTable = QStringLiteral("VRNDefaultDocumentDomainAdditional");
constexpr double ParameterViewWidth = 472;
constexpr double ParameterViewHeight = 300;

QString parameterText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, ParameterLabelTable);
}

// A frame given from the top-left of the view.
Rect parameterFrame(double x, double y, double width, double height)
{
    return Rect(x, ParameterViewHeight - y - height, width, height);
}

std::shared_ptr<TextField> addParameterLabel(View &view, const QString &title, const Rect &frame)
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
    auto content = create<View>(Rect(0, 0, ParameterViewWidth, ParameterViewHeight));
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

    addParameterLabel(v, parameterText(QStringLiteral("VRNNewDocumentDialogPages")),
                      parameterFrame(16, 12, 130, 22));
    m_pageCount = addNumberField(KPLDefaultDocPageNumber, false, parameterFrame(150, 10, 80, 24));

    addParameterLabel(v, parameterText(QStringLiteral("VRNNewDocumentDialogFormat")),
                      parameterFrame(16, 44, 130, 22));
    m_formatPopUp = create<PopUpButton>(parameterFrame(150, 40, 200, 28));
    m_formatPopUp->setTarget(self);
    m_formatPopUp->setAction(QStringLiteral("pageFormatPopUpChanged:"));
    v.addSubview(m_formatPopUp);

    addParameterLabel(v, parameterText(QStringLiteral("VRNNewDocumentDialogWidth")),
                      parameterFrame(16, 78, 130, 22));
    m_width = addNumberField(KPLDefaultDocPageSizeWidth, true, parameterFrame(150, 76, 90, 24));
    addParameterLabel(v, parameterText(QStringLiteral("VRNNewDocumentDialogHeight")),
                      parameterFrame(16, 108, 130, 22));
    m_height = addNumberField(KPLDefaultDocPageSizeHeight, true, parameterFrame(150, 106, 90, 24));
    for (const auto &field : {m_width, m_height})
        field->setAction(QStringLiteral("pageFormatHeightOrWidthChanged:"));

    m_portrait =
        button(parameterText(QStringLiteral("VRNNewDocumentDialogPortrait")), ButtonType::Radio,
               parameterFrame(260, 76, 160, 22), QStringLiteral("pageFormatDirectionChanged:"));
    m_portrait->setTag(0);
    m_landscape =
        button(parameterText(QStringLiteral("VRNNewDocumentDialogLandscape")), ButtonType::Radio,
               parameterFrame(260, 106, 160, 22), QStringLiteral("pageFormatDirectionChanged:"));
    m_landscape->setTag(1);

    m_doublePages =
        button(parameterText(QStringLiteral("VRNNewDocumentDialogDoublePages")), ButtonType::Switch,
               parameterFrame(16, 140, 200, 22), QStringLiteral("pageFlagsChanged:"));
    m_firstPageRight = button(parameterText(QStringLiteral("VRNNewDocumentDialogFirstPageRight")),
                              ButtonType::Switch, parameterFrame(220, 140, 200, 22),
                              QStringLiteral("pageFlagsChanged:"));

    addParameterLabel(v, parameterText(QStringLiteral("VRNNewDocumentDialogTop")),
                      parameterFrame(16, 176, 60, 22));
    addNumberField(KPLDefaultDocBorderTop, true, parameterFrame(80, 174, 80, 24));
    addParameterLabel(v, parameterText(QStringLiteral("VRNNewDocumentDialogBottom")),
                      parameterFrame(16, 206, 60, 22));
    addNumberField(KPLDefaultDocBorderBottom, true, parameterFrame(80, 204, 80, 24));
    m_innerLabel = addParameterLabel(v, {}, parameterFrame(220, 176, 70, 22));
    addNumberField(KPLDefaultDocBorderLeft, true, parameterFrame(290, 174, 80, 24));
    m_outerLabel = addParameterLabel(v, {}, parameterFrame(220, 206, 70, 22));
    addNumberField(KPLDefaultDocBorderRight, true, parameterFrame(290, 204, 80, 24));

    addParameterLabel(v, parameterText(QStringLiteral("VRNNewDocumentDialogColumns")),
                      parameterFrame(16, 242, 60, 22));
    auto columns = addNumberField(KPLDefaultDocColumns, false, parameterFrame(80, 240, 80, 24));
    columns->setMaximum(99);
    addParameterLabel(v, parameterText(QStringLiteral("VRNNewDocumentDialogGutter")),
                      parameterFrame(220, 242, 70, 22));
    addNumberField(KPLDefaultDocColumnsDistance, true, parameterFrame(290, 240, 80, 24));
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
    m_innerLabel->setStringValue(parameterText(facing
                                                   ? QStringLiteral("VRNNewDocumentDialogInner")
                                                   : QStringLiteral("VRNNewDocumentDialogLeft")));
    m_outerLabel->setStringValue(parameterText(facing
                                                   ? QStringLiteral("VRNNewDocumentDialogOuter")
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
