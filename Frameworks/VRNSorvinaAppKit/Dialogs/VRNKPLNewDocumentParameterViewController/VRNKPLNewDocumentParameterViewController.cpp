/*
 * Builds the new-document form and keeps it in step with the stored defaults, which hold the real
 * values while the controls mirror them. A control's action writes to the defaults first, and the
 * dependent controls are then refreshed, the format and orientation by reading the size back.
 * prepareWithDefaults() has to run before the form is used, since it loads the view, creates the
 * menu used for format lookups and fills the controls. m_fieldKeys links each number field to its
 * default, so one action can serve them all.
 */
#include "Dialogs/VRNKPLNewDocumentParameterViewController/VRNKPLNewDocumentParameterViewController.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"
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

// loadView() gives its controls these same action names as strings, so a name changed here has to
// be changed there too.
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

} // namespace

// Reading and writing both go through the document settings dialog's functions, so this form keeps
// no copy of the values.
QVariant VRNKPLNewDocumentParameterViewController::defaultValueForKey(const QString &key)
{
    return VRNDocumentSettingsDialog::documentDefaultValueForKey(key);
}

void VRNKPLNewDocumentParameterViewController::setDefaultValue(const QVariant &value,
                                                               const QString &key)
{
    VRNDocumentSettingsDialog::setDocumentDefaultValue(value, key);
}

// Creates a length field or a whole-number field with a limit of 9999 and registers it under its
// defaults key. A field made without this method would be neither filled by fillFields() nor
// recognised by valueFieldChanged().
std::shared_ptr<VRNNumberField> VRNKPLNewDocumentParameterViewController::addNumberField(
    VRNDialogFormBuilder &form, const QString &key, bool length, const Rect &at)
{
    const QString valueChanged = QStringLiteral("valueFieldChanged:");
    auto field =
        length ? form.lengthField(at, valueChanged) : form.countField(at, 9999, valueChanged);
    // The hash is keyed by raw pointer; the shared pointer added to m_fields keeps the field
    // alive, so the key stays valid.
    m_fieldKeys.insert(field.get(), key);
    m_fields.append(field);
    return field;
}

void VRNKPLNewDocumentParameterViewController::loadView()
{
    auto content = create<View>(Rect(0, 0, ParameterViewWidth, ParameterViewHeight));
    setView(content);
    // shared_from_this() needs a controller already owned by a shared pointer, so the view must
    // not be loaded from a constructor.
    VRNDialogFormBuilder form(*content, shared_from_this());

    form.label(parameterText(QStringLiteral("VRNNewDocumentDialogPages")), {16, 12, 130, 22});
    m_pageCount = addNumberField(form, KPLDefaultDocPageNumber, false, {150, 10, 80, 24});

    form.label(parameterText(QStringLiteral("VRNNewDocumentDialogFormat")), {16, 44, 130, 22});
    m_formatPopUp = form.popUp({150, 40, 200, 28}, QStringLiteral("pageFormatPopUpChanged:"));

    form.label(parameterText(QStringLiteral("VRNNewDocumentDialogWidth")), {16, 78, 130, 22});
    m_width = addNumberField(form, KPLDefaultDocPageSizeWidth, true, {150, 76, 90, 24});
    form.label(parameterText(QStringLiteral("VRNNewDocumentDialogHeight")), {16, 108, 130, 22});
    m_height = addNumberField(form, KPLDefaultDocPageSizeHeight, true, {150, 106, 90, 24});
    // Replaces the action set by addNumberField(): a new width or height must also update the
    // chosen format and the orientation, beyond storing the number.
    for (const auto &field : {m_width, m_height})
        field->setAction(QStringLiteral("pageFormatHeightOrWidthChanged:"));

    const QString direction = QStringLiteral("pageFormatDirectionChanged:");
    m_portrait = form.radio(parameterText(QStringLiteral("VRNNewDocumentDialogPortrait")), 0,
                            {260, 76, 160, 22}, direction);
    m_landscape = form.radio(parameterText(QStringLiteral("VRNNewDocumentDialogLandscape")), 1,
                             {260, 106, 160, 22}, direction);

    const QString pageFlags = QStringLiteral("pageFlagsChanged:");
    m_doublePages = form.checkBox(parameterText(QStringLiteral("VRNNewDocumentDialogDoublePages")),
                                  {16, 140, 200, 22}, pageFlags);
    m_firstPageRight =
        form.checkBox(parameterText(QStringLiteral("VRNNewDocumentDialogFirstPageRight")),
                      {220, 140, 200, 22}, pageFlags);

    form.label(parameterText(QStringLiteral("VRNNewDocumentDialogTop")), {16, 176, 60, 22});
    addNumberField(form, KPLDefaultDocBorderTop, true, {80, 174, 80, 24});
    form.label(parameterText(QStringLiteral("VRNNewDocumentDialogBottom")), {16, 206, 60, 22});
    addNumberField(form, KPLDefaultDocBorderBottom, true, {80, 204, 80, 24});
    // This label and the outer one start empty because their words depend on the facing-pages box;
    // updateUI() writes them.
    m_innerLabel = form.label({}, {220, 176, 70, 22});
    // One key serves two meanings: the left margin of single pages is the inner margin of facing
    // ones. The right key likewise serves as the outer margin.
    addNumberField(form, KPLDefaultDocBorderLeft, true, {290, 174, 80, 24});
    m_outerLabel = form.label({}, {220, 206, 70, 22});
    addNumberField(form, KPLDefaultDocBorderRight, true, {290, 204, 80, 24});

    form.label(parameterText(QStringLiteral("VRNNewDocumentDialogColumns")), {16, 242, 60, 22});
    auto columns = addNumberField(form, KPLDefaultDocColumns, false, {80, 240, 80, 24});
    // Lowers the general limit of 9999 that addNumberField() sets for whole-number fields.
    columns->setMaximum(99);
    form.label(parameterText(QStringLiteral("VRNNewDocumentDialogGutter")), {220, 242, 70, 22});
    addNumberField(form, KPLDefaultDocColumnsDistance, true, {290, 240, 80, 24});
}

void VRNKPLNewDocumentParameterViewController::fillFields()
{
    for (const auto &field : m_fields) {
        const QString key = m_fieldKeys.value(field.get());
        const QVariant value = defaultValueForKey(key);
        // The two counts are shown as whole numbers of at least 1, so a missing default, which
        // converts to 0, appears as 1. The other fields are lengths and may show 0.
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
    // Called for its effect: the controls used below exist once loadView() has run.
    view();
    m_formatPopUp->removeAllItems();
    // The pop-up takes the items of one menu; a second, same menu answers
    // the index lookups.
    m_formatMenu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    const MenuPtr menu = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    // The loop runs over a copy of the item array, because removeItem() changes the menu during
    // the loop. Each item leaves its old menu before it joins the pop-up.
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(menu->itemArray())) {
        menu->removeItem(item);
        m_formatPopUp->addItem(item);
    }
    // A new document starts with at least one page.
    if (defaultValueForKey(KPLDefaultDocPageNumber).toLongLong() < 1)
        setDefaultValue(qlonglong(1), KPLDefaultDocPageNumber);
    // The order matters: updateUI() reads the facing-pages box that fillFields() has just set, and
    // updatePageFormatPopUp() needs m_formatMenu from above.
    fillFields();
    updatePageFormatPopUp();
    updateUI();
}

bool VRNKPLNewDocumentParameterViewController::commitEditing()
{
    // Checking isViewLoaded() first avoids building the form merely to commit it. With no view or
    // no window there is no field being edited, and the answer is true.
    const auto window = isViewLoaded() ? view()->window() : nullptr;
    // Ending the field editor's session sends the field's action (which
    // writes the value) or fails on a refused text.
    return !window || window->makeFirstResponder(nullptr);
}

// Derives the pop-up selection, both size fields and the orientation pair from the stored width
// and height. Callers must therefore write a new size to the defaults before calling this.
void VRNKPLNewDocumentParameterViewController::updatePageFormatPopUp()
{
    const float width = defaultValueForKey(KPLDefaultDocPageSizeWidth).toFloat();
    const float height = defaultValueForKey(KPLDefaultDocPageSizeHeight).toFloat();
    // Starts at 2, which is neither orientation, so the radios are enabled just when the lookup
    // reports 0 or 1. A result of 1 turns landscape on and portrait off; with any other value both
    // are disabled and keep their last state.
    int direction = 2;
    // The index is found in m_formatMenu but used on the pop-up. That works because both were
    // filled from the same menu call in the same order, so items must not be added to one alone.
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

// Also answers 0 before the view is loaded, when there is no landscape button yet.
long VRNKPLNewDocumentParameterViewController::selectedDirection() const
{
    return m_landscape && m_landscape->state() ? 1 : 0;
}

bool VRNKPLNewDocumentParameterViewController::isDirectionEnabled() const
{
    return m_portrait && m_portrait->isEnabled();
}

// Which page comes first on the right matters for facing pages alone, so that box follows the
// facing one. The margin labels switch between inner/outer and left/right while the stored margins
// stay as they are.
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
    // An entry that carries no size, or one with a width or height of zero or less, leaves the
    // defaults untouched.
    if (!size.canConvert<QSizeF>() || size.toSizeF().isEmpty())
        return;
    setDefaultValue(size.toSizeF().width(), KPLDefaultDocPageSizeWidth);
    setDefaultValue(size.toSizeF().height(), KPLDefaultDocPageSizeHeight);
    updatePageFormatPopUp();
}

// Turns the page by swapping the stored sides: 210 x 297 becomes 297 x 210. Both values are read
// before either is written, otherwise the second write would pick up the first one's result.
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
    // The value has to be stored first, since the refresh reads the size from the defaults and not
    // from the fields.
    valueFieldChanged(sender);
    updatePageFormatPopUp();
}

void VRNKPLNewDocumentParameterViewController::pageFlagsChanged(Object *)
{
    // Both boxes share this action, so both flags are stored whichever one was clicked.
    setDefaultValue(m_doublePages->state() != 0, KPLDefaultDocDoublePages);
    setDefaultValue(m_firstPageRight->state() != 0, KPLDefaultDocRightFirstPage);
    updateUI();
}

void VRNKPLNewDocumentParameterViewController::valueFieldChanged(Object *sender)
{
    // An unregistered sender yields an empty key and is ignored below, so no value is stored under
    // an empty name.
    const QString key = m_fieldKeys.value(sender);
    auto *field = dynamic_cast<TextField *>(sender);
    if (key.isEmpty() || !field)
        return;
    // Counts are stored as integers no lower than 1, so an entry of 0 is saved as 1; lengths are
    // stored as doubles, unchanged.
    if (key == KPLDefaultDocPageNumber || key == KPLDefaultDocColumns)
        setDefaultValue(qlonglong(std::max(1L, field->integerValue())), key);
    else
        setDefaultValue(field->doubleValue(), key);
}
