/*
 * Shows a floating list of completions under a word in a text view and previews the highlighted
 * row in the text itself. Displaying the list records where the word starts and what was typed,
 * then selecting a row swaps a candidate into the text with undo recording off. The ending
 * commands meet in endDisplayAndComplete, which restores the typed word, inserts an accepted row
 * as a recorded change and resets the state. Word start, inserted length, inline text and
 * selection range together describe what stands in the text, so they must change together. Event
 * filters and notifications also close the list, except while m_inserting is set.
 */
#include "AppKit/QORTextViewCompletionController/QORTextViewCompletionController.h"

#include "Foundation/UndoManager.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/Image.h"
#include "Interface/Event.h"
#include "Runtime/Exception.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace platform;

namespace {

// Drawing, hit testing and the window's height share this value, so a row is clicked where it is
// painted: y = 40 gives int(40 / 17) = 2, the third row.
constexpr double kRowHeight = 17;
constexpr double kMaxWidth = 350;
constexpr double kMaxHeight = 200;

// A window that never takes the keyboard.
class CompletionWindow : public Window
{
    PLATFORM_OBJECT(CompletionWindow, Window)

public:
    CompletionWindow() = default;
    CompletionWindow(const Rect &rect, unsigned style) : Window(rect, style) {}
    // If the list became key, the text view's window would resign key, and the observer of that
    // notification would close the list at once.
    bool canBecomeKeyWindow() const override { return false; }
    bool canBecomeMainWindow() const override { return false; }
};

// Closes the list on the events of a widget it watches: the text view's
// window moving, resizing, going inactive or being blocked by a sheet (a
// window-modal dialog); the text view's widget moving in its clip view when
// the text scrolls.
class WindowWatcher : public QObject
{
public:
    // The watched widget is the parent, so the watcher is deleted with it at the latest.
    WindowWatcher(QObject *parent, std::vector<QEvent::Type> closing, std::function<void()> close)
        : QObject(parent), m_closing(std::move(closing)), m_close(std::move(close))
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() &&
            std::find(m_closing.begin(), m_closing.end(), event->type()) != m_closing.end())
            m_close();
        // False lets the event go on to the widget; the watcher only listens.
        return false;
    }

private:
    std::vector<QEvent::Type> m_closing;
    std::function<void()> m_close;
};

} // namespace

// The rows of completions, one 17 points high; a click takes a row.
class QORCompletionListView : public View
{
    PLATFORM_OBJECT(QORCompletionListView, View)

public:
    QORCompletionListView() = default;
    explicit QORCompletionListView(const Rect &frame) : View(frame) {}
    // Weak because the controller owns this view through m_list; a strong pointer back would keep
    // both alive for good.
    std::weak_ptr<QORTextViewCompletionController> controller;
    QStringList rows;
    // Mirrors the controller's m_selectedRow; -1 means no row is highlighted.
    int selected = -1;

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    // The list's window never becomes key, so a click has to count without activating the window
    // first.
    bool acceptsFirstMouse(const Event *) override { return true; }
    void drawRect(const Rect &dirtyRect, GraphicsContext &context) override
    {
        context.saveGState();
        context.setFillColor(Color::deviceGray(0.98));
        context.fillRect(dirtyRect);
        if (selected >= 0) {
            context.setFillColor(Color::deviceRGB(0.2, 0.45, 0.85));
            context.fillRect(Rect(0, selected * kRowHeight, bounds().width(), kRowHeight));
        }
        context.restoreGState();
        // The row texts, drawn by Qt into an image at the screen's scale.
        const double scale = 2;
        // Twice as many pixels as points: a 350 by 200 view gets a 700 by 400 image. The device
        // pixel ratio set next lets the painter go on measuring in points.
        QImage image(int(bounds().width() * scale), int(bounds().height() * scale),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        // A new QImage holds undefined pixels, and the background and highlight painted above must
        // show through between the letters.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(QGuiApplication::font());
        for (int i = 0; i < rows.size(); ++i) {
            painter.setPen(i == selected ? Qt::white : Qt::black);
            painter.drawText(QRectF(4, i * kRowHeight, bounds().width() - 8, kRowHeight),
                             Qt::AlignVCenter | Qt::AlignLeft, rows[i]);
        }
        // The painter must finish before the image is handed on for drawing.
        painter.end();
        // Upright in the flipped view.
        context.saveGState();
        // Moves the origin to the bottom edge and turns the y axis over, so a point at y lands at
        // height - y.
        context.translateCTM(0, bounds().height());
        context.scaleCTM(1, -1);
        context.drawImage(Rect(0, 0, bounds().width(), bounds().height()),
                          Image::fromQImage(image));
        context.restoreGState();
    }
    void mouseDown(const Event &event) override
    {
        const int row = int(event.locationInView(*this).y / kRowHeight);
        auto c = controller.lock();
        if (!c || row < 0 || row >= rows.size())
            return;
        // tableAction accepts whichever row is selected, so the clicked row has to be selected
        // first.
        c->selectRow(row);
        c->tableAction(this);
    }
};

PLATFORM_DEFINE_CLASS_NAMED(CompletionWindow, "QORTextViewCompletionWindow", [](Class &) {})
PLATFORM_DEFINE_CLASS(QORCompletionListView, [](Class &) {})
PLATFORM_DEFINE_CLASS(QORTextViewCompletionController, [](Class &cls) {
    using C = QORTextViewCompletionController;
    cls.addAction(QStringLiteral("moveUp:"), &C::moveUp);
    cls.addAction(QStringLiteral("moveDown:"), &C::moveDown);
    cls.addAction(QStringLiteral("moveRight:"), &C::moveRight);
    cls.addAction(QStringLiteral("deleteBackward:"), &C::deleteBackward);
    cls.addAction(QStringLiteral("insertTab:"), &C::insertTab);
    cls.addAction(QStringLiteral("insertNewline:"), &C::insertNewline);
    cls.addAction(QStringLiteral("complete:"), &C::complete);
    cls.addAction(QStringLiteral("cancelOperation:"), &C::cancelOperation);
    cls.addAction(QStringLiteral("tableAction:"), &C::tableAction);
})

namespace {

// Returned by reference so that sharedController can fill the slot and releaseSharedController can
// empty it.
std::shared_ptr<QORTextViewCompletionController> &sharedSlot()
{
    static std::shared_ptr<QORTextViewCompletionController> shared;
    return shared;
}

// The list's window must go before the application object does.
void releaseSharedController()
{
    if (sharedSlot())
        if (auto window = sharedSlot()->completionWindow()) {
            // makeWindow turned this off to keep the window for reuse; this close is its last.
            window->setReleasedWhenClosed(true);
            window->close();
        }
    sharedSlot().reset();
}

} // namespace

// Creates the controller on first use. The cleanup is registered along with it, and only when an
// application object exists to run it on destruction.
std::shared_ptr<QORTextViewCompletionController> QORTextViewCompletionController::sharedController()
{
    if (!sharedSlot()) {
        sharedSlot() = create<QORTextViewCompletionController>();
        if (QCoreApplication::instance())
            qAddPostRoutine(releaseSharedController);
    }
    return sharedSlot();
}

// The watchers belong to the text view's widgets and the observers sit in the notification center,
// so neither would go away with the controller by itself.
QORTextViewCompletionController::~QORTextViewCompletionController()
{
    stopWatching();
}

bool QORTextViewCompletionController::isVisible() const
{
    return m_window && m_window->isVisible();
}

// Builds the window and list once; later displays reuse them. It calls shared_from_this, so the
// controller must already be held by a shared pointer.
void QORTextViewCompletionController::makeWindow()
{
    if (m_window)
        return;
    m_window = create<CompletionWindow>(Rect(0, 0, kMaxWidth, kMaxHeight), 0u);
    m_window->setReleasedWhenClosed(false);
    if (QWidget *widget = m_window->widget()) {
        widget->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        // Activating the list would deactivate the text view's window, which is one of the events
        // that close the list.
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
        widget->setWindowOpacity(0.9);
    }
    m_list = create<QORCompletionListView>(Rect(0, 0, kMaxWidth, kMaxHeight));
    // Lets the list follow the window when placeWindow changes its size.
    m_list->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    m_list->controller =
        std::static_pointer_cast<QORTextViewCompletionController>(shared_from_this());
    m_window->contentView()->addSubview(m_list);
}

// Replaces the whole state for a new word. An empty list changes nothing, and a list that is
// already visible is refilled and moved without being watched or ordered front again.
void QORTextViewCompletionController::displayCompletions(const QStringList &completions,
                                                         long indexOfSelectedItem,
                                                         const Range &partialWordRange,
                                                         const QString &originalString,
                                                         const std::shared_ptr<TextView> &textView)
{
    if (completions.isEmpty())
        return;
    // A negative index passes and means no selection; an index at or past the end is refused.
    PLATFORM_PARAMETER_ASSERT(indexOfSelectedItem == 0 ||
                              indexOfSelectedItem < long(completions.size()));
    PLATFORM_PARAMETER_ASSERT(textView != nullptr);
    makeWindow();
    m_originalString = originalString;
    m_textView = textView;
    m_textViewWindow = textView->window();
    m_wordStart = partialWordRange.location;
    // At this point the typed word itself stands in the text, so the first candidate replaces
    // exactly that many characters.
    m_insertedLength = partialWordRange.length;
    m_completions = completions;
    m_selectedRow = -1;
    m_inlineText.clear();
    m_charRange = Range{Range::NotFound, 0};
    m_list->rows = completions;
    m_list->selected = -1;
    // Placed before it is ordered front, so it does not appear at the previous word's position.
    placeWindow();
    if (!m_window->isVisible()) {
        watchTextViewWindow();
        m_window->orderFront(nullptr);
    }
    m_list->setNeedsDisplay(true);
    if (indexOfSelectedItem >= 0) {
        m_movement = Down;
        selectRow(int(indexOfSelectedItem));
    }
}

bool QORTextViewCompletionController::completeInTextView(const std::shared_ptr<TextView> &textView)
{
    if (!textView)
        return false;
    const Range range = textView->rangeForUserCompletion();
    if (range.isNotFound() || range.length == 0)
        return false;
    long index = -1;
    const QStringList words = textView->completionsForPartialWordRange(range, &index);
    if (words.isEmpty())
        return false;
    const QString typed = textView->string().mid(range.location, range.length);
    // An index past the end becomes -1, which shows the list with nothing selected instead of
    // failing the assertion in displayCompletions.
    displayCompletions(words, index >= long(words.size()) ? -1 : index, range, typed, textView);
    return true;
}

// Puts the window's corner under the word in screen coordinates and fits its size to the rows,
// within the fixed maximum and the room left on the primary screen.
void QORTextViewCompletionController::placeWindow()
{
    auto textView = m_textView.lock();
    if (!textView || !textView->window())
        return;
    // Below the line of the word, from its first character.
    const Rect caret = textView->insertionPointRectForCharacterIndex(m_wordStart);
    // A word that starts left of the visible part gets its list at the visible edge. Below means a
    // larger y in a flipped view and a smaller one otherwise, with a gap of 3 points.
    const Point below(std::max(caret.minX(), textView->visibleRect().minX()),
                      textView->isFlipped() ? caret.maxY() + 3 : caret.minY() - 3);
    const Point inWidget = textView->transformToWidget().transformPoint(below);
    const QPoint global = textView->widget()->mapToGlobal(
        QPoint(int(std::ceil(inWidget.x)), int(std::ceil(inWidget.y))));
    // The content: the widest row, as many rows as there are.
    const QFontMetricsF metrics(QGuiApplication::font());
    double widest = 0;
    for (const QString &row : m_completions)
        widest = std::max(widest, metrics.horizontalAdvance(row));
    // The 8 matches the 4-point margins that drawRect leaves on each side of the text; the 16 is
    // extra room.
    const double contentWidth = std::ceil(widest + 8 + 16);
    const double contentHeight = std::ceil(m_completions.size() * kRowHeight);
    QRect screen(0, 0, 0, 0);
    if (QScreen *s = QGuiApplication::primaryScreen())
        screen = s->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. With right() at 1919 and the word at
    // x = 1800, 120 points remain, so rows needing 114 keep 114 and wider ones are cut to 120. The
    // limit does not drop below 50, even where that runs past the edge.
    const double widthLimit =
        std::floor(std::max(50.0, std::min(kMaxWidth, double(screen.right() + 1 - global.x()))));
    const double heightLimit =
        std::floor(std::max(20.0, std::min(kMaxHeight, double(screen.bottom() + 1 - global.y()))));
    const Rect frame(global.x(), global.y(), std::min(widthLimit, contentWidth),
                     std::min(heightLimit, contentHeight));
    if (m_window->frame() != frame)
        m_window->setFrame(frame, false);
}

// Swaps the standing word or candidate for a new one. With "pre" typed at 10, "prefix" replaces
// {10, 3} and {13, 3} is selected; moving on to "present" then replaces {10, 6}.
void QORTextViewCompletionController::insertInline(const QString &candidate)
{
    auto textView = m_textView.lock();
    if (!textView)
        return;
    auto undo = textView->undoManager();
    // Keeps events caused by this edit from closing the list. The old value is put back at the
    // end, so a nested call does not clear the flag too early.
    const bool wasInserting = std::exchange(m_inserting, true);
    if (undo)
        undo->disableUndoRegistration();
    textView->replaceCharactersInRange(Range{m_wordStart, m_insertedLength}, candidate);
    m_insertedLength = candidate.size();
    // The part beyond what was typed stands selected.
    const qint64 typed = std::min<qint64>(m_originalString.size(), m_insertedLength);
    textView->setSelectedRange(Range{m_wordStart + typed, m_insertedLength - typed});
    if (undo)
        undo->enableUndoRegistration();
    m_inlineText = candidate;
    // Read back from the text view, since moveRight later compares the live selection with it to
    // see whether the candidate is still untouched.
    m_charRange = textView->selectedRange();
    m_inserting = wasInserting;
}

bool QORTextViewCompletionController::restoreTypedWord()
{
    auto textView = m_textView.lock();
    if (!textView || !takeBackInlineCandidate(*textView))
        return false;
    // With no row selected, the next moveDown starts again at the first row.
    m_selectedRow = -1;
    if (m_list) {
        m_list->selected = -1;
        m_list->setNeedsDisplay(true);
    }
    return true;
}

bool QORTextViewCompletionController::takeBackInlineCandidate(TextView &textView)
{
    if (m_charRange.isNotFound())
        return false;
    // Cleared before the text is checked, so after a failure no candidate counts as standing and a
    // second call returns false.
    m_charRange = Range{Range::NotFound, 0};
    const Range standing{m_wordStart, m_insertedLength};
    const QString text = textView.string();
    // The text may have been edited since the candidate went in. Unless it still stands there
    // exactly, nothing is replaced, so other text is not overwritten.
    if (standing.max() > text.size() ||
        text.mid(standing.location, standing.length) != m_inlineText)
        return false;
    auto undo = textView.undoManager();
    const bool wasInserting = std::exchange(m_inserting, true);
    if (undo)
        undo->disableUndoRegistration();
    // Undo is off here as it was for the candidate; recording only one of the two edits would
    // leave the undo stack out of step with the text.
    textView.replaceCharactersInRange(standing, m_originalString);
    textView.setSelectedRange(Range{m_wordStart + m_originalString.size(), 0});
    if (undo)
        undo->enableUndoRegistration();
    m_insertedLength = m_originalString.size();
    m_inlineText.clear();
    m_inserting = wasInserting;
    return true;
}

// Highlights a row and shows it inline. A row out of range is ignored, leaving the current
// candidate in place.
void QORTextViewCompletionController::selectRow(int row)
{
    if (row < 0 || row >= m_completions.size())
        return;
    m_selectedRow = row;
    if (m_list) {
        m_list->selected = row;
        m_list->setNeedsDisplay(true);
    }
    insertInline(m_completions[row]);
}

void QORTextViewCompletionController::endDisplayAndComplete(bool accept)
{
    // Holds the controller until the method returns, even if a call below drops the last other
    // reference.
    auto keep = shared_from_this();
    auto textView = m_textView.lock();
    const int row = m_selectedRow;
    // Accepting needs a selected row, so Return with nothing highlighted just closes the list.
    accept = accept && row >= 0 && m_movement != Cancel;
    if (textView) {
        // Back to the typed word, unrecorded, as the inline candidate was ...
        const bool tookBack = takeBackInlineCandidate(*textView);
        // ... then the choice as one undoable change.
        if (accept && (tookBack || m_insertedLength == m_originalString.size())) {
            // Breaking coalescing before and after keeps the choice apart from the typing around
            // it, so one undo returns to the typed word.
            textView->breakUndoCoalescing();
            textView->insertText(m_completions[row],
                                 Range{m_wordStart, qint64(m_originalString.size())});
            textView->breakUndoCoalescing();
        }
    }
    m_charRange = Range{Range::NotFound, 0};
    m_inlineText.clear();
    m_textView.reset();
    m_completions.clear();
    m_originalString.clear();
    m_selectedRow = -1;
    // Watching stops before the list is hidden, so events that follow from hiding it cannot start
    // a second ending.
    stopWatching();
    m_textViewWindow.reset();
    if (m_window)
        m_window->orderOut(nullptr);
    // A leftover Cancel could make a later ending refuse its row.
    m_movement = 0;
}

void QORTextViewCompletionController::watchTextViewWindow()
{
    stopWatching();
    auto window = m_textViewWindow.lock();
    if (!window || !window->widget())
        return;
    // Held weakly, so a callback that outlives the controller does nothing.
    std::weak_ptr<QORTextViewCompletionController> self =
        std::static_pointer_cast<QORTextViewCompletionController>(shared_from_this());
    const auto close = [self] {
        if (auto c = self.lock(); c && c->isVisible() && !c->m_inserting)
            c->endDisplayAndComplete(false);
    };
    // The widget owns the watcher and may delete it first; the QPointer in m_watchers then turns
    // null.
    auto *watcher = new WindowWatcher(window->widget(),
                                      {QEvent::Move, QEvent::Resize, QEvent::WindowDeactivate,
                                       QEvent::Hide, QEvent::WindowBlocked},
                                      close);
    window->widget()->installEventFilter(watcher);
    m_watchers.push_back(watcher);
    // Scrolling moves the text view's widget within its clip view, and the
    // word away from the list.
    if (auto textView = m_textView.lock(); textView && textView->widget()) {
        auto *scrollWatcher =
            new WindowWatcher(textView->widget(), {QEvent::Move, QEvent::Hide}, close);
        textView->widget()->installEventFilter(scrollWatcher);
        m_watchers.push_back(scrollWatcher);
    }
    // Limited to this window, so other windows resigning or resizing do not close the list.
    const auto center = NotificationCenter::defaultCenter();
    for (const QString &name : {WindowDidResignKeyNotification, WindowDidResignMainNotification,
                                WindowDidResizeNotification})
        m_observers.push_back(center->addObserver(
            name, window, [close](const NotificationPtr &) { close(); }, this));
}

// Can be called repeatedly: both lists end up empty, and deleting a null pointer does nothing. Qt
// drops an event filter when its object is destroyed, so no separate removal is needed.
void QORTextViewCompletionController::stopWatching()
{
    for (const QPointer<QObject> &watcher : m_watchers)
        delete watcher.data();
    m_watchers.clear();
    for (const auto &token : m_observers)
        NotificationCenter::defaultCenter()->removeObserver(token);
    m_observers.clear();
}

// Stops at the first row instead of wrapping round.
void QORTextViewCompletionController::moveUp(Object *)
{
    m_movement = Up;
    if (m_selectedRow > 0)
        selectRow(m_selectedRow - 1);
}

// With three completions and none selected, repeated presses go to 0, 1 and 2 and then stay at 2.
void QORTextViewCompletionController::moveDown(Object *)
{
    m_movement = Down;
    if (m_selectedRow < 0)
        selectRow(0);
    else if (m_selectedRow + 1 < m_completions.size())
        selectRow(m_selectedRow + 1);
}

void QORTextViewCompletionController::moveRight(Object *sender)
{
    auto textView = m_textView.lock();
    if (!textView)
        return;
    // If the selection has changed since the candidate was inserted, the key is an ordinary cursor
    // movement.
    if (!m_charRange.isNotFound() && textView->selectedRange() == m_charRange) {
        m_movement = Right;
        if (m_selectedRow < 0)
            updateCompletionsAndInsert(false);
        else
            endDisplay();
        return;
    }
    textView->moveRight(sender);
}

// With "pre" typed and "prefix" shown, the first press leaves "pre" and the next one deletes the
// "e".
void QORTextViewCompletionController::deleteBackward(Object *sender)
{
    auto keep = shared_from_this();
    auto textView = m_textView.lock();
    if (!textView)
        return;
    m_movement = Left;
    // The inline candidate is the selected part beyond the typed word: taking
    // it back is what deleting that selection does, without a record of a
    // deletion of text that was never recorded as typed.
    if (!takeBackInlineCandidate(*textView)) {
        const bool wasInserting = std::exchange(m_inserting, true);
        textView->deleteBackward(sender);
        m_inserting = wasInserting;
    }
    // Refreshes without inserting, or the candidate just removed could come straight back.
    updateCompletionsAndInsert(false);
}

void QORTextViewCompletionController::updateCompletionsAndInsert(bool insert)
{
    auto keep = shared_from_this();
    auto textView = m_textView.lock();
    if (!textView)
        return;
    const Range range = textView->rangeForUserCompletion();
    const QString text = textView->string();
    QStringList words;
    long index = -1;
    // A range past the end of the text leaves the words empty, which closes the list below.
    if (!range.isNotFound() && !text.isEmpty() && range.max() <= text.size())
        words = textView->completionsForPartialWordRange(range, &index);
    if (words.isEmpty()) {
        endDisplayNoComplete();
        return;
    }
    m_selectedRow = -1;
    m_completions = words;
    // The word is measured afresh, since the edit may have changed it. This must precede
    // selectRow, which replaces m_insertedLength characters from m_wordStart.
    m_wordStart = range.location;
    m_insertedLength = range.length;
    m_originalString = text.mid(range.location, range.length);
    m_inlineText.clear();
    m_charRange = Range{Range::NotFound, 0};
    if (m_list) {
        m_list->rows = words;
        m_list->selected = -1;
        m_list->setNeedsDisplay(true);
    }
    placeWindow();
    if (insert && index >= 0 && index < long(words.size()))
        selectRow(int(index));
}

void QORTextViewCompletionController::insertTab(Object *)
{
    m_movement = Tab;
    // Without a selected row, Tab closes the list and inserts nothing.
    endDisplayAndComplete(m_selectedRow >= 0);
}

void QORTextViewCompletionController::insertNewline(Object *)
{
    m_movement = Return;
    endDisplay();
}

// The command that asks for completions closes the list when it is already showing.
void QORTextViewCompletionController::complete(Object *)
{
    if (!isVisible())
        return;
    m_movement = Cancel;
    endDisplayNoComplete();
}

void QORTextViewCompletionController::cancelOperation(Object *)
{
    m_movement = Cancel;
    endDisplayNoComplete();
}

// Called by the list's mouseDown after it has selected the clicked row.
void QORTextViewCompletionController::tableAction(Object *)
{
    // A click takes the row.
    m_movement = Return;
    endDisplay();
}
