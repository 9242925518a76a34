#pragma once

#include "Graphics/Color.h"
#include "Interface/TextInputClient.h"
#include "Interface/View.h"
#include "LayoutManager.h"
#include "TextContainer.h"
#include "TextStorage.h"

#include <QBasicTimer>
#include <QObject>
#include <functional>

#include <memory>

namespace platform {

class Pasteboard;
class TextView;
class UndoManager;

// Which way an insertion point leans at a line end: to the character before
// it (upstream, the end of the upper line) or after it (downstream).
enum class SelectionAffinity { Upstream = 0, Downstream = 1 };
// The unit a selection grows by while the mouse drags: characters after a
// single click, words after a double click, paragraphs after a triple click.
enum class SelectionGranularity { ByCharacter = 0, ByWord = 1, ByParagraph = 2 };

// Pasteboard types a text view reads and writes.
extern const QString PasteboardTypeString; // "public.plain-text", UTF-8
extern const QString PasteboardTypeRTF;    // "public.rtf"

// Posted with the text view as sender.
extern const QString TextDidBeginEditingNotification;
extern const QString TextDidEndEditingNotification;
extern const QString TextDidChangeNotification;
extern const QString TextViewDidChangeSelectionNotification;

// Why a field editor ended editing (the "TextMovement" value of the
// did-end-editing notification's user info).
enum class TextMovement {
    Other = 0,
    Return = 0x10,
    Tab = 0x11,
    Backtab = 0x12,
    Cancel = 0x17,
};

// Told about a text view's changes; not owned by the view. Every method has a
// default that lets the change happen.
class TextViewDelegate
{
public:
    virtual ~TextViewDelegate() = default;
    // Before a change by the user: the range to replace and the new text
    // (null string: only attributes change). False refuses the change.
    virtual bool textViewShouldChangeTextInRange(TextView &, const Range &, const QString &)
    {
        return true;
    }
    virtual void textDidChange(TextView &) {}
    // The selection the user is about to make may be changed here.
    virtual Range textViewWillChangeSelection(TextView &, const Range &oldRange,
                                              const Range &newRange)
    {
        Q_UNUSED(oldRange)
        return newRange;
    }
    virtual void textViewDidChangeSelection(TextView &, const Range &oldRange)
    {
        Q_UNUSED(oldRange)
    }
    // A command (an action name of the key bindings) before the view does it;
    // true when the delegate handled it.
    virtual bool textViewDoCommandBySelector(TextView &, const QString &) { return false; }
    // The attributes of what is typed next have changed.
    virtual void textViewDidChangeTypingAttributes(TextView &) {}
    virtual bool textShouldBeginEditing(TextView &) { return true; }
    virtual bool textShouldEndEditing(TextView &) { return true; }
    virtual void textDidBeginEditing(TextView &) {}
    // movement: why editing ended (TextMovement).
    virtual void textDidEndEditing(TextView &, TextMovement movement) { Q_UNUSED(movement) }
    // Candidates for completing the partial word at range; *index is the one
    // offered first (-1: none).
    virtual QStringList textViewCompletions(TextView &, const QStringList &words,
                                            const Range &partialWordRange, long *index)
    {
        Q_UNUSED(partialWordRange)
        Q_UNUSED(index)
        return words;
    }
};

// A view that shows and edits a text storage through a layout manager and
// one text container.
//
// Made with a frame alone, the view builds its own text system (a storage
// with one layout manager holding the container) and owns it. Made on a
// container, the view takes part in a text system that belongs to someone
// else (several views can show one storage through one layout manager, one
// container each): it holds its container, and the container's layout
// manager and storage must outlive it.
//
// The view is flipped. The container's top left corner lies at
// textContainerOrigin() (the inset). With widthTracksTextView the container
// follows the view's width; a vertically resizable view grows to the height
// of its text (inside a scroll view it becomes the document view).
//
// Editing: the selection is one range (an insertion point when empty). Keys
// go through the key bindings to the action names of the responder
// (moveLeft:, moveWordRight:AndModifySelection ...), text through
// insertText. Changes by the user ask shouldChangeTextInRange first, are
// made through replaceCharactersInRange with the typing attributes, and end
// with didChangeText. A run of typing (or of deletions in one direction) is
// one undo step, ended by a move, by a change of kind, by a pause of
// TypingPauseInterval, or by breakUndoCoalescing().
//
// The insertion point blinks every 0.65 s while the view is first responder
// in the key window. Input methods mark their uncommitted text with an
// underline and a light background; committing replaces it.
//
// Main thread only.
class TextView : public View, public TextInputClient
{
    PLATFORM_OBJECT(TextView, View)

    // The blink half-period of the insertion point, and the pause that ends a
    // run of typing as one undo step.
    static constexpr int InsertionPointBlinkInterval = 650; // ms
    static constexpr double TypingPauseInterval = 1.0;      // s

    TextView();
    explicit TextView(const Rect &frame);
    TextView(const Rect &frame, const TextContainerPtr &container);
    ~TextView() override;
    void init() override;
    // Whether the caret's blink timer has been made: only when the caret
    // first blinks.
    bool hasCaretTimer() const { return m_blinker != nullptr; }

    // --- the text system
    TextContainer *textContainer() const { return m_container.get(); }
    // Replaces the container (the view then shows its layout manager's text).
    virtual void setTextContainer(const TextContainerPtr &container);
    // Changes the view's own layout manager for another (it takes over the
    // view's container).
    void replaceLayoutManager(const LayoutManagerPtr &layoutManager);
    LayoutManager *layoutManager() const;
    TextStorage *textStorage() const;

    Size textContainerInset() const { return m_inset; }
    void setTextContainerInset(const Size &inset);
    Point textContainerOrigin() const { return Point(m_inset.width, m_inset.height); }

    // --- plain text access
    QString string() const;
    // Replaces the whole text (not undoable, no delegate questions); the
    // selection becomes an insertion point at the end.
    void setString(const QString &string);
    // Replaces a range without asking the delegate or registering undo; the
    // new text takes the typing attributes (rich text) or the text's.
    void replaceCharactersInRange(const Range &range, const QString &string);

    // --- settings
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable || m_editable; }
    void setSelectable(bool selectable);
    // Rich text: pasting keeps attributes, and attributes may be changed; a
    // plain text view keeps one set of attributes for all its text.
    bool isRichText() const { return m_richText; }
    void setRichText(bool richText);
    bool importsGraphics() const { return m_importsGraphics; }
    void setImportsGraphics(bool on) { m_importsGraphics = on; }
    bool allowsUndo() const { return m_allowsUndo; }
    void setAllowsUndo(bool on) { m_allowsUndo = on; }
    // A field editor edits one control's value: Return, Tab and Backtab end
    // editing instead of inserting, and the text stays on one line.
    bool isFieldEditor() const { return m_fieldEditor; }
    void setFieldEditor(bool on) { m_fieldEditor = on; }
    bool drawsBackground() const { return m_drawsBackground; }
    void setDrawsBackground(bool on);
    Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color &color);
    Color insertionPointColor() const { return m_insertionPointColor; }
    void setInsertionPointColor(const Color &color);
    // Attributes shown over the selection (background colour) and over
    // marked text (underline, background colour).
    AttributeDictionary selectedTextAttributes() const { return m_selectedTextAttributes; }
    // The background of a selection while the keyboard is with its text
    // (active), and otherwise.
    static Color selectionBackgroundColor(bool active);
    void setSelectedTextAttributes(const AttributeDictionary &attributes);
    AttributeDictionary markedTextAttributes() const { return m_markedTextAttributes; }
    void setMarkedTextAttributes(const AttributeDictionary &attributes);
    bool usesFontPanel() const { return m_usesFontPanel; }
    void setUsesFontPanel(bool on) { m_usesFontPanel = on; }
    bool usesFindPanel() const { return m_usesFindPanel; }
    // Shows the selection's font in the shared font panel (the font at the
    // start of the selection, or the typing attributes' at an insertion
    // point; multiple when the selection holds more than one). Done on each
    // selection change while the view is the key window's first responder.
    void updateFontPanel();
    void setUsesFindPanel(bool on) { m_usesFindPanel = on; }

    // --- sizing
    bool isHorizontallyResizable() const { return m_horizontallyResizable; }
    void setHorizontallyResizable(bool on) { m_horizontallyResizable = on; }
    bool isVerticallyResizable() const { return m_verticallyResizable; }
    void setVerticallyResizable(bool on);
    Size minSize() const { return m_minSize; }
    void setMinSize(const Size &size) { m_minSize = size; }
    // Whether the container's width (height) follows the view's, less twice
    // the inset.
    bool widthTracksTextView() const { return m_widthTracks; }
    void setWidthTracksTextView(bool on);
    bool heightTracksTextView() const { return m_heightTracks; }
    void setHeightTracksTextView(bool on);
    // Grows or shrinks a resizable view to fit its text (at least minSize).
    void sizeToFit();

    // --- typing attributes: what inserted text takes
    AttributeDictionary typingAttributes() const { return m_typingAttributes; }
    virtual void setTypingAttributes(const AttributeDictionary &attributes);

    // --- selection
    Range selectedRange() const override { return m_selectedRange; }
    // One range in this view; empty list when the view has no selection
    // (setSelectedRanges with none).
    QList<Range> selectedRanges() const;
    void setSelectedRange(const Range &range);
    virtual void setSelectedRange(const Range &range, SelectionAffinity affinity,
                                  bool stillSelecting);
    SelectionAffinity selectionAffinity() const { return m_affinity; }
    SelectionGranularity selectionGranularity() const { return m_granularity; }
    void setSelectionGranularity(SelectionGranularity granularity) { m_granularity = granularity; }
    // The range a proposed selection becomes at a granularity: whole words or
    // paragraphs around it.
    virtual Range selectionRangeForProposedRange(const Range &proposedRange,
                                                 SelectionGranularity granularity);
    // The range attribute changes apply to (the selection, or nothing for an
    // insertion point in rich text: only the typing attributes change), and
    // the whole paragraphs of the selection for paragraph attributes.
    Range rangeForUserCharacterAttributeChange() const;
    QList<Range> rangesForUserCharacterAttributeChange() const;
    Range rangeForUserParagraphAttributeChange() const;
    // The range for text changes (the selection; NotFound when not editable).
    Range rangeForUserTextChange() const;
    // The partial word before the insertion point, for completion.
    virtual Range rangeForUserCompletion() const;

    // --- changes made for the user
    // Asks the delegate; false when the view is not editable or the delegate
    // refuses. string null: only attributes change.
    virtual bool shouldChangeTextInRange(const Range &range, const QString &string);
    bool shouldChangeTextInRanges(const QList<Range> &ranges, const QStringList &strings);
    // After a change: tells the delegate and posts TextDidChangeNotification.
    virtual void didChangeText();
    // Ends the current run of typing as an undo step.
    void breakUndoCoalescing();
    bool isCoalescingUndo() const { return m_coalescing != nullptr; }
    std::shared_ptr<UndoManager> undoManager() const override;

    // --- TextInputClient
    void insertText(const QString &text) override;
    void insertText(const QString &text, const Range &replacementRange) override;
    // An attributed insertion (keeps its attributes in rich text).
    void insertAttributedText(const AttributedString &text, const Range &replacementRange);
    void setMarkedText(const QString &text, const Range &selectedRange,
                       const Range &replacementRange) override;
    void unmarkText() override;
    bool hasMarkedText() const override { return !m_markedRange.isNotFound(); }
    Range markedRange() const override { return m_markedRange; }
    QString substringForProposedRange(const Range &range, Range *actualRange) override;
    QStringList validAttributesForMarkedText() const override;
    Rect firstRectForCharacterRange(const Range &range, Range *actualRange) override;
    qint64 characterIndexForPoint(const Point &pointInWindow) override;

    // --- geometry queries (view coordinates)
    // The caret rectangle before the character (1 point wide).
    Rect insertionPointRectForCharacterIndex(qint64 index);
    // The insertion index nearest to a point in the view.
    qint64 characterIndexForInsertionAtPoint(const Point &pointInView);

    // --- insertion point
    virtual bool shouldDrawInsertionPoint() const;
    // Draws (on) or takes away (off) the caret in rect (view coordinates).
    virtual void drawInsertionPointInRect(const Rect &rect, const Color &color, bool turnedOn,
                                          GraphicsContext &context);
    // Shows the caret now and restarts blinking (flag) or only redraws it.
    virtual void updateInsertionPointStateAndRestartTimer(bool restartFlag);
    bool isInsertionPointShown() const { return m_caretOn; }

    // --- scrolling
    virtual void scrollRangeToVisible(const Range &range);

    // --- delegate
    TextViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TextViewDelegate *delegate) { m_delegate = delegate; }

    // --- pasteboard
    // The types written for the selection, best first. Subclasses may add
    // types of their own.
    virtual QStringList writablePasteboardTypes() const;
    virtual QStringList readablePasteboardTypes() const;
    virtual bool writeSelectionToPasteboard(Pasteboard &pasteboard, const QStringList &types);
    // Replaces the selection with the best type on the pasteboard; false when
    // none fits or the change is refused. The type is the one that
    // preferredPasteboardType picks.
    bool readSelectionFromPasteboard(Pasteboard &pasteboard);
    virtual bool readSelectionFromPasteboard(Pasteboard &pasteboard, const QString &type);
    // Of the types available, the one to read: the first readable type held
    // (allowed: the readable types; empty: none fits).
    virtual QString preferredPasteboardType(const QStringList &available,
                                            const QStringList &allowed) const;

    // --- the default context menu (Cut, Copy, Paste, Select All)
    static std::shared_ptr<Menu> defaultMenu();

    // --- actions
    // Moves; the ...AndModifySelection forms extend the selection from its
    // anchor.
    void moveForward(Object *sender);
    void moveBackward(Object *sender);
    void moveRight(Object *sender);
    void moveLeft(Object *sender);
    void moveUp(Object *sender);
    void moveDown(Object *sender);
    void moveWordForward(Object *sender);
    void moveWordBackward(Object *sender);
    void moveWordRight(Object *sender);
    void moveWordLeft(Object *sender);
    void moveToBeginningOfLine(Object *sender);
    void moveToEndOfLine(Object *sender);
    void moveToBeginningOfParagraph(Object *sender);
    void moveToEndOfParagraph(Object *sender);
    void moveParagraphForward(Object *sender);
    void moveParagraphBackward(Object *sender);
    void moveToBeginningOfDocument(Object *sender);
    void moveToEndOfDocument(Object *sender);
    void moveForwardAndModifySelection(Object *sender);
    void moveBackwardAndModifySelection(Object *sender);
    void moveRightAndModifySelection(Object *sender);
    void moveLeftAndModifySelection(Object *sender);
    void moveUpAndModifySelection(Object *sender);
    void moveDownAndModifySelection(Object *sender);
    void moveWordForwardAndModifySelection(Object *sender);
    void moveWordBackwardAndModifySelection(Object *sender);
    void moveWordRightAndModifySelection(Object *sender);
    void moveWordLeftAndModifySelection(Object *sender);
    void moveToBeginningOfLineAndModifySelection(Object *sender);
    void moveToEndOfLineAndModifySelection(Object *sender);
    void moveToBeginningOfParagraphAndModifySelection(Object *sender);
    void moveToEndOfParagraphAndModifySelection(Object *sender);
    void moveParagraphForwardAndModifySelection(Object *sender);
    void moveParagraphBackwardAndModifySelection(Object *sender);
    void moveToBeginningOfDocumentAndModifySelection(Object *sender);
    void moveToEndOfDocumentAndModifySelection(Object *sender);
    void pageUp(Object *sender);
    void pageDown(Object *sender);
    void pageUpAndModifySelection(Object *sender);
    void pageDownAndModifySelection(Object *sender);
    void scrollToBeginningOfDocument(Object *sender);
    void scrollToEndOfDocument(Object *sender);
    void scrollPageUp(Object *sender);
    void scrollPageDown(Object *sender);
    void selectAll(Object *sender);
    void selectWord(Object *sender);
    void selectParagraph(Object *sender);
    void selectLine(Object *sender);
    // Deletion.
    virtual void deleteBackward(Object *sender);
    virtual void deleteForward(Object *sender);
    virtual void deleteWordBackward(Object *sender);
    virtual void deleteWordForward(Object *sender);
    virtual void deleteToBeginningOfLine(Object *sender);
    virtual void deleteToEndOfLine(Object *sender);
    virtual void deleteToBeginningOfParagraph(Object *sender);
    virtual void deleteToEndOfParagraph(Object *sender);
    void deleteSelection(Object *sender);
    // Insertion commands.
    virtual void insertNewline(Object *sender);
    void insertNewlineIgnoringFieldEditor(Object *sender);
    virtual void insertTab(Object *sender);
    void insertTabIgnoringFieldEditor(Object *sender);
    virtual void insertBacktab(Object *sender);
    void insertLineBreak(Object *sender);
    void insertParagraphSeparator(Object *sender);
    // U+000C: text after it goes on in the next container.
    void insertContainerBreak(Object *sender);
    // Escape: completion in a plain view, ends editing in a field editor.
    void cancelOperation(Object *sender) override;
    // Completes the partial word before the insertion point with the first
    // candidate offered.
    virtual void complete(Object *sender);
    // Candidates for completing the partial word at range: the delegate's
    // (none without one); *index is the one to offer first (-1: none).
    virtual QStringList completionsForPartialWordRange(const Range &range, long *index);
    // Puts a candidate in place of the partial word; while not final, the
    // added part stays selected so that typing goes on over it.
    virtual void insertCompletion(const QString &word, const Range &range, bool isFinal);
    // Pasteboard.
    virtual void copy(Object *sender);
    virtual void cut(Object *sender);
    virtual void paste(Object *sender);
    void pasteAsPlainText(Object *sender);
    void pasteAsRichText(Object *sender);
    void deleteAction(Object *sender) { deleteSelection(sender); }
    // Undo through the view's undo manager (the run of typing ends first).
    void undo(Object *sender);
    void redo(Object *sender);

    // A command of the key bindings: asks the delegate first.
    void doCommandBySelector(const QString &action) override;

    // --- responder and view overrides
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return m_drawsBackground && m_backgroundColor.alpha() >= 1; }
    bool acceptsFirstResponder() const override { return isSelectable(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void keyDown(const Event &event) override;
    void mouseDown(const Event &event) override;
    void mouseDragged(const Event &event) override;
    void mouseUp(const Event &event) override;
    std::shared_ptr<Menu> menuForEvent(const Event &event) override;
    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override;
    void setFrame(const Rect &frame) override;
    void resetCursorRects() override;
    bool validateUserInterfaceItem(const UserInterfaceItem &item) override;
    void viewDidMoveToWindow() override;

    // For the view's text system (called by its layout manager after layout
    // changes and by the storage after edits).
    void textStorageDidProcessEditing();
    // The layout manager changed the lines of the view's container: it must
    // be redrawn (the base marks the whole view).
    virtual void textContainerDidChangeLayout();

protected:
    // Every selection the view takes, clamped to the text (clicks, moves and
    // programmatic settings alike), passes through here before it is stored;
    // a subclass may widen it. old is the selection before. The base answers
    // the proposal.
    virtual Range adjustedSelectionRange(const Range &proposed, const Range &old)
    {
        Q_UNUSED(old)
        return proposed;
    }
    // A change for the user: asks, replaces (with undo and coalescing), tells.
    // kind: how it coalesces with the run of changes before it.
    enum class EditKind { Other, Typing, DeleteBackward, DeleteForward };
    bool userReplace(const Range &range, const AttributedString &replacement, EditKind kind,
                     const QString &actionName);
    // Deletes the selection, or when empty the range the proposal gives.
    void deleteRange(const Range &range, EditKind kind);
    // Sets the selection for a move (collapses; breaks coalescing).
    void moveTo(qint64 index, SelectionAffinity affinity = SelectionAffinity::Downstream);
    // Extends the selection from its anchor to index.
    void extendTo(qint64 index);
    // Index helpers.
    qint64 lineStartForIndex(qint64 index);
    qint64 lineEndForIndex(qint64 index);
    qint64 indexVerticallyFrom(qint64 index, int lines);
    qint64 visualIndexFrom(qint64 index, bool right);
    AttributedStringPtr attributedStringForInsertion(const QString &text) const;
    // Ends editing as a field editor; false when the delegate refuses.
    bool endEditingAsFieldEditor(TextMovement movement);
    // Whether the selection shows as active: the view's window is the key
    // window and the keyboard is with the view's text there (its layout
    // manager decides, so the views of linked containers agree).
    virtual bool isActiveFirstResponder() const;
    // The horizontal place (container x) that up and down moves keep, or -1.
    // The text views of one layout manager share it, so a move that goes on
    // into the next container keeps its place across.
    double goalX() const { return m_goalX; }
    void setGoalX(double x);

private:
    struct EditRecord;
    struct Blinker;
    void setUpTextSystem(const TextContainerPtr &container);
    void updateContainerSize();
    void invalidateForChange();
    void applyUndoReplacement(const Range &range, const AttributedStringPtr &old,
                              const QString &actionName);
    void registerUndo(const std::shared_ptr<EditRecord> &record, const QString &actionName);
    // Converts the attributes of every run of the ranges for a character
    // attribute change, and the typing attributes, as one undo step.
    void changeCharacterAttributes(
        const std::function<AttributeDictionary(const AttributeDictionary &)> &convert,
        const QString &actionName);
    void setSelection(const Range &range, SelectionAffinity affinity, bool user);
    void restartBlinking();
    void stopBlinking();
    void toggleCaret();
    Rect caretRect();
    void beginEditingIfNeeded();

    TextStoragePtr m_ownedStorage; // when the view made its own text system
    TextContainerPtr m_container;
    Size m_inset;
    bool m_editable = true;
    bool m_selectable = true;
    bool m_richText = true;
    bool m_importsGraphics = false;
    bool m_allowsUndo = true;
    bool m_fieldEditor = false;
    bool m_drawsBackground = true;
    bool m_horizontallyResizable = false;
    bool m_verticallyResizable = true;
    bool m_widthTracks = true;
    bool m_heightTracks = false;
    bool m_usesFontPanel = true;
    bool m_usesFindPanel = false;
    Size m_minSize;
    Color m_backgroundColor = Color::white();
    Color m_insertionPointColor = Color::black();
    AttributeDictionary m_selectedTextAttributes;
    AttributeDictionary m_markedTextAttributes;
    AttributeDictionary m_typingAttributes;

    Range m_selectedRange;
    bool m_hasSelection = true;
    qint64 m_anchor = 0; // the fixed end while extending
    double m_goalX = -1; // see goalX()
    SelectionAffinity m_affinity = SelectionAffinity::Downstream;
    SelectionGranularity m_granularity = SelectionGranularity::ByCharacter;
    Range m_markedRange{Range::NotFound, 0};
    Range m_dragOrigin; // the word or paragraph a multi-click started on

    std::shared_ptr<EditRecord> m_coalescing;
    bool m_editingBegun = false;
    bool m_changing = false;
    TextViewDelegate *m_delegate = nullptr;

    bool m_caretOn = false;
    // Set by init(): the caret may blink from then on.
    bool m_mayBlink = false;
    // Made when the caret first blinks: a view that is only drawn never
    // needs it.
    std::unique_ptr<Blinker> m_blinker;

protected:
    // Takes keyboard focus and input methods.
    void setUpHost(QWidget &host) override;
};

using TextViewPtr = std::shared_ptr<TextView>;

} // namespace platform
