/*
 * Runs an editable text view on top of a text system of storage, layout manager and container, and
 * registers the editing commands by name. The view holds only the container and reaches the
 * manager and storage through it. User edits go through userReplace, which asks the delegate,
 * records an undo step, changes the storage, moves the caret, resizes and then announces the
 * change. The m_changing flag marks the view's own edits, so that textStorageDidProcessEditing
 * does its sizing once, after them. Selection changes meet in setSelection, and init must run
 * before the text system exists.
 */
#include "TextView.h"
#include "FontManager.h"
#include "Interface/FontPanel.h"
#include "TextView.Private.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Event.h"
#include "Interface/Window.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

// These strings are matched by value, by whoever reads the pasteboard or observes the
// notifications, so a changed spelling silently breaks the match instead of failing to compile.
const QString PasteboardTypeString = QStringLiteral("public.plain-text");
const QString PasteboardTypeRTF = QStringLiteral("public.rtf");
const QString TextDidBeginEditingNotification = QStringLiteral("TextDidBeginEditingNotification");
const QString TextDidEndEditingNotification = QStringLiteral("TextDidEndEditingNotification");
const QString TextDidChangeNotification = QStringLiteral("TextDidChangeNotification");
const QString TextViewDidChangeSelectionNotification =
    QStringLiteral("TextViewDidChangeSelectionNotification");

namespace {

// The method is a template argument, so the compiler checks that it takes an Object pointer and
// returns nothing. The name is an independent string: nothing ties it to the method, and the two
// must be kept in step by hand.
template <void (TextView::*Method)(Object *)> void addTextAction(Class &cls, const char *name)
{
    cls.addAction(QString::fromLatin1(name), Method);
}

// The attributes every text view starts with, made once: a view takes a
// shared copy, which it copies only if it changes one (a long document's
// export makes a text view for every column, and none of them changes any).
struct DefaultAttributes
{
    AttributeDictionary selected{
        {BackgroundColorAttributeName, QVariant::fromValue(selectionColor(true))}};
    AttributeDictionary marked{
        {UnderlineStyleAttributeName, int(UnderlineStyleSingle)},
        {BackgroundColorAttributeName, QVariant::fromValue(Color::deviceRGB(1.0, 0.97, 0.80))}};
    AttributeDictionary typing{
        {FontAttributeName, QVariant::fromValue(LayoutManager::defaultFont())}};
};

const DefaultAttributes &defaultAttributes()
{
    // A function-local static is built on the first call, not during program start, so the default
    // font is not asked for before something needs a text view's defaults.
    static const DefaultAttributes attributes;
    return attributes;
}

// Sets the defaults into attributes: shared when it holds nothing yet.
void setDefaults(AttributeDictionary &attributes, const AttributeDictionary &defaults)
{
    if (attributes.isEmpty())
        attributes = defaults;
    else
        attributes.insert(defaults);
}

} // namespace

// Each entry maps a command name, colon included, to code run on the target view. Most entries
// forward to a method of the view; the lambdas serve commands that have no method of their own,
// and they cast the target to TextView unchecked, which holds because the actions are registered
// on this class.
PLATFORM_DEFINE_CLASS(TextView, [](Class &cls) {
    addTextAction<&TextView::moveForward>(cls, "moveForward:");
    addTextAction<&TextView::moveBackward>(cls, "moveBackward:");
    addTextAction<&TextView::moveRight>(cls, "moveRight:");
    addTextAction<&TextView::moveLeft>(cls, "moveLeft:");
    addTextAction<&TextView::moveUp>(cls, "moveUp:");
    addTextAction<&TextView::moveDown>(cls, "moveDown:");
    addTextAction<&TextView::moveWordForward>(cls, "moveWordForward:");
    addTextAction<&TextView::moveWordBackward>(cls, "moveWordBackward:");
    addTextAction<&TextView::moveWordRight>(cls, "moveWordRight:");
    addTextAction<&TextView::moveWordLeft>(cls, "moveWordLeft:");
    addTextAction<&TextView::moveToBeginningOfLine>(cls, "moveToBeginningOfLine:");
    addTextAction<&TextView::moveToEndOfLine>(cls, "moveToEndOfLine:");
    addTextAction<&TextView::moveToBeginningOfParagraph>(cls, "moveToBeginningOfParagraph:");
    addTextAction<&TextView::moveToEndOfParagraph>(cls, "moveToEndOfParagraph:");
    addTextAction<&TextView::moveParagraphForward>(cls, "moveParagraphForward:");
    addTextAction<&TextView::moveParagraphBackward>(cls, "moveParagraphBackward:");
    addTextAction<&TextView::moveToBeginningOfDocument>(cls, "moveToBeginningOfDocument:");
    addTextAction<&TextView::moveToEndOfDocument>(cls, "moveToEndOfDocument:");
    addTextAction<&TextView::moveForwardAndModifySelection>(cls, "moveForwardAndModifySelection:");
    addTextAction<&TextView::moveBackwardAndModifySelection>(cls,
                                                             "moveBackwardAndModifySelection:");
    addTextAction<&TextView::moveRightAndModifySelection>(cls, "moveRightAndModifySelection:");
    addTextAction<&TextView::moveLeftAndModifySelection>(cls, "moveLeftAndModifySelection:");
    addTextAction<&TextView::moveUpAndModifySelection>(cls, "moveUpAndModifySelection:");
    addTextAction<&TextView::moveDownAndModifySelection>(cls, "moveDownAndModifySelection:");
    addTextAction<&TextView::moveWordForwardAndModifySelection>(
        cls, "moveWordForwardAndModifySelection:");
    addTextAction<&TextView::moveWordBackwardAndModifySelection>(
        cls, "moveWordBackwardAndModifySelection:");
    addTextAction<&TextView::moveWordRightAndModifySelection>(cls,
                                                              "moveWordRightAndModifySelection:");
    addTextAction<&TextView::moveWordLeftAndModifySelection>(cls,
                                                             "moveWordLeftAndModifySelection:");
    addTextAction<&TextView::moveToBeginningOfLineAndModifySelection>(
        cls, "moveToBeginningOfLineAndModifySelection:");
    addTextAction<&TextView::moveToEndOfLineAndModifySelection>(
        cls, "moveToEndOfLineAndModifySelection:");
    addTextAction<&TextView::moveToBeginningOfParagraphAndModifySelection>(
        cls, "moveToBeginningOfParagraphAndModifySelection:");
    addTextAction<&TextView::moveToEndOfParagraphAndModifySelection>(
        cls, "moveToEndOfParagraphAndModifySelection:");
    addTextAction<&TextView::moveParagraphForwardAndModifySelection>(
        cls, "moveParagraphForwardAndModifySelection:");
    addTextAction<&TextView::moveParagraphBackwardAndModifySelection>(
        cls, "moveParagraphBackwardAndModifySelection:");
    addTextAction<&TextView::moveToBeginningOfDocumentAndModifySelection>(
        cls, "moveToBeginningOfDocumentAndModifySelection:");
    addTextAction<&TextView::moveToEndOfDocumentAndModifySelection>(
        cls, "moveToEndOfDocumentAndModifySelection:");
    addTextAction<&TextView::pageUp>(cls, "pageUp:");
    addTextAction<&TextView::pageDown>(cls, "pageDown:");
    addTextAction<&TextView::pageUpAndModifySelection>(cls, "pageUpAndModifySelection:");
    addTextAction<&TextView::pageDownAndModifySelection>(cls, "pageDownAndModifySelection:");
    addTextAction<&TextView::scrollToBeginningOfDocument>(cls, "scrollToBeginningOfDocument:");
    addTextAction<&TextView::scrollToEndOfDocument>(cls, "scrollToEndOfDocument:");
    addTextAction<&TextView::scrollPageUp>(cls, "scrollPageUp:");
    addTextAction<&TextView::scrollPageDown>(cls, "scrollPageDown:");
    addTextAction<&TextView::selectAll>(cls, "selectAll:");
    // An empty selection at the start of the text.
    cls.addAction(QStringLiteral("deselectAll:"), [](Object &target, Object *) {
        auto &view = static_cast<TextView &>(target);
        // A view that is not selectable keeps its range. The others go through setSelectedRange,
        // so this command also ends a run of typing and resets the anchor to 0.
        if (view.isSelectable())
            view.setSelectedRange(Range(0, 0));
    });
    // What the font panel's choices make of the selection.
    cls.addAction(QStringLiteral("changeFont:"), [](Object &target, Object *sender) {
        auto &view = static_cast<TextView &>(target);
        // A sender that is not a font panel, or is null, gives null here, and the shared panel is
        // used instead. The shared pointer is a local of its own so that the panel stays alive
        // while the raw pointer is used by the conversion below.
        auto *panel = dynamic_cast<FontPanel *>(sender);
        const std::shared_ptr<FontPanel> shared = FontPanel::sharedFontPanel();
        if (!panel)
            panel = shared.get();
        view.changeCharacterAttributes(
            [panel](const AttributeDictionary &attributes) {
                AttributeDictionary converted = attributes;
                // Text without a font attribute yields an invalid Font, and the layout manager's
                // default font is converted in its place. If the panel's result is invalid, the
                // attributes go back as they came, so a failed conversion never removes a font.
                const Font font = attributes.value(FontAttributeName).value<Font>();
                const Font changed =
                    panel->convertFont(font.isValid() ? font : LayoutManager::defaultFont());
                if (changed.isValid())
                    converted.insert(FontAttributeName, QVariant::fromValue(changed));
                return converted;
            },
            QObject::tr("Set Font"));
    });
    cls.addAction(QStringLiteral("changeAttributes:"), [](Object &target, Object *sender) {
        auto &view = static_cast<TextView &>(target);
        auto *panel = dynamic_cast<FontPanel *>(sender);
        const std::shared_ptr<FontPanel> shared = FontPanel::sharedFontPanel();
        if (!panel)
            panel = shared.get();
        // Unlike changeFont, the whole dictionary is handed to the panel, whose answer replaces
        // it, so attributes other than the font can change too.
        view.changeCharacterAttributes(
            [panel](const AttributeDictionary &attributes) {
                return panel->convertAttributes(attributes);
            },
            QObject::tr("Set Attributes"));
    });
    // The font-trait items of the menus: the sender's tag names the trait
    // (BoldFontMask, ItalicFontMask); it is taken away when the selection's
    // first character has it and added otherwise, one undo step.
    cls.addAction(QStringLiteral("addFontTrait:"), [](Object &target, Object *sender) {
        auto &view = static_cast<TextView &>(target);
        const auto *item = dynamic_cast<const UserInterfaceItem *>(sender);
        // A sender that is not a user interface item counts as tag 0, which is neither mask, so
        // the command ends without touching the text. Tags that combine both masks are turned away
        // as well, since the comparison is for equality.
        const std::uint32_t trait = item ? std::uint32_t(item->tag()) : 0u;
        if (trait != BoldFontMask && trait != ItalicFontMask)
            return;
        // The direction is settled once, before any text changes, and captured by value. With a
        // selection whose first half is bold and second half plain, add is false for the whole of
        // it and all of it ends up plain; deciding anew for each stretch would merely swap the
        // halves.
        const bool add = !selectionHasFontTrait(view, trait);
        view.changeCharacterAttributes(
            [trait, add](const AttributeDictionary &attributes) {
                return withFontTrait(attributes, trait, add);
            },
            trait == BoldFontMask ? QObject::tr("Bold") : QObject::tr("Italic"));
    });
    cls.addAction(QStringLiteral("underline:"), [](Object &target, Object *) {
        auto &view = static_cast<TextView &>(target);
        // As with the font traits, add is fixed before the conversion starts, so a partly
        // underlined selection becomes uniform.
        const bool add = !selectionIsUnderlined(view);
        view.changeCharacterAttributes(
            [add](const AttributeDictionary &attributes) { return withUnderline(attributes, add); },
            QObject::tr("Underline"));
    });
    addTextAction<&TextView::selectWord>(cls, "selectWord:");
    addTextAction<&TextView::selectParagraph>(cls, "selectParagraph:");
    addTextAction<&TextView::selectLine>(cls, "selectLine:");
    addTextAction<&TextView::deleteBackward>(cls, "deleteBackward:");
    addTextAction<&TextView::deleteForward>(cls, "deleteForward:");
    addTextAction<&TextView::deleteWordBackward>(cls, "deleteWordBackward:");
    addTextAction<&TextView::deleteWordForward>(cls, "deleteWordForward:");
    addTextAction<&TextView::deleteToBeginningOfLine>(cls, "deleteToBeginningOfLine:");
    addTextAction<&TextView::deleteToEndOfLine>(cls, "deleteToEndOfLine:");
    addTextAction<&TextView::deleteToBeginningOfParagraph>(cls, "deleteToBeginningOfParagraph:");
    addTextAction<&TextView::deleteToEndOfParagraph>(cls, "deleteToEndOfParagraph:");
    // The method has another name than its command because delete is a reserved word in C++.
    addTextAction<&TextView::deleteAction>(cls, "delete:");
    addTextAction<&TextView::insertNewline>(cls, "insertNewline:");
    addTextAction<&TextView::insertNewlineIgnoringFieldEditor>(cls,
                                                               "insertNewlineIgnoringFieldEditor:");
    addTextAction<&TextView::insertTab>(cls, "insertTab:");
    addTextAction<&TextView::insertTabIgnoringFieldEditor>(cls, "insertTabIgnoringFieldEditor:");
    addTextAction<&TextView::insertBacktab>(cls, "insertBacktab:");
    addTextAction<&TextView::insertLineBreak>(cls, "insertLineBreak:");
    addTextAction<&TextView::insertParagraphSeparator>(cls, "insertParagraphSeparator:");
    addTextAction<&TextView::insertContainerBreak>(cls, "insertContainerBreak:");
    addTextAction<&TextView::cancelOperation>(cls, "cancelOperation:");
    addTextAction<&TextView::complete>(cls, "complete:");
    addTextAction<&TextView::copy>(cls, "copy:");
    addTextAction<&TextView::cut>(cls, "cut:");
    addTextAction<&TextView::paste>(cls, "paste:");
    addTextAction<&TextView::pasteAsPlainText>(cls, "pasteAsPlainText:");
    addTextAction<&TextView::pasteAsRichText>(cls, "pasteAsRichText:");
    addTextAction<&TextView::undo>(cls, "undo:");
    addTextAction<&TextView::redo>(cls, "redo:");
})

// One undoable change: the text now in range replaced old. A run of typing or
// deleting grows the record it started while it coalesces.

TextView::TextView() : TextView(Rect(0, 0, 0, 0)) {}

// The starting size becomes the minimum that sizeToFit respects. No text system is made here: the
// container stays null until init, and until then textStorage() returns null and the methods that
// need a storage do nothing.
TextView::TextView(const Rect &frame) : View(frame), m_minSize(frame.size) {}

TextView::TextView(const Rect &frame, const TextContainerPtr &container)
    : View(frame), m_container(container), m_minSize(frame.size)
{
}

// The container keeps a plain link back to its view, which has to be cleared unless another view
// has already taken the container over. Undo steps are removed by target, so only those registered
// with this view as target go; steps registered with the text as target stay on the manager and
// can still be taken.
TextView::~TextView()
{
    if (m_container && m_container->textView() == this)
        m_container->setTextView(nullptr);
    if (auto manager = undoManager())
        manager->removeAllActionsWithTarget(this);
}

// The defaults are put straight into the fields instead of through the setters, so the delegate
// hears nothing about them. They precede setUpTextSystem, which either adopts the container given
// to the constructor or builds a new chain when there was none.
void TextView::init()
{
    View::init();
    const DefaultAttributes &defaults = defaultAttributes();
    setDefaults(m_selectedTextAttributes, defaults.selected);
    setDefaults(m_markedTextAttributes, defaults.marked);
    setDefaults(m_typingAttributes, defaults.typing);
    setUpTextSystem(m_container);
    m_mayBlink = true;
}

void TextView::setUpHost(QWidget &host)
{
    View::setUpHost(host);
    // Qt delivers input method events only to widgets with this attribute, so composed text, such
    // as accented or East Asian input, depends on it. The strong focus policy lets the widget take
    // the keyboard focus by click as well as by Tab.
    host.setAttribute(Qt::WA_InputMethodEnabled);
    host.setFocusPolicy(Qt::StrongFocus);
}

// Connects the view to the given container, or to a new storage, layout manager and container when
// given is null. It is used both by init and by setTextContainer, so it has to cope with a view
// that already shows another text.
void TextView::setUpTextSystem(const TextContainerPtr &given)
{
    TextContainerPtr container = given;
    if (!container) {
        // The view keeps the storage it makes in m_ownedStorage. That field also tells
        // registerUndo whether the steps belong to the view or to the text.
        m_ownedStorage = create<TextStorage>();
        auto manager = create<LayoutManager>();
        m_ownedStorage->addLayoutManager(manager);
        // The width starts as the frame's, never negative, and the height is so large that the
        // text is in practice not cut off at the bottom. updateContainerSize corrects either one
        // below if it tracks the view.
        container = create<TextContainer>(Size(std::max(0.0, frame().size.width), 1.0e7));
        manager->addTextContainer(container);
    }
    // The old container is released only if it still points at this view; another view may have
    // claimed it since. In init the container passed in is already m_container, so nothing is
    // released.
    if (m_container && m_container != container && m_container->textView() == this)
        m_container->setTextView(nullptr);
    m_container = container;
    m_container->setTextView(this);
    updateContainerSize();
    const qint64 length = textStorage() ? textStorage()->length() : 0;
    // A selection from the former text means nothing in the new one, so it shrinks to a caret,
    // held within the text. For example, a selection at 40 becomes a caret at 12 if the new text
    // has 12 characters. The fields are set directly, without telling the delegate or posting a
    // notification.
    m_selectedRange = Range(std::min(m_selectedRange.location, length), 0);
    m_anchor = m_selectedRange.location;
    setNeedsDisplay(true);
}

void TextView::setTextContainer(const TextContainerPtr &container)
{
    setUpTextSystem(container);
}

// Moves this view's container from its present layout manager to another one over the same
// storage. Other containers of the old manager are not moved. Nothing happens if the text system
// is incomplete, the replacement is null or it is already in place.
void TextView::replaceLayoutManager(const LayoutManagerPtr &replacement)
{
    TextStorage *storage = textStorage();
    LayoutManager *old = layoutManager();
    if (!storage || !old || !replacement || old == replacement.get())
        return;
    // Both pointers hold their objects through the exchange: between removal and adding, the lists
    // that referred to the container and the old manager no longer do so.
    auto keep = m_container;
    auto keepOld = std::static_pointer_cast<LayoutManager>(old->shared_from_this());
    // Going from the last index down keeps the indexes still to be visited valid after a removal.
    for (qint64 i = qint64(old->textContainers().size()) - 1; i >= 0; --i)
        if (old->textContainers()[std::size_t(i)] == keep)
            old->removeTextContainerAtIndex(i);
    storage->removeLayoutManager(old);
    storage->addLayoutManager(replacement);
    replacement->addTextContainer(keep);
    setNeedsDisplay(true);
}

LayoutManager *TextView::layoutManager() const
{
    return m_container ? m_container->layoutManager() : nullptr;
}

// The storage is looked up through container and manager on each call and not cached, so the
// answer stays right after replaceLayoutManager. It is null when either link is missing, and
// callers have to check for that.
TextStorage *TextView::textStorage() const
{
    LayoutManager *manager = layoutManager();
    return manager ? manager->textStorage() : nullptr;
}

void TextView::setTextContainerInset(const Size &inset)
{
    m_inset = inset;
    updateContainerSize();
    setNeedsDisplay(true);
}

// Only a dimension that tracks the view is recomputed; the other keeps the container's value. A
// frame 500 wide with an inset of 10 gives 500 - 2 * 10 = 480, and a frame narrower than both
// insets gives 0 instead of a negative width. The container is told only when the size differs,
// which spares a needless change to it.
void TextView::updateContainerSize()
{
    if (!m_container)
        return;
    Size size = m_container->containerSize();
    if (m_widthTracks)
        size.width = std::max(0.0, frame().size.width - 2 * m_inset.width);
    if (m_heightTracks)
        size.height = std::max(0.0, frame().size.height - 2 * m_inset.height);
    if (!(size == m_container->containerSize()))
        m_container->setContainerSize(size);
}

void TextView::setFrame(const Rect &frame)
{
    // The frame has to be stored first, because updateContainerSize reads it back through frame().
    View::setFrame(frame);
    updateContainerSize();
}

void TextView::setWidthTracksTextView(bool on)
{
    m_widthTracks = on;
    updateContainerSize();
}

void TextView::setHeightTracksTextView(bool on)
{
    m_heightTracks = on;
    updateContainerSize();
}

void TextView::setVerticallyResizable(bool on)
{
    m_verticallyResizable = on;
    sizeToFit();
}

// Fits the frame to the laid-out text in the directions that may resize; with neither enabled it
// does nothing. The result never falls below m_minSize, the size the view was constructed with
// unless it is changed later.
void TextView::sizeToFit()
{
    LayoutManager *manager = layoutManager();
    if (!manager || !m_container || (!m_verticallyResizable && !m_horizontallyResizable))
        return;
    // The used rect is meaningful only once layout has reached the end of the container, so layout
    // is completed first. On a long text this can be costly.
    manager->ensureLayoutForTextContainer(m_container.get());
    // The extra line's used rect is among the container's.
    const Rect used = manager->usedRectForTextContainer(m_container.get());
    Size size = frame().size;
    if (m_verticallyResizable) {
        // With text reaching down to 100.3 and an inset of 5 the height is 110.3, rounded up to
        // 111 so that the last line is not cut. In a scroll view with a visible height of 300 it
        // becomes 300, so that the view fills the area below a short text too.
        double height = std::max(m_minSize.height, used.maxY() + 2 * m_inset.height);
        if (ScrollView *scroll = enclosingScrollView(); scroll && superview())
            height = std::max(height, superview()->bounds().size.height);
        size.height = std::ceil(height);
    }
    // A container that tracks the width takes it from the frame, so sizing the frame from the text
    // would make each depend on the other. Tracking therefore wins over horizontal resizing.
    if (m_horizontallyResizable && !m_widthTracks)
        size.width = std::ceil(std::max(m_minSize.width, used.maxX() + 2 * m_inset.width));
    if (!(size == frame().size))
        setFrameSize(size);
}

// --- text access

QString TextView::string() const
{
    TextStorage *storage = textStorage();
    return storage ? storage->string() : QString();
}

// Replaces the whole text from the program's side: the delegate is not asked, no undo step is
// registered and didChangeText is not called. The coalescing record and the marked range are
// dropped first because their positions refer to the text about to vanish. The caret is then
// proposed at the end of the new text.
void TextView::setString(const QString &string)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    breakUndoCoalescing();
    m_markedRange = Range(Range::NotFound, 0);
    replaceCharactersInRange(Range(0, storage->length()), string);
    setSelection(Range(storage->length(), 0), SelectionAffinity::Downstream, false);
    m_anchor = m_selectedRange.location;
}

// The plain replacement without permission or undo, for callers that deal with those themselves.
// The range must lie within the storage, as it is passed on unchecked.
void TextView::replaceCharactersInRange(const Range &range, const QString &string)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const AttributedStringPtr insertion = attributedStringForInsertion(string);
    // While the flag is set, textStorageDidProcessEditing only keeps the selection within the
    // text. The explicit call further down does the sizing and redrawing once the edit is
    // complete.
    m_changing = true;
    storage->beginEditing();
    storage->replaceCharactersInRange(range, *insertion);
    storage->endEditing();
    m_changing = false;
    const qint64 length = storage->length();
    // A selection that now runs past the end collapses to a caret. With a selection at 8 of length
    // 4 and a new length of 10, 12 > 10 leaves a caret at 8; with a new length of 5 the caret
    // lands at 5.
    if (m_selectedRange.max() > length)
        m_selectedRange = Range(std::min(m_selectedRange.location, length), 0);
    textStorageDidProcessEditing();
}

// Rich text is inserted with the typing attributes, less any attachment, which would otherwise be
// attached to ordinary characters. A plain text view takes the attributes of its first character
// instead, so that the text keeps one look; when it is empty, the typing attributes serve here
// too.
AttributedStringPtr TextView::attributedStringForInsertion(const QString &text) const
{
    AttributeDictionary attributes = m_typingAttributes;
    attributes.remove(AttachmentAttributeName);
    TextStorage *storage = textStorage();
    if (!m_richText && storage && storage->length() > 0)
        attributes = storage->attributesAtIndex(0);
    return create<AttributedString>(text, attributes);
}

// --- settings

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    if (!editable)
        stopBlinking();
    setNeedsDisplay(true);
}

void TextView::setSelectable(bool selectable)
{
    m_selectable = selectable;
    setNeedsDisplay(true);
}

void TextView::setRichText(bool richText)
{
    m_richText = richText;
    // Graphics need rich text, so turning rich text off turns their import off as well. Turning it
    // on again does not bring the import back.
    if (!richText)
        m_importsGraphics = false;
}

void TextView::setDrawsBackground(bool on)
{
    m_drawsBackground = on;
    setNeedsDisplay(true);
}

void TextView::setBackgroundColor(const Color &color)
{
    m_backgroundColor = color;
    setNeedsDisplay(true);
}

void TextView::setInsertionPointColor(const Color &color)
{
    m_insertionPointColor = color;
    setNeedsDisplay(true);
}

void TextView::setSelectedTextAttributes(const AttributeDictionary &attributes)
{
    m_selectedTextAttributes = attributes;
    setNeedsDisplay(true);
}

void TextView::setMarkedTextAttributes(const AttributeDictionary &attributes)
{
    m_markedTextAttributes = attributes;
    setNeedsDisplay(true);
}

void TextView::setTypingAttributes(const AttributeDictionary &attributes)
{
    AttributeDictionary typing = attributes;
    typing.remove(AttachmentAttributeName);
    // The comparison comes after the attachment is removed, so a dictionary that differs only by
    // it counts as unchanged. setSelection comes through here on caret moves in rich text, and
    // this check keeps the delegate from being called when the look stays the same.
    if (typing == m_typingAttributes)
        return;
    m_typingAttributes = typing;
    if (m_delegate)
        m_delegate->textViewDidChangeTypingAttributes(*this);
}

// --- selection

QList<Range> TextView::selectedRanges() const
{
    // Before a selection has been set the list is empty, which differs from a caret: a caret is
    // reported as one range of length 0.
    if (!m_hasSelection)
        return {};
    return {m_selectedRange};
}

void TextView::setSelectedRange(const Range &range)
{
    setSelectedRange(range, SelectionAffinity::Downstream, false);
}

// The entry for selections set from outside the editing methods. It ends the current undo run, so
// that typing at the new place makes a step of its own, and it resets the anchor and the goal
// position. userReplace calls setSelection directly for this reason: otherwise each typed
// character would end its own run.
void TextView::setSelectedRange(const Range &range, SelectionAffinity affinity, bool stillSelecting)
{
    Q_UNUSED(stillSelecting)
    breakUndoCoalescing();
    setSelection(range, affinity, false);
    m_anchor = m_selectedRange.location;
    setGoalX(-1);
}

// The common path for selection changes. The proposal is clamped, shown to the delegate if user is
// true, adjusted and stored; then typing attributes, observers, font panel and insertion point
// follow. It leaves the anchor, the goal position and the undo run to the caller.
void TextView::setSelection(const Range &proposed, SelectionAffinity affinity, bool user)
{
    const qint64 length = textStorage() ? textStorage()->length() : 0;
    Range range = proposed;
    // A range that is not found becomes a caret at the end of the text. This has to precede the
    // clamping, which would treat the marker as an ordinary position.
    if (range.isNotFound())
        range = Range(length, 0);
    // The location is clamped first because the permitted length depends on it. In a text of 10, a
    // range at 8 of length 5 becomes 8 of length 2.
    range.location = std::clamp<qint64>(range.location, 0, length);
    range.length = std::clamp<qint64>(range.length, 0, length - range.location);
    const Range old = m_selectedRange;
    if (user && m_delegate)
        range = m_delegate->textViewWillChangeSelection(*this, old, range);
    range = adjustedSelectionRange(range, old);
    // The delegate and adjustedSelectionRange may return a range outside the text, so it is
    // clamped a second time before it is stored.
    range.location = std::clamp<qint64>(range.location, 0, length);
    range.length = std::clamp<qint64>(range.length, 0, length - range.location);
    m_hasSelection = true;
    m_selectedRange = range;
    m_affinity = affinity;
    // What is typed next looks like the text before the insertion point.
    TextStorage *storage = textStorage();
    if (storage && storage->length() > 0 && m_richText) {
        // A caret at 5 takes the attributes of character 4, a caret at 0 those of character 0, and
        // a selection those of its first character. Plain and empty texts skip this and keep their
        // typing attributes.
        const qint64 at =
            range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
        if (at < storage->length()) {
            AttributeDictionary attributes = storage->attributesAtIndex(at);
            attributes.remove(AttachmentAttributeName);
            if (!attributes.isEmpty())
                setTypingAttributes(attributes);
        }
    }
    // Delegate and observers hear only of a real change of range, and by then m_selectedRange
    // already holds the new one. The old range travels in the notification as a list of location
    // and length.
    if (old.location != range.location || old.length != range.length) {
        setNeedsDisplay(true);
        if (m_delegate)
            m_delegate->textViewDidChangeSelection(*this, old);
        NotificationCenter::defaultCenter()->post(
            TextViewDidChangeSelectionNotification, shared_from_this(),
            {{QStringLiteral("OldSelectedCharacterRange"),
              QVariant::fromValue(QList<qint64>{old.location, old.length})}});
    }
    if (m_usesFontPanel && isActiveFirstResponder())
        updateFontPanel();
    updateInsertionPointStateAndRestartTimer(true);
}

Range TextView::selectionRangeForProposedRange(const Range &proposedRange,
                                               SelectionGranularity granularity)
{
    TextStorage *storage = textStorage();
    if (!storage || proposedRange.isNotFound())
        return proposedRange;
    const qint64 length = storage->length();
    Range range(std::clamp<qint64>(proposedRange.location, 0, length), 0);
    range.length = std::clamp<qint64>(proposedRange.length, 0, length - range.location);
    if (length == 0)
        return range;
    switch (granularity) {
    case SelectionGranularity::ByCharacter:
        return range;
    case SelectionGranularity::ByWord: {
        // Positions are turned into character indexes, which end at length - 1, so a caret at the
        // very end uses the last character. For a range at 3 of length 4 the last index is 7 - 1 =
        // 6, not 7, which would draw in the word after the selection. The result spans from the
        // earlier start to the later end of the two words.
        const Range first = storage->doubleClickAtIndex(std::min(range.location, length - 1));
        const Range last = storage->doubleClickAtIndex(
            std::clamp<qint64>(range.max() - (range.length > 0 ? 1 : 0), 0, length - 1));
        const qint64 start = std::min(first.location, last.location);
        return Range(start, std::max(first.max(), last.max()) - start);
    }
    case SelectionGranularity::ByParagraph:
        return storage->paragraphRangeForRange(range);
    }
    return range;
}

// A range that is not found means no change is allowed. A plain text view has one look for all its
// text, so a change covers the whole of it whatever is selected.
Range TextView::rangeForUserCharacterAttributeChange() const
{
    if (!isEditable())
        return Range(Range::NotFound, 0);
    if (!m_richText)
        return Range(0, textStorage() ? textStorage()->length() : 0);
    return m_selectedRange;
}

QList<Range> TextView::rangesForUserCharacterAttributeChange() const
{
    const Range range = rangeForUserCharacterAttributeChange();
    if (range.isNotFound())
        return {};
    return {range};
}

Range TextView::rangeForUserParagraphAttributeChange() const
{
    TextStorage *storage = textStorage();
    if (!isEditable() || !storage)
        return Range(Range::NotFound, 0);
    if (!m_richText)
        return Range(0, storage->length());
    return storage->paragraphRangeForRange(m_selectedRange);
}

Range TextView::rangeForUserTextChange() const
{
    if (!isEditable())
        return Range(Range::NotFound, 0);
    // While an input method is composing, its provisional text is what the next insertion
    // replaces, so the marked range comes before the selection.
    return hasMarkedText() ? m_markedRange : m_selectedRange;
}

Range TextView::rangeForUserCompletion() const
{
    TextStorage *storage = textStorage();
    if (!storage || m_selectedRange.length > 0 || m_selectedRange.location == 0)
        return Range(Range::NotFound, 0);
    const QString text = storage->string();
    qint64 start = m_selectedRange.location;
    // Walks back from the caret over letters, digits and underscores. In "say foo" with the caret
    // at 7 it stops at 4, after the space, and the result is location 4, length 3. A caret
    // directly after a space finds nothing to complete.
    while (start > 0 && (text.at(start - 1).isLetterOrNumber() || text.at(start - 1) == u'_'))
        --start;
    if (start == m_selectedRange.location)
        return Range(Range::NotFound, 0);
    return Range(start, m_selectedRange.location - start);
}

// --- changes

bool TextView::shouldChangeTextInRange(const Range &range, const QString &string)
{
    if (!isEditable())
        return false;
    if (!m_editingBegun) {
        if (m_delegate && !m_delegate->textShouldBeginEditing(*this))
            return false;
    }
    if (m_delegate && !m_delegate->textViewShouldChangeTextInRange(*this, range, string))
        return false;
    beginEditingIfNeeded();
    return true;
}

bool TextView::shouldChangeTextInRanges(const QList<Range> &ranges, const QStringList &strings)
{
    // QStringList::value gives a null string when there are fewer strings than ranges, so a short
    // list is not read past its end. The first refusal stops the loop, though an earlier accepted
    // range may already have begun the editing session.
    for (qsizetype i = 0; i < ranges.size(); ++i)
        if (!shouldChangeTextInRange(ranges[i], strings.value(i)))
            return false;
    return true;
}

void TextView::beginEditingIfNeeded()
{
    if (m_editingBegun)
        return;
    // The flag is set before the delegate and observers are called, so a change they make to the
    // text does not announce the beginning a second time.
    m_editingBegun = true;
    if (m_delegate)
        m_delegate->textDidBeginEditing(*this);
    NotificationCenter::defaultCenter()->post(TextDidBeginEditingNotification, shared_from_this());
}

// To be called after a finished user change; the delegate hears of it before the observers do.
void TextView::didChangeText()
{
    if (m_delegate)
        m_delegate->textDidChange(*this);
    NotificationCenter::defaultCenter()->post(TextDidChangeNotification, shared_from_this());
}

void TextView::breakUndoCoalescing()
{
    // Only the view's hold on the record is given up. The registered step has its own, so the run
    // can still be undone but no longer grows.
    m_coalescing.reset();
}

std::shared_ptr<UndoManager> TextView::undoManager() const
{
    return View::undoManager();
}

namespace {

// Whether the view shows the text and records its changes on the manager.
bool recordsChangesOf(const TextView &view, const TextStorage &storage, const UndoManager &manager)
{
    return view.textStorage() == &storage && view.allowsUndo() &&
           view.undoManager().get() == &manager;
}

// A view that does so, or null.
TextView *viewRecordingChangesOf(const TextStorage &storage, const UndoManager &manager)
{
    for (const auto &layoutManager : storage.layoutManagers())
        for (const TextContainerPtr &container : layoutManager->textContainers())
            if (TextView *view = container->textView();
                view && recordsChangesOf(*view, storage, manager))
                return view;
    return nullptr;
}

} // namespace

// Registers the step that undoes record. The step shares the record instead of copying it, which
// is what lets userReplace extend a run of typing after registration without registering again.
void TextView::registerUndo(const std::shared_ptr<EditRecord> &record, const QString &actionName)
{
    auto manager = m_allowsUndo ? undoManager() : nullptr;
    TextStorage *storage = textStorage();
    if (!manager || !storage)
        return;
    // The step that puts record->old back in place of record->range of the
    // text, made by the view (none: by no view). The view that made the
    // change may be gone when the step is taken (its frame was taken away
    // and given back, with a view made anew): the step then goes to a view
    // showing the text now, or to the text alone.
    using Record = std::shared_ptr<EditRecord>;
    // It is a static std::function so that the lambda can call itself by name when a step
    // registers its inverse; being static, it needs no capture.
    static const std::function<void(UndoManager &, const void *, const std::weak_ptr<TextView> &,
                                    const TextStoragePtr &, const Record &, const QString &)>
        registerStep = [](UndoManager &manager, const void *target,
                          const std::weak_ptr<TextView> &view, const TextStoragePtr &text,
                          const Record &step, const QString &name) {
            // The manager holds the step, so a strong pointer back to it would form a cycle that
            // keeps both alive. The view is held weakly too, so that its undo steps do not prolong
            // its life, while the text is held strongly, as it may be changed without a view.
            const std::weak_ptr<UndoManager> weakManager =
                std::static_pointer_cast<UndoManager>(manager.shared_from_this());
            manager.registerUndo(target, [weakManager, view, text, step, name] {
                const auto undo = weakManager.lock();
                if (!undo)
                    return;
                TextView *editor = view.lock().get();
                if (!editor || !recordsChangesOf(*editor, *text, *undo))
                    editor = viewRecordingChangesOf(*text, *undo);
                if (editor) {
                    // The step is being used up, so typing that follows must not extend its
                    // record.
                    if (editor->m_coalescing == step)
                        editor->m_coalescing.reset();
                    editor->applyUndoReplacement(step->range, step->old, name);
                    return;
                }
                // If the text has become too short for the recorded range, the step is dropped
                // without a change.
                if (step->range.max() > text->length())
                    return;
                // The inverse has to be taken and registered before the text changes, since it
                // copies what is about to be replaced. Its range covers the text as it will be
                // afterwards. It is registered for no view, but when taken it looks again for a
                // view that shows the text.
                auto inverse = std::make_shared<EditRecord>();
                inverse->range = Range(step->range.location, step->old->length());
                inverse->old = text->attributedSubstringFromRange(step->range);
                registerStep(*undo, text.get(), {}, text, inverse, name);
                if (!name.isEmpty())
                    undo->setActionName(name);
                text->beginEditing();
                text->replaceCharactersInRange(step->range, *step->old);
                text->endEditing();
            });
        };
    // A text the view made for itself lives and dies with the view, and so
    // do its steps; a text the view only shows outlives it, and its steps
    // are the text's.
    const void *target = m_ownedStorage ? static_cast<const void *>(this) : storage;
    registerStep(*manager, target, std::static_pointer_cast<TextView>(shared_from_this()),
                 std::static_pointer_cast<TextStorage>(storage->shared_from_this()), record,
                 actionName);
    if (!actionName.isEmpty())
        manager->setActionName(actionName);
}

// Takes an undo step through the view, and registers its inverse so that the step can itself be
// reversed. The delegate's permission is not asked here. A range that no longer fits the text
// leaves everything as it is.
void TextView::applyUndoReplacement(const Range &range, const AttributedStringPtr &old,
                                    const QString &actionName)
{
    TextStorage *storage = textStorage();
    if (!storage || range.max() > storage->length())
        return;
    unmarkText();
    auto inverse = std::make_shared<EditRecord>();
    // If three characters typed at 5 are undone, range is 5 of length 3 and old is empty, so the
    // inverse is 5 of length 0 with those three characters as its old text.
    inverse->range = Range(range.location, old->length());
    inverse->old = storage->attributedSubstringFromRange(range);
    registerUndo(inverse, actionName);
    m_changing = true;
    storage->beginEditing();
    storage->replaceCharactersInRange(range, *old);
    storage->endEditing();
    m_changing = false;
    // Text that comes back is selected, while a step that only removes text leaves a caret at its
    // place.
    setSelection(Range(range.location, old->length()), SelectionAffinity::Downstream, false);
    m_anchor = range.location;
    textStorageDidProcessEditing();
    didChangeText();
    scrollRangeToVisible(m_selectedRange);
}

// The path for user edits: check the range, get permission, record the undo step, change the
// storage, then update caret, size and observers. It returns false with the text unchanged if the
// range does not fit or the change is refused.
bool TextView::userReplace(const Range &range, const AttributedString &replacement, EditKind kind,
                           const QString &actionName)
{
    TextStorage *storage = textStorage();
    if (!storage || range.isNotFound() || range.max() > storage->length())
        return false;
    if (!shouldChangeTextInRange(range, replacement.string()))
        return false;
    const double now = Event::currentTimestamp();
    std::shared_ptr<EditRecord> record = m_coalescing;
    const auto manager = m_allowsUndo ? undoManager() : nullptr;
    // An edit joins the previous one only if it is of the same kind, follows within the pause
    // interval and the manager's boundary value is still the one recorded. Kind Other always
    // stands alone. As lastTime is renewed with each edit, the pause counts from the last edit,
    // not from the start of the run.
    bool coalesces = record && record->kind == kind && kind != EditKind::Other &&
                     now - record->lastTime < TypingPauseInterval &&
                     (!manager || manager->coalescingBoundaries() == record->boundaries);
    if (coalesces) {
        switch (kind) {
        case EditKind::Typing:
            // Typing must continue exactly where the run ends and replace nothing. After "ab"
            // typed at 5 the record covers 5 of length 2, so the next character joins at 7; typing
            // over a selection starts a new record.
            coalesces = range.location == record->range.max() && range.length == 0;
            break;
        case EditKind::DeleteBackward:
            // Deleting backward has to end where the last deletion began: after removing character
            // 3, the record stands at 3, and removing character 2, whose range ends at 3, joins
            // it.
            coalesces = range.max() == record->range.location && replacement.length() == 0;
            break;
        case EditKind::DeleteForward:
            // Deleting forward leaves the caret where it is, so each further deletion starts at
            // the same location.
            coalesces = range.location == record->range.location && replacement.length() == 0;
            break;
        case EditKind::Other:
            break;
        }
    }
    if (manager) {
        // The copy has to be taken before the storage changes further down, because it is the only
        // source for undoing the edit.
        const AttributedStringPtr replaced = storage->attributedSubstringFromRange(range);
        if (coalesces) {
            // The old text is extended on a copy, and the record then points to the copy, so the
            // string it held before stays unaltered. Typing only lengthens the range, since
            // nothing more was replaced.
            auto grown = record->old->mutableCopy();
            if (kind == EditKind::Typing) {
                record->range.length += replacement.length();
            } else if (kind == EditKind::DeleteBackward) {
                // Backward deletion removes text from the end towards the start, so each piece
                // goes in front: deleting "d" and then "c" gives "cd", and the location moves from
                // 3 to 2. Forward deletion appends instead, and its location stays.
                grown->insertAttributedString(*replaced, 0);
                record->range.location = range.location;
                record->old = grown;
            } else {
                grown->appendAttributedString(*replaced);
                record->old = grown;
            }
            record->lastTime = now;
        } else {
            breakUndoCoalescing();
            record = std::make_shared<EditRecord>();
            // The range describes the text after the edit, not before. Typing "x" over three
            // characters at 5 records 5 of length 1 with the three characters as old text, and
            // undoing puts them back.
            record->range = Range(range.location, replacement.length());
            record->old = replaced;
            record->kind = kind;
            record->lastTime = now;
            record->boundaries = manager->coalescingBoundaries();
            registerUndo(record, actionName);
            if (kind != EditKind::Other)
                m_coalescing = record;
        }
    }
    m_changing = true;
    storage->beginEditing();
    storage->replaceCharactersInRange(range, replacement);
    storage->endEditing();
    m_changing = false;
    // The caret goes behind the inserted text. For a deletion the replacement is empty, so it
    // lands where the removed text began.
    setSelection(Range(range.location + replacement.length(), 0), SelectionAffinity::Downstream,
                 false);
    m_anchor = m_selectedRange.location;
    setGoalX(-1);
    textStorageDidProcessEditing();
    didChangeText();
    scrollRangeToVisible(m_selectedRange);
    return true;
}

// Pulls the selection back into the text whenever the storage has changed, then sizes and redraws.
// During the view's own edits it stops after the selection, and the editing method calls it again
// once m_changing is false, so layout is not forced in the middle of an edit.
void TextView::textStorageDidProcessEditing()
{
    if (TextStorage *storage = textStorage()) {
        const qint64 length = storage->length();
        if (m_selectedRange.max() > length)
            m_selectedRange = Range(std::min(m_selectedRange.location, length), 0);
    }
    if (m_changing)
        return;
    sizeToFit();
    setNeedsDisplay(true);
}

void TextView::textContainerDidChangeLayout()
{
    setNeedsDisplay(true);
}

// A selection takes precedence over the range passed in and is removed as a step of its own, since
// kind Other never coalesces. Without a selection the given range goes, and runs of the same kind
// merge. An empty range, as when there is nothing left to delete, changes nothing.
void TextView::deleteRange(const Range &range, EditKind kind)
{
    if (!isEditable())
        return;
    if (m_selectedRange.length > 0) {
        userReplace(m_selectedRange, AttributedString(), EditKind::Other, QStringLiteral("Delete"));
        return;
    }
    if (range.isEmpty())
        return;
    userReplace(range, AttributedString(), kind, QStringLiteral("Typing"));
}

// --- scrolling

void TextView::scrollRangeToVisible(const Range &range)
{
    LayoutManager *manager = layoutManager();
    if (!manager || !m_container || !enclosingScrollView())
        return;
    // Starts with the insertion point at the beginning of the range, which is all there is to show
    // for a caret. For a longer range the selection rectangles are joined to it, moved by the
    // container origin from the container's coordinates to the view's.
    Rect rect = insertionPointRectForCharacterIndex(range.location);
    if (range.length > 0) {
        const QList<Rect> rects =
            manager->selectionRectsForCharacterRange(range, m_container.get());
        const Point origin = textContainerOrigin();
        for (const Rect &r : rects)
            rect = rect.united(r.offsetBy(origin.x, origin.y));
    }
    // An insertion point may have no width, so the rectangle is widened to at least 1 to give the
    // scrolling an area to reveal.
    rect.size.width = std::max(rect.size.width, 1.0);
    scrollRectToVisible(rect);
}

} // namespace platform
