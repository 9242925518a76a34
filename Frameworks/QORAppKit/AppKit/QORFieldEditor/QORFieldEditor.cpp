/*
 * Completes words in a field editor by sending candidates to the one shared completion list. After
 * a text change didChangeText asks shouldAutoComplete and, if allowed, calls completeWord, which
 * shows, refreshes or closes the list. Key commands arrive in doCommandBySelector, which offers
 * them to the list first while it shows for this editor. Two flags keep these paths from setting
 * each other off: m_commandHandling is set while a command runs, m_completePosting while
 * completeWord is at work.
 */
#include "AppKit/QORFieldEditor/QORFieldEditor.h"

#include "AppKit/QORTextViewCompletionController/QORTextViewCompletionController.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/TextContainer.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(QORFieldEditor, [](Class &cls) {
    cls.addAction(QStringLiteral("complete:"), &QORFieldEditor::completeWord);
})

namespace {

// The control being edited and its completion delegate, when the editor is
// that control's current editor.
QORControlTextEditingDelegate *controlDelegate(TextView &editor, TextField **field)
{
    // The text field counts only while this editor is its current one. The field is handed back
    // before the last cast, so it can be set even when the result is null.
    auto *control = dynamic_cast<TextField *>(editor.delegate());
    if (!control || control->currentEditor() != &editor)
        return nullptr;
    *field = control;
    return dynamic_cast<QORControlTextEditingDelegate *>(control->delegate());
}

} // namespace

void QORFieldEditor::init()
{
    TextView::init();
    setFieldEditor(true);
    setRichText(false);
    setVerticallyResizable(false);
    setHorizontallyResizable(false);
    m_completePosting = false;
    m_commandHandling = false;
}

std::shared_ptr<QORFieldEditor> QORFieldEditor::installInWindow(Window &window)
{
    auto editor = create<QORFieldEditor>(Rect(0, 0, 100, 20));
    editor->textContainer()->setLineFragmentPadding(1);
    window.setFieldEditor(editor);
    return editor;
}

bool QORFieldEditor::shouldAutoComplete()
{
    // A delegate of this type settles the question, even by answering false; the edited control's
    // delegate is asked only when there is none.
    if (auto *own = dynamic_cast<QORFieldEditorDelegate *>(delegate()))
        return own->textViewShouldAutoComplete(*this);
    TextField *field = nullptr;
    if (auto *d = controlDelegate(*this, &field))
        return d->controlTextViewShouldAutoComplete(*field, *this);
    return false;
}

Range QORFieldEditor::rangeForUserCompletion() const
{
    const Range proposed = TextView::rangeForUserCompletion();
    // The delegates take an editor they may change, while this override has to be const.
    auto *self = const_cast<QORFieldEditor *>(this);
    if (auto *own = dynamic_cast<QORFieldEditorDelegate *>(delegate()))
        return own->textViewRangeForUserCompletion(*self, proposed);
    TextField *field = nullptr;
    if (auto *d = controlDelegate(*self, &field))
        return d->controlTextViewRangeForUserCompletion(*field, *self, proposed);
    return proposed;
}

bool QORFieldEditor::isShowingList() const
{
    auto controller = QORTextViewCompletionController::sharedController();
    // The controller is shared, so a visible list may belong to another text view.
    return controller->isVisible() && controller->currentTextView().get() == this;
}

void QORFieldEditor::completeWord(Object *)
{
    const Range range = rangeForUserCompletion();
    const QString text = string();
    // Without a partial word there is nothing to complete, and the list is left as it is.
    if (range.isNotFound() || range.length == 0 || text.isEmpty())
        return;
    // While this is set and the list shows, a text change does not start a second completion from
    // didChangeText, and insertText does not take the candidate back.
    m_completePosting = true;
    long index = 0;
    const QStringList words = completionsForPartialWordRange(range, &index);
    if (!words.isEmpty()) {
        auto self = std::static_pointer_cast<TextView>(shared_from_this());
        // An index outside the candidates is passed as -1, for example 3 with three words. The
        // typed part goes along too: "al" for the text "see al" with a range at 4 of length 2.
        QORTextViewCompletionController::sharedController()->displayCompletions(
            words, index >= 0 && index < long(words.size()) ? index : -1, range,
            text.mid(range.location, range.length), self);
    } else if (isShowingList()) {
        // Typed past every candidate: the list goes, so that Return ends the
        // typing as it stands instead of taking a candidate it no longer
        // completes.
        QORTextViewCompletionController::sharedController()->endDisplayNoComplete();
    }
    m_completePosting = false;
}

void QORFieldEditor::didChangeText()
{
    TextView::didChangeText();
    auto controller = QORTextViewCompletionController::sharedController();
    const bool showing = isShowingList();
    if (shouldAutoComplete()) {
        if (!showing) {
            if (!m_commandHandling)
                completeWord(nullptr);
        } else if (!string().isEmpty()) {
            if (!m_commandHandling && !m_completePosting)
                completeWord(nullptr);
        } else {
            // Emptied text has to close the list here, because completeWord returns early on empty
            // text and would leave it open.
            controller->endDisplayNoComplete();
        }
    } else if (showing) {
        controller->endDisplayNoComplete();
    }
}

void QORFieldEditor::insertText(const QString &text, const Range &replacementRange)
{
    // An explicit replacement range is left alone: its positions refer to the text as it stands,
    // and restoring the typed word first could shift them.
    if (replacementRange.isNotFound() && !m_completePosting && isShowingList())
        QORTextViewCompletionController::sharedController()->restoreTypedWord();
    TextView::insertText(text, replacementRange);
}

void QORFieldEditor::doCommandBySelector(const QString &command)
{
    // The command may make other owners let go of this editor, yet the flag is still written after
    // the call returns.
    auto keep = shared_from_this();
    auto controller = QORTextViewCompletionController::sharedController();
    // Backspace takes back the inline candidate (or deletes) and refreshes
    // the list; Right takes the candidate shown.
    static const QStringList listCommands = {
        QStringLiteral("moveUp:"), QStringLiteral("moveDown:"), QStringLiteral("moveRight:"),
        QStringLiteral("deleteBackward:"), QStringLiteral("cancelOperation:")};
    if (isShowingList()) {
        if (listCommands.contains(command)) {
            // Backspace changes the text; without the flag, didChangeText would start a completion
            // of its own while the controller is still handling the command.
            m_commandHandling = true;
            controller->performAction(command, this);
            m_commandHandling = false;
            return;
        }
        // Return and Tab take the candidate shown; other commands drop it.
        if (command == QLatin1String("insertNewline:") || command == QLatin1String("insertTab:")) {
            controller->performAction(command, this);
            return;
        }
        controller->endDisplayNoComplete();
    }
    // The flag covers just the command itself; left set, it would keep later typing from opening
    // the list.
    m_commandHandling = true;
    TextView::doCommandBySelector(command);
    m_commandHandling = false;
}
