// Putting the markers of an index into the texts as fields, taking them out
// and switching them from one tree to another.

#include "KPLIndex.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include <algorithm>
#include <vector>

using platform::Range;
using Gen = VRNIndexMarkerTextGenerator;

namespace {

// Whether the marker is a field in its text now (and where).
bool markerIsInText(VRNTextFieldAttachment &marker, qint64 *position)
{
    // The answer comes from the cheapest test that settles it: no text, then a valid cached index,
    // then the New mark, and only then the lookup. The position is written only when the result is
    // true.
    if (!marker.textStorage())
        return false;
    if (marker.isCachedIndexValid()) {
        *position = marker.cachedCharIndexWithOutValidityCheck();
        return true;
    }
    // A marker with the New mark is not a field yet, so looking for it in the text would find
    // nothing.
    if (Gen::isNew(marker))
        return false;
    const qint64 found = marker.cachedCharIndex();
    if (found == Range::NotFound)
        return false;
    *position = found;
    return true;
}

qint64 positionOf(VRNTextFieldAttachment &marker)
{
    qint64 position = Range::NotFound;
    // For a marker that is not in its text this is the last index it was given, the place where
    // its word is expected.
    if (!markerIsInText(marker, &position))
        position = marker.cachedCharIndexWithOutValidityCheck();
    return position;
}

// The markers grouped by text, each text's in descending order of position:
// working from the end of a text keeps the positions still to come valid.
QList<QList<KPLIndex::Marker>> byTextFromTheEnd(const QList<KPLIndex::Marker> &markers)
{
    // Keeps the texts in the order in which they first appear, which iterating the hash would not
    // do.
    QList<VRNTextStorage *> order;
    QHash<VRNTextStorage *, QList<QPair<qint64, KPLIndex::Marker>>> groups;
    for (const auto &marker : markers) {
        VRNTextStorage *storage = marker->textStorage();
        // Markers without a text are dropped here. A text enters the order only along with a
        // marker, so no group returned is empty and callers may use its first marker to get the
        // text.
        if (!storage)
            continue;
        if (!groups.contains(storage))
            order << storage;
        // NotFound stands for a position not worked out yet; the loop before the sort fills it in.
        groups[storage].append({Range::NotFound, marker});
    }
    QList<QList<KPLIndex::Marker>> result;
    for (VRNTextStorage *storage : order) {
        auto list = groups.value(storage);
        // Markers whose place is no longer known (the text was edited) are
        // found in one pass over the text instead of a search each.
        if (std::any_of(list.cbegin(), list.cend(), [](const auto &pair) {
                return !pair.second->isCachedIndexValid() && !Gen::isNew(*pair.second);
            })) {
            QHash<const VRNTextAttachment *, qint64> places;
            VRNSorvinaCore::enumerateTextAttachmentsInRange(
                storage->contents(), Range(0, storage->length()), 0,
                [&places](const VRNTextAttachmentPtr &attachment, const Range &at, bool *) {
                    places.insert(attachment.get(), at.location);
                });
            for (auto &pair : list) {
                VRNTextFieldAttachment &marker = *pair.second;
                if (marker.isCachedIndexValid() || Gen::isNew(marker))
                    continue;
                // A marker found gets a fresh cached index, which the next loop then reads. One
                // that is not in the text is sorted by its last known index instead.
                const auto found = places.constFind(&marker);
                if (found != places.cend())
                    marker.setCachedCharIndex(found.value());
                else
                    pair.first = marker.cachedCharIndexWithOutValidityCheck();
            }
        }
        for (auto &pair : list)
            if (pair.first == Range::NotFound)
                pair.first = positionOf(*pair.second);
        // Markers at one position keep the order in which they came in.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        QList<KPLIndex::Marker> sorted;
        for (const auto &pair : list)
            sorted << pair.second;
        result << sorted;
    }
    return result;
}

// The markers of one text that go into it and come out of it, collected
// while the text is worked through from its end and switched all at once:
// one pass over the text takes the leaving markers out, a second puts the
// new ones in (their words move forward by the markers taken out before
// them).
class MarkerSwitch
{
public:
    explicit MarkerSwitch(VRNTextStorage &storage) : m_storage(storage) {}

    void putIn(const KPLIndex::Marker &marker)
    {
        qint64 position = Range::NotFound;
        if (markerIsInText(*marker, &position))
            return;
        // The marker's last known index and its length describe the word it belongs to. If that
        // range no longer fits the text, the marker is not put in.
        position = marker->cachedCharIndexWithOutValidityCheck();
        const Range word(position, marker->length());
        if (position < 0 || word.max() > m_storage.length())
            return;
        // Recorded as it is before anything is taken out; the text itself does not change until
        // apply, which corrects the location.
        m_in.append({word, marker});
    }
    void takeOut(const KPLIndex::Marker &marker)
    {
        qint64 position = Range::NotFound;
        if (!markerIsInText(*marker, &position))
            return;
        m_out.append(std::static_pointer_cast<VRNTextAttachment>(marker));
        m_outPlaces.push_back(position);
    }

    void apply()
    {
        // The result runs parallel to m_out, so entry i is the place marker i left behind.
        const QList<qint64> left = m_storage.convertTextFieldAttachmentsToText(m_out);
        for (qsizetype i = 0; i < m_out.size(); ++i) {
            // The marker stays tied to the text after leaving it, and its cached index becomes the
            // place it left. putIn starts from that index if the marker is put in again.
            m_out[i]->setUser(&m_storage);
            if (left[i] != Range::NotFound && left[i] < m_storage.length())
                m_out[i]->setCachedCharIndex(left[i]);
        }
        // Sorted for the binary search below. The places no longer match m_out index by index
        // after this, which nothing further on needs.
        std::sort(m_outPlaces.begin(), m_outPlaces.end());
        QList<QPair<Range, VRNTextFieldAttachmentPtr>> fields;
        fields.reserve(m_in.size());
        qint64 end = 0;
        // Collected from the end: the last collected comes first.
        for (auto it = m_in.crbegin(); it != m_in.crend(); ++it) {
            Range word = it->first;
            // Moves the word back by one for each marker taken out strictly before it. With
            // markers taken out at 5 and 20, a word at 30 moves to 28 and a word at 20 moves to
            // 19.
            word.location -=
                qint64(std::lower_bound(m_outPlaces.begin(), m_outPlaces.end(), word.location) -
                       m_outPlaces.begin());
            // Two words of one place (or overlapping): only the first.
            if (word.location < end || word.max() > m_storage.length())
                continue;
            fields.append({word, it->second});
            end = word.max();
        }
        // The ranges are passed in ascending order without overlap, and the positions come back in
        // the same order as the fields.
        const QList<qint64> positions = m_storage.convertRangesToTextFields(fields);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            fields[i].second->setUser(&m_storage);
            fields[i].second->setCachedCharIndex(positions[i]);
        }
    }

private:
    VRNTextStorage &m_storage;
    QList<QPair<Range, KPLIndex::Marker>> m_in;
    QList<VRNTextAttachmentPtr> m_out;
    std::vector<qint64> m_outPlaces;
};

} // namespace

QList<KPLIndex::Marker> KPLIndex::prepareOldIndexTree(const KPLIndexEntryPtr &oldRoot,
                                                      const KPLIndexEntryPtr &newRoot,
                                                      QSet<platform::Object *> &collector)
{
    const QList<Marker> oldMarkers =
        oldRoot ? oldRoot->indexMarkerAttachmentsWithTextStorageCollector(&collector)
                : QList<Marker>();
    const QList<Marker> newMarkers =
        newRoot ? newRoot->indexMarkerAttachmentsWithTextStorageCollector(&collector)
                : QList<Marker>();
    // The marks work as a set comparison, so the order counts: clear the new tree's markers, then
    // mark the old tree's as Used. A marker of the new tree that is Used afterwards is in both
    // trees; the others become New.
    markIndexMarkerAttachments(newMarkers, 0);
    markIndexMarkerAttachments(oldMarkers, Gen::Used);
    QList<Marker> both;
    for (const auto &marker : newMarkers) {
        if (Gen::isUsed(*marker))
            both << marker;
        else
            Gen::setMark(*marker, Gen::New);
    }
    // Clears the old tree once more and marks the shared markers again, which leaves 0 on those
    // only the old tree has. With old A, B and new B, C the result is A 0, B Used and C New, and
    // the work list is A, B, C.
    markIndexMarkerAttachments(oldMarkers, 0);
    markIndexMarkerAttachments(both, Gen::Used);
    QList<Marker> work;
    for (const auto &marker : oldMarkers)
        if (Gen::mark(*marker) == 0)
            work << marker;
    work << newMarkers;
    return work;
}

void KPLIndex::updateIndexMarkerAttachmentsWithOldRoot(const KPLIndexEntryPtr &oldRoot,
                                                       const KPLIndexEntryPtr &newRoot,
                                                       const KPLObjectPtr &)
{
    QSet<platform::Object *> collector;
    const auto self = std::static_pointer_cast<KPLIndex>(selfObject());
    for (const auto &markers : byTextFromTheEnd(prepareOldIndexTree(oldRoot, newRoot, collector))) {
        VRNTextStorage *storage = markers.first()->textStorage();
        MarkerSwitch change(*storage);
        // The text changes only in apply, which therefore has to run before endEditing.
        storage->beginEditing();
        for (const auto &marker : markers) {
            switch (Gen::mark(*marker)) {
            case Gen::New:
                // putIn reads the New mark to tell whether the marker is already a field, so the
                // mark is cleared only after it.
                change.putIn(marker);
                Gen::addIndex(*marker, self);
                Gen::setMark(*marker, 0);
                break;
            case Gen::Used:
                // A marker in both trees stays where it is in the text; just its link to this
                // index is renewed and its mark cleared.
                Gen::addIndex(*marker, self);
                Gen::setMark(*marker, 0);
                break;
            default:
                // The marker is only in the old tree. Another index may still use it, so it leaves
                // the text only when its count of indexes reaches 0.
                Gen::removeIndex(*marker, this);
                if (Gen::countOfIndexes(*marker) == 0) {
                    // Comes before the New mark is set: a marker marked New without a valid cached
                    // index counts as not in the text, and takeOut would skip it.
                    change.takeOut(marker);
                    Gen::setMark(*marker, Gen::New);
                }
                break;
            }
        }
        change.apply();
        storage->endEditing();
    }
}

void KPLIndex::insertIndexMarkerAttachmentsToDocument()
{
    const auto self = std::static_pointer_cast<KPLIndex>(selfObject());
    for (const auto &markers : byTextFromTheEnd(indexMarkerAttachmentsWithTextStorageCollector())) {
        VRNTextStorage *storage = markers.first()->textStorage();
        MarkerSwitch change(*storage);
        storage->beginEditing();
        for (const auto &marker : markers) {
            // Only markers marked New need a field; the others, such as those another index has
            // already put in, just gain this index.
            if (Gen::isNew(*marker))
                change.putIn(marker);
            Gen::addIndex(*marker, self);
            Gen::setMark(*marker, 0);
        }
        change.apply();
        storage->endEditing();
    }
}

void KPLIndex::removeIndexMarkerAttachmentsFromDocument()
{
    for (const auto &markers : byTextFromTheEnd(indexMarkerAttachmentsWithTextStorageCollector())) {
        VRNTextStorage *storage = markers.first()->textStorage();
        MarkerSwitch change(*storage);
        storage->beginEditing();
        for (const auto &marker : markers) {
            // With two indexes on a marker the count falls to 1 and the field stays; with one it
            // falls to 0 and the field goes. The New mark then lets
            // insertIndexMarkerAttachmentsToDocument put it back.
            Gen::removeIndex(*marker, this);
            if (Gen::countOfIndexes(*marker) == 0) {
                change.takeOut(marker);
                Gen::setMark(*marker, Gen::New);
            }
        }
        change.apply();
        storage->endEditing();
    }
}
