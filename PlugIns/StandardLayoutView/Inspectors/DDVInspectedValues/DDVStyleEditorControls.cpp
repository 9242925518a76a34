/*
 * Makes and fills the controls that style panes and dialogs share, and checks the names and
 * shortcuts entered in them. Values read with ddvinspected::sharedValue can go straight to
 * showNumber, which knows the multiple-values marker. fillColorPopup stores colour view models in
 * the popup's items, and showColor and chosenColor depend on them, so the popup must be filled
 * first. Style names and shortcuts are checked before they are accepted, and a refusal leaves the
 * style as it was.
 */
#include "DDVStyleEditorControls.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

#include "Managers/VRNShortcutManager/VRNShortcutManager.h"
#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "VRNAppKit.h"

#include "Documents/Document.h"
#include "Interface/Alert.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

#include <QLineEdit>

using namespace platform;

namespace ddveditor {

QString inspectorString(const char *key, const char *fallback)
{
    const QString name = QString::fromLatin1(key);
    const QString text = ddvInspectorString(name);
    // A lookup that returns the key itself counts as missing, just like an empty text, so the user
    // sees the fallback and not a raw key.
    return text.isEmpty() || text == name ? QString::fromUtf8(fallback) : text;
}

QString appKitString(const QString &key)
{
    const auto kit = VRNAppKit::bundle();
    // The key doubles as the default text, so a missing bundle and a missing entry both show the
    // key.
    return kit ? kit->localizedStringForKey(key, key) : key;
}

std::shared_ptr<TextField> label(const Rect &frame, const char *key, const char *fallback)
{
    const QString text = ddvInspectorString(QString::fromLatin1(key));
    auto field = create<TextField>(frame);
    field->setStringValue(text.isEmpty() ? QString::fromLatin1(fallback) : text);
    // These four settings make the text field look and behave like static text.
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    return field;
}

std::shared_ptr<VRNNumberField> numberField(const Rect &frame)
{
    auto field = create<VRNNumberField>(frame);
    field->setFieldStyle(1);
    field->setNormalizeToPointUnitType(true);
    return field;
}

std::shared_ptr<VRNNumberField> plainNumberField(const Rect &frame)
{
    auto field = create<VRNNumberField>(frame);
    // The number unit type keeps a count or fraction from being converted as a length, in contrast
    // to numberField.
    field->setUnitType(VRNUnitNumberType);
    return field;
}

void showNumber(VRNNumberField &field, const QVariant &value)
{
    // A value shown anew replaces what an open editor still shows.
    if (field.currentEditor())
        field.abortEditing();
    if (ddvinspected::isMultiple(value)) {
        const QString text = ddvInspectorString(QStringLiteral("DDVInspectorMultipleValues"));
        field.setPlaceholderString(text.isEmpty() ? QStringLiteral("Multiple") : text);
        field.setObjectValue(QVariant());
        // No number: the placeholder shows (the formatter would write 0).
        if (auto *edit = qobject_cast<QLineEdit *>(field.controlWidget()))
            edit->clear();
        return;
    }
    // The placeholder may be left from an earlier showing of several values and must go before a
    // single value or none is shown.
    field.setPlaceholderString(QString());
    field.setObjectValue(value.isValid() ? QVariant(value.toDouble()) : QVariant());
    if (!value.isValid())
        if (auto *edit = qobject_cast<QLineEdit *>(field.controlWidget()))
            edit->clear();
}

void fillColorPopup(PopUpButton &popup, const std::shared_ptr<Document> &document)
{
    const auto model = ddvinspected::documentModelOf(document);
    std::shared_ptr<KPLGenericStyleManager> colors = model ? model->colorManager() : nullptr;
    if (!colors)
        colors = KPLDefaultStyleManager<KPLColorManager>();
    // The popup takes its items from the menu this view model builds, which is why their
    // represented objects are colour view models.
    const auto viewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            colors);
    const QVariant selected =
        popup.selectedItem() ? popup.selectedItem()->representedObject() : QVariant();
    popup.removeAllItems();
    const MenuPtr menu =
        viewModel->colorMenuWithColorsOfListType(VRNColorListAllColors, false, Size(12, 12));
    for (const MenuItemPtr &item : menu->itemArray())
        popup.addItem(item);
    // Filling ends with nothing selected. The caller has to call showColor afterwards to show the
    // inspected colour again.
    popup.selectItemAtIndex(-1);
    (void)selected;
}

void showColor(PopUpButton &popup, const QVariant &color)
{
    const ObjectPtr shared = objectFromVariant(color);
    int index = -1;
    // A value that holds no object skips the loop, so the index stays -1 and the popup shows no
    // selection.
    for (int i = 0; shared && i < popup.numberOfItems(); ++i) {
        const auto viewModel = std::dynamic_pointer_cast<VRNKPLColorViewModel>(
            objectFromVariant(popup.itemAtIndex(i)->representedObject()));
        // The match is on the model colour behind the view model, by identity; a different colour
        // object with equal components is not selected.
        if (viewModel && viewModel->color() == shared) {
            index = i;
            break;
        }
    }
    popup.selectItemAtIndex(index);
}

ObjectPtr chosenColor(const PopUpButton &popup)
{
    // Reverses showColor: the selected item leads to its view model and from there to the model
    // colour. The result is null without a selection or when the item represents something else.
    const MenuItemPtr item = popup.selectedItem();
    const auto viewModel = item ? std::dynamic_pointer_cast<VRNKPLColorViewModel>(
                                      objectFromVariant(item->representedObject()))
                                : nullptr;
    return viewModel ? ObjectPtr(viewModel->color()) : nullptr;
}

void takeStyleName(TextField &field, VRNKPLGenericStyleViewModel *style)
{
    const QString name = field.stringValue().trimmed();
    // A blank text is no rename: the style keeps its name.
    if (name.isEmpty() || !style)
        return;
    // Validation comes before the comparison with the present name. If it refuses, writing the
    // style's own name back is harmless even when the text was unchanged.
    if (!style->validateName(name)) {
        field.setStringValue(style->name());
        return;
    }
    // Setting the name just for a real change spares the style a needless write: " Title " typed
    // for a style named "Title" is trimmed and changes nothing.
    if (style->name() != name)
        style->setName(name);
}

bool styleShortcutMayBeRecorded(VRNShortcutRecorderControl &recorder, const QVariantMap &shortcut,
                                const std::shared_ptr<KPLDoc> &documentModel,
                                const WindowPtr &window)
{
    Error error;
    // Without a document model this stays null, and the cast below then passes a null document to
    // the shortcut manager.
    const ObjectPtr document = documentModel ? documentModel->baseDocument() : nullptr;
    // On refusal the error carries the reason, which the alert below shows as its informative
    // text.
    if (VRNShortcutManager::sharedManager()->recorderCanRecordShortcut(
            recorder, shortcut, dynamic_cast<Document *>(document.get()), &error))
        return true;
    beep();
    Alert alert;
    alert.setAlertStyle(AlertStyle::Warning);
    QString message = ddvInspectorString(QStringLiteral("DDVEditStyleDialogShortcutTaken"));
    if (message.isEmpty() || message == QStringLiteral("DDVEditStyleDialogShortcutTaken"))
        message = QStringLiteral("The shortcut cannot be used.");
    alert.setMessageText(message);
    alert.setInformativeText(error.localizedDescription());
    // The handler is empty because the refusal is already decided and the answer to the alert
    // changes nothing.
    alert.beginSheetModalForWindow(window, [](int) {});
    return false;
}

// The list is built on the first call and shared, so the returned reference stays valid
// afterwards. The factors ascend, and the neutral 1.00 is at index 7.
const QList<double> &expansionFactorValues()
{
    // After 1.30 the step becomes 0.10.
    static const QList<double> factors = {0.65, 0.70, 0.75, 0.80, 0.85, 0.90, 0.95, 1.00,
                                          1.05, 1.10, 1.15, 1.20, 1.25, 1.30, 1.40, 1.50};
    return factors;
}

// Shared in the same way, but descending in steps of 2.5, with 0 in the middle at index 6. Code
// that maps a row to a value must keep to this order.
const QList<double> &skewFactorValues()
{
    static const QList<double> factors = {15,   12.5, 10,   7.5, 5,     2.5, 0,
                                          -2.5, -5,   -7.5, -10, -12.5, -15};
    return factors;
}

} // namespace ddveditor
