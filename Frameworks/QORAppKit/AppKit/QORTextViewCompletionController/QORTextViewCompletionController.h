#pragma once

#include "Foundation/NotificationCenter.h"
#include "Interface/Responder.h"
#include "Interface/Window.h"
#include "Runtime/Range.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

namespace platform {
class TextView;
}
class QORCompletionListView;

// The list of completions that hangs below the word being completed in a
// text view. Moving through it shows the highlighted candidate in the text;
// Return or Tab takes it as one undoable change (one undo brings back the
// typed word), Escape or a click elsewhere closes the list. Moving,
// resizing or deactivating the text view's window, a sheet beginning on it,
// or scrolling the text, closes it without taking anything.
//
// The candidate shown inline is not recorded for undo, so every ending
// that does not take it puts the typed word back: the text then always
// matches the undo stack. One controller serves the process, and one text
// view at a time (linked weakly with its window): deactivating that window
// closes the list, so two windows never share it.
class QORTextViewCompletionController : public platform::Responder
{
    PLATFORM_OBJECT(QORTextViewCompletionController, platform::Responder)

public:
    // Text movements reported with insertions.
    enum Movement : long {
        Return = 16,
        Tab = 17,
        Left = 19,
        Right = 20,
        Up = 21,
        Down = 22,
        Cancel = 23
    };

    static std::shared_ptr<QORTextViewCompletionController> sharedController();
    ~QORTextViewCompletionController() override;

    platform::WindowPtr completionWindow() const { return m_window; }
    std::shared_ptr<platform::TextView> currentTextView() const { return m_textView.lock(); }
    const QStringList &completions() const { return m_completions; }
    int selectedRow() const { return m_selectedRow; }
    bool isVisible() const;

    // Shows the list for the partial word (the typed word at the range) of
    // the text view, selecting the item at the index (none when negative).
    void displayCompletions(const QStringList &completions, long indexOfSelectedItem,
                            const platform::Range &partialWordRange, const QString &originalString,
                            const std::shared_ptr<platform::TextView> &textView);
    // Asks the text view's delegate for the completions of the word before
    // the insertion point and shows them; false when there are none.
    bool completeInTextView(const std::shared_ptr<platform::TextView> &textView);
    void endDisplay() { endDisplayAndComplete(true); }
    void endDisplayNoComplete() { endDisplayAndComplete(false); }
    void endDisplayAndComplete(bool accept);
    // Puts the typed word back in place of the inline candidate (unrecorded,
    // as the candidate was), leaving the list up; false when none stands.
    // Typing goes on from the typed word, so the undo stack sees only what
    // was typed.
    bool restoreTypedWord();
    void selectRow(int row);

    // Commands the text view's editor forwards while the list shows.
    void moveUp(platform::Object *sender);
    void moveDown(platform::Object *sender);
    // Takes the inline candidate while the selection still shows it (asks
    // for fresh candidates when no row is chosen); else moves right as the
    // text view does.
    void moveRight(platform::Object *sender);
    // Takes back the inline candidate (or deletes backward as the text view
    // does when none stands) and refreshes the list.
    void deleteBackward(platform::Object *sender);
    void insertTab(platform::Object *sender);
    void insertNewline(platform::Object *sender);
    void complete(platform::Object *sender);
    void cancelOperation(platform::Object *sender) override;
    void tableAction(platform::Object *sender);
    // Asks the text view for the candidates of the word before the insertion
    // point again; closes the list when there are none. With insert, the
    // item the text view proposes is shown inline.
    void updateCompletionsAndInsert(bool insert);

private:
    void makeWindow();
    void placeWindow();
    void insertInline(const QString &candidate);
    // Puts the typed word back in place of the inline candidate, unrecorded;
    // false when no candidate stands (or the text changed under it).
    bool takeBackInlineCandidate(platform::TextView &textView);
    void watchTextViewWindow();
    void stopWatching();

    platform::WindowPtr m_window;
    std::shared_ptr<QORCompletionListView> m_list;
    std::weak_ptr<platform::TextView> m_textView;
    std::weak_ptr<platform::Window> m_textViewWindow;
    qint64 m_wordStart = 0;
    qint64 m_insertedLength = 0; // of the word or candidate standing in the text
    // The inline candidate standing in the text, and the text view's selection
    // right after it was inserted; none (not found) without one.
    QString m_inlineText;
    platform::Range m_charRange{platform::Range::NotFound, 0};
    bool m_inserting = false; // our own insertion runs: outside events do not close
    QString m_originalString;
    QStringList m_completions;
    int m_selectedRow = -1;
    long m_movement = 0;
    std::vector<QPointer<QObject>> m_watchers;
    std::vector<platform::NotificationCenter::ObserverToken> m_observers;
};
