/*
 * Gives forms their shared frame: texts from one string table, a content view of a set size with
 * its builder, and a modal run in a fresh dialog window. A form calls beginForm when it makes its
 * view, then adds its controls through the returned builder.
 */
#include "Dialogs/VRNDialogForm/VRNDialogFormController.h"

#include "VRNSorvinaAppKit.h"

#include "Interface/TextField.h"
#include "Interface/View.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDialogFormController, [](Class &) {})

VRNDialogFormController::VRNDialogFormController(QString stringTable, const Size &size,
                                                 const QString &titleKey)
    : m_stringTable(std::move(stringTable)), m_size(size)
{
    // The title is looked up in the body, since formText needs m_stringTable to be set.
    setTitle(formText(titleKey));
}

long VRNDialogFormController::runInDialogWindow(
    const std::shared_ptr<VRNDialogFormController> &form)
{
    const auto window = create<VRNAbstractDialogWindowController>();
    window->setAccessoryViewController(form);
    const long response = window->runModal();
    // Takes the form's view out of the window, so the form can be run again in another one.
    window->setAccessoryViewController(nullptr);
    return response;
}

QString VRNDialogFormController::formText(const QString &key) const
{
    return VRNSorvinaAppKit::localizedString(key, m_stringTable);
}

VRNDialogFormBuilder VRNDialogFormController::beginForm(double shorterBy)
{
    auto content = create<View>(Rect(0, 0, m_size.width, m_size.height - shorterBy));
    // The controller must own the view before this returns, because the builder only refers to it.
    // A size of 300 with shorterBy 30 makes it 270 high.
    setView(content);
    return VRNDialogFormBuilder(*content, shared_from_this());
}

void VRNDialogFormController::showSideCaptions(TextField &left, TextField &right, bool facing,
                                               const QString &keyPrefix) const
{
    left.setStringValue(
        formText(keyPrefix + (facing ? QStringLiteral("Inner") : QStringLiteral("Left"))));
    right.setStringValue(
        formText(keyPrefix + (facing ? QStringLiteral("Outer") : QStringLiteral("Right"))));
}
