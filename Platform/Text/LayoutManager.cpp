/*
 * Turns a text storage's characters into glyphs, has a typesetter break them into lines over an
 * ordered list of containers, and answers queries about the outcome. Work is done on demand: a
 * query calls layoutUntil, which gets glyphs from ensureGlyphs and then takes over kept lines or
 * runs the typesetter, step by step. m_nextGlyph, m_nextContainer and m_nextY mark where layout
 * stands; edits and container changes wind them back through discardLayoutFrom. Lines after an
 * edit are kept aside and joined on again where new layout meets them. Containers whose content
 * changed are gathered by index and their views told together.
 */
#include "LayoutManager.h"
#include "TextView.h"

#include "FontCache.h"
#include "GlyphGenerator.h"
#include "GlyphRoom.h"
#include "Graphics/GraphicsContext.h"
#include "ParagraphStyle.h"
#include "Runtime/StartedAhead.h"
#include "TextAttachment.h"
#include "TextStorage.h"
#include "Typesetter.h"

#include "Interface/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <unicode/ubidi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include <sys/mman.h>

namespace platform {

namespace {

// Idle turns are the application thread's: a layout manager of another
// thread lays out only when asked.
bool onApplicationThread()
{
    // Without an application object the answer is false: neither the background timer nor the
    // delayed change notice is then set up, and layout moves on only when something calls
    // layoutUntil.
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// What the layout managers' sharing of layout needs to know of each: the
// thread it was made on (layout is shared only between those of one
// thread), and whether a glyph was replaced after layout since its glyphs
// were last made (page numbers depend on the view: such glyphs are never
// lent).
struct SharingState
{
    // Null stands for a manager without an entry in the table. sharedLayoutSource compares this
    // with the running thread, so such a manager takes no part in sharing.
    QThread *thread = nullptr;
    // Survives the partial remaking of glyphs in invalidateGlyphsForCharacterRange, since replaced
    // glyphs may remain outside the paragraphs made anew. Only a full set of glyphs, from
    // ensureGlyphs or takeOverLayoutOf, clears it.
    bool substituted = false;
};

// Guards the table below, which managers of different threads enter when made, leave when
// destroyed and look up in between. It covers the table alone, not the managers its keys point to.
std::mutex &sharingStatesLock()
{
    static std::mutex lock;
    return lock;
}

// To be touched only with sharingStatesLock held. The keys are identities and are not followed
// from here; an entry lives from the manager's constructor to its destructor.
std::unordered_map<const LayoutManager *, SharingState> &sharingStates()
{
    static std::unordered_map<const LayoutManager *, SharingState> states;
    return states;
}

// Hands back a copy, so that nothing refers into the table once the lock is released and another
// thread may change it.
SharingState sharingStateOf(const LayoutManager *manager)
{
    const std::lock_guard lock(sharingStatesLock());
    const auto found = sharingStates().find(manager);
    return found != sharingStates().end() ? found->second : SharingState();
}

// Looks the entry up instead of using operator[], which would add one: a manager that has taken
// itself out in its destructor must not come back into the table.
void noteSubstitutedGlyphs(const LayoutManager *manager, bool substituted)
{
    const std::lock_guard lock(sharingStatesLock());
    const auto found = sharingStates().find(manager);
    if (found != sharingStates().end())
        found->second.substituted = substituted;
}

// The first glyph of the first line (in glyph order) laid out into the
// container at index or a later one; fallback when there is none. Lines in
// container order are searched by halves, so that a view closing its
// containers one by one does not go through every line for each.
template <typename Lines>
qint64 firstGlyphFromContainer(const Lines &lines, bool inContainerOrder, qint32 index,
                               qint64 fallback)
{
    // Finds the first line whose container is not before index. With lines in containers 0, 0, 1,
    // 3 and index 2 that is the fourth line, as container 2 holds none.
    if (inContainerOrder) {
        const auto found =
            std::lower_bound(lines.begin(), lines.end(), index,
                             [](const auto &line, qint32 i) { return line.container < i; });
        return found != lines.end() ? found->firstGlyph : fallback;
    }
    // Halving needs sorted containers. Without that order the lines are gone through in glyph
    // order and the first match wins.
    for (const auto &line : lines)
        if (line.container >= index)
            return line.firstGlyph;
    return fallback;
}

// Set while layout is discarded for glyphs replaced (the containers as
// they were): where layout stands and what it stands on still hold.
thread_local bool discardingForReplacedGlyphs = false;

} // namespace

PLATFORM_DEFINE_CLASS(LayoutManager, [](Class &) {})

LayoutManager::LayoutManager()
{
    // Notes the thread the manager is made on. If it is later used on another one,
    // sharedLayoutSource finds no source for it and does not offer it as one.
    const std::lock_guard lock(sharingStatesLock());
    sharingStates()[this] = SharingState{QThread::currentThread(), false};
}

LayoutManager::~LayoutManager()
{
    {
        // The lock has a scope of its own, so that it is free again before the containers are
        // called below.
        const std::lock_guard lock(sharingStatesLock());
        sharingStates().erase(this);
    }
    m_backgroundTimer.reset();
    // Containers are held by shared pointers and may outlive the manager, so their pointer back to
    // it is cleared.
    for (const auto &container : m_containers)
        container->setLayoutManager(nullptr);
}

bool LayoutManager::layoutManagerOwnsFirstResponderInWindow(const Window &window) const
{
    const std::shared_ptr<Responder> first = window.firstResponder();
    if (!first)
        return false;
    // Views and the first responder are compared as Responder pointers, because a view's own
    // address may differ from that of its Responder part.
    for (const TextContainerPtr &container : m_containers)
        if (container && container->textView() &&
            static_cast<Responder *>(container->textView()) == first.get())
            return true;
    return false;
}

// layoutUntil calls the typesetter without checking it, so init has to run before any layout.
// setTypesetter keeps the pointer filled by putting a plain Typesetter in place of null.
void LayoutManager::init()
{
    Object::init();
    m_typesetter = std::make_shared<Typesetter>();
}

void LayoutManager::setTextStorage(TextStorage *storage)
{
    // The glyph arrays are emptied at once, but those of the new text are made only when
    // ensureGlyphs next runs. discardLayoutFrom also gives up lines kept from an earlier edit,
    // which belong to the old text.
    m_storage = storage;
    m_glyphsValid = false;
    m_glyphs.clear();
    m_glyphOffsets.clear();
    m_characterToGlyph.clear();
    m_glyphTextLength = 0;
    discardLayoutFrom(0);
}

// Asks fontconfig once for its match for sans-serif and keeps the font, at 12 points, for the life
// of the process; a static local is set up by one thread while others wait. When no match, no file
// name or no usable font comes back, the result is a default-made Font.
Font LayoutManager::defaultFont()
{
    static const Font font = [] {
        Font result;
        FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("sans-serif"));
        // Both substitutions have to come before FcFontMatch, which expects a pattern that has
        // gone through them.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult status = FcResultNoMatch;
        if (FcPattern *match = FcFontMatch(nullptr, pattern, &status)) {
            FcChar8 *file = nullptr;
            int index = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                if (auto found = Font::withFile(
                        QString::fromUtf8(reinterpret_cast<const char *>(file)), index, 12))
                    result = *found;
            }
            // The string in file belongs to the match, so the match may go only after the font has
            // been made from it.
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return result;
    }();
    return font;
}

// --- containers

void LayoutManager::addTextContainer(const TextContainerPtr &container)
{
    insertTextContainer(container, qint64(m_containers.size()));
}

void LayoutManager::insertTextContainer(const TextContainerPtr &container, qint64 index)
{
    if (!container)
        return;
    // An index out of range is brought to the nearer end: -1 inserts at the front, and one past
    // the size appends.
    index = std::clamp<qint64>(index, 0, qint64(m_containers.size()));
    // A container leaves its earlier manager before it joins this one. The order matters: removal
    // sets the container's manager to null, which would undo the setLayoutManager(this) below if
    // it came later.
    if (LayoutManager *previous = container->layoutManager(); previous && previous != this) {
        const auto &list = previous->m_containers;
        auto it = std::find(list.begin(), list.end(), container);
        if (it != list.end())
            previous->removeTextContainerAtIndex(it - list.begin());
    }
    m_containers.insert(m_containers.begin() + index, container);
    // The sorted index stores positions, and those from here on have shifted. It is made again at
    // the next lookup.
    m_containerIndexValid = false;
    containersMoved(qint32(index));
    container->setLayoutManager(this);
    // Layout from the first line of the container before it on is redone.
    qint64 glyph = 0;
    // Each line before index moves glyph on, so it ends at the last of them: with lines in
    // containers 0, 0, 1 and index 1 it is the second line's first glyph. discardLayoutFrom then
    // goes back to the start of that line's paragraph, which may now run on into the new
    // container.
    for (const LineEntry &line : m_lines)
        if (line.container < index)
            glyph = line.firstGlyph;
        else
            break;
    // Lines at or after the new place follow their containers up by one, so inserting at 1 turns a
    // line's container 1 into 2. This has to happen before discardLayoutFrom, which notes the
    // changed containers by these numbers.
    if (!m_lines.empty() && m_lines.back().container >= index)
        for (LineEntry &line : m_lines.edit())
            if (line.container >= index)
                ++line.container;
    if (m_extraContainer >= index)
        ++m_extraContainer;
    discardLayoutFrom(index == 0 ? 0 : glyph);
}

void LayoutManager::removeTextContainerAtIndex(qint64 index)
{
    if (index < 0 || index >= qint64(m_containers.size()))
        return;
    // Looked up before the list changes, while the lines' container numbers still agree with the
    // positions in it. The result is -1 when no line lies in this container or a later one.
    const qint64 glyph =
        firstGlyphFromContainer(m_lines, !m_linesOutOfContainerOrder, qint32(index), -1);
    m_containers[index]->setLayoutManager(nullptr);
    m_containers.erase(m_containers.begin() + index);
    m_containerIndexValid = false;
    containersMoved(qint32(index));
    // Layout may count as complete and still have to go on differently without the container. With
    // no line to go back to, m_nextGlyph is passed: it lies past the lines, so discardLayoutFrom
    // redoes just the last paragraph.
    if (glyph >= 0)
        discardLayoutFrom(glyph);
    else
        discardLayoutFrom(m_lines.empty() ? 0 : m_nextGlyph);
}

void LayoutManager::textContainerChangedGeometry(TextContainer *container)
{
    const qint32 index = indexOfTextContainer(container);
    if (index < 0)
        return;
    // Noted here even if no line stands in the container, since the discard below notes only
    // containers that lose lines.
    noteChangedContainer(index);
    // Lowered so that setLineFragment notes the containers from this one on as lines arrive in
    // them. noteLayoutCompleted sets the bound anew when layout reaches the end.
    m_emptyFromContainer = std::min(m_emptyFromContainer, index);
    discardLayoutFrom(
        firstGlyphFromContainer(m_lines, !m_linesOutOfContainerOrder, index, m_nextGlyph));
}

void LayoutManager::containersMoved(qint32 from)
{
    ++m_containerChanges;
    // Every container from there on shows something else now.
    m_emptyFromContainer = std::min(m_emptyFromContainer, from);
    for (qint32 i = std::max(from, 0); i < qint32(m_containers.size()); ++i)
        noteChangedContainer(i);
}

qint32 LayoutManager::indexOfTextContainer(const TextContainer *container) const
{
    // A reader on another thread must not rebuild the index, which the laying-out thread may be
    // using. It goes through the containers one by one instead and leaves the index as it is.
    if (!m_containerIndexValid && readsSettledLayoutOnly()) {
        for (std::size_t i = 0; i < m_containers.size(); ++i)
            if (m_containers[i].get() == container)
                return qint32(i);
        return -1;
    }
    // The index holds pairs of container address and position, sorted by address, so that a lookup
    // halves its way through instead of visiting every container for each query.
    if (!m_containerIndexValid) {
        m_containerIndex.clear();
        m_containerIndex.reserve(m_containers.size());
        for (std::size_t i = 0; i < m_containers.size(); ++i)
            m_containerIndex.emplace_back(m_containers[i].get(), qint32(i));
        std::sort(m_containerIndex.begin(), m_containerIndex.end());
        m_containerIndexValid = true;
    }
    // std::less orders pointers to unrelated objects, which a plain comparison does not promise. A
    // container that is not in the list, null included, gives -1.
    const auto found =
        std::lower_bound(m_containerIndex.begin(), m_containerIndex.end(), container,
                         [](const std::pair<const TextContainer *, qint32> &entry,
                            const TextContainer *key) { return std::less<>()(entry.first, key); });
    return found != m_containerIndex.end() && found->first == container ? found->second : -1;
}

// Gives a half-open span of line indexes. With lines in containers 0, 0, 1, 1, 1, 2, index 1 gives
// {2, 5}. When lines are out of container order the span may also hold lines of other containers,
// so callers check each line's container again. It lays nothing out: callers do that first.
std::pair<std::size_t, std::size_t> LayoutManager::lineSpanOfContainer(qint32 index) const
{
    const std::size_t count = readableLineCount();
    if (readableLinesOutOfContainerOrder()) {
        // Every line from the first to the last of the container.
        std::size_t first = count, last = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (m_lines[i].container == index) {
                first = std::min(first, i);
                last = i + 1;
            }
        // When no line was found, first is still count and last is 0, which becomes the empty span
        // {0, 0}.
        return first < last ? std::make_pair(first, last) : std::make_pair(last, last);
    }
    const LineEntry *const end = m_lines.begin() + count;
    const auto first =
        std::lower_bound(m_lines.begin(), end, index, [](const LineEntry &line, qint32 container) {
            return line.container < container;
        });
    const auto last =
        std::upper_bound(first, end, index, [](qint32 container, const LineEntry &line) {
            return container < line.container;
        });
    return {std::size_t(first - m_lines.begin()), std::size_t(last - m_lines.begin())};
}

// Takes the lines from the first that ends after the range's start up to the first that begins at
// or after its end. With lines of ten glyphs at 0, 10 and 20, glyphs 5 to 15 give {0, 2}. It
// relies on lines being in glyph order, not on their container order, and sees just what is laid
// out already.
std::pair<std::size_t, std::size_t>
LayoutManager::lineSpanOfGlyphRange(const Range &glyphRange) const
{
    const LineEntry *const end = m_lines.begin() + readableLineCount();
    const auto first = std::upper_bound(m_lines.begin(), end, glyphRange.location,
                                        [](qint64 glyph, const LineEntry &line) {
                                            return glyph < line.firstGlyph + line.glyphCount;
                                        });
    const auto last =
        std::lower_bound(first, end, glyphRange.max(), [](const LineEntry &line, qint64 glyph) {
            return line.firstGlyph < glyph;
        });
    return {std::size_t(first - m_lines.begin()), std::size_t(last - m_lines.begin())};
}

void LayoutManager::setTypesetter(std::shared_ptr<Typesetter> typesetter)
{
    m_typesetter = typesetter ? std::move(typesetter) : std::make_shared<Typesetter>();
    discardLayoutFrom(0);
}

void LayoutManager::setHyphenationFactor(float factor)
{
    // A NaN would pass through clamp and never equal the stored factor, so each call would discard
    // the whole layout. Values that are not finite become 0.
    factor = std::isfinite(factor) ? std::clamp(factor, 0.0f, 1.0f) : 0.0f;
    if (factor == m_hyphenationFactor)
        return;
    m_hyphenationFactor = factor;
    discardLayoutFrom(0);
}

void LayoutManager::setShowsInvisibleCharacters(bool on)
{
    m_showsInvisibles = on;
}

void LayoutManager::setBackgroundLayoutEnabled(bool on)
{
    // Turning it on starts nothing by itself; the next discarded layout does. Turning it off lets
    // a timer already started run one more slice, after which scheduleBackgroundLayout declines to
    // go on.
    m_backgroundLayout = on;
}

// --- invalidation

void LayoutManager::textStorageEdited(TextStorage &, unsigned mask, const Range &range,
                                      qint64 changeInLength)
{
    if (mask == 0)
        return;
    Range actual;
    // The order of these calls matters. Glyphs are remade first, because the layout call turns
    // characters into glyph positions, and actual widens the edit to whole paragraphs for the two
    // calls after it. If lines were kept by the first call, the second works on that same kept
    // stretch with glyph numbers already moved.
    invalidateGlyphsForCharacterRange(range, changeInLength, &actual);
    invalidateLayoutForCharacterRange(actual);
    invalidateDisplayForCharacterRange(actual);
    // Layout goes on at once where the edit is shown, until the line breaks
    // settle or the container after the edited one is done.
    const qint32 edited = m_nextContainer;
    // After the discard m_nextContainer is where the changed text begins. With edited at 3, layout
    // runs until it has left container 4 behind, is complete or stops making progress. Without a
    // view on the container, nothing is laid out here and the work waits for a query or the
    // background timer.
    if (m_glyphsValid && !m_layoutComplete && edited < qint32(m_containers.size()) &&
        m_containers[std::size_t(edited)]->textView())
        layoutUntil(-1, edited + 1);
    // Views showing the containers follow the text (copied: a view may
    // resize and so change the containers).
    const std::vector<TextContainerPtr> containers = m_containers;
    for (const TextContainerPtr &container : containers)
        if (TextView *view = container->textView())
            view->textStorageDidProcessEditing();
    textContainersDidChangeLayout();
}

void LayoutManager::noteChangedContainer(qint32 index)
{
    // Drops only a repeat of the last entry, which is cheap; textContainersDidChangeLayout removes
    // the other duplicates. A negative index means no container, as m_extraContainer has it when
    // there is no extra line.
    if (index >= 0 && (m_changedContainers.empty() || m_changedContainers.back() != index))
        m_changedContainers.push_back(index);
}

void LayoutManager::noteChangedLines(const SharedVector<LineEntry> &lines, std::size_t from,
                                     std::size_t to)
{
    to = std::min(to, lines.size());
    for (std::size_t i = from; i < to; ++i) {
        // Lines are in container order: only the ends of each stretch count.
        if (i > from && i + 1 < to && lines[i].container == lines[i - 1].container)
            continue;
        // For containers 4, 4, 4, 5, 5 this notes 4 at the first line and 5 at the fourth,
        // skipping the two between. The last line is looked at as well, and its repeated 5 is
        // dropped by noteChangedContainer.
        noteChangedContainer(lines[i].container);
    }
}

void LayoutManager::noteLayoutCompleted()
{
    // With lines out of order, any container may be one shown empty.
    const qint32 last = m_lines.empty() ? -1 : m_lines.back().container;
    // The first container known to show nothing. With the last line in container 2 and the extra
    // line in 3 it is 4, so a line that setLineFragment later puts into 4 or beyond gets its
    // container noted.
    m_emptyFromContainer =
        m_linesOutOfContainerOrder ? 0 : std::max(last + 1, m_extraContainer + 1);
    // The extra line is not among m_lines, so noteChangedLines misses it. When it has moved or
    // changed size, the container that showed it before and the one that holds it now are both
    // noted, and what has been told is remembered for the next comparison.
    if (m_extraContainer != m_toldExtraContainer || !(m_extraRect == m_toldExtraRect)) {
        noteChangedContainer(m_toldExtraContainer);
        noteChangedContainer(m_extraContainer);
        m_toldExtraContainer = m_extraContainer;
        m_toldExtraRect = m_extraRect;
    }
    // Kept lines not taken over by now are gone (the text ends before them,
    // or the containers are full).
    if (!m_keptLines.empty())
        dropKeptLines();
}

void LayoutManager::dropKeptLines()
{
    // Noted before the lines are cleared, as their container numbers are gone afterwards. Entries
    // before m_keptFirst are left out: they have been passed already or are stale.
    noteChangedLines(m_keptLines, m_keptFirst, m_keptLines.size());
    m_keptLines.clear();
    m_keptFirst = 0;
    m_keptHoldStalePrefix = false;
}

void LayoutManager::textContainersDidChangeLayout()
{
    if (m_changedContainers.empty())
        return;
    // The list is emptied before any view is called. What a view changes as it follows goes into a
    // fresh list for the next notice, and a nested call does not tell the same containers twice.
    std::vector<qint32> indexes;
    indexes.swap(m_changedContainers);
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // Copied: a view may change the containers as it follows.
    std::vector<TextContainerPtr> changed;
    // Containers may have been removed since their index was noted, so indexes past the end are
    // skipped.
    for (const qint32 i : indexes)
        if (i < qint32(m_containers.size()))
            changed.push_back(m_containers[std::size_t(i)]);
    for (const TextContainerPtr &container : changed)
        if (TextView *view = container->textView())
            view->textContainerDidChangeLayout();
}

void LayoutManager::scheduleChangeNotification()
{
    // One pending notice gathers all changes made until the event loop comes round. On other
    // threads none is scheduled; views there are told by whoever calls
    // textContainersDidChangeLayout.
    if (m_changeNotificationScheduled || m_changedContainers.empty() || !onApplicationThread())
        return;
    m_changeNotificationScheduled = true;
    // The weak pointer lets the manager go before the timer fires. The flag is cleared before the
    // views are called, so that changes they cause can schedule another notice.
    std::weak_ptr<Object> weak = weak_from_this();
    QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
        if (auto self = std::static_pointer_cast<LayoutManager>(weak.lock())) {
            self->m_changeNotificationScheduled = false;
            self->textContainersDidChangeLayout();
        }
    });
}

void LayoutManager::invalidateGlyphsForCharacterRange(const Range &range, qint64 changeInLength,
                                                      Range *actualCharacterRange)
{
    if (!m_storage) {
        if (actualCharacterRange)
            *actualCharacterRange = Range();
        return;
    }
    // The range is in the text as it stands after the edit. It is lengthened by one character and
    // cut at the text's end: {9, 1} in a text of 10 characters stays {9, 1}, while {3, 1} becomes
    // {3, 2}.
    const qint64 length = m_storage->length();
    // The whole paragraphs around the change, and the one after it (an
    // inserted paragraph end splits the paragraph that follows).
    const Range around(std::clamp<qint64>(range.location, 0, length),
                       std::clamp<qint64>(range.length + 1, 0,
                                          length - std::clamp<qint64>(range.location, 0, length)));
    const Range paragraphs = length > 0 ? m_storage->paragraphRangeForRange(around) : Range(0, 0);
    if (actualCharacterRange)
        *actualCharacterRange = paragraphs;
    // Without valid glyphs there is nothing to patch, as ensureGlyphs will make them all. The
    // caller still gets the range of paragraphs.
    if (!m_glyphsValid)
        return;
    const qint64 oldLength = m_glyphTextLength;
    // Where the same paragraphs ended in the old text: if they now end at 25 and five characters
    // were inserted, they ended at 20.
    const qint64 oldEnd = paragraphs.max() - changeInLength;
    // The old arrays can be patched only if the old length plus this change gives the present
    // length and the paragraphs fit into the old text. If not, the arrays describe some other
    // text, and everything is dropped to be made afresh.
    if (oldEnd < paragraphs.location || oldEnd > oldLength || paragraphs.location > oldLength ||
        oldLength + changeInLength != length) {
        m_glyphsValid = false;
        m_glyphs.clear();
        m_glyphOffsets.clear();
        m_characterToGlyph.clear();
        discardLayoutFrom(0);
        return;
    }
    const qint64 oldGlyphCount = m_glyphs.size();
    // Both lookups use the character map of the old text and so must come before it is patched.
    // oldEnd may equal oldLength, for which the map has an entry of its own.
    const qint64 firstGlyph = glyphOfCharacter(paragraphs.location);
    const qint64 endGlyph = glyphOfCharacter(oldEnd);
    GeneratedGlyphs generated;
    generateGlyphs(paragraphs.location, paragraphs.max(), firstGlyph, generated);
    const auto &fresh = generated.glyphs;

    // The glyphs of the paragraphs are replaced; those after them keep their
    // place relative to the end, and so need no change.
    replaceGlyphOffsets(firstGlyph, endGlyph, oldGlyphCount,
                        generated.withOffsets ? generated.offsets.data() : nullptr,
                        qint64(fresh.size()));
    // The two functions turn an entry from a place counted from the end into one counted from the
    // start, and back. Character 30 in a text of 40 is -10 from the end; when the text grows to 45
    // it is still -10 and now means 35. They use the old length because the entries they meet
    // belong to the old text.
    m_glyphs.replace(
        firstGlyph, endGlyph - firstGlyph, fresh.data(), qint64(fresh.size()),
        [oldLength](GlyphEntry &glyph) { glyph.character += qint32(oldLength); },
        [oldLength](GlyphEntry &glyph) { glyph.character -= qint32(oldLength); });
    // Gives each character the last new glyph that begins at or before it, so the characters of a
    // ligature share one glyph. Glyphs beginning at characters 0, 2 and 3 give the map 0, 0, 1, 2,
    // each moved up by firstGlyph. The glyphs have to be ordered by character, as g does not go
    // back.
    std::vector<qint32> map(std::size_t(paragraphs.length));
    qint64 g = 0;
    for (qint64 c = 0; c < paragraphs.length; ++c) {
        while (g + 1 < qint64(fresh.size()) && fresh[g + 1].character <= paragraphs.location + c)
            ++g;
        map[std::size_t(c)] = qint32(firstGlyph + g);
    }
    m_characterToGlyph.replace(
        paragraphs.location, oldEnd - paragraphs.location, map.data(), qint64(map.size()),
        [oldGlyphCount](qint32 &glyph) { glyph += qint32(oldGlyphCount); },
        [oldGlyphCount](qint32 &glyph) { glyph -= qint32(oldGlyphCount); });
    // Set before the layout is invalidated, because discardLayoutFrom compares it with the
    // storage's length before it looks anything up. The glyph numbers passed next are the old
    // ones, which the lines still carry; the difference in count moves the later lines.
    m_glyphTextLength = length;
    invalidateLayoutForReplacedGlyphs(firstGlyph, endGlyph,
                                      qint64(fresh.size()) - (endGlyph - firstGlyph));
}

void LayoutManager::invalidateLayoutForCharacterRange(const Range &range,
                                                      Range *actualCharacterRange)
{
    if (actualCharacterRange)
        *actualCharacterRange = range;
    // A glyph map that does not fit the text cannot tell which lines the range is on, so the whole
    // layout goes.
    if (!m_glyphsValid || m_glyphTextLength != (m_storage ? m_storage->length() : 0)) {
        discardLayoutFrom(0);
        return;
    }
    // Lines after the range's glyphs are kept.
    const Range glyphs = glyphRangeForCharacterRange(range);
    invalidateLayoutForReplacedGlyphs(glyphs.location, glyphs.max(), 0);
}

// Gathers where layout stands into one value, so that kept lines can carry the end that belongs to
// them. restoreLayoutEnd is its counterpart: a field added to one has to be added to the other, or
// taking over kept lines would mix the states of two layouts.
LayoutManager::LayoutEnd LayoutManager::currentLayoutEnd() const
{
    LayoutEnd end;
    end.nextGlyph = m_nextGlyph;
    end.nextContainer = m_nextContainer;
    end.nextY = m_nextY;
    end.resumeParagraphStart = m_resumeParagraphStart;
    end.resumeParagraphContainer = m_resumeParagraphContainer;
    end.resumeParagraphY = m_resumeParagraphY;
    end.complete = m_layoutComplete;
    end.extraRect = m_extraRect;
    end.extraUsedRect = m_extraUsedRect;
    end.extraContainer = m_extraContainer;
    return end;
}

void LayoutManager::restoreLayoutEnd(const LayoutEnd &end)
{
    m_nextGlyph = end.nextGlyph;
    m_nextContainer = end.nextContainer;
    m_nextY = end.nextY;
    m_resumeParagraphStart = end.resumeParagraphStart;
    m_resumeParagraphContainer = end.resumeParagraphContainer;
    m_resumeParagraphY = end.resumeParagraphY;
    m_layoutComplete = end.complete;
    m_extraRect = end.extraRect;
    m_extraUsedRect = end.extraUsedRect;
    m_extraContainer = end.extraContainer;
}

void LayoutManager::invalidateLayoutForReplacedGlyphs(qint64 firstGlyph, qint64 oldEndGlyph,
                                                      qint64 glyphDelta)
{
    // The lines kept are one unbroken stretch of the last layout after the
    // replaced glyphs, up to where that layout had got: the layout's own
    // lines when it reaches past the replaced glyphs, else the lines kept at
    // an earlier edit. They stay where they are (no copy of a long text's
    // lines on each edit): only their glyph indexes move.
    const ArraysMoving moving(*this);
    struct ReplacedGlyphs
    {
        // The flag stands for the whole call, early returns included. While it is set,
        // discardLayoutFrom may leave every line in place if the replaced glyphs lie beyond all
        // that is laid out.
        ReplacedGlyphs() { discardingForReplacedGlyphs = true; }
        ~ReplacedGlyphs() { discardingForReplacedGlyphs = false; }
    } const replaced;
    // True when layout has not yet gone past the replaced glyphs since an earlier edit but lines
    // kept then remain, as when typing goes faster than layout. The stretch to keep is then looked
    // for among those lines.
    const bool fromKept = m_nextGlyph <= oldEndGlyph && m_keptFirst < m_keptLines.size();
    const SharedVector<LineEntry> &source = fromKept ? m_keptLines : m_lines;
    LayoutEnd end = fromKept ? m_keptEnd : currentLayoutEnd();
    // That layout had not reached the end of the replaced glyphs, so there is no line after them
    // to keep.
    if (end.nextGlyph < oldEndGlyph) {
        discardLayoutFrom(firstGlyph);
        return;
    }
    // Finds the first line that begins at or after the replaced glyphs and whose paragraph does so
    // too, since a paragraph they touch must be broken into lines again. With paragraphs at 0, 50
    // and 90 and an old end of 60, the stretch begins at 90.
    const std::size_t from = std::size_t(
        std::lower_bound(source.begin() + std::ptrdiff_t(fromKept ? m_keptFirst : 0), source.end(),
                         oldEndGlyph,
                         [](const LineEntry &line, qint64 glyph) {
                             return line.paragraphStart < glyph || line.firstGlyph < glyph;
                         }) -
        source.begin());
    end.nextGlyph += glyphDelta;
    // The paragraph to resume from moves only if it lies after the replaced glyphs; one before
    // them keeps its number.
    if (end.resumeParagraphStart >= oldEndGlyph)
        end.resumeParagraphStart += glyphDelta;
    if (fromKept) {
        // The kept lines before the stretch are dropped; the stretch goes on
        // unchanged, kept aside while the layout before it is redone.
        noteChangedLines(m_keptLines, m_keptFirst, from);
        // Taken out first because discardLayoutFrom drops whatever is in m_keptLines and notes its
        // containers as changed. Afterwards the array is put back as it was, with m_keptFirst
        // moved on to the new start of the stretch.
        SharedVector<LineEntry> kept = std::move(m_keptLines);
        const bool stalePrefix = m_keptHoldStalePrefix;
        m_keptLines.clear();
        m_keptFirst = 0;
        discardLayoutFrom(firstGlyph);
        m_keptLines = std::move(kept);
        m_keptFirst = from;
        m_keptHoldStalePrefix = stalePrefix;
    } else {
        discardLayoutFrom(firstGlyph, from);
    }
    if (m_keptFirst >= m_keptLines.size()) {
        m_keptLines.clear();
        m_keptFirst = 0;
        m_keptHoldStalePrefix = false;
        return;
    }
    // Lines before m_keptFirst are left alone. In the stretch both the line's and its paragraph's
    // first glyph move: with three glyphs added, a line at 90 goes to 93. adoptKeptLayout compares
    // both with m_nextGlyph, so one left behind would keep the lines from ever fitting.
    if (glyphDelta != 0) {
        std::vector<LineEntry> &kept = m_keptLines.edit();
        for (auto line = kept.begin() + std::ptrdiff_t(m_keptFirst); line != kept.end(); ++line) {
            line->firstGlyph += glyphDelta;
            line->paragraphStart += glyphDelta;
        }
    }
    m_keptEnd = end;
}

bool LayoutManager::adoptKeptLayout()
{
    // Lines layout has gone past are gone from where they were.
    const std::size_t passed = m_keptFirst;
    // New layout has already covered the glyphs of these kept lines, so they can no longer be
    // taken over. Their containers are noted, as what they showed may have changed.
    while (m_keptFirst < m_keptLines.size() && m_keptLines[m_keptFirst].firstGlyph < m_nextGlyph)
        ++m_keptFirst;
    noteChangedLines(m_keptLines, passed, m_keptFirst);
    if (m_keptFirst >= m_keptLines.size()) {
        m_keptLines.clear();
        m_keptFirst = 0;
        m_keptHoldStalePrefix = false;
        return false;
    }
    const LineEntry &line = m_keptLines[m_keptFirst];
    // The stretch is taken over only where layout is about to begin the same paragraph at the same
    // glyph, container and height, for the kept rects hold only there. If the paragraph stood at
    // height 120 and layout is now at 134, the typesetter goes on and the next step tries again.
    // The small tolerance takes up rounding in summed heights.
    if (line.firstGlyph != m_nextGlyph || line.paragraphStart != line.firstGlyph ||
        line.paragraphContainer != m_nextContainer || std::abs(line.paragraphY - m_nextY) > 1e-6)
        return false;
    const ArraysMoving moving(*this);
    if (m_keptHoldStalePrefix) {
        // The kept lines sit in the last layout's own array, after its stale
        // lines: those make room for the lines laid out since.
        const std::size_t have = m_lines.size(), stale = m_keptFirst;
        // Makes the stale front part exactly as long as the new lines, then copies those over it.
        // With 10 new lines and 14 stale ones four entries are erased; with 14 new and 10 stale
        // four empty ones are inserted before the first kept line.
        std::vector<LineEntry> &kept = m_keptLines.edit();
        const auto at = kept.begin();
        if (have < stale)
            kept.erase(at + std::ptrdiff_t(have), at + std::ptrdiff_t(stale));
        else if (have > stale)
            kept.insert(at + std::ptrdiff_t(stale), have - stale, LineEntry());
        std::copy(m_lines.begin(), m_lines.end(), kept.begin());
        m_lines.swap(m_keptLines);
    } else {
        m_lines.edit().insert(m_lines.edit().end(),
                              m_keptLines.begin() + std::ptrdiff_t(m_keptFirst), m_keptLines.end());
    }
    m_keptLines.clear();
    m_keptFirst = 0;
    m_keptHoldStalePrefix = false;
    // Layout now stands where the earlier layout had got to, with the glyph numbers already moved.
    // If that was the end of the text the typesetter does not run again, so completion has to be
    // noted here.
    restoreLayoutEnd(m_keptEnd);
    if (m_layoutComplete)
        noteLayoutCompleted();
    return true;
}

void LayoutManager::discardLayoutFrom(qint64 glyphIndex, std::size_t keepFrom)
{
    const ArraysMoving moving(*this);
    // One stretch can be kept at a time, so an earlier one is given up here. A caller that still
    // wants it takes it out beforehand, as invalidateLayoutForReplacedGlyphs does.
    dropKeptLines();
    m_layoutComplete = false;
    m_extraRect = Rect();
    m_extraUsedRect = Rect();
    m_extraContainer = -1;
    // Back to the first line of the paragraph holding the glyph (the last
    // paragraph laid out when the glyph lies beyond it: it may have grown).
    if (m_lines.empty()) {
        m_linesOutOfContainerOrder = false;
        m_nextGlyph = 0;
        m_nextContainer = 0;
        m_nextY = 0;
        scheduleBackgroundLayout();
        return;
    }
    // Whether layout stops at the start of a paragraph, none of it laid out.
    const auto standsBetweenParagraphs = [this] {
        // The storage is asked only while the glyphs fit its text and m_nextGlyph names a real
        // glyph other than the first. Otherwise the lookup below could use a map made for another
        // text.
        if (!m_storage || !m_glyphsValid || m_nextGlyph <= 0 ||
            m_nextGlyph >= qint64(m_glyphs.size()) || m_glyphTextLength != m_storage->length())
            return false;
        // An empty range gives the paragraph around a position, which starts at that position only
        // at a paragraph's beginning. With paragraphs at 0 and 12, character 12 gives true;
        // character 15 gives a start of 12 and so false.
        const qint64 character = characterOfGlyph(m_nextGlyph);
        return character > 0 &&
               m_storage->paragraphRangeForRange(Range(character, 0)).location == character;
    };
    if (discardingForReplacedGlyphs && glyphIndex >= m_nextGlyph && standsBetweenParagraphs()) {
        // Nothing laid out holds the replaced glyphs, and a paragraph that
        // grew into them begins before them: every line stays, and layout
        // goes on from where it stands. Going back to the last paragraph
        // would take back lines another thread may be reading (two fields
        // of a paragraph not laid out again yet get their numbers one
        // after the other).
        scheduleBackgroundLayout();
        return;
    }
    const std::size_t count = m_lines.size();
    keepFrom = std::min(keepFrom, count);
    // The line to go back to is the one holding the glyph, looked for before keepFrom only. If
    // there is none it is the line just before the kept stretch, or the last line when nothing is
    // to be kept.
    std::size_t keep = count - 1;
    auto holding = std::upper_bound(m_lines.begin(), m_lines.begin() + std::ptrdiff_t(keepFrom),
                                    glyphIndex, [](qint64 glyph, const LineEntry &line) {
                                        return glyph < line.firstGlyph + line.glyphCount;
                                    });
    if (holding != m_lines.begin() + std::ptrdiff_t(keepFrom))
        keep = std::size_t(holding - m_lines.begin());
    else if (keepFrom < count)
        keep = keepFrom > 0 ? keepFrom - 1 : 0;
    // All lines of a paragraph carry the same paragraphStart, so this walks back to the first of
    // them. With starts 0, 0, 40, 40 and keep at 3 it stops at 2. Layout resumes with the
    // container and height noted for that paragraph, not with those of the line found.
    const qint64 paragraphStart = m_lines[keep].paragraphStart;
    while (keep > 0 && m_lines[keep - 1].paragraphStart == paragraphStart)
        --keep;
    m_nextGlyph = m_lines[keep].paragraphStart;
    m_nextContainer = m_lines[keep].paragraphContainer;
    m_nextY = m_lines[keep].paragraphY;
    keepFrom = std::max(keepFrom, keep);
    // Lines between the resume point and the kept stretch vanish, so their containers are noted
    // while the lines are still there.
    noteChangedLines(m_lines, keep, keepFrom);
    if (keepFrom < count) {
        // Lines from keepFrom on are kept to be taken over: the shorter of
        // the two parts is copied.
        if (keep < count - keepFrom) {
            // With 10000 lines, keep at 20 and keepFrom at 30, just 20 lines are copied. The old
            // array becomes m_keptLines as it is, its first 30 entries stale, and m_keptFirst says
            // where the stretch begins. adoptKeptLayout writes over that stale part later.
            SharedVector<LineEntry> before(
                std::vector<LineEntry>(m_lines.begin(), m_lines.begin() + std::ptrdiff_t(keep)));
            m_keptLines = std::move(m_lines);
            m_lines = std::move(before);
            m_keptHoldStalePrefix = true;
        } else {
            m_keptLines = SharedVector<LineEntry>(
                std::vector<LineEntry>(m_lines.begin() + std::ptrdiff_t(keepFrom), m_lines.end()));
            m_lines.truncate(keep);
            // The copy begins with the first kept line, so m_keptFirst becomes 0 below.
            keepFrom = 0;
            m_keptHoldStalePrefix = false;
        }
        m_keptFirst = keepFrom;
    } else {
        m_lines.truncate(keep);
    }
    if (m_lines.empty())
        m_linesOutOfContainerOrder = false;
    scheduleBackgroundLayout();
}

void LayoutManager::scheduleBackgroundLayout()
{
    // Runs on the application thread only, with a text to lay out, and with one pending slice at a
    // time however often layout is discarded.
    if (!m_backgroundLayout || m_backgroundScheduled || !onApplicationThread() || !m_storage)
        return;
    m_backgroundScheduled = true;
    // A timer rather than a posted call: the repaint an edit posted goes
    // first.
    if (!m_backgroundTimer) {
        // The timer is made once and started again for each slice. It holds a weak pointer: the
        // manager owns the timer, so a strong one would keep the manager alive for good.
        m_backgroundTimer = std::make_unique<QTimer>();
        m_backgroundTimer->setSingleShot(true);
        m_backgroundTimer->setInterval(0);
        std::weak_ptr<Object> weak = weak_from_this();
        QObject::connect(m_backgroundTimer.get(), &QTimer::timeout, [weak] {
            if (auto self = std::static_pointer_cast<LayoutManager>(weak.lock()))
                self->layOutInBackground();
        });
    }
    m_backgroundTimer->start();
}

void LayoutManager::layOutInBackground()
{
    // Cleared first, so that a discard during the slice, or the last line here, can start the
    // timer again.
    m_backgroundScheduled = false;
    if (m_layoutComplete || !m_storage)
        return;
    // Held: a view told of the change may let the last owner go.
    const auto self = shared_from_this();
    // One slice of a few milliseconds, then yield to events.
    ensureGlyphs();
    // Works in steps of about 2000 glyphs and looks at the clock between them, so a slice takes at
    // least one step and may overrun its four milliseconds by one. The target may equal the glyph
    // count, which lets the final step run when all glyphs have lines but layout is not yet marked
    // complete.
    QElapsedTimer slice;
    slice.start();
    do {
        const qint64 target = std::min<qint64>(m_nextGlyph + 2000, qint64(m_glyphs.size()));
        layoutUntil(target, -1);
    } while (!m_layoutComplete && slice.elapsed() < 4);
    textContainersDidChangeLayout();
    if (!m_layoutComplete)
        scheduleBackgroundLayout();
}

// --- glyph generation

quint16 LayoutManager::fontIndex(const Font &font)
{
    // Glyphs hold this index instead of the font, so an entry must keep its place as long as
    // glyphs refer to it. New fonts are added at the end.
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].font == font)
            return quint16(i);
    FontEntry entry;
    entry.font = font;
    entry.hb = FontCache::shared().hbFont(font);
    // Turns font units into points: at 12 points and 2048 units per em the scale is 12/2048, so an
    // advance of 1024 units is 6 points. The max keeps a font without a known em size from
    // dividing by zero.
    entry.scale = font.pointSize() / std::max(1, FontCache::shared().unitsPerEm(font));
    // Readers are held back only when the array is full and push_back will move it to new memory.
    // With room to spare the entries they read stay where they are.
    const ArraysMoving moving(*this, m_fonts.size() == m_fonts.capacity());
    m_fonts.push_back(entry);
    return quint16(m_fonts.size() - 1);
}

namespace {

// The arrays of a long text are large and new: the first touch of each page
// is a fault. Huge pages under them make that one fault per 2 MiB rather
// than per 4 KiB (the kernel decides; nothing changes when it declines).
void adviseHugePages(const void *data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    // Arrays of less than 8 MiB are left alone, as are null ones.
    if (!data || bytes < 4 * huge)
        return;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the end down to whole huge pages, so that the advice does not
    // reach into memory beside the array. An array from 3 to 13 MiB is advised from 4 to 12 MiB.
    const std::uintptr_t begin = (start + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (start + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data)
    Q_UNUSED(bytes)
#endif
}

} // namespace

// Arrays reserved for a long text's glyphs and their map ahead of its first
// layout, with their room, which the shaping started ahead gets ready.
struct LayoutManager::GlyphsAhead
{
    // Weak, so that a text let go before its layout is not kept alive. It also keeps a new text at
    // the same address from being taken for the old one.
    std::weak_ptr<const Object> storage;
    // The length when the shaping was started. takeGlyphsAhead refuses the arrays if the text has
    // another length by then.
    qint64 length = 0;
    GapArray<GlyphEntry>::Vector glyphs;
    GapArray<qint32>::Vector map;
    // Made over the memory of the two arrays above. Being declared after them it is destroyed
    // before them, and the shaping, declared last, goes before it.
    std::unique_ptr<GlyphRoom> room;
    // Let go first: its threads may be getting the room ready.
    std::shared_ptr<void> shaping;
};

// Never freed, as the shaping's own list.
StartedAhead<LayoutManager::GlyphsAhead> &LayoutManager::glyphsAhead()
{
    static auto *const list = new StartedAhead<GlyphsAhead>;
    return *list;
}

std::shared_ptr<void> LayoutManager::makeGlyphsAhead(const TextStorage &storage)
{
    const qint64 length = storage.length();
    auto ahead = std::make_unique<GlyphsAhead>();
    ahead->storage = storage.weak_from_this();
    ahead->length = length;
    // Only room is reserved, no entry made. The map takes one more than the text's length, for the
    // entry that stands for its end.
    ahead->map.reserve(GapArray<qint32>::roomFor(length + 1));
    adviseHugePages(ahead->map.data(), ahead->map.capacity() * sizeof(qint32));
    ahead->glyphs.reserve(GapArray<GlyphEntry>::roomFor(length));
    adviseHugePages(ahead->glyphs.data(), ahead->glyphs.capacity() * sizeof(GlyphEntry));
    // Made after both arrays have their room, as it takes their addresses, and before the shaping
    // starts, which is handed the room. The arrays must not grow until the shaping has been let
    // go.
    ahead->room = std::make_unique<GlyphRoom>(ahead->glyphs.data(), ahead->glyphs.capacity(),
                                              sizeof(GlyphEntry), ahead->map.data(),
                                              ahead->map.capacity(), sizeof(qint32));
    ahead->shaping = GlyphGenerator::shapeAhead(storage, ahead->room.get());
    // If no shaping was started the reserved arrays are let go too, and ensureGlyphs reserves its
    // own when the text is laid out.
    if (!ahead->shaping)
        return nullptr;
    return glyphsAhead().keep(std::move(ahead));
}

std::unique_ptr<LayoutManager::GlyphsAhead>
LayoutManager::takeGlyphsAhead(const TextStorage *storage, qint64 length)
{
    if (!storage)
        return nullptr;
    // Both the storage and the length have to match. No match gives null, and ensureGlyphs then
    // starts from nothing.
    return glyphsAhead().take([storage, length](const GlyphsAhead &ahead) {
        return ahead.storage.lock().get() == storage && ahead.length == length;
    });
}

void LayoutManager::ensureGlyphs()
{
    static_assert(sizeof(GlyphEntry) <= 24, "a glyph takes 24 bytes of a long text's memory");
    // A reader of settled layout must not make glyphs: the arrays belong to the thread that lays
    // out. openToSettledReaders has them made before it lets readers in.
    if (m_glyphsValid || readsSettledLayoutOnly())
        return;
    // Another manager of the same text may have the glyphs already. Passing false asks for glyphs
    // alone, so its containers and typesetter need not match.
    if (const LayoutManager *source = sharedLayoutSource(false)) {
        takeOverLayoutOf(*source, false);
        return;
    }
    const qint64 length = m_storage ? m_storage->length() : 0;
    // With room for the gap the first edits (and ligatures split at line
    // ends) open, so that a long text's arrays are not made twice.
    GeneratedGlyphs generated;
    auto &glyphs = generated.glyphs;
    // Reserved before the glyphs are made, so that the threads shaping a
    // long text may get its room ready too; reserved ahead (with the
    // shaping) when the text's shaping started ahead of its layout.
    GapArray<qint32>::Vector map;
    std::unique_ptr<GlyphsAhead> ahead = takeGlyphsAhead(m_storage, length);
    if (ahead) {
        // Moving hands the memory on without copying, so the room made ahead still refers to the
        // arrays filled here.
        glyphs = std::move(ahead->glyphs);
        map = std::move(ahead->map);
    } else {
        map.reserve(GapArray<qint32>::roomFor(length + 1));
        adviseHugePages(map.data(), map.capacity() * sizeof(qint32));
    }
    if (length > 0) {
        if (!ahead) {
            glyphs.reserve(GapArray<GlyphEntry>::roomFor(length));
            adviseHugePages(glyphs.data(), glyphs.capacity() * sizeof(GlyphEntry));
        }
        GlyphRoom room(glyphs.data(), glyphs.capacity(), sizeof(GlyphEntry), map.data(),
                       map.capacity(), sizeof(qint32));
        const GlyphRoom::Scope scope(ahead ? *ahead->room : room);
        generateGlyphs(0, length, 0, generated);
    }
    // Its threads are done with the room.
    ahead.reset();
    // Every entry is written below (the room is not cleared first).
    map.resize(std::size_t(length + 1));
    // One pass over glyphs and characters together, in the same way as for an edited paragraph in
    // invalidateGlyphsForCharacterRange.
    qint64 g = 0;
    for (qint64 c = 0; c < length; ++c) {
        while (g + 1 < qint64(glyphs.size()) && glyphs[g + 1].character <= c)
            ++g;
        map[c] = qint32(g);
    }
    // The extra entry maps the end of the text to the end of the glyphs, so that a range reaching
    // the end needs no special case. An empty text has a map of this one entry, 0.
    map[length] = qint32(glyphs.size());
    m_glyphs.assign(std::move(glyphs));
    // An empty offsets array means that no glyph has an offset, which saves the whole array for a
    // text without any.
    if (!generated.withOffsets)
        m_glyphOffsets.clear();
    else
        m_glyphOffsets.assign(std::move(generated.offsets));
    m_characterToGlyph.assign(std::move(map));
    m_glyphTextLength = length;
    m_glyphsValid = true;
    noteSubstitutedGlyphs(this, false);
}

void LayoutManager::setGlyphGenerator(GlyphGeneratorPtr generator)
{
    // Null brings back the shared generator, see glyphGenerator. Glyphs and layout go, as another
    // generator may give other glyphs for the same text.
    m_glyphGenerator = std::move(generator);
    m_glyphsValid = false;
    m_glyphs.clear();
    m_glyphOffsets.clear();
    m_characterToGlyph.clear();
    m_glyphTextLength = 0;
    discardLayoutFrom(0);
}

GlyphGeneratorPtr LayoutManager::glyphGenerator() const
{
    // Returned by value, so that a caller holding it keeps the generator alive even if
    // setGlyphGenerator replaces it meanwhile.
    return m_glyphGenerator ? m_glyphGenerator : GlyphGenerator::sharedGlyphGenerator();
}

void LayoutManager::generateGlyphs(qint64 start, qint64 end, qint64 firstGlyph,
                                   GeneratedGlyphs &out)
{
    // While this stands, insertGlyphs and setIntAttribute write to out instead of the manager's
    // own glyphs. Its destructor ends that however the generator returns, after which insertGlyphs
    // ignores calls again.
    struct Target
    {
        LayoutManager &manager;
        Target(LayoutManager &m, GeneratedGlyphs &out, qint64 first) : manager(m)
        {
            manager.m_generating = &out;
            manager.m_generatingFirstGlyph = first;
        }
        ~Target() { manager.m_generating = nullptr; }
    } target(*this, out, firstGlyph);
    // Both indexes are passed by address for the generator to move on; their final values are not
    // used here.
    qint64 glyphIndex = firstGlyph;
    qint64 characterIndex = start;
    // Held: the generator may be replaced while it works.
    const GlyphGeneratorPtr generator = glyphGenerator();
    generator->generateGlyphsForGlyphStorage(*this, end - start, &glyphIndex, &characterIndex);
}

void LayoutManager::insertGlyphs(const GeneratedGlyph *glyphs, qint64 length, qint64 glyphIndex,
                                 qint64, const Font &font)
{
    // Glyphs come in only while they are being generated.
    if (!m_generating || length <= 0)
        return;
    auto &out = m_generating->glyphs;
    // glyphIndex counts through the whole text, while the output begins at m_generatingFirstGlyph:
    // with 100 as the first, glyph 120 goes to place 20. Indexes outside the output are brought to
    // its nearer end.
    const qint64 at =
        std::clamp<qint64>(glyphIndex - m_generatingFirstGlyph, 0, qint64(out.size()));
    // Glyphs outgrowing their reserved room move: the threads shaping
    // them get it ready no more.
    if (out.size() + std::size_t(length) > out.capacity())
        if (GlyphRoom *const room = GlyphRoom::current())
            room->letGoOfGlyphs();
    const quint16 face = fontIndex(font);
    // Gathers the bits of all offsets, which stay 0 only if each is plain zero, so one test after
    // the loop replaces one for each glyph. A negative zero has its sign bit set and counts as an
    // offset, which costs no more than the array.
    quint32 offsetBits = 0;
    if (at == qint64(out.size())) {
        // Glyphs come in text order: each is made once, at the end (the
        // room is not cleared first, see GapAllocator). Whether one has
        // offsets is seen on the way.
        out.resize(out.size() + std::size_t(length));
        GlyphEntry *const entries = out.data() + at;
        for (qint64 i = 0; i < length; ++i) {
            entries[i] = GlyphEntry::from(glyphs[i], face);
            offsetBits |= std::bit_cast<quint32>(glyphs[i].offsetX) |
                          std::bit_cast<quint32>(glyphs[i].offsetY);
        }
    } else {
        out.insert(out.begin() + std::ptrdiff_t(at), static_cast<std::size_t>(length),
                   GlyphEntry());
        for (qint64 i = 0; i < length; ++i) {
            out[std::size_t(at + i)] = GlyphEntry::from(glyphs[i], face);
            offsetBits |= std::bit_cast<quint32>(glyphs[i].offsetX) |
                          std::bit_cast<quint32>(glyphs[i].offsetY);
        }
    }
    // While neither this batch nor an earlier one has an offset, no array is made.
    if (offsetBits == 0 && !m_generating->withOffsets)
        return;
    // The offsets are made when the first glyph that has one comes in, with
    // the room the glyphs were given; the glyphs before it have none.
    auto &offsets = m_generating->offsets;
    // out already holds the new glyphs, so the earlier ones number its size less length: with 500
    // glyphs of which 20 are new, 480 empty offsets are put in first.
    if (!m_generating->withOffsets) {
        m_generating->withOffsets = true;
        offsets.reserve(out.capacity());
        offsets.resize(out.size() - std::size_t(length), GlyphOffset());
    }
    // Once there are offsets, each batch adds its own at the same place as its glyphs, zeros
    // included, so that both arrays keep the same length and order.
    offsets.insert(offsets.begin() + std::ptrdiff_t(at), static_cast<std::size_t>(length),
                   GlyphOffset());
    for (qint64 i = 0; i < length; ++i)
        offsets[std::size_t(at + i)] = GlyphOffset{glyphs[i].offsetX, glyphs[i].offsetY};
}

void LayoutManager::replaceGlyphOffsets(qint64 firstGlyph, qint64 oldEndGlyph, qint64 oldGlyphCount,
                                        const GlyphOffset *offsets, qint64 count)
{
    // Neither the old glyphs nor the new ones have offsets, so the array may stay empty.
    if (!offsets && m_glyphOffsets.empty())
        return;
    if (m_glyphOffsets.empty()) {
        // The first glyphs with offsets: the others get theirs, none.
        GapArray<GlyphOffset>::Vector none;
        // The replacement below is given in old glyph numbers, so the array first has to be as
        // long as the old glyphs were.
        none.reserve(GapArray<GlyphOffset>::roomFor(oldGlyphCount));
        none.resize(std::size_t(oldGlyphCount), GlyphOffset());
        m_glyphOffsets.assign(std::move(none));
    }
    // An offset holds no place in the text, so nothing needs converting where a character index
    // would, and this function does nothing.
    const auto keep = [](GlyphOffset &) {};
    if (offsets) {
        m_glyphOffsets.replace(firstGlyph, oldEndGlyph - firstGlyph, offsets, count, keep, keep);
        return;
    }
    // The new glyphs have no offsets but others do. They get empty ones, which keeps the array in
    // step with m_glyphs.
    const std::vector<GlyphOffset> none(static_cast<std::size_t>(count));
    m_glyphOffsets.replace(firstGlyph, oldEndGlyph - firstGlyph, none.data(), count, keep, keep);
}

void LayoutManager::setIntAttribute(int attribute, int value, qint64 glyphIndex)
{
    GlyphEntry *entry = nullptr;
    // During generation the index is taken relative to the first glyph being made and reaches the
    // output only. At other times it names one of the manager's own glyphs. An index outside
    // either is ignored.
    if (m_generating) {
        const qint64 at = glyphIndex - m_generatingFirstGlyph;
        if (at >= 0 && at < qint64(m_generating->glyphs.size()))
            entry = &m_generating->glyphs[std::size_t(at)];
    } else if (m_glyphsValid && glyphIndex >= 0 && glyphIndex < m_glyphs.size()) {
        entry = &m_glyphs.mutableAt(glyphIndex);
    }
    if (!entry)
        return;
    // The level is clamped to 0 to 125, so it fits its eight bits. Flags are replaced as a whole,
    // not added to those already set.
    if (attribute == GlyphAttributeBidiLevel)
        entry->level = quint8(std::clamp(value, 0, 125));
    else if (attribute == GlyphAttributeFlags)
        entry->flags = quint8(value);
}

AttributedString *LayoutManager::attributedString() const
{
    return m_storage;
}

// --- glyph queries

qint64 LayoutManager::numberOfGlyphs()
{
    ensureGlyphs();
    return qint64(m_glyphs.size());
}

bool LayoutManager::isValidGlyphIndex(qint64 glyphIndex)
{
    return glyphIndex >= 0 && glyphIndex < numberOfGlyphs();
}

quint32 LayoutManager::glyphAtIndex(qint64 glyphIndex)
{
    if (!isValidGlyphIndex(glyphIndex))
        return NullGlyph;
    // A hidden glyph reads as NullGlyph whatever its entry holds, so callers need not look at the
    // flags.
    return (m_glyphs[glyphIndex].flags & GlyphHidden) ? NullGlyph : m_glyphs[glyphIndex].glyph;
}

qint64 LayoutManager::characterIndexForGlyphAtIndex(qint64 glyphIndex)
{
    ensureGlyphs();
    if (glyphIndex < 0)
        return 0;
    // Any index past the last glyph gives the text's length, so the end of the glyphs maps to the
    // end of the text. glyphIndexForCharacterAtIndex does the same the other way round.
    if (glyphIndex >= qint64(m_glyphs.size()))
        return m_storage ? m_storage->length() : 0;
    return characterOfGlyph(glyphIndex);
}

qint64 LayoutManager::glyphIndexForCharacterAtIndex(qint64 characterIndex)
{
    ensureGlyphs();
    if (characterIndex < 0)
        return 0;
    if (characterIndex >= m_glyphTextLength)
        return qint64(m_glyphs.size());
    return glyphOfCharacter(characterIndex);
}

Range LayoutManager::glyphRangeForCharacterRange(const Range &characterRange,
                                                 Range *actualCharacterRange)
{
    ensureGlyphs();
    const qint64 length = m_glyphTextLength;
    const qint64 start = std::clamp<qint64>(characterRange.location, 0, length);
    const qint64 end = std::clamp<qint64>(characterRange.max(), start, length);
    const qint64 first = glyphOfCharacter(start);
    // If one ligature glyph stands for characters 4 and 5, the range {4, 1} ends at character 5,
    // whose glyph is the ligature again. first and last would then be equal and the range empty,
    // so last is moved past the ligature below.
    qint64 last = glyphOfCharacter(end);
    // A range ending inside a cluster takes the whole cluster.
    if (end > start && end < length && last == glyphOfCharacter(end - 1))
        while (last < qint64(m_glyphs.size()) && characterOfGlyph(last) < end)
            ++last;
    if (actualCharacterRange)
        *actualCharacterRange = characterRangeForGlyphRange(Range(first, last - first));
    return Range(first, last - first);
}

Range LayoutManager::characterRangeForGlyphRange(const Range &glyphRange, Range *actualGlyphRange)
{
    ensureGlyphs();
    const qint64 count = qint64(m_glyphs.size());
    const qint64 length = m_glyphTextLength;
    const qint64 first = std::clamp<qint64>(glyphRange.location, 0, count);
    const qint64 last = std::clamp<qint64>(glyphRange.max(), first, count);
    const qint64 start = first < count ? characterOfGlyph(first) : length;
    qint64 end = last < count ? characterOfGlyph(last) : length;
    if (last > first && last < count && end == characterOfGlyph(last - 1)) {
        // Ends inside a cluster: the cluster's characters are included.
        qint64 g = last;
        // If two glyphs both come from character 7, a range holding just the first would end at
        // character 7, where it starts. Going on to the first glyph of another character makes the
        // end 8, and the range {7, 1}.
        while (g < count && characterOfGlyph(g) == end)
            ++g;
        end = g < count ? characterOfGlyph(g) : length;
    }
    if (actualGlyphRange)
        *actualGlyphRange =
            Range(glyphOfCharacter(start), glyphOfCharacter(end) - glyphOfCharacter(start));
    return Range(start, std::max<qint64>(0, end - start));
}

Font LayoutManager::fontForGlyphAtIndex(qint64 glyphIndex)
{
    if (!isValidGlyphIndex(glyphIndex))
        return Font();
    return m_fonts[m_glyphs[glyphIndex].font].font;
}

double LayoutManager::advanceForGlyphAtIndex(qint64 glyphIndex)
{
    if (!isValidGlyphIndex(glyphIndex))
        return 0;
    return m_glyphs[glyphIndex].advance;
}

int LayoutManager::bidiLevelForGlyphAtIndex(qint64 glyphIndex)
{
    if (!isValidGlyphIndex(glyphIndex))
        return 0;
    return m_glyphs[glyphIndex].level;
}

void LayoutManager::substituteGlyphs(const Range &glyphRange, const QList<quint32> &glyphs)
{
    ensureGlyphs();
    const qint64 count = qint64(m_glyphs.size());
    // Stops at the shorter of the range and the list; places outside the glyphs are skipped.
    for (qint64 i = 0; i < glyphRange.length && i < glyphs.size(); ++i) {
        const qint64 g = glyphRange.location + i;
        if (g < 0 || g >= count)
            continue;
        GlyphEntry &entry = m_glyphs.mutableAt(g);
        entry.glyph = glyphs[i];
        const FontEntry &font = m_fonts[entry.font];
        // Replacing a glyph by NullGlyph hides it and takes its width away, so it leaves no gap.
        // The glyph count does not change, and the character map stays right.
        if (glyphs[i] == NullGlyph) {
            entry.advance = 0;
            entry.flags |= GlyphHidden;
        } else {
            // The place may have been hidden by an earlier substitution, so the flag is cleared.
            // The width is asked anew from the same font, because layout works with the advance
            // stored here.
            entry.flags &= quint8(~GlyphHidden);
            entry.substituted = 1;
            entry.advance =
                font.hb ? float(hb_font_get_glyph_h_advance(font.hb, glyphs[i]) * font.scale) : 0;
        }
        // The old offset belonged to the glyph that is gone.
        if (!m_glyphOffsets.empty())
            m_glyphOffsets.mutableAt(g) = GlyphOffset();
    }
    if (glyphRange.length > 0) {
        // From here on sharedLayoutSource does not offer this manager as a source. As many glyphs
        // stand there as before, so lines after them are kept without moving their numbers.
        noteSubstitutedGlyphs(this, true);
        invalidateLayoutForReplacedGlyphs(glyphRange.location, glyphRange.max(), 0);
    }
}

// --- layout shared between the layout managers of one storage

LayoutManager *LayoutManager::sharedLayoutSource(bool withLayout) const
{
    // Not while the text is being edited: the others may not have followed
    // the edit yet.
    QThread *const thread = QThread::currentThread();
    // Nor while glyphs are being made here, or on a thread other than the manager's own. The
    // arrays of a source are read without a lock, so sharing keeps to one thread.
    if (!m_storage || m_storage->editingDepth() > 0 || m_storage->editedMask() != 0 ||
        m_generating || sharingStateOf(this).thread != thread)
        return nullptr;
    const GlyphGeneratorPtr generator = glyphGenerator();
    LayoutManager *best = nullptr;
    for (const std::shared_ptr<LayoutManager> &candidate : m_storage->layoutManagers()) {
        LayoutManager &other = *candidate;
        // A manager in the middle of layout or glyph generation would lend a half-made state. One
        // of another class may make its glyphs or lines differently, and other layout options
        // would too.
        if (&other == this || other.m_layoutDepth > 0 || other.m_generating ||
            typeid(other) != typeid(*this) || other.layoutOptions() != layoutOptions())
            continue;
        const SharingState state = sharingStateOf(&other);
        if (state.thread != thread || state.substituted)
            continue;
        // Generators are compared by their dynamic type, which typeid gives for references, so two
        // instances of one class count as the same. Typesetters are compared in the same way
        // below.
        const GlyphGeneratorPtr otherGenerator = other.glyphGenerator();
        const GlyphGenerator &otherKind = *otherGenerator;
        const GlyphGenerator &ownKind = *generator;
        if (typeid(otherKind) != typeid(ownKind))
            continue;
        // For glyphs alone the first candidate that has them will do; typesetter, hyphenation and
        // containers bear on lines only.
        if (!withLayout) {
            if (other.m_glyphsValid)
                return &other;
            continue;
        }
        if (!m_typesetter || !other.m_typesetter)
            continue;
        const Typesetter &otherTypesetter = *other.m_typesetter;
        const Typesetter &ownTypesetter = *m_typesetter;
        if (typeid(otherTypesetter) != typeid(ownTypesetter) ||
            other.m_hyphenationFactor != m_hyphenationFactor ||
            other.m_containers.size() != m_containers.size())
            continue;
        // Lines carry the position of their container and rects made for its shape, so the
        // containers have to agree one by one and in the same order.
        bool alike = true;
        for (std::size_t i = 0; i < m_containers.size() && alike; ++i)
            alike = m_containers[i]->laysOutLike(*other.m_containers[i]);
        if (!alike)
            continue;
        // A source that has laid out nothing yet is no help.
        const bool started = other.m_nextGlyph > 0 || other.m_layoutComplete ||
                             !other.m_lines.empty() || !other.m_keptLines.empty();
        // A complete layout beats an incomplete one, and among incomplete ones the one that has
        // got furthest wins. Of sources at glyph 500, at glyph 2000 and complete, the complete one
        // is taken; a second complete one does not replace the first.
        if (started &&
            (!best || (!best->m_layoutComplete &&
                       (other.m_layoutComplete || other.m_nextGlyph > best->m_nextGlyph))))
            best = &other;
    }
    return best;
}

void LayoutManager::takeOverLayoutOf(const LayoutManager &source, bool withLayout)
{
    // Glyphs made here already are the source's (the same text, generator
    // and options).
    if (source.m_glyphsValid && (!m_glyphsValid || sharingStateOf(this).substituted)) {
        // The fonts have to come along with the glyphs, whose entries hold indexes into m_fonts.
        m_glyphs = source.m_glyphs;
        m_glyphOffsets = source.m_glyphOffsets;
        m_characterToGlyph = source.m_characterToGlyph;
        m_glyphTextLength = source.m_glyphTextLength;
        m_fonts = source.m_fonts;
        m_glyphsValid = true;
        noteSubstitutedGlyphs(this, false);
    }
    if (!withLayout || !m_glyphsValid)
        return;
    // Lines, layout end and kept lines form one state and are taken together. Kept lines mean
    // something only with their m_keptFirst, stale flag and m_keptEnd, and they lie after the
    // point where the source stands.
    m_lines = source.m_lines;
    m_linesOutOfContainerOrder = source.m_linesOutOfContainerOrder;
    restoreLayoutEnd(source.currentLayoutEnd());
    m_keptLines = source.m_keptLines;
    m_keptFirst = source.m_keptFirst;
    m_keptHoldStalePrefix = source.m_keptHoldStalePrefix;
    m_keptEnd = source.m_keptEnd;
    // As if laid out here: the views are told of the extra line once layout
    // has reached the end.
    m_emptyFromContainer = source.m_emptyFromContainer;
    if (m_layoutComplete) {
        noteChangedContainer(m_extraContainer);
        m_toldExtraContainer = m_extraContainer;
        m_toldExtraRect = m_extraRect;
    }
}

// --- layout

void LayoutManager::layoutUntil(qint64 glyphIndex, qint64 containerIndex)
{
    // A reader of the settled layout lays out nothing.
    if (readsSettledLayoutOnly())
        return;
    // Without a text ensureGlyphs still sets up its arrays, so that glyph queries find a valid,
    // empty state.
    if (!m_storage) {
        ensureGlyphs();
        return;
    }
    // Nothing laid out yet (and not called back from layout under way): the
    // layout of another view of the text, laid out as far as asked, is taken
    // over.
    const bool fresh = m_layoutDepth == 0 && m_lines.empty() && m_nextGlyph == 0 &&
                       !m_layoutComplete && m_keptLines.empty();
    // Counts calls nested within each other, as a typesetter may ask for layout while it works.
    // Raised before the source is called below, so that a source looking for help of its own
    // passes over this manager.
    ++m_layoutDepth;
    if (fresh)
        if (LayoutManager *source = sharedLayoutSource(true)) {
            // The source first lays out as far as asked. The choice is then made again, and its
            // layout is taken only if it is still the source to use, since it may have changed
            // while laying out.
            source->layoutUntil(glyphIndex, containerIndex);
            if (source == sharedLayoutSource(true))
                takeOverLayoutOf(*source, true);
        }
    ensureGlyphs();
    // m_nextGlyph is the first glyph without a line, so the asked one is done once it lies below
    // that. A container is done once m_nextContainer has moved past it. Passing -1 leaves that
    // side out: no glyph position is at or below -1.
    while (!m_layoutComplete && (m_nextGlyph <= glyphIndex ||
                                 (containerIndex >= 0 && m_nextContainer <= containerIndex))) {
        // Tried before every step, as kept lines may fit wherever a paragraph begins. After taking
        // them over the condition is looked at again, because layout may have jumped past what was
        // asked.
        if (adoptKeptLayout())
            continue;
        if (isOpenToSettledReaders() && (m_glyphs.isShared() || m_characterToGlyph.isShared())) {
            // Layout writes into the glyphs: shared ones are copied first,
            // while no reader reads them.
            const ArraysMoving moving(*this);
            m_glyphs.detach();
            m_characterToGlyph.detach();
        }
        // The typesetter shows its progress by moving m_nextGlyph on or by marking layout
        // complete. If it did neither, the loop below ends instead of asking the same again.
        const qint64 before = m_nextGlyph;
        const qint64 character = characterIndexForGlyphAtIndex(m_nextGlyph);
        m_typesetter->layoutCharactersInRange(Range(character, 1), this, 0);
        if (m_layoutComplete)
            noteLayoutCompleted();
        if (m_nextGlyph == before && !m_layoutComplete)
            break; // no progress: give up rather than loop
    }
    // Only the outermost call publishes the settled lines and schedules the notice, once for all
    // that was laid out within it.
    if (--m_layoutDepth == 0) {
        publishSettledLayout();
        scheduleChangeNotification();
    }
}

void LayoutManager::ensureLayoutForGlyphRange(const Range &glyphRange)
{
    // An empty range has no last glyph, so its location is asked for instead: {10, 0} lays out to
    // glyph 10, and {10, 5} to glyph 14.
    layoutUntil(glyphRange.max() - 1 < glyphRange.location ? glyphRange.location
                                                           : glyphRange.max() - 1,
                -1);
}

void LayoutManager::ensureLayoutForCharacterRange(const Range &characterRange)
{
    const Range glyphs = glyphRangeForCharacterRange(characterRange);
    ensureLayoutForGlyphRange(glyphs);
}

void LayoutManager::ensureLayoutForTextContainer(TextContainer *container)
{
    const qint32 index = indexOfTextContainer(container);
    if (index >= 0)
        layoutUntil(-1, index);
}

void LayoutManager::ensureLayoutForAll()
{
    // No text has that many glyphs, so layout goes on until it is complete or stops making
    // progress.
    layoutUntil(std::numeric_limits<qint64>::max() - 1, -1);
}

qint64 LayoutManager::firstUnlaidGlyphIndex() const
{
    // A reader on another thread gets the end that was last published, as m_nextGlyph may be
    // changing under it.
    if (readsSettledLayoutOnly())
        return m_settledGlyphEnd.load(std::memory_order_acquire);
    return m_nextGlyph;
}

qint64 LayoutManager::firstUnlaidCharacterIndex() const
{
    const qint64 next = firstUnlaidGlyphIndex();
    if (next >= qint64(m_glyphs.size()))
        return m_storage ? m_storage->length() : 0;
    return characterOfGlyph(next);
}

qint64 LayoutManager::lineIndexForGlyph(qint64 glyphIndex)
{
    layoutUntil(glyphIndex, -1);
    // Finds the first line that begins after the glyph; the one before it is the candidate. With
    // lines over glyphs 0 to 9 and 10 to 14, glyph 17 leads to the second line, which ends before
    // it, and gives -1. Callers read -1 as a glyph without a line, as when the containers are
    // full.
    auto it = std::upper_bound(m_lines.begin(), m_lines.begin() + readableLineCount(), glyphIndex,
                               [](qint64 g, const LineEntry &line) { return g < line.firstGlyph; });
    if (it == m_lines.begin())
        return -1;
    const qint64 index = (it - m_lines.begin()) - 1;
    const LineEntry &line = m_lines[index];
    if (glyphIndex >= line.firstGlyph + line.glyphCount)
        return -1;
    return index;
}

void LayoutManager::setLineFragment(const Rect &rect, const Range &glyphRange, const Rect &usedRect,
                                    TextContainer *container, double baseline)
{
    LineEntry line;
    line.rect = rect;
    line.used = usedRect;
    line.firstGlyph = glyphRange.location;
    line.glyphCount = glyphRange.length;
    line.baseline = float(baseline);
    line.lineHeight = float(usedRect.height());
    // The typesetter fills the container it is at; look further only when
    // a subclass places a line elsewhere.
    line.container = 0;
    // The container at hand is checked first, which spares the lookup. One that is not in the list
    // counts as the first, so the number stored is not negative.
    if (m_nextContainer < qint32(m_containers.size()) &&
        m_containers[m_nextContainer].get() == container)
        line.container = m_nextContainer;
    else
        line.container = std::max(0, indexOfTextContainer(container));
    // From now on searches over containers go through all lines instead of halving. The flag is
    // cleared once discardLayoutFrom leaves no line.
    if (!m_lines.empty() && line.container < m_lines.back().container)
        m_linesOutOfContainerOrder = true;
    if (line.container >= m_emptyFromContainer)
        noteChangedContainer(line.container);
    // Readers of the settled lines are held back while the lines move.
    const ArraysMoving moving(*this, m_lines.isShared() || m_lines.size() == m_lines.capacity());
    std::vector<LineEntry> &lines = m_lines.edit();
    if (lines.size() == lines.capacity() && lines.size() >= 256) {
        // Room for as many lines as the whole text is likely to take at the
        // rate so far, so that a long text's lines are not moved to a new
        // array at every doubling.
        const double perGlyph =
            double(lines.size()) / double(std::max<qint64>(1, glyphRange.location));
        // With 1024 lines for the first 50000 glyphs of a million, this comes to 1024 / 50000 *
        // 1000000 * 1.1 + 64, about 22590 lines. The doubling in the next line takes over when the
        // estimate is too low, as with a text whose later lines are shorter.
        const std::size_t estimate = std::size_t(perGlyph * double(m_glyphs.size()) * 1.1) + 64;
        lines.reserve(std::max(estimate, lines.capacity() * 2));
        adviseHugePages(lines.data(), lines.capacity() * sizeof(LineEntry));
    }
    lines.push_back(line);
}

TextContainer *LayoutManager::textContainerForGlyphAtIndex(qint64 glyphIndex,
                                                           Range *effectiveGlyphRange)
{
    const qint64 line = lineIndexForGlyph(glyphIndex);
    if (line < 0)
        return nullptr;
    const qint32 container = m_lines[line].container;
    if (effectiveGlyphRange) {
        // Widens the range over the neighbouring lines in the same container. If lines are out of
        // container order, others of that container further off are not included.
        qint64 first = line, last = line;
        while (first > 0 && m_lines[first - 1].container == container)
            --first;
        const qint64 count = qint64(readableLineCount());
        while (last + 1 < count && m_lines[last + 1].container == container)
            ++last;
        *effectiveGlyphRange =
            Range(m_lines[first].firstGlyph,
                  m_lines[last].firstGlyph + m_lines[last].glyphCount - m_lines[first].firstGlyph);
    }
    return m_containers[container].get();
}

Rect LayoutManager::lineFragmentRectForGlyphAtIndex(qint64 glyphIndex, Range *effectiveGlyphRange)
{
    const qint64 line = lineIndexForGlyph(glyphIndex);
    if (line < 0)
        return Rect();
    if (effectiveGlyphRange)
        *effectiveGlyphRange = Range(m_lines[line].firstGlyph, m_lines[line].glyphCount);
    return m_lines[line].rect;
}

Rect LayoutManager::lineFragmentUsedRectForGlyphAtIndex(qint64 glyphIndex,
                                                        Range *effectiveGlyphRange)
{
    const qint64 line = lineIndexForGlyph(glyphIndex);
    if (line < 0)
        return Rect();
    if (effectiveGlyphRange)
        *effectiveGlyphRange = Range(m_lines[line].firstGlyph, m_lines[line].glyphCount);
    return m_lines[line].used;
}

Point LayoutManager::locationForGlyphAtIndex(qint64 glyphIndex)
{
    const qint64 line = lineIndexForGlyph(glyphIndex);
    if (line < 0)
        return Point();
    // Relative to the corner of the line fragment. drawingOriginForGlyphAtIndex adds the
    // fragment's place, the glyph's own offset and its rise.
    return Point(m_glyphs[glyphIndex].x, m_glyphs[glyphIndex].y);
}

Point LayoutManager::drawingOriginForGlyphAtIndex(qint64 glyphIndex)
{
    const qint64 line = lineIndexForGlyph(glyphIndex);
    if (line < 0)
        return Point();
    const GlyphEntry &glyph = m_glyphs[glyphIndex];
    const GlyphOffset offset = glyphOffset(glyphIndex);
    const AttributeDictionary attributes =
        m_storage->attributesAtIndex(characterOfGlyph(glyphIndex));
    // Each superscript level raises the glyph by a third of its font size: level 1 at 12 points
    // with a baseline offset of 2 gives 2 + 4 = 6. It is subtracted below, as y grows downwards.
    const double rise = attributes.value(BaselineOffsetAttributeName).toDouble() +
                        attributes.value(SuperscriptAttributeName).toInt() *
                            m_fonts[glyph.font].font.pointSize() / 3.0;
    const Rect &rect = m_lines[line].rect;
    return Point(rect.minX() + glyph.x + offset.x, rect.minY() + glyph.y - offset.y - rise);
}

double LayoutManager::baselineOffsetForGlyphAtIndex(qint64 glyphIndex)
{
    const qint64 line = lineIndexForGlyph(glyphIndex);
    if (line < 0)
        return 0;
    // Line spacing lies below the line: the used rect holds it too.
    const LineEntry &entry = m_lines[line];
    // The result comes to the line height less the baseline: a rect 20 high with a line height of
    // 16 and a baseline of 12 has 4 of spacing and gives 4.
    const double spacing = entry.rect.height() - entry.lineHeight;
    return entry.rect.height() - spacing - entry.baseline;
}

std::pair<qint32, qint32>
LayoutManager::textContainerIndexesForLaidOutCharacterRange(const Range &characterRange)
{
    const Range glyphs = glyphRangeForCharacterRange(characterRange);
    // The starting values also serve as the answer for a range without lines: first is then
    // greater than last. Nothing is laid out here, so only lines already there count.
    qint32 first = std::numeric_limits<qint32>::max(), last = -1;
    if (glyphs.length <= 0)
        return {first, last};
    const auto [from, to] = lineSpanOfGlyphRange(glyphs);
    for (std::size_t i = from; i < to; ++i) {
        if (!readableLinesOutOfContainerOrder() && i > from && i + 1 < to)
            i = to - 1; // in container order, the ends tell
        first = std::min(first, m_lines[i].container);
        last = std::max(last, m_lines[i].container);
    }
    return {first, last};
}

Range LayoutManager::glyphRangeForTextContainer(TextContainer *container)
{
    ensureLayoutForTextContainer(container);
    const qint32 index = indexOfTextContainer(container);
    if (index < 0)
        return Range(0, 0);
    // The range runs from the first line in the container to the last one. If lines are out of
    // container order, it may take in glyphs that stand in other containers between them.
    qint64 first = -1, end = -1;
    const auto [from, to] = lineSpanOfContainer(index);
    for (std::size_t i = from; i < to; ++i) {
        const LineEntry &line = m_lines[i];
        if (line.container != index)
            continue;
        if (first < 0)
            first = line.firstGlyph;
        end = line.firstGlyph + line.glyphCount;
    }
    return first < 0 ? Range(0, 0) : Range(first, end - first);
}

Rect LayoutManager::usedRectForTextContainer(TextContainer *container)
{
    ensureLayoutForTextContainer(container);
    const qint32 index = indexOfTextContainer(container);
    if (index < 0)
        return Rect();
    Rect result;
    const auto [from, to] = lineSpanOfContainer(index);
    for (std::size_t i = from; i < to; ++i)
        if (m_lines[i].container == index)
            result = result.isEmpty() ? m_lines[i].used : result.united(m_lines[i].used);
    // The extra line is not among m_lines, so it is added apart, once layout is complete and this
    // container holds it.
    if (holdsExtraLineFragment(container))
        result = result.isEmpty() ? m_extraUsedRect : result.united(m_extraUsedRect);
    return result;
}

Range LayoutManager::glyphRangeForBoundingRect(const Rect &rect, TextContainer *container)
{
    ensureLayoutForTextContainer(container);
    const qint32 index = indexOfTextContainer(container);
    if (index < 0)
        return Range(0, 0);
    qint64 first = -1, end = -1;
    const auto [from, to] = lineSpanOfContainer(index);
    for (std::size_t i = from; i < to; ++i) {
        const LineEntry &line = m_lines[i];
        if (line.container != index)
            continue;
        // Lines that merely touch the rect's edge count as inside. Whole lines are taken, so the
        // range also holds glyphs of those lines that lie to the left or right of the rect.
        if (line.rect.maxY() < rect.minY() || line.rect.minY() > rect.maxY() ||
            line.rect.maxX() < rect.minX() || line.rect.minX() > rect.maxX())
            continue;
        if (first < 0)
            first = line.firstGlyph;
        end = line.firstGlyph + line.glyphCount;
    }
    return first < 0 ? Range(0, 0) : Range(first, end - first);
}

Rect LayoutManager::boundingRectForGlyphRange(const Range &glyphRange, TextContainer *container)
{
    ensureLayoutForGlyphRange(glyphRange);
    const qint32 index = indexOfTextContainer(container);
    Rect result;
    const auto [from, to] = lineSpanOfGlyphRange(glyphRange);
    for (std::size_t i = from; i < to; ++i) {
        const LineEntry &line = m_lines[i];
        if (line.container != index)
            continue;
        const qint64 start = std::max(line.firstGlyph, glyphRange.location);
        const qint64 end = std::min(line.firstGlyph + line.glyphCount, glyphRange.max());
        if (start >= end)
            continue;
        // Leftmost and rightmost edges are searched glyph by glyph, because in text of mixed
        // direction the first glyph need not be the leftmost. The piece covers the gaps between
        // them too, unlike selectionRectsForCharacterRange, and is as high as the line fragment.
        double minX = 1e300, maxX = -1e300;
        for (qint64 g = start; g < end; ++g) {
            minX = std::min(minX, double(m_glyphs[g].x));
            maxX = std::max(maxX, double(m_glyphs[g].x + m_glyphs[g].advance));
        }
        const Rect piece(line.rect.minX() + minX, line.rect.minY(), std::max(0.0, maxX - minX),
                         line.rect.height());
        result = result.isEmpty() && result.width() == 0 ? piece : result.united(piece);
    }
    return result;
}

QList<Rect> LayoutManager::selectionRectsForCharacterRange(const Range &characterRange,
                                                           TextContainer *container)
{
    QList<Rect> rects;
    const Range glyphs = glyphRangeForCharacterRange(characterRange);
    if (glyphs.length == 0)
        return rects;
    ensureLayoutForGlyphRange(glyphs);
    const qint32 index = indexOfTextContainer(container);
    const auto [from, to] = lineSpanOfGlyphRange(glyphs);
    for (std::size_t i = from; i < to; ++i) {
        const LineEntry &line = m_lines[i];
        if (line.container != index)
            continue;
        const qint64 start = std::max(line.firstGlyph, glyphs.location);
        const qint64 end = std::min(line.firstGlyph + line.glyphCount, glyphs.max());
        if (start >= end)
            continue;
        // In text of mixed direction one range of characters may show as several stretches on a
        // line. Each glyph gives a span from left to right; sorted and merged, spans 0 to 10, 10
        // to 20 and 40 to 50 give two rects, 0 to 20 and 40 to 50.
        std::vector<std::pair<double, double>> spans;
        for (qint64 g = start; g < end; ++g)
            spans.emplace_back(m_glyphs[g].x, m_glyphs[g].x + std::max(0.0f, m_glyphs[g].advance));
        std::sort(spans.begin(), spans.end());
        // At least one glyph lies between start and end, so there is a first span. From here on
        // from and to are x positions and hide the line numbers of the same names outside.
        double from = spans.front().first, to = spans.front().second;
        auto flush = [&] {
            rects.append(Rect(line.rect.minX() + from, line.rect.minY(), std::max(0.0, to - from),
                              line.rect.height()));
        };
        for (std::size_t i = 1; i < spans.size(); ++i) {
            // Spans up to a hundredth apart are joined, so that rounding in glyph positions does
            // not split a selection. max is needed as a span may lie inside the one before.
            if (spans[i].first <= to + 0.01) {
                to = std::max(to, spans[i].second);
            } else {
                flush();
                from = spans[i].first;
                to = spans[i].second;
            }
        }
        flush();
    }
    return rects;
}

qint64 LayoutManager::glyphIndexForPoint(const Point &point, TextContainer *container,
                                         double *fraction)
{
    ensureLayoutForTextContainer(container);
    const qint32 index = indexOfTextContainer(container);
    const LineEntry *best = nullptr;
    double bestDistance = 1e300;
    const auto [from, to] =
        index >= 0 ? lineSpanOfContainer(index) : std::pair<std::size_t, std::size_t>(0, 0);
    for (std::size_t i = from; i < to; ++i) {
        const LineEntry &line = m_lines[i];
        if (line.container != index)
            continue;
        double dy = point.y < line.rect.minY()   ? line.rect.minY() - point.y
                    : point.y > line.rect.maxY() ? point.y - line.rect.maxY()
                                                 : 0;
        double dx = point.x < line.rect.minX()   ? line.rect.minX() - point.x
                    : point.x > line.rect.maxX() ? point.x - line.rect.maxX()
                                                 : 0;
        // Height counts a million times more than width: a line level with the point but 300 to
        // the side scores 300 and beats one 2 above it, which scores 2000000. At equal distance
        // the earlier line stays.
        const double distance = dy * 1e6 + dx;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &line;
        }
    }
    if (fraction)
        *fraction = 0;
    // No line stands in the container, or the container is not in the list.
    // characterIndexForInsertionAtPoint reads the glyph count as the end of the text.
    if (!best)
        return numberOfGlyphs();
    const double x = point.x - best->rect.minX();
    qint64 found = best->firstGlyph;
    double foundDistance = 1e300;
    for (qint64 g = best->firstGlyph; g < best->firstGlyph + best->glyphCount; ++g) {
        const GlyphEntry &glyph = m_glyphs[g];
        // Line breaks are passed over, so a point beyond the end of a line finds its last visible
        // glyph. A line holding only a break gives its first glyph, with a fraction of 0.
        if (glyph.flags & GlyphLineBreak)
            continue;
        const double left = glyph.x, right = glyph.x + glyph.advance;
        const double distance = x < left ? left - x : x > right ? x - right : 0;
        if (distance < foundDistance) {
            foundDistance = distance;
            found = g;
            // Measured from the glyph's left edge whatever its direction, and clamped for points
            // beside it. A glyph without width gives 0, which avoids dividing by zero.
            if (fraction)
                *fraction =
                    glyph.advance > 0 ? std::clamp((x - left) / glyph.advance, 0.0, 1.0) : 0;
        }
    }
    return found;
}

qint64 LayoutManager::characterIndexForInsertionAtPoint(const Point &point,
                                                        TextContainer *container)
{
    double fraction = 0;
    const qint64 glyph = glyphIndexForPoint(point, container, &fraction);
    if (glyph >= numberOfGlyphs())
        return m_storage ? m_storage->length() : 0;
    // An odd level means right to left, where the left half of a glyph is its far side. A fraction
    // of 0.2 then puts the insertion point after the character, while in left-to-right text it
    // goes before it. For a ligature after means behind all its characters.
    const bool rightToLeft = m_glyphs[glyph].level & 1;
    const Range characters = characterRangeForGlyphRange(Range(glyph, 1));
    const bool after = rightToLeft ? fraction < 0.5 : fraction >= 0.5;
    return after ? characters.max() : characters.location;
}

// A reader of the settled layout sees the extra line once the layout is
// complete (it is set then, and kept until an edit).
Rect LayoutManager::extraLineFragmentRect()
{
    ensureLayoutForAll();
    if (readsSettledLayoutOnly() && !m_settledComplete.load(std::memory_order_acquire))
        return Rect();
    return m_extraRect;
}

Rect LayoutManager::extraLineFragmentUsedRect()
{
    ensureLayoutForAll();
    if (readsSettledLayoutOnly() && !m_settledComplete.load(std::memory_order_acquire))
        return Rect();
    return m_extraUsedRect;
}

bool LayoutManager::holdsExtraLineFragment(TextContainer *container)
{
    const qint32 index = indexOfTextContainer(container);
    if (index < 0)
        return false;
    // Lays out only as far as this container. If the text goes on beyond it, layout is not
    // complete and the answer is false without laying out the rest.
    layoutUntil(-1, index);
    if (readsSettledLayoutOnly())
        return m_settledComplete.load(std::memory_order_acquire) && m_extraContainer == index;
    return m_layoutComplete && m_extraContainer == index;
}

TextContainer *LayoutManager::extraLineFragmentTextContainer()
{
    ensureLayoutForAll();
    if (readsSettledLayoutOnly() && !m_settledComplete.load(std::memory_order_acquire))
        return nullptr;
    // m_extraContainer is -1 when there is no extra line, and the upper bound guards the access to
    // the list.
    return m_extraContainer >= 0 && m_extraContainer < qint32(m_containers.size())
               ? m_containers[m_extraContainer].get()
               : nullptr;
}
} // namespace platform
