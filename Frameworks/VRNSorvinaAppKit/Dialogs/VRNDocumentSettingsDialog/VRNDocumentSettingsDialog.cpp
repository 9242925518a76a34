/*
 * Supplies the window, the closing path and the storage path that concrete settings dialogs plug
 * their own controls into. Showing a dialog loads its window, lets the subclass fill the controls
 * and then waits for a button. The button action turns the sender's tag into a return code, and
 * the static run helpers call applyChanges for the OK code alone. applyChanges picks its target by
 * whether a view model is set, so that has to be assigned before the dialog is shown. fromTop
 * depends on the height stored by makeDialogWindow, which therefore has to run first.
 */
#include "Dialogs/VRNDocumentSettingsDialog/VRNDocumentSettingsDialog.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/DocumentController.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"

using namespace platform;

// The buttons refer to their action by name, so the string registered here and the one set in
// makeDialogWindow have to stay equal.
PLATFORM_DEFINE_CLASS(VRNDocumentSettingsDialog, [](Class &c) {
    c.setVersion(2);
    c.addAction(QStringLiteral("documentSettingsAbortAction:"),
                &VRNDocumentSettingsDialog::documentSettingsAbortAction);
})

QString VRNDocumentSettingsDialog::localized(const QString &key) const
{
    return VRNSorvinaAppKit::localizedString(key, stringTable());
}

// Button frames count from the bottom-left corner and hang off the right edge. At a width of 400,
// Cancel spans x 208 to 292 and OK 300 to 384, which leaves 8 between them and 16 at the edge.
std::shared_ptr<Window> VRNDocumentSettingsDialog::makeDialogWindow(const QString &title,
                                                                    double width, double height)
{
    auto window = create<Window>(Rect(0, 0, width, height), TitledWindowMask);
    window->setContentSize({width, height});
    window->setTitle(title);
    // Kept for fromTop; with a height of 0 it would place frames below the window.
    m_contentHeight = height;
    auto self = shared_from_this();
    m_cancelButton =
        create<Button>(Rect(width - 192, 16, 84, 30), localized(QStringLiteral("Cancel")));
    m_cancelButton->setTag(CancelReturnCode);
    m_okButton = create<Button>(Rect(width - 100, 16, 84, 30), localized(QStringLiteral("OK")));
    m_okButton->setTag(OKReturnCode);
    m_okButton->setKeyEquivalentReturn(true);
    m_cancelButton->setKeyEquivalentEscape(true);
    for (const auto &button : {m_cancelButton, m_okButton}) {
        button->setTarget(self);
        button->setAction(QStringLiteral("documentSettingsAbortAction:"));
        window->contentView()->addSubview(button);
    }
    return window;
}

// Turns a distance from the top into the y of the frame's lower edge: with a content height of
// 300, a y of 20 and a height of 24 give 300 - 20 - 24 = 256.
Rect VRNDocumentSettingsDialog::fromTop(double x, double y, double width, double height) const
{
    return Rect(x, m_contentHeight - y - height, width, height);
}

long VRNDocumentSettingsDialog::runModal()
{
    // Comes before updateGUI because it loads the window, and with it the controls to be filled.
    auto dialogWindow = window();
    updateGUI();
    return Application::sharedApplication()->runModalForWindow(dialogWindow);
}

void VRNDocumentSettingsDialog::beginSheetModalForWindow(
    const std::shared_ptr<Window> &parent, std::function<void(long)> completionHandler)
{
    PLATFORM_ASSERT(parent, "parent");
    auto dialogWindow = window();
    updateGUI();
    parent->beginSheet(dialogWindow, std::move(completionHandler));
}

void VRNDocumentSettingsDialog::documentSettingsAbortAction(Object *sender)
{
    auto *button = dynamic_cast<Control *>(sender);
    // A sender that is null or not a control counts as Cancel, so it cannot cause values to be
    // written.
    const long code = button ? button->tag() : CancelReturnCode;
    auto dialogWindow = window();
    // Ending the field editing can fail: a field that refuses its text keeps
    // an OK dialog open.
    const bool editingEnded = dialogWindow->makeFirstResponder(nullptr);
    // Cancel goes on even when a field refused its text, since the values are dropped anyway.
    if (code == OKReturnCode && !editingEnded)
        return;
    // How the dialog was shown is not stored. A sheet parent means beginSheetModalForWindow;
    // without one it was runModal, whose modal loop has to be stopped below.
    if (auto parent = dialogWindow->sheetParent()) {
        parent->endSheet(dialogWindow, code);
        return;
    }
    dialogWindow->orderOut(nullptr);
    Application::sharedApplication()->stopModalWithCode(code);
}

void VRNDocumentSettingsDialog::applyChanges()
{
    const auto viewModel = m_documentViewModel;
    if (!viewModel) {
        writeToDefaults();
        return;
    }
    // Opened before writeToDocument so that the property commands issued there gather in it.
    const VRNCommandSequencePtr sequence = VRNAppKit::beginCommandSequence();
    if (sequence)
        sequence->setName(commandSequenceName());
    // Runs even when no sequence could be opened; the error below then concerns the grouping, not
    // the values.
    writeToDocument(*viewModel);
    Error error;
    // The short circuit keeps a null sequence away from endCommandSequence. In that case error is
    // still empty and gets its text here.
    if (!sequence || !VRNAppKit::endCommandSequence(sequence, &error)) {
        if (!sequence)
            error = Error(VRNSorvinaAppKitErrorDomain, 0,
                          {{LocalizedDescriptionKey,
                            QStringLiteral("The changes could not be grouped for undo.")}});
        if (auto controller = DocumentController::sharedDocumentController())
            controller->presentError(error);
    }
}

// A key that was never stored gives an invalid QVariant, so a caller needs its own fallback.
QVariant VRNDocumentSettingsDialog::documentDefaultValueForKey(const QString &key)
{
    return UserDefaults::standardUserDefaults()->dictionaryForKey(VRNSVDocumentDefaults).value(key);
}

// The defaults hold one dictionary as a single object, so it is read whole, changed in one entry
// and stored back; the other entries are carried over.
void VRNDocumentSettingsDialog::setDocumentDefaultValue(const QVariant &value, const QString &key)
{
    const auto defaults = UserDefaults::standardUserDefaults();
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(key, value);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
}

signed char
VRNDocumentSettingsDialog::runModalDialog(const std::shared_ptr<VRNDocumentSettingsDialog> &dialog)
{
    const long code = dialog->runModal();
    if (code == OKReturnCode)
        dialog->applyChanges();
    // Narrowing keeps 0 and 1 intact; a code outside -128 to 127 would not survive it.
    return static_cast<signed char>(code);
}

void VRNDocumentSettingsDialog::beginSheetDialog(
    const std::shared_ptr<VRNDocumentSettingsDialog> &dialog, const std::shared_ptr<Window> &window,
    std::function<void(long)> completionHandler)
{
    // Checked before the sheet opens, because calling an empty std::function at its end would
    // throw.
    PLATFORM_ASSERT(bool(completionHandler), "completionHandler");
    // The completion keeps the dialog until the sheet ends.
    dialog->beginSheetModalForWindow(window, [dialog, completionHandler](long code) {
        // Changes are applied before the caller's handler runs, so the handler can already read
        // the new values.
        if (code == OKReturnCode)
            dialog->applyChanges();
        completionHandler(code);
    });
}

void VRNDocumentSettingsDialog::addLabel(const std::shared_ptr<Window> &window, const QString &text,
                                         const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(text);
    label->setEditable(false);
    label->setSelectable(false); // a caption never takes the keyboard
    label->setBezeled(false);
    label->setDrawsBackground(false);
    window->contentView()->addSubview(label);
}

std::shared_ptr<PopUpButton>
VRNDocumentSettingsDialog::addColorPopUp(const std::shared_ptr<Window> &window, const Rect &frame)
{
    auto popUp = create<PopUpButton>(frame);
    window->contentView()->addSubview(popUp);
    return popUp;
}

std::shared_ptr<Button>
VRNDocumentSettingsDialog::addCheckBox(const std::shared_ptr<Window> &window, const QString &title,
                                       const Rect &frame)
{
    auto box = create<Button>(frame, title, ButtonType::Switch);
    window->contentView()->addSubview(box);
    return box;
}

void VRNDocumentSettingsDialog::fillColorPopUp(PopUpButton &popUp)
{
    // Clearing first lets a pop-up be filled again without doubled entries.
    popUp.removeAllItems();
    const MenuPtr menu = VRNGUIColor::GUIColorTypeMenuWithImageSize(QSize(12, 12));
    // Walks a copy of the item array, because removeItem changes the menu during the loop. Each
    // item leaves its old menu before it joins the pop-up.
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(menu->itemArray())) {
        menu->removeItem(item);
        popUp.addItem(item);
    }
}

void VRNDocumentSettingsDialog::selectColorType(PopUpButton &popUp, quint64 type)
{
    // Matches by tag instead of menu position, so a type still finds its item if the order
    // changes.
    popUp.selectItemAtIndex(popUp.indexOfItemWithTag(long(type)));
}

quint64 VRNDocumentSettingsDialog::selectedColorType(const PopUpButton &popUp)
{
    const auto item = popUp.selectedItem();
    // Negative tags are raised to 0 before the cast, since -1 would otherwise become
    // 18446744073709551615.
    return item ? quint64(std::max<long>(0, item->tag())) : 0;
}
