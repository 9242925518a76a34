/*
 * Presents the paragraph style at a selection as observable values and writes changes back to the
 * text. Getters go through paragraphStyle(), which reads the style afresh each time; setters hand
 * a small edit function to change(), which applies it to each style run of the selected
 * paragraphs. m_text and m_selection are the shared state, set by the caller or, with a text view
 * attached, refreshed by followTextView on its notifications. Changes of state or style are
 * bracketed by willChange and didChange calls for the keys concerned.
 */
#include "AppKit/VRNTextRulerEditor/VRNParagraphAttributes.h"

#include "Text/TextAttributes.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <algorithm>

using namespace platform;

// These names are the ones used in allKeys() and in the setters' calls to change(); a name that
// differs in one place would leave its observers without notice.
PLATFORM_DEFINE_CLASS(VRNParagraphAttributes, [](Class &cls) {
    cls.addProperty(QStringLiteral("baseWritingDirection"),
                    &VRNParagraphAttributes::baseWritingDirection,
                    &VRNParagraphAttributes::setBaseWritingDirection);
    cls.addProperty(QStringLiteral("firstLineHeadIndent"),
                    &VRNParagraphAttributes::firstLineHeadIndent,
                    &VRNParagraphAttributes::setFirstLineHeadIndent);
    cls.addProperty(QStringLiteral("headIndent"), &VRNParagraphAttributes::headIndent,
                    &VRNParagraphAttributes::setHeadIndent);
    cls.addProperty(QStringLiteral("tailIndent"), &VRNParagraphAttributes::tailIndent,
                    &VRNParagraphAttributes::setTailIndent);
    cls.addProperty(QStringLiteral("tabStops"), &VRNParagraphAttributes::tabStops,
                    &VRNParagraphAttributes::setTabStops);
})

namespace {

// The keys announced when text or selection is replaced. A new property needs an entry here as
// well as its registration above.
const QStringList &allKeys()
{
    static const QStringList keys = {
        QStringLiteral("baseWritingDirection"), QStringLiteral("firstLineHeadIndent"),
        QStringLiteral("headIndent"), QStringLiteral("tailIndent"), QStringLiteral("tabStops")};
    return keys;
}

} // namespace

VRNParagraphAttributes::~VRNParagraphAttributes()
{
    for (const auto &token : m_observers)
        platform::NotificationCenter::defaultCenter()->removeObserver(token);
}

// Detaches from the previous view before attaching to the new one, so repeated calls do not pile
// up observers. m_textView has to be set before followTextView, which reads the view from it. Null
// also drops the text and resets the selection.
void VRNParagraphAttributes::setTextView(const std::shared_ptr<TextView> &view)
{
    const auto center = NotificationCenter::defaultCenter();
    for (const auto &token : m_observers)
        center->removeObserver(token);
    m_observers.clear();
    m_textView = view;
    if (!view) {
        setText(nullptr);
        return;
    }
    // A weak pointer in the callback keeps the registration from owning this object; without it
    // the destructor, which removes the observers, might not run.
    std::weak_ptr<VRNParagraphAttributes> self =
        std::static_pointer_cast<VRNParagraphAttributes>(shared_from_this());
    const auto follow = [self](const NotificationPtr &) {
        if (auto attributes = self.lock())
            attributes->followTextView();
    };
    m_observers.push_back(center->addObserver(TextDidChangeNotification, view, follow, this));
    m_observers.push_back(
        center->addObserver(TextViewDidChangeSelectionNotification, view, follow, this));
    followTextView();
}

// Copies the view's present state into the members. If the view is gone, the last text and
// selection stay as they are.
void VRNParagraphAttributes::followTextView()
{
    auto view = m_textView.lock();
    if (!view)
        return;
    // Sent before any member changes, so an observer that reads a value at this point still gets
    // the old one.
    allKeysWillChange();
    TextStorage *storage = view->textStorage();
    // Shares the view's own storage rather than a copy, so the getters see later edits.
    m_text = storage
                 ? std::static_pointer_cast<MutableAttributedString>(storage->shared_from_this())
                 : nullptr;
    m_selection = view->rangeForUserParagraphAttributeChange();
    // When the view names no range for a paragraph change, its plain selection is used, so the
    // ruler values still follow the caret.
    if (m_selection.isNotFound())
        m_selection = view->selectedRange();
    if (auto *container = view->textContainer())
        m_containerWidth = container->containerSize().width;
    allKeysDidChange();
}

void VRNParagraphAttributes::allKeysWillChange()
{
    for (const QString &key : allKeys())
        willChangeValueForKey(key);
}

void VRNParagraphAttributes::allKeysDidChange()
{
    for (const QString &key : allKeys())
        didChangeValueForKey(key);
}

// A range of the old text means nothing in the new one, so the selection goes back to the start.
void VRNParagraphAttributes::setText(const std::shared_ptr<MutableAttributedString> &text)
{
    allKeysWillChange();
    m_text = text;
    m_selection = Range{0, 0};
    allKeysDidChange();
}

void VRNParagraphAttributes::setSelectedRange(const Range &range)
{
    allKeysWillChange();
    m_selection = range;
    allKeysDidChange();
}

// The getters compute from m_text on each read, so there is nothing to refresh; the pair of calls
// only tells observers to read again.
void VRNParagraphAttributes::textDidChange()
{
    allKeysWillChange();
    allKeysDidChange();
}

// Reads the style at one character, the start of the selection. The result is a copy, and editing
// it does not change the text.
ParagraphStyle VRNParagraphAttributes::paragraphStyle() const
{
    if (!m_text || m_text->length() == 0)
        return ParagraphStyle::defaultParagraphStyle();
    // A caret behind the last character has no character of its own: in a text of length 10,
    // location 10 reads index 9. The length test above keeps the upper bound from being -1.
    const qint64 index = std::clamp<qint64>(m_selection.location, 0, m_text->length() - 1);
    const QVariant value = m_text->attribute(ParagraphStyleAttributeName, index);
    return value.canConvert<ParagraphStyle>() ? value.value<ParagraphStyle>()
                                              : ParagraphStyle::defaultParagraphStyle();
}

// Applies edit to each style run in the selected paragraphs, first collecting the new styles and
// then writing them. edit runs once per run on that run's own style, so other differences between
// paragraphs survive. With no text, or an empty one, nothing changes and observers hear nothing.
void VRNParagraphAttributes::change(const QString &key,
                                    const std::function<void(ParagraphStyle &)> &edit)
{
    if (!m_text || m_text->length() == 0)
        return;
    const qint64 length = m_text->length();
    // Fits a stale selection to the text: with length 10, {8,5} becomes {8,2}.
    Range selection{std::clamp<qint64>(m_selection.location, 0, length), 0};
    selection.length = std::clamp<qint64>(m_selection.length, 0, length - selection.location);
    const Range paragraphs = m_text->paragraphRangeForRange(selection);
    // Each run of one style keeps its other attributes.
    std::vector<std::pair<Range, ParagraphStyle>> runs;
    // Writing is left until after the walk, because changing the attribute being enumerated could
    // shift the runs underneath it.
    m_text->enumerateAttribute(ParagraphStyleAttributeName, paragraphs, 0,
                               [&](const QVariant &value, const Range &range, bool *) {
                                   ParagraphStyle style =
                                       value.canConvert<ParagraphStyle>()
                                           ? value.value<ParagraphStyle>()
                                           : ParagraphStyle::defaultParagraphStyle();
                                   edit(style);
                                   runs.emplace_back(range, style);
                               });
    if (auto view = m_textView.lock()) {
        // Through the view, as one undo step: the same characters with the
        // new paragraph attributes.
        auto replacement = m_text->attributedSubstringFromRange(paragraphs)->mutableCopy();
        // The replacement starts at 0 while the runs count from the start of the text: with
        // paragraphs at 40, a run {45,10} becomes {5,10}.
        for (const auto &[range, style] : runs)
            replacement->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style),
                                      Range{range.location - paragraphs.location, range.length});
        // Inserting may move the view's selection. The replacement has the same length, so the
        // saved range still fits afterwards.
        const Range selection = view->selectedRange();
        willChangeValueForKey(key);
        view->insertAttributedText(*replacement, paragraphs);
        view->setSelectedRange(selection);
        didChangeValueForKey(key);
        return;
    }
    willChangeValueForKey(key);
    // Without a view the runs apply to m_text directly, in its own positions, grouped as one edit.
    m_text->beginEditing();
    for (const auto &[range, style] : runs)
        m_text->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style), range);
    m_text->endEditing();
    didChangeValueForKey(key);
}

long VRNParagraphAttributes::baseWritingDirection() const
{
    return long(paragraphStyle().baseWritingDirection);
}

void VRNParagraphAttributes::setBaseWritingDirection(long direction)
{
    change(QStringLiteral("baseWritingDirection"), [direction](ParagraphStyle &style) {
        // Values other than 0 and 1 mean natural, -1 included.
        style.baseWritingDirection = direction == 1   ? WritingDirection::RightToLeft
                                     : direction == 0 ? WritingDirection::LeftToRight
                                                      : WritingDirection::Natural;
    });
}

void VRNParagraphAttributes::setFirstLineHeadIndent(double indent)
{
    change(QStringLiteral("firstLineHeadIndent"),
           [indent](ParagraphStyle &style) { style.firstLineHeadIndent = indent; });
}

void VRNParagraphAttributes::setHeadIndent(double indent)
{
    change(QStringLiteral("headIndent"),
           [indent](ParagraphStyle &style) { style.headIndent = indent; });
}

// The style holds a distance from the trailing end as a negative number and one from the leading
// edge as a positive number. Both read as a distance from the trailing end: -20 gives 20, and 300
// in a 400 wide column gives 100.
double VRNParagraphAttributes::tailIndent() const
{
    const double tail = paragraphStyle().tailIndent;
    if (tail <= 0)
        return -tail;
    // A positive indent cannot be converted without a column width and reads as 0; one beyond the
    // column is held at 0 too.
    return m_containerWidth > 0 ? std::max(0.0, m_containerWidth - tail) : 0;
}

// Stores the trailing form, so 20 becomes -20 whatever the column width. Negative input becomes 0,
// the full width.
void VRNParagraphAttributes::setTailIndent(double indent)
{
    change(QStringLiteral("tailIndent"),
           [indent](ParagraphStyle &style) { style.tailIndent = -std::max(0.0, indent); });
}

QVariantList VRNParagraphAttributes::tabStops() const
{
    QVariantList list;
    for (const TextTab &tab : paragraphStyle().tabStops)
        list << QVariant::fromValue(tab);
    return list;
}

// Replaces the whole list in each touched run. Items that are not a TextTab are dropped, and tabs
// at equal locations keep their given order.
void VRNParagraphAttributes::setTabStops(const QVariantList &tabs)
{
    QList<TextTab> stops;
    for (const QVariant &item : tabs)
        if (item.canConvert<TextTab>())
            stops << item.value<TextTab>();
    // Tab stops are kept in the order of their locations.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TextTab &a, const TextTab &b) { return a.location < b.location; });
    change(QStringLiteral("tabStops"), [&stops](ParagraphStyle &style) { style.tabStops = stops; });
}
