/*
 * Sets up a plain-text field editor and relays two commands to the responder after it.
 * Registration makes both commands reachable by name, validation accepts them, and the methods
 * pass them on with their sender. A flag checked on resigning decides whether the editor may give
 * up the keyboard.
 */
#include "AppKit/QORFindBar/QORStringMatchFinderFieldEditor.h"

#include "Text/TextContainer.h"

using namespace platform;

namespace {
const QString kPerformTextFinderAction = QStringLiteral("performTextFinderAction:");
const QString kCenterSelectionInVisibleArea = QStringLiteral("centerSelectionInVisibleArea:");
} // namespace

PLATFORM_DEFINE_CLASS(QORStringMatchFinderFieldEditor, [](Class &cls) {
    cls.addAction(QStringLiteral("performTextFinderAction:"),
                  &QORStringMatchFinderFieldEditor::performTextFinderAction);
    cls.addAction(QStringLiteral("centerSelectionInVisibleArea:"),
                  &QORStringMatchFinderFieldEditor::centerSelectionInVisibleArea);
})

void QORStringMatchFinderFieldEditor::init()
{
    // The base class goes first, since the settings below work on what it sets up, such as the
    // text container.
    TextView::init();
    setFieldEditor(true);
    setRichText(false);
    setVerticallyResizable(false);
    setHorizontallyResizable(false);
    textContainer()->setLineFragmentPadding(1);
    m_lockFirstResponderState = false;
}

bool QORStringMatchFinderFieldEditor::resignFirstResponder()
{
    // Refusing here skips the base class entirely, so the editor stays first responder until the
    // flag is cleared.
    if (m_lockFirstResponderState)
        return false;
    return TextView::resignFirstResponder();
}

void QORStringMatchFinderFieldEditor::performTextFinderAction(Object *sender)
{
    // Starts at the next responder, because trying the command on this object would find this same
    // method again.
    if (auto next = nextResponder())
        next->tryToPerform(kPerformTextFinderAction, sender);
}

void QORStringMatchFinderFieldEditor::centerSelectionInVisibleArea(Object *sender)
{
    if (auto next = nextResponder())
        next->tryToPerform(kCenterSelectionInVisibleArea, sender);
}

bool QORStringMatchFinderFieldEditor::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    // Accepted without asking whether a later responder handles them; other actions are judged by
    // the text view.
    if (action == kPerformTextFinderAction || action == kCenterSelectionInVisibleArea)
        return true;
    return TextView::validateUserInterfaceItem(item);
}
