#include "Interface/KeyBindings.h"

#include "Interface/Event.h"

namespace platform {

namespace {

struct Binding
{
    char16_t key;
    const char *action;
    const char *shiftAction;   // with Shift; null when Shift changes nothing
    const char *optionAction;  // with Option (Alt); null when the same
    const char *commandAction; // with Command (Ctrl); null when none
};

// Keys without Command. Arrows move the insertion point or selection; with
// Shift they extend the selection; Option moves by words and paragraphs,
// Command to the ends of lines and documents.
constexpr Binding bindings[] = {
    {UpArrowFunctionKey,
     "moveUp:", "moveUpAndModifySelection:", "moveBackward:", "moveToBeginningOfDocument:"},
    {DownArrowFunctionKey,
     "moveDown:", "moveDownAndModifySelection:", "moveForward:", "moveToEndOfDocument:"},
    {LeftArrowFunctionKey,
     "moveLeft:", "moveLeftAndModifySelection:", "moveWordLeft:", "moveToBeginningOfLine:"},
    {RightArrowFunctionKey,
     "moveRight:", "moveRightAndModifySelection:", "moveWordRight:", "moveToEndOfLine:"},
    {HomeFunctionKey, "scrollToBeginningOfDocument:",
     "moveToBeginningOfDocumentAndModifySelection:", nullptr, "moveToBeginningOfDocument:"},
    {EndFunctionKey, "scrollToEndOfDocument:", "moveToEndOfDocumentAndModifySelection:", nullptr,
     "moveToEndOfDocument:"},
    {PageUpFunctionKey, "scrollPageUp:", "pageUpAndModifySelection:", nullptr, nullptr},
    {PageDownFunctionKey, "scrollPageDown:", "pageDownAndModifySelection:", nullptr, nullptr},
    {EscapeCharacter, "cancelOperation:", nullptr, nullptr, "cancelOperation:"},
    {TabCharacter, "insertTab:", "insertBacktab:", nullptr, nullptr},
    {BackTabCharacter, "insertBacktab:", "insertBacktab:", nullptr, nullptr},
    {CarriageReturnCharacter, "insertNewline:", nullptr,
     "insertNewlineIgnoringFieldEditor:", nullptr},
    {EnterCharacter, "insertNewline:", nullptr, nullptr, nullptr},
    {DeleteCharacter, "deleteBackward:", nullptr,
     "deleteWordBackward:", "deleteToBeginningOfLine:"},
    {DeleteFunctionKey, "deleteForward:", nullptr, "deleteWordForward:", "deleteToEndOfLine:"},
};

// Command (Ctrl) with a letter, where the binding table rather than a menu
// item gives the meaning.
struct CommandBinding
{
    char16_t key;
    const char *action;
};
constexpr CommandBinding commandBindings[] = {
    {u'a', "selectAll:"},
};

} // namespace

QStringList actionsForKeyEvent(const Event &event)
{
    if (event.type() != EventType::KeyDown)
        return {};
    const QString chars = event.charactersIgnoringModifiers();
    if (chars.size() != 1)
        return {};
    const char16_t key = chars.at(0).unicode();
    const EventModifierFlags flags = event.modifierFlags();
    const bool shift = flags & ShiftKeyMask;
    const bool option = flags & AlternateKeyMask;
    const bool command = flags & CommandKeyMask;

    for (const Binding &binding : bindings) {
        if (binding.key != key)
            continue;
        const char *action = binding.action;
        if (command)
            action = binding.commandAction;
        else if (option && binding.optionAction)
            action = binding.optionAction;
        if (shift && binding.shiftAction && !command && !option)
            action = binding.shiftAction;
        if (!action)
            return {};
        return {QString::fromLatin1(action)};
    }
    if (command && !option) {
        const char16_t lower = QChar(key).toLower().unicode();
        for (const CommandBinding &binding : commandBindings)
            if (binding.key == lower && !shift)
                return {QString::fromLatin1(binding.action)};
    }
    return {};
}

} // namespace platform
