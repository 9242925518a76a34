#include "TextView.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/Window.h"
#include "RTFReader.h"
#include "RTFWriter.h"
#include "TextAttachment.h"
#include "TextViewAttachmentClickDelegate.h"

#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

const QString PasteboardTypeString = QStringLiteral("public.plain-text");
const QString PasteboardTypeRTF = QStringLiteral("public.rtf");
const QString TextDidBeginEditingNotification = QStringLiteral("TextDidBeginEditingNotification");
const QString TextDidEndEditingNotification = QStringLiteral("TextDidEndEditingNotification");
const QString TextDidChangeNotification = QStringLiteral("TextDidChangeNotification");
const QString TextViewDidChangeSelectionNotification =
    QStringLiteral("TextViewDidChangeSelectionNotification");

namespace {

template <void (TextView::*Method)(Object *)> void addTextAction(Class &cls, const char *name)
{
    cls.addAction(QString::fromLatin1(name), Method);
}

// The attachment cell whose frame holds a point of the text view, with that
// frame (view coordinates) and its character's index.
struct AttachmentCellHit
{
    std::shared_ptr<TextAttachment> attachment; // keeps the cell alive
    Rect frame;
    qint64 characterIndex = 0;
};

std::optional<AttachmentCellHit> attachmentCellAtPoint(const TextView &view, const Point &point)
{
    LayoutManager *manager = view.layoutManager();
    TextStorage *storage = view.textStorage();
    TextContainer *container = view.textContainer();
    if (!manager || !storage || !container || storage->length() == 0)
        return std::nullopt;
    const Point origin = view.textContainerOrigin();
    const Point inContainer(point.x - origin.x, point.y - origin.y);
    const qint64 glyph = manager->glyphIndexForPoint(inContainer, container);
    if (glyph < 0 || glyph >= manager->numberOfGlyphs())
        return std::nullopt;
    const qint64 character = manager->characterIndexForGlyphAtIndex(glyph);
    if (character < 0 || character >= storage->length() ||
        storage->string().at(character) != QChar(AttachmentCharacter))
        return std::nullopt;
    auto attachment =
        objectFromVariant<TextAttachment>(storage->attribute(AttachmentAttributeName, character));
    if (!attachment || !attachment->attachmentCell())
        return std::nullopt;
    Rect frame = manager->boundingRectForGlyphRange(Range(glyph, 1), container);
    frame.origin.x += origin.x;
    frame.origin.y += origin.y;
    if (!frame.containsPoint(point))
        return std::nullopt;
    return AttachmentCellHit{attachment, frame, character};
}

bool isParagraphEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(ParagraphSeparatorCharacter);
}

bool isLineEnd(QChar c)
{
    return isParagraphEnd(c) || c == QChar(LineSeparatorCharacter) || c == u'\f';
}

// The grapheme boundary after (or before) index.
qint64 graphemeBoundary(const QString &text, qint64 index, bool forward)
{
    if (forward && index >= text.size())
        return text.size();
    if (!forward && index <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(int(index));
    const qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    if (next < 0)
        return forward ? text.size() : 0;
    return next;
}

Color selectionColor(bool active)
{
    return active ? Color::deviceRGB(0.70, 0.83, 1.0) : Color::deviceGray(0.86);
}

} // namespace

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
        if (view.isSelectable())
            view.setSelectedRange(Range(0, 0));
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
struct TextView::EditRecord
{
    Range range;
    AttributedStringPtr old;
    EditKind kind = EditKind::Other;
    double lastTime = 0;
};

struct TextView::Blinker
{
    QTimer timer;
};

TextView::TextView() : TextView(Rect(0, 0, 0, 0)) {}

TextView::TextView(const Rect &frame) : View(frame), m_minSize(frame.size) {}

TextView::TextView(const Rect &frame, const TextContainerPtr &container)
    : View(frame), m_container(container), m_minSize(frame.size)
{
}

TextView::~TextView()
{
    if (m_container && m_container->textView() == this)
        m_container->setTextView(nullptr);
    if (auto manager = undoManager())
        manager->removeAllActionsWithTarget(this);
}

void TextView::init()
{
    View::init();
    m_selectedTextAttributes[BackgroundColorAttributeName] =
        QVariant::fromValue(selectionColor(true));
    m_markedTextAttributes[UnderlineStyleAttributeName] = int(UnderlineStyleSingle);
    m_markedTextAttributes[BackgroundColorAttributeName] =
        QVariant::fromValue(Color::deviceRGB(1.0, 0.97, 0.80));
    m_typingAttributes[FontAttributeName] = QVariant::fromValue(LayoutManager::defaultFont());
    setUpTextSystem(m_container);
    m_blinker = std::make_unique<Blinker>();
    m_blinker->timer.setInterval(InsertionPointBlinkInterval);
    QObject::connect(&m_blinker->timer, &QTimer::timeout, &m_blinker->timer,
                     [this] { toggleCaret(); });
    if (QWidget *host = widget()) {
        host->setAttribute(Qt::WA_InputMethodEnabled);
        host->setFocusPolicy(Qt::StrongFocus);
    }
}

void TextView::setUpTextSystem(const TextContainerPtr &given)
{
    TextContainerPtr container = given;
    if (!container) {
        m_ownedStorage = create<TextStorage>();
        auto manager = create<LayoutManager>();
        m_ownedStorage->addLayoutManager(manager);
        container = create<TextContainer>(Size(std::max(0.0, frame().size.width), 1.0e7));
        manager->addTextContainer(container);
    }
    if (m_container && m_container != container && m_container->textView() == this)
        m_container->setTextView(nullptr);
    m_container = container;
    m_container->setTextView(this);
    updateContainerSize();
    const qint64 length = textStorage() ? textStorage()->length() : 0;
    m_selectedRange = Range(std::min(m_selectedRange.location, length), 0);
    m_anchor = m_selectedRange.location;
    setNeedsDisplay(true);
}

void TextView::setTextContainer(const TextContainerPtr &container)
{
    setUpTextSystem(container);
}

void TextView::replaceLayoutManager(const LayoutManagerPtr &replacement)
{
    TextStorage *storage = textStorage();
    LayoutManager *old = layoutManager();
    if (!storage || !old || !replacement || old == replacement.get())
        return;
    auto keep = m_container;
    auto keepOld = std::static_pointer_cast<LayoutManager>(old->shared_from_this());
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

void TextView::sizeToFit()
{
    LayoutManager *manager = layoutManager();
    if (!manager || !m_container || (!m_verticallyResizable && !m_horizontallyResizable))
        return;
    manager->ensureLayoutForTextContainer(m_container.get());
    Rect used = manager->usedRectForTextContainer(m_container.get());
    if (manager->extraLineFragmentTextContainer() == m_container.get())
        used = used.united(manager->extraLineFragmentUsedRect());
    Size size = frame().size;
    if (m_verticallyResizable) {
        double height = std::max(m_minSize.height, used.maxY() + 2 * m_inset.height);
        if (ScrollView *scroll = enclosingScrollView(); scroll && superview())
            height = std::max(height, superview()->bounds().size.height);
        size.height = std::ceil(height);
    }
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

void TextView::replaceCharactersInRange(const Range &range, const QString &string)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const AttributedStringPtr insertion = attributedStringForInsertion(string);
    m_changing = true;
    storage->beginEditing();
    storage->replaceCharactersInRange(range, *insertion);
    storage->endEditing();
    m_changing = false;
    const qint64 length = storage->length();
    if (m_selectedRange.max() > length)
        m_selectedRange = Range(std::min(m_selectedRange.location, length), 0);
    textStorageDidProcessEditing();
}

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
    m_typingAttributes = attributes;
    m_typingAttributes.remove(AttachmentAttributeName);
}

// --- selection

QList<Range> TextView::selectedRanges() const
{
    if (!m_hasSelection)
        return {};
    return {m_selectedRange};
}

void TextView::setSelectedRange(const Range &range)
{
    setSelectedRange(range, SelectionAffinity::Downstream, false);
}

void TextView::setSelectedRange(const Range &range, SelectionAffinity affinity, bool stillSelecting)
{
    Q_UNUSED(stillSelecting)
    breakUndoCoalescing();
    setSelection(range, affinity, false);
    m_anchor = m_selectedRange.location;
    m_goalX = -1;
}

void TextView::setSelection(const Range &proposed, SelectionAffinity affinity, bool user)
{
    const qint64 length = textStorage() ? textStorage()->length() : 0;
    Range range = proposed;
    if (range.isNotFound())
        range = Range(length, 0);
    range.location = std::clamp<qint64>(range.location, 0, length);
    range.length = std::clamp<qint64>(range.length, 0, length - range.location);
    const Range old = m_selectedRange;
    if (user && m_delegate)
        range = m_delegate->textViewWillChangeSelection(*this, old, range);
    m_hasSelection = true;
    m_selectedRange = range;
    m_affinity = affinity;
    // What is typed next looks like the text before the insertion point.
    TextStorage *storage = textStorage();
    if (storage && storage->length() > 0 && m_richText) {
        const qint64 at =
            range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
        if (at < storage->length()) {
            AttributeDictionary attributes = storage->attributesAtIndex(at);
            attributes.remove(AttachmentAttributeName);
            if (!attributes.isEmpty())
                setTypingAttributes(attributes);
        }
    }
    if (old.location != range.location || old.length != range.length) {
        setNeedsDisplay(true);
        if (m_delegate)
            m_delegate->textViewDidChangeSelection(*this, old);
        NotificationCenter::defaultCenter()->post(
            TextViewDidChangeSelectionNotification, shared_from_this(),
            {{QStringLiteral("OldSelectedCharacterRange"),
              QVariant::fromValue(QList<qint64>{old.location, old.length})}});
    }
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
    return hasMarkedText() ? m_markedRange : m_selectedRange;
}

Range TextView::rangeForUserCompletion() const
{
    TextStorage *storage = textStorage();
    if (!storage || m_selectedRange.length > 0 || m_selectedRange.location == 0)
        return Range(Range::NotFound, 0);
    const QString text = storage->string();
    qint64 start = m_selectedRange.location;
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
    for (qsizetype i = 0; i < ranges.size(); ++i)
        if (!shouldChangeTextInRange(ranges[i], strings.value(i)))
            return false;
    return true;
}

void TextView::beginEditingIfNeeded()
{
    if (m_editingBegun)
        return;
    m_editingBegun = true;
    if (m_delegate)
        m_delegate->textDidBeginEditing(*this);
    NotificationCenter::defaultCenter()->post(TextDidBeginEditingNotification, shared_from_this());
}

void TextView::didChangeText()
{
    if (m_delegate)
        m_delegate->textDidChange(*this);
    NotificationCenter::defaultCenter()->post(TextDidChangeNotification, shared_from_this());
}

void TextView::breakUndoCoalescing()
{
    m_coalescing.reset();
}

std::shared_ptr<UndoManager> TextView::undoManager() const
{
    return View::undoManager();
}

void TextView::registerUndo(const std::shared_ptr<EditRecord> &record, const QString &actionName)
{
    auto manager = m_allowsUndo ? undoManager() : nullptr;
    if (!manager)
        return;
    std::weak_ptr<TextView> weak = std::static_pointer_cast<TextView>(shared_from_this());
    manager->registerUndo(this, [weak, record, actionName] {
        auto view = weak.lock();
        if (!view)
            return;
        if (view->m_coalescing == record)
            view->m_coalescing.reset();
        view->applyUndoReplacement(record->range, record->old, actionName);
    });
    if (!actionName.isEmpty())
        manager->setActionName(actionName);
}

void TextView::applyUndoReplacement(const Range &range, const AttributedStringPtr &old,
                                    const QString &actionName)
{
    TextStorage *storage = textStorage();
    if (!storage || range.max() > storage->length())
        return;
    unmarkText();
    auto inverse = std::make_shared<EditRecord>();
    inverse->range = Range(range.location, old->length());
    inverse->old = storage->attributedSubstringFromRange(range);
    registerUndo(inverse, actionName);
    m_changing = true;
    storage->beginEditing();
    storage->replaceCharactersInRange(range, *old);
    storage->endEditing();
    m_changing = false;
    setSelection(Range(range.location, old->length()), SelectionAffinity::Downstream, false);
    m_anchor = range.location;
    textStorageDidProcessEditing();
    didChangeText();
    scrollRangeToVisible(m_selectedRange);
}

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
    bool coalesces = record && record->kind == kind && kind != EditKind::Other &&
                     now - record->lastTime < TypingPauseInterval;
    if (coalesces) {
        switch (kind) {
        case EditKind::Typing:
            coalesces = range.location == record->range.max() && range.length == 0;
            break;
        case EditKind::DeleteBackward:
            coalesces = range.max() == record->range.location && replacement.length() == 0;
            break;
        case EditKind::DeleteForward:
            coalesces = range.location == record->range.location && replacement.length() == 0;
            break;
        case EditKind::Other:
            break;
        }
    }
    if (m_allowsUndo && undoManager()) {
        const AttributedStringPtr replaced = storage->attributedSubstringFromRange(range);
        if (coalesces) {
            auto grown = record->old->mutableCopy();
            if (kind == EditKind::Typing) {
                record->range.length += replacement.length();
            } else if (kind == EditKind::DeleteBackward) {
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
            record->range = Range(range.location, replacement.length());
            record->old = replaced;
            record->kind = kind;
            record->lastTime = now;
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
    setSelection(Range(range.location + replacement.length(), 0), SelectionAffinity::Downstream,
                 false);
    m_anchor = m_selectedRange.location;
    m_goalX = -1;
    textStorageDidProcessEditing();
    didChangeText();
    scrollRangeToVisible(m_selectedRange);
    return true;
}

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

// --- input

void TextView::insertText(const QString &text)
{
    insertText(text, Range(Range::NotFound, 0));
}

void TextView::insertText(const QString &text, const Range &replacementRange)
{
    insertAttributedText(*attributedStringForInsertion(text), replacementRange);
}

void TextView::insertAttributedText(const AttributedString &text, const Range &replacementRange)
{
    if (!isEditable()) {
        beep();
        return;
    }
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    Range range = replacementRange;
    if (hasMarkedText()) {
        // The marked text goes; the commit replaces what it stood for.
        const Range marked = m_markedRange;
        m_markedRange = Range(Range::NotFound, 0);
        m_changing = true;
        storage->beginEditing();
        storage->replaceCharactersInRange(marked, QString());
        storage->endEditing();
        m_changing = false;
        if (range.isNotFound())
            range = Range(marked.location, 0);
        textStorageDidProcessEditing();
    }
    if (range.isNotFound())
        range = m_selectedRange;
    AttributedStringPtr insertion = text.copy();
    if (!m_richText && storage->length() > 0)
        insertion = create<AttributedString>(text.string(), storage->attributesAtIndex(0));
    const bool typing = range.length == 0 && insertion->length() > 0;
    userReplace(range, *insertion, typing ? EditKind::Typing : EditKind::Other,
                QStringLiteral("Typing"));
}

void TextView::setMarkedText(const QString &text, const Range &selectedRange,
                             const Range &replacementRange)
{
    TextStorage *storage = textStorage();
    if (!isEditable() || !storage)
        return;
    Range range = replacementRange;
    if (range.isNotFound())
        range = hasMarkedText() ? m_markedRange : m_selectedRange;
    range.location = std::clamp<qint64>(range.location, 0, storage->length());
    range.length = std::clamp<qint64>(range.length, 0, storage->length() - range.location);
    if (!hasMarkedText() && range.length > 0) {
        // The text the composition replaces goes as one undoable step now.
        if (!userReplace(range, AttributedString(), EditKind::Other, QStringLiteral("Typing")))
            return;
        range.length = 0;
    }
    breakUndoCoalescing();
    m_changing = true;
    storage->beginEditing();
    storage->replaceCharactersInRange(range, *attributedStringForInsertion(text));
    storage->endEditing();
    m_changing = false;
    m_markedRange = text.isEmpty() ? Range(Range::NotFound, 0) : Range(range.location, text.size());
    const qint64 caret =
        range.location + std::clamp<qint64>(selectedRange.location, 0, qint64(text.size()));
    setSelection(Range(caret, std::clamp<qint64>(selectedRange.length, 0, text.size())),
                 SelectionAffinity::Downstream, false);
    m_anchor = m_selectedRange.location;
    textStorageDidProcessEditing();
}

void TextView::unmarkText()
{
    if (!hasMarkedText())
        return;
    TextStorage *storage = textStorage();
    const Range marked = m_markedRange;
    if (!storage || marked.max() > storage->length()) {
        m_markedRange = Range(Range::NotFound, 0);
        return;
    }
    // The marked text is accepted as it stands.
    const AttributedStringPtr text = storage->attributedSubstringFromRange(marked);
    insertAttributedText(*text, Range(Range::NotFound, 0));
}

QString TextView::substringForProposedRange(const Range &range, Range *actualRange)
{
    const QString text = string();
    const qint64 start = std::clamp<qint64>(range.location, 0, text.size());
    const qint64 length = std::clamp<qint64>(range.length, 0, text.size() - start);
    if (actualRange)
        *actualRange = Range(start, length);
    return text.mid(start, length);
}

QStringList TextView::validAttributesForMarkedText() const
{
    return {UnderlineStyleAttributeName, BackgroundColorAttributeName};
}

Rect TextView::firstRectForCharacterRange(const Range &range, Range *actualRange)
{
    LayoutManager *manager = layoutManager();
    if (actualRange)
        *actualRange = range;
    if (!manager)
        return Rect();
    Rect rect = insertionPointRectForCharacterIndex(range.location);
    if (range.length > 0) {
        const QList<Rect> rects =
            manager->selectionRectsForCharacterRange(range, m_container.get());
        if (!rects.isEmpty()) {
            const Point origin = textContainerOrigin();
            rect = rects.first().offsetBy(origin.x, origin.y);
        }
    }
    return convertRectToView(rect, nullptr);
}

qint64 TextView::characterIndexForPoint(const Point &pointInWindow)
{
    const Point local = convertPointFromView(pointInWindow, nullptr);
    if (!bounds().containsPoint(local))
        return Range::NotFound;
    return characterIndexForInsertionAtPoint(local);
}

// --- geometry

Rect TextView::insertionPointRectForCharacterIndex(qint64 index)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    const Point origin = textContainerOrigin();
    if (!manager || !storage || !m_container)
        return Rect(origin.x, origin.y, 1, 12);
    const qint64 length = storage->length();
    index = std::clamp<qint64>(index, 0, length);
    const Font font = m_typingAttributes.value(FontAttributeName).value<Font>();
    const bool atEnd = index == length;
    const bool afterParagraphEnd = atEnd && length > 0 && isParagraphEnd(storage->string().back());
    if (length == 0 || afterParagraphEnd) {
        manager->ensureLayoutForAll();
        Rect extra = manager->extraLineFragmentRect();
        if (manager->extraLineFragmentTextContainer() == m_container.get()) {
            const Rect used = manager->extraLineFragmentUsedRect();
            return Rect(origin.x + used.origin.x, origin.y + extra.origin.y, 1, extra.size.height);
        }
        const double padding = m_container->lineFragmentPadding();
        return Rect(origin.x + padding, origin.y, 1,
                    font.isValid() ? font.metrics().lineHeight : 14);
    }
    // The caret stands at the leading edge of the character, or at the
    // trailing edge of the one before it at the end of the text and of lines
    // (upstream).
    const bool trailing =
        atEnd || (m_affinity == SelectionAffinity::Upstream && index > 0 &&
                  lineStartForIndex(index) == index && index != lineStartForIndex(index - 1));
    const qint64 character = trailing ? index - 1 : index;
    const qint64 glyph = manager->glyphIndexForCharacterAtIndex(character);
    manager->ensureLayoutForGlyphRange(Range(glyph, 1));
    if (manager->textContainerForGlyphAtIndex(glyph) != m_container.get())
        return Rect(origin.x, origin.y, 1, 12);
    const Rect line = manager->lineFragmentRectForGlyphAtIndex(glyph);
    const Point location = manager->locationForGlyphAtIndex(glyph);
    const bool rtl = manager->bidiLevelForGlyphAtIndex(glyph) % 2 == 1;
    double x = line.origin.x + location.x;
    const double advance = manager->advanceForGlyphAtIndex(glyph);
    if (trailing != rtl)
        x += advance;
    return Rect(origin.x + x, origin.y + line.origin.y, 1, line.size.height);
}

qint64 TextView::characterIndexForInsertionAtPoint(const Point &pointInView)
{
    LayoutManager *manager = layoutManager();
    if (!manager || !m_container)
        return 0;
    const Point origin = textContainerOrigin();
    return manager->characterIndexForInsertionAtPoint(
        Point(pointInView.x - origin.x, pointInView.y - origin.y), m_container.get());
}

qint64 TextView::lineStartForIndex(qint64 index)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    if (!manager || !storage)
        return 0;
    const qint64 length = storage->length();
    if (length == 0)
        return 0;
    if (index >= length) {
        if (isParagraphEnd(storage->string().back()))
            return length;
        index = length - 1;
    }
    const qint64 glyph = manager->glyphIndexForCharacterAtIndex(index);
    Range lineGlyphs;
    manager->lineFragmentRectForGlyphAtIndex(glyph, &lineGlyphs);
    if (lineGlyphs.length == 0)
        return storage->paragraphRangeForRange(Range(index, 0)).location;
    return manager->characterRangeForGlyphRange(lineGlyphs).location;
}

qint64 TextView::lineEndForIndex(qint64 index)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    if (!manager || !storage)
        return 0;
    const qint64 length = storage->length();
    if (index >= length)
        return length;
    const qint64 glyph = manager->glyphIndexForCharacterAtIndex(index);
    Range lineGlyphs;
    manager->lineFragmentRectForGlyphAtIndex(glyph, &lineGlyphs);
    const QString text = storage->string();
    qint64 end = lineGlyphs.length == 0 ? storage->paragraphRangeForRange(Range(index, 0)).max()
                                        : manager->characterRangeForGlyphRange(lineGlyphs).max();
    if (end > index && end > 0 && isLineEnd(text.at(end - 1)))
        --end;
    return end;
}

qint64 TextView::indexVerticallyFrom(qint64 index, int lines)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    if (!manager || !storage || !m_container)
        return index;
    const Rect caret = insertionPointRectForCharacterIndex(index);
    if (m_goalX < 0)
        m_goalX = caret.origin.x;
    const double step = std::max(1.0, caret.size.height);
    const double y = lines < 0 ? caret.minY() - step * 0.5 - step * (-lines - 1)
                               : caret.maxY() + step * 0.5 + step * (lines - 1);
    const Point origin = textContainerOrigin();
    if (y - origin.y < 0)
        return 0;
    manager->ensureLayoutForTextContainer(m_container.get());
    Rect used = manager->usedRectForTextContainer(m_container.get());
    if (manager->extraLineFragmentTextContainer() == m_container.get())
        used = used.united(manager->extraLineFragmentRect());
    if (y - origin.y > used.maxY())
        return storage->length();
    return characterIndexForInsertionAtPoint(Point(m_goalX, y));
}

qint64 TextView::visualIndexFrom(qint64 index, bool right)
{
    LayoutManager *manager = layoutManager();
    TextStorage *storage = textStorage();
    if (!manager || !storage || storage->length() == 0)
        return index;
    // In right-to-left text, right goes backwards.
    const qint64 length = storage->length();
    const qint64 probe = std::clamp<qint64>(right ? index : index - 1, 0, length - 1);
    const bool rtl =
        manager->bidiLevelForGlyphAtIndex(manager->glyphIndexForCharacterAtIndex(probe)) % 2 == 1;
    return graphemeBoundary(storage->string(), index, right != rtl);
}

// --- moves

void TextView::moveTo(qint64 index, SelectionAffinity affinity)
{
    breakUndoCoalescing();
    if (hasMarkedText())
        unmarkText();
    setSelection(Range(index, 0), affinity, true);
    m_anchor = m_selectedRange.location;
    scrollRangeToVisible(m_selectedRange);
}

void TextView::extendTo(qint64 index)
{
    breakUndoCoalescing();
    const qint64 length = textStorage() ? textStorage()->length() : 0;
    index = std::clamp<qint64>(index, 0, length);
    const qint64 start = std::min(m_anchor, index);
    setSelection(Range(start, std::abs(index - m_anchor)), SelectionAffinity::Downstream, true);
    scrollRangeToVisible(Range(index, 0));
}

namespace {
// The end of the selection that moves while extending.
qint64 movingEnd(const Range &selection, qint64 anchor)
{
    return selection.location == anchor ? selection.max() : selection.location;
}
} // namespace

void TextView::moveForward(Object *)
{
    m_goalX = -1;
    if (m_selectedRange.length > 0)
        moveTo(m_selectedRange.max());
    else
        moveTo(graphemeBoundary(string(), m_selectedRange.location, true));
}

void TextView::moveBackward(Object *)
{
    m_goalX = -1;
    if (m_selectedRange.length > 0)
        moveTo(m_selectedRange.location);
    else
        moveTo(graphemeBoundary(string(), m_selectedRange.location, false));
}

void TextView::moveRight(Object *)
{
    m_goalX = -1;
    if (m_selectedRange.length > 0)
        moveTo(m_selectedRange.max());
    else
        moveTo(visualIndexFrom(m_selectedRange.location, true));
}

void TextView::moveLeft(Object *)
{
    m_goalX = -1;
    if (m_selectedRange.length > 0)
        moveTo(m_selectedRange.location);
    else
        moveTo(visualIndexFrom(m_selectedRange.location, false));
}

void TextView::moveUp(Object *)
{
    if (m_fieldEditor) {
        moveToBeginningOfDocument(nullptr);
        return;
    }
    const double goal = m_goalX;
    const qint64 index = indexVerticallyFrom(m_selectedRange.location, -1);
    const double keep = goal >= 0 ? goal : m_goalX;
    moveTo(index);
    m_goalX = keep;
}

void TextView::moveDown(Object *)
{
    if (m_fieldEditor) {
        moveToEndOfDocument(nullptr);
        return;
    }
    const double goal = m_goalX;
    const qint64 index = indexVerticallyFrom(m_selectedRange.max(), 1);
    const double keep = goal >= 0 ? goal : m_goalX;
    moveTo(index);
    m_goalX = keep;
}

void TextView::moveWordForward(Object *)
{
    m_goalX = -1;
    TextStorage *storage = textStorage();
    if (storage)
        moveTo(storage->nextWordFromIndex(m_selectedRange.max(), true));
}

void TextView::moveWordBackward(Object *)
{
    m_goalX = -1;
    TextStorage *storage = textStorage();
    if (storage)
        moveTo(storage->nextWordFromIndex(m_selectedRange.location, false));
}

void TextView::moveWordRight(Object *sender)
{
    moveWordForward(sender);
}

void TextView::moveWordLeft(Object *sender)
{
    moveWordBackward(sender);
}

void TextView::moveToBeginningOfLine(Object *)
{
    m_goalX = -1;
    moveTo(lineStartForIndex(m_selectedRange.location));
}

void TextView::moveToEndOfLine(Object *)
{
    m_goalX = -1;
    const qint64 from =
        m_selectedRange.length > 0 ? m_selectedRange.max() - 1 : m_selectedRange.location;
    const qint64 end = lineEndForIndex(from);
    const QString text = string();
    // A wrapped line ends after its last character: the caret stays on it.
    const bool wrapped = end < text.size() && end > 0 && !isLineEnd(text.at(end));
    moveTo(end, wrapped ? SelectionAffinity::Upstream : SelectionAffinity::Downstream);
}

void TextView::moveToBeginningOfParagraph(Object *)
{
    m_goalX = -1;
    if (TextStorage *storage = textStorage())
        moveTo(storage->paragraphRangeForRange(Range(m_selectedRange.location, 0)).location);
}

void TextView::moveToEndOfParagraph(Object *)
{
    m_goalX = -1;
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const Range paragraph = storage->paragraphRangeForRange(Range(m_selectedRange.max(), 0));
    qint64 end = paragraph.max();
    const QString text = storage->string();
    while (end > paragraph.location && isParagraphEnd(text.at(end - 1)))
        --end;
    moveTo(end);
}

void TextView::moveParagraphForward(Object *)
{
    m_goalX = -1;
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    moveTo(storage->paragraphRangeForRange(Range(m_selectedRange.max(), 0)).max());
}

void TextView::moveParagraphBackward(Object *)
{
    m_goalX = -1;
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    qint64 at = m_selectedRange.location;
    qint64 start = storage->paragraphRangeForRange(Range(at, 0)).location;
    if (start == at && at > 0)
        start = storage->paragraphRangeForRange(Range(at - 1, 0)).location;
    moveTo(start);
}

void TextView::moveToBeginningOfDocument(Object *)
{
    m_goalX = -1;
    moveTo(0);
}

void TextView::moveToEndOfDocument(Object *)
{
    m_goalX = -1;
    moveTo(textStorage() ? textStorage()->length() : 0);
}

void TextView::moveForwardAndModifySelection(Object *)
{
    m_goalX = -1;
    extendTo(graphemeBoundary(string(), movingEnd(m_selectedRange, m_anchor), true));
}

void TextView::moveBackwardAndModifySelection(Object *)
{
    m_goalX = -1;
    extendTo(graphemeBoundary(string(), movingEnd(m_selectedRange, m_anchor), false));
}

void TextView::moveRightAndModifySelection(Object *)
{
    m_goalX = -1;
    extendTo(visualIndexFrom(movingEnd(m_selectedRange, m_anchor), true));
}

void TextView::moveLeftAndModifySelection(Object *)
{
    m_goalX = -1;
    extendTo(visualIndexFrom(movingEnd(m_selectedRange, m_anchor), false));
}

void TextView::moveUpAndModifySelection(Object *)
{
    const double goal = m_goalX;
    const qint64 index = indexVerticallyFrom(movingEnd(m_selectedRange, m_anchor), -1);
    const double keep = goal >= 0 ? goal : m_goalX;
    extendTo(index);
    m_goalX = keep;
}

void TextView::moveDownAndModifySelection(Object *)
{
    const double goal = m_goalX;
    const qint64 index = indexVerticallyFrom(movingEnd(m_selectedRange, m_anchor), 1);
    const double keep = goal >= 0 ? goal : m_goalX;
    extendTo(index);
    m_goalX = keep;
}

void TextView::moveWordForwardAndModifySelection(Object *)
{
    m_goalX = -1;
    if (TextStorage *storage = textStorage())
        extendTo(storage->nextWordFromIndex(movingEnd(m_selectedRange, m_anchor), true));
}

void TextView::moveWordBackwardAndModifySelection(Object *)
{
    m_goalX = -1;
    if (TextStorage *storage = textStorage())
        extendTo(storage->nextWordFromIndex(movingEnd(m_selectedRange, m_anchor), false));
}

void TextView::moveWordRightAndModifySelection(Object *sender)
{
    moveWordForwardAndModifySelection(sender);
}

void TextView::moveWordLeftAndModifySelection(Object *sender)
{
    moveWordBackwardAndModifySelection(sender);
}

void TextView::moveToBeginningOfLineAndModifySelection(Object *)
{
    m_goalX = -1;
    extendTo(lineStartForIndex(movingEnd(m_selectedRange, m_anchor)));
}

void TextView::moveToEndOfLineAndModifySelection(Object *)
{
    m_goalX = -1;
    extendTo(lineEndForIndex(movingEnd(m_selectedRange, m_anchor)));
}

void TextView::moveToBeginningOfParagraphAndModifySelection(Object *)
{
    m_goalX = -1;
    if (TextStorage *storage = textStorage())
        extendTo(storage->paragraphRangeForRange(Range(movingEnd(m_selectedRange, m_anchor), 0))
                     .location);
}

void TextView::moveToEndOfParagraphAndModifySelection(Object *)
{
    m_goalX = -1;
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const Range paragraph =
        storage->paragraphRangeForRange(Range(movingEnd(m_selectedRange, m_anchor), 0));
    qint64 end = paragraph.max();
    const QString text = storage->string();
    while (end > paragraph.location && isParagraphEnd(text.at(end - 1)))
        --end;
    extendTo(end);
}

void TextView::moveParagraphForwardAndModifySelection(Object *)
{
    m_goalX = -1;
    if (TextStorage *storage = textStorage())
        extendTo(
            storage->paragraphRangeForRange(Range(movingEnd(m_selectedRange, m_anchor), 0)).max());
}

void TextView::moveParagraphBackwardAndModifySelection(Object *)
{
    m_goalX = -1;
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = movingEnd(m_selectedRange, m_anchor);
    qint64 start = storage->paragraphRangeForRange(Range(at, 0)).location;
    if (start == at && at > 0)
        start = storage->paragraphRangeForRange(Range(at - 1, 0)).location;
    extendTo(start);
}

void TextView::moveToBeginningOfDocumentAndModifySelection(Object *)
{
    m_goalX = -1;
    extendTo(0);
}

void TextView::moveToEndOfDocumentAndModifySelection(Object *)
{
    m_goalX = -1;
    extendTo(textStorage() ? textStorage()->length() : 0);
}

namespace {
int linesPerPage(const TextView &view, double lineHeight)
{
    const Rect visible = view.visibleRect();
    const double height = visible.size.height > 0 ? visible.size.height : view.frame().size.height;
    return std::max(1, int(height / std::max(1.0, lineHeight)) - 1);
}
} // namespace

void TextView::pageUp(Object *)
{
    const Rect caret = insertionPointRectForCharacterIndex(m_selectedRange.location);
    const double goal = m_goalX;
    const qint64 index =
        indexVerticallyFrom(m_selectedRange.location, -linesPerPage(*this, caret.size.height));
    moveTo(index);
    m_goalX = goal >= 0 ? goal : caret.origin.x;
}

void TextView::pageDown(Object *)
{
    const Rect caret = insertionPointRectForCharacterIndex(m_selectedRange.max());
    const double goal = m_goalX;
    const qint64 index =
        indexVerticallyFrom(m_selectedRange.max(), linesPerPage(*this, caret.size.height));
    moveTo(index);
    m_goalX = goal >= 0 ? goal : caret.origin.x;
}

void TextView::pageUpAndModifySelection(Object *)
{
    const qint64 end = movingEnd(m_selectedRange, m_anchor);
    const Rect caret = insertionPointRectForCharacterIndex(end);
    extendTo(indexVerticallyFrom(end, -linesPerPage(*this, caret.size.height)));
}

void TextView::pageDownAndModifySelection(Object *)
{
    const qint64 end = movingEnd(m_selectedRange, m_anchor);
    const Rect caret = insertionPointRectForCharacterIndex(end);
    extendTo(indexVerticallyFrom(end, linesPerPage(*this, caret.size.height)));
}

void TextView::scrollToBeginningOfDocument(Object *)
{
    scrollRectToVisible(Rect(0, 0, 1, 1));
}

void TextView::scrollToEndOfDocument(Object *)
{
    scrollRectToVisible(Rect(0, std::max(0.0, bounds().maxY() - 1), 1, 1));
}

void TextView::scrollPageUp(Object *)
{
    const Rect visible = visibleRect();
    scrollRectToVisible(Rect(visible.origin.x,
                             std::max(0.0, visible.origin.y - visible.size.height),
                             visible.size.width, visible.size.height));
}

void TextView::scrollPageDown(Object *)
{
    const Rect visible = visibleRect();
    scrollRectToVisible(
        Rect(visible.origin.x, visible.maxY(), visible.size.width, visible.size.height));
}

void TextView::selectAll(Object *)
{
    if (!isSelectable())
        return;
    breakUndoCoalescing();
    m_anchor = 0;
    setSelection(Range(0, textStorage() ? textStorage()->length() : 0),
                 SelectionAffinity::Downstream, true);
}

void TextView::selectWord(Object *)
{
    breakUndoCoalescing();
    const Range word =
        selectionRangeForProposedRange(m_selectedRange, SelectionGranularity::ByWord);
    m_anchor = word.location;
    setSelection(word, SelectionAffinity::Downstream, true);
}

void TextView::selectParagraph(Object *)
{
    breakUndoCoalescing();
    const Range paragraph =
        selectionRangeForProposedRange(m_selectedRange, SelectionGranularity::ByParagraph);
    m_anchor = paragraph.location;
    setSelection(paragraph, SelectionAffinity::Downstream, true);
}

void TextView::selectLine(Object *)
{
    breakUndoCoalescing();
    const qint64 start = lineStartForIndex(m_selectedRange.location);
    qint64 end = lineEndForIndex(std::max(m_selectedRange.location, m_selectedRange.max() - 1));
    const QString text = string();
    if (end < text.size() && isLineEnd(text.at(end)))
        ++end;
    m_anchor = start;
    setSelection(Range(start, end - start), SelectionAffinity::Downstream, true);
}

// --- deletion

void TextView::deleteBackward(Object *)
{
    const qint64 at = m_selectedRange.location;
    const qint64 from = graphemeBoundary(string(), at, false);
    deleteRange(Range(from, at - from), EditKind::DeleteBackward);
}

void TextView::deleteForward(Object *)
{
    const qint64 at = m_selectedRange.location;
    const qint64 to = graphemeBoundary(string(), at, true);
    deleteRange(Range(at, to - at), EditKind::DeleteForward);
}

void TextView::deleteWordBackward(Object *)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = m_selectedRange.location;
    const qint64 from = storage->nextWordFromIndex(at, false);
    deleteRange(Range(from, at - from), EditKind::DeleteBackward);
}

void TextView::deleteWordForward(Object *)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = m_selectedRange.location;
    const qint64 to = storage->nextWordFromIndex(at, true);
    deleteRange(Range(at, to - at), EditKind::DeleteForward);
}

void TextView::deleteToBeginningOfLine(Object *)
{
    const qint64 at = m_selectedRange.location;
    const qint64 from = lineStartForIndex(at);
    deleteRange(Range(from, at - from), EditKind::Other);
}

void TextView::deleteToEndOfLine(Object *)
{
    const qint64 at = m_selectedRange.location;
    qint64 to = lineEndForIndex(at);
    // At the end of a line the line end itself goes.
    if (to == at)
        to = graphemeBoundary(string(), at, true);
    deleteRange(Range(at, to - at), EditKind::Other);
}

void TextView::deleteToBeginningOfParagraph(Object *)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = m_selectedRange.location;
    const qint64 from = storage->paragraphRangeForRange(Range(at, 0)).location;
    deleteRange(Range(from, at - from), EditKind::Other);
}

void TextView::deleteToEndOfParagraph(Object *)
{
    TextStorage *storage = textStorage();
    if (!storage)
        return;
    const qint64 at = m_selectedRange.location;
    const Range paragraph = storage->paragraphRangeForRange(Range(at, 0));
    qint64 to = paragraph.max();
    const QString text = storage->string();
    while (to > at && isParagraphEnd(text.at(to - 1)))
        --to;
    if (to == at)
        to = graphemeBoundary(text, at, true);
    deleteRange(Range(at, to - at), EditKind::Other);
}

void TextView::deleteSelection(Object *)
{
    if (m_selectedRange.length > 0)
        deleteRange(m_selectedRange, EditKind::Other);
}

// --- insertion commands

bool TextView::endEditingAsFieldEditor(TextMovement movement)
{
    breakUndoCoalescing();
    if (hasMarkedText())
        unmarkText();
    if (m_delegate && movement != TextMovement::Cancel &&
        !m_delegate->textShouldEndEditing(*this)) {
        beep();
        return false;
    }
    m_editingBegun = false;
    if (m_delegate)
        m_delegate->textDidEndEditing(*this, movement);
    NotificationCenter::defaultCenter()->post(TextDidEndEditingNotification, shared_from_this(),
                                              {{QStringLiteral("TextMovement"), int(movement)}});
    return true;
}

void TextView::insertNewline(Object *)
{
    if (m_fieldEditor) {
        endEditingAsFieldEditor(TextMovement::Return);
        return;
    }
    breakUndoCoalescing();
    insertText(QStringLiteral("\n"));
}

void TextView::insertNewlineIgnoringFieldEditor(Object *)
{
    insertText(QStringLiteral("\n"));
}

void TextView::insertTab(Object *)
{
    if (m_fieldEditor) {
        endEditingAsFieldEditor(TextMovement::Tab);
        return;
    }
    insertText(QStringLiteral("\t"));
}

void TextView::insertTabIgnoringFieldEditor(Object *)
{
    insertText(QStringLiteral("\t"));
}

void TextView::insertBacktab(Object *)
{
    if (m_fieldEditor)
        endEditingAsFieldEditor(TextMovement::Backtab);
}

void TextView::insertLineBreak(Object *)
{
    insertText(QString(QChar(LineSeparatorCharacter)));
}

void TextView::insertParagraphSeparator(Object *)
{
    breakUndoCoalescing();
    insertText(QStringLiteral("\n"));
}

void TextView::insertContainerBreak(Object *)
{
    insertText(QStringLiteral("\f"));
}

void TextView::cancelOperation(Object *sender)
{
    if (m_fieldEditor) {
        endEditingAsFieldEditor(TextMovement::Cancel);
        return;
    }
    complete(sender);
}

void TextView::complete(Object *)
{
    const Range range = rangeForUserCompletion();
    if (range.isNotFound() || range.length == 0 || !isEditable())
        return;
    long index = 0;
    const QStringList words = completionsForPartialWordRange(range, &index);
    if (index >= 0 && index < words.size())
        insertCompletion(words.at(index), range, true);
}

QStringList TextView::completionsForPartialWordRange(const Range &range, long *index)
{
    if (!m_delegate) {
        if (index)
            *index = -1;
        return {};
    }
    long chosen = 0;
    const QStringList words = m_delegate->textViewCompletions(*this, {}, range, &chosen);
    if (index)
        *index = words.isEmpty() ? -1 : chosen;
    return words;
}

void TextView::insertCompletion(const QString &word, const Range &range, bool isFinal)
{
    if (!userReplace(range, *attributedStringForInsertion(word), EditKind::Other,
                     QStringLiteral("Typing")))
        return;
    if (!isFinal && word.size() > range.length) {
        m_anchor = range.location + range.length;
        setSelection(Range(m_anchor, word.size() - range.length), SelectionAffinity::Downstream,
                     false);
    }
}

// --- pasteboard

QStringList TextView::writablePasteboardTypes() const
{
    if (m_richText)
        return {PasteboardTypeRTF, PasteboardTypeString};
    return {PasteboardTypeString};
}

QStringList TextView::readablePasteboardTypes() const
{
    if (m_richText)
        return {PasteboardTypeRTF, PasteboardTypeString};
    return {PasteboardTypeString};
}

bool TextView::writeSelectionToPasteboard(Pasteboard &pasteboard, const QStringList &types)
{
    TextStorage *storage = textStorage();
    if (!storage || m_selectedRange.length == 0)
        return false;
    pasteboard.clearContents();
    bool wrote = false;
    for (const QString &type : types) {
        if (type == PasteboardTypeRTF) {
            wrote |= pasteboard.setData(RTFWriter::write(*storage, m_selectedRange), type);
        } else if (type == PasteboardTypeString) {
            QString text = storage->string().mid(m_selectedRange.location, m_selectedRange.length);
            text.replace(QChar(AttachmentCharacter), QString());
            wrote |= pasteboard.setData(text.toUtf8(), type);
        }
    }
    return wrote;
}

bool TextView::readSelectionFromPasteboard(Pasteboard &pasteboard)
{
    const QString type = pasteboard.availableTypeFromArray(readablePasteboardTypes());
    if (type.isEmpty())
        return false;
    return readSelectionFromPasteboard(pasteboard, type);
}

bool TextView::readSelectionFromPasteboard(Pasteboard &pasteboard, const QString &type)
{
    const QByteArray data = pasteboard.dataForType(type);
    if (type == PasteboardTypeRTF && m_richText) {
        MutableAttributedStringPtr text = RTFReader::read(data);
        if (!text)
            return false;
        if (!m_importsGraphics)
            for (qint64 i = text->length() - 1; i >= 0; --i)
                if (text->string().at(i) == QChar(AttachmentCharacter))
                    text->deleteCharactersInRange(Range(i, 1));
        breakUndoCoalescing();
        const bool done =
            userReplace(rangeForUserTextChange(), *text, EditKind::Other, QStringLiteral("Paste"));
        breakUndoCoalescing();
        return done;
    }
    if (type == PasteboardTypeString) {
        QString text = QString::fromUtf8(data);
        if (m_fieldEditor)
            text.replace(u'\n', u' ').replace(u'\r', u' ');
        breakUndoCoalescing();
        const bool done = userReplace(rangeForUserTextChange(), *attributedStringForInsertion(text),
                                      EditKind::Other, QStringLiteral("Paste"));
        breakUndoCoalescing();
        return done;
    }
    return false;
}

void TextView::copy(Object *)
{
    if (m_selectedRange.length == 0) {
        beep();
        return;
    }
    writeSelectionToPasteboard(*Pasteboard::generalPasteboard(), writablePasteboardTypes());
}

void TextView::cut(Object *)
{
    if (m_selectedRange.length == 0 || !isEditable()) {
        beep();
        return;
    }
    if (!writeSelectionToPasteboard(*Pasteboard::generalPasteboard(), writablePasteboardTypes()))
        return;
    breakUndoCoalescing();
    userReplace(m_selectedRange, AttributedString(), EditKind::Other, QStringLiteral("Cut"));
}

void TextView::paste(Object *)
{
    if (!isEditable() || !readSelectionFromPasteboard(*Pasteboard::generalPasteboard()))
        beep();
}

void TextView::pasteAsPlainText(Object *)
{
    if (!isEditable() ||
        !readSelectionFromPasteboard(*Pasteboard::generalPasteboard(), PasteboardTypeString))
        beep();
}

void TextView::pasteAsRichText(Object *sender)
{
    paste(sender);
}

void TextView::undo(Object *)
{
    breakUndoCoalescing();
    if (hasMarkedText())
        unmarkText();
    if (auto manager = undoManager(); manager && manager->canUndo())
        manager->undo();
    else
        beep();
}

void TextView::redo(Object *)
{
    breakUndoCoalescing();
    if (auto manager = undoManager(); manager && manager->canRedo())
        manager->redo();
    else
        beep();
}

std::shared_ptr<Menu> TextView::defaultMenu()
{
    static std::shared_ptr<Menu> menu = [] {
        auto m = create<Menu>(QStringLiteral("Text"));
        m->addItemWithTitle(QStringLiteral("Cut"), QStringLiteral("cut:"));
        m->addItemWithTitle(QStringLiteral("Copy"), QStringLiteral("copy:"));
        m->addItemWithTitle(QStringLiteral("Paste"), QStringLiteral("paste:"));
        m->addItem(MenuItem::separatorItem());
        m->addItemWithTitle(QStringLiteral("Select All"), QStringLiteral("selectAll:"));
        return m;
    }();
    return menu;
}

std::shared_ptr<Menu> TextView::menuForEvent(const Event &event)
{
    if (auto own = View::menuForEvent(event))
        return own;
    return defaultMenu();
}

bool TextView::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == QLatin1String("cut:") || action == QLatin1String("delete:"))
        return isEditable() && m_selectedRange.length > 0;
    if (action == QLatin1String("copy:"))
        return m_selectedRange.length > 0;
    if (action == QLatin1String("paste:") || action == QLatin1String("pasteAsPlainText:") ||
        action == QLatin1String("pasteAsRichText:"))
        return isEditable() && !Pasteboard::generalPasteboard()
                                    ->availableTypeFromArray(readablePasteboardTypes())
                                    .isEmpty();
    if (action == QLatin1String("undo:")) {
        auto manager = undoManager();
        return m_allowsUndo && manager && manager->canUndo();
    }
    if (action == QLatin1String("redo:")) {
        auto manager = undoManager();
        return m_allowsUndo && manager && manager->canRedo();
    }
    if (action == QLatin1String("selectAll:"))
        return isSelectable();
    return View::validateUserInterfaceItem(item);
}

// --- commands and events

void TextView::doCommandBySelector(const QString &action)
{
    if (m_delegate && m_delegate->textViewDoCommandBySelector(*this, action))
        return;
    View::doCommandBySelector(action);
}

bool TextView::becomeFirstResponder()
{
    restartBlinking();
    setNeedsDisplay(true);
    return true;
}

bool TextView::resignFirstResponder()
{
    breakUndoCoalescing();
    if (hasMarkedText())
        unmarkText();
    // A field editor that loses the focus ends editing, unless its text is
    // refused.
    if (m_fieldEditor && m_delegate && !endEditingAsFieldEditor(TextMovement::Other))
        return false;
    stopBlinking();
    m_editingBegun = false;
    setNeedsDisplay(true);
    return true;
}

void TextView::keyDown(const Event &event)
{
    if (!isSelectable()) {
        View::keyDown(event);
        return;
    }
    interpretKeyEvents({event});
}

void TextView::mouseDown(const Event &event)
{
    if (!isSelectable())
        return;
    if (hasMarkedText())
        unmarkText();
    breakUndoCoalescing();
    m_goalX = -1;
    const qint64 index = characterIndexForInsertionAtPoint(event.locationInView(*this));
    const int clicks = std::max(1, event.clickCount());
    const bool extend = event.modifierFlags() & ShiftKeyMask;
    m_granularity = clicks >= 3   ? SelectionGranularity::ByParagraph
                    : clicks == 2 ? SelectionGranularity::ByWord
                                  : SelectionGranularity::ByCharacter;
    if (extend) {
        m_dragOrigin = Range(m_anchor, 0);
        extendTo(index);
        return;
    }
    const Range start = selectionRangeForProposedRange(Range(index, 0), m_granularity);
    m_dragOrigin = start;
    m_anchor = start.location;
    setSelection(start, SelectionAffinity::Downstream, true);
    // A click on an attachment's cell goes on to a delegate that asks for it.
    if (clicks > 2)
        return;
    auto *listener = dynamic_cast<TextViewAttachmentClickDelegate *>(delegate());
    if (!listener)
        return;
    if (const auto hit = attachmentCellAtPoint(*this, event.locationInView(*this))) {
        auto keep = shared_from_this();
        TextAttachmentCell &cell = *hit->attachment->attachmentCell();
        if (clicks == 2)
            listener->textViewDoubleClickedOnCell(*this, cell, hit->frame, hit->characterIndex);
        else
            listener->textViewClickedOnCell(*this, cell, hit->frame, hit->characterIndex);
    }
}

void TextView::mouseDragged(const Event &event)
{
    if (!isSelectable())
        return;
    autoscroll(event);
    const qint64 index = characterIndexForInsertionAtPoint(event.locationInView(*this));
    const Range here = selectionRangeForProposedRange(Range(index, 0), m_granularity);
    const qint64 start = std::min(m_dragOrigin.location, here.location);
    const qint64 end =
        std::max(m_dragOrigin.max(),
                 m_granularity == SelectionGranularity::ByCharacter ? index : here.max());
    if (index < m_dragOrigin.location) {
        m_anchor = m_dragOrigin.max();
        setSelection(Range(start, m_anchor - start), SelectionAffinity::Downstream, true);
    } else {
        m_anchor = m_dragOrigin.location;
        setSelection(Range(m_anchor, end - m_anchor), SelectionAffinity::Downstream, true);
    }
}

void TextView::mouseUp(const Event &)
{
    updateInsertionPointStateAndRestartTimer(true);
}

void TextView::resetCursorRects()
{
    if (isSelectable())
        addCursorRect(visibleRect(), Cursor::IBeamCursor());
}

void TextView::viewDidMoveToWindow()
{
    View::viewDidMoveToWindow();
    if (!window())
        stopBlinking();
}

// --- insertion point

bool TextView::isActiveFirstResponder() const
{
    auto win = window();
    return win && win->firstResponder().get() == this && win->isKeyWindow();
}

bool TextView::shouldDrawInsertionPoint() const
{
    return isEditable() && m_selectedRange.length == 0 && m_hasSelection &&
           isActiveFirstResponder();
}

Rect TextView::caretRect()
{
    return insertionPointRectForCharacterIndex(m_selectedRange.location);
}

void TextView::drawInsertionPointInRect(const Rect &rect, const Color &color, bool turnedOn,
                                        GraphicsContext &context)
{
    if (!turnedOn)
        return;
    context.saveGState();
    context.setFillColor(color);
    context.fillRect(Rect(std::floor(rect.origin.x), rect.origin.y, 1, rect.size.height));
    context.restoreGState();
}

void TextView::updateInsertionPointStateAndRestartTimer(bool restartFlag)
{
    if (!shouldDrawInsertionPoint()) {
        if (m_caretOn) {
            m_caretOn = false;
            setNeedsDisplay(true);
        }
        stopBlinking();
        return;
    }
    m_caretOn = true;
    setNeedsDisplayInRect(caretRect().insetBy(-2, -2));
    if (restartFlag)
        restartBlinking();
}

void TextView::restartBlinking()
{
    if (!m_blinker)
        return;
    if (shouldDrawInsertionPoint()) {
        m_caretOn = true;
        m_blinker->timer.start();
        setNeedsDisplayInRect(caretRect().insetBy(-2, -2));
    }
}

void TextView::stopBlinking()
{
    if (m_blinker)
        m_blinker->timer.stop();
    if (m_caretOn) {
        m_caretOn = false;
        setNeedsDisplay(true);
    }
}

void TextView::toggleCaret()
{
    if (!shouldDrawInsertionPoint()) {
        stopBlinking();
        return;
    }
    m_caretOn = !m_caretOn;
    setNeedsDisplayInRect(caretRect().insetBy(-2, -2));
}

// --- scrolling

void TextView::scrollRangeToVisible(const Range &range)
{
    LayoutManager *manager = layoutManager();
    if (!manager || !m_container || !enclosingScrollView())
        return;
    Rect rect = insertionPointRectForCharacterIndex(range.location);
    if (range.length > 0) {
        const QList<Rect> rects =
            manager->selectionRectsForCharacterRange(range, m_container.get());
        const Point origin = textContainerOrigin();
        for (const Rect &r : rects)
            rect = rect.united(r.offsetBy(origin.x, origin.y));
    }
    rect.size.width = std::max(rect.size.width, 1.0);
    scrollRectToVisible(rect);
}

// --- drawing

void TextView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    if (m_drawsBackground) {
        context.setFillColor(m_backgroundColor);
        context.fillRect(dirtyRect);
    }
    LayoutManager *manager = layoutManager();
    if (!manager || !m_container)
        return;
    const Point origin = textContainerOrigin();
    const Rect inContainer = dirtyRect.offsetBy(-origin.x, -origin.y);
    auto fillRanges = [&](const Range &range, const Color &color) {
        context.setFillColor(color);
        for (const Rect &r : manager->selectionRectsForCharacterRange(range, m_container.get()))
            context.fillRect(r.offsetBy(origin.x, origin.y));
    };
    if (hasMarkedText()) {
        const QVariant background = m_markedTextAttributes.value(BackgroundColorAttributeName);
        if (background.canConvert<Color>())
            fillRanges(m_markedRange, background.value<Color>());
    }
    if (m_selectedRange.length > 0 && isSelectable()) {
        Color color = selectionColor(true);
        const QVariant chosen = m_selectedTextAttributes.value(BackgroundColorAttributeName);
        if (chosen.canConvert<Color>())
            color = chosen.value<Color>();
        fillRanges(m_selectedRange, isActiveFirstResponder() ? color : selectionColor(false));
    }
    const Range glyphs = manager->glyphRangeForBoundingRect(inContainer, m_container.get());
    // The layout manager draws in a y-up space.
    context.saveGState();
    context.scaleCTM(1, -1);
    const Point drawOrigin(origin.x, -origin.y);
    manager->drawBackgroundForGlyphRange(glyphs, drawOrigin, context);
    manager->drawGlyphsForGlyphRange(glyphs, drawOrigin, context);
    context.restoreGState();
    if (hasMarkedText() && m_markedTextAttributes.value(UnderlineStyleAttributeName).toInt()) {
        context.setFillColor(Color::black());
        for (const Rect &r :
             manager->selectionRectsForCharacterRange(m_markedRange, m_container.get())) {
            const Rect line = r.offsetBy(origin.x, origin.y);
            context.fillRect(Rect(line.origin.x, line.maxY() - 2, line.size.width, 1));
        }
    }
    if (m_caretOn && shouldDrawInsertionPoint())
        drawInsertionPointInRect(caretRect(), m_insertionPointColor, true, context);
}

} // namespace platform
