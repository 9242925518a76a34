// Putting the markers of an index into the texts as fields, taking them out
// and switching them from one tree to another.

#include "KPLIndex.h"

#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include <algorithm>

using platform::Range;
using Gen = VRNIndexMarkerTextGenerator;

namespace {

// Whether the marker is a field in its text now (and where).
bool markerIsInText(VRNTextFieldAttachment &marker, qint64 *position)
{
    if (!marker.textStorage())
        return false;
    if (marker.isCachedIndexValid()) {
        *position = marker.cachedCharIndexWithOutValidityCheck();
        return true;
    }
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
    if (!markerIsInText(marker, &position))
        position = marker.cachedCharIndexWithOutValidityCheck();
    return position;
}

// The markers grouped by text, each text's in descending order of position:
// working from the end of a text keeps the positions still to come valid.
QList<QList<KPLIndex::Marker>> byTextFromTheEnd(const QList<KPLIndex::Marker> &markers)
{
    QList<VRNTextStorage *> order;
    QHash<VRNTextStorage *, QList<QPair<qint64, KPLIndex::Marker>>> groups;
    for (const auto &marker : markers) {
        VRNTextStorage *storage = marker->textStorage();
        if (!storage)
            continue;
        if (!groups.contains(storage))
            order << storage;
        groups[storage].append({positionOf(*marker), marker});
    }
    QList<QList<KPLIndex::Marker>> result;
    for (VRNTextStorage *storage : order) {
        auto list = groups.value(storage);
        std::stable_sort(list.begin(), list.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        QList<KPLIndex::Marker> sorted;
        for (const auto &pair : list)
            sorted << pair.second;
        result << sorted;
    }
    return result;
}

void putIntoText(VRNTextFieldAttachment &marker, const KPLIndex::Marker &shared)
{
    qint64 position = Range::NotFound;
    if (markerIsInText(marker, &position))
        return;
    VRNTextStorage *storage = marker.textStorage();
    position = marker.cachedCharIndexWithOutValidityCheck();
    const Range word(position, marker.length());
    if (position < 0 || word.max() > storage->length())
        return;
    storage->convertRangeToTextField(word, shared);
    marker.setUser(storage);
    marker.setCachedCharIndex(position);
}

void takeOutOfText(VRNTextFieldAttachment &marker)
{
    qint64 position = Range::NotFound;
    if (!markerIsInText(marker, &position))
        return;
    VRNTextStorage *storage = marker.textStorage();
    storage->convertTextFieldAttachmentToText(
        std::static_pointer_cast<VRNTextAttachment>(marker.shared_from_this()));
    marker.setUser(storage);
    if (position < storage->length())
        marker.setCachedCharIndex(position);
}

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
    markIndexMarkerAttachments(newMarkers, 0);
    markIndexMarkerAttachments(oldMarkers, Gen::Used);
    QList<Marker> both;
    for (const auto &marker : newMarkers) {
        if (Gen::isUsed(*marker))
            both << marker;
        else
            Gen::setMark(*marker, Gen::New);
    }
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
        storage->beginEditing();
        for (const auto &marker : markers) {
            switch (Gen::mark(*marker)) {
            case Gen::New:
                putIntoText(*marker, marker);
                Gen::addIndex(*marker, self);
                Gen::setMark(*marker, 0);
                break;
            case Gen::Used:
                Gen::addIndex(*marker, self);
                Gen::setMark(*marker, 0);
                break;
            default:
                Gen::removeIndex(*marker, this);
                if (Gen::countOfIndexes(*marker) == 0) {
                    takeOutOfText(*marker);
                    Gen::setMark(*marker, Gen::New);
                }
                break;
            }
        }
        storage->endEditing();
    }
}

void KPLIndex::insertIndexMarkerAttachmentsToDocument()
{
    const auto self = std::static_pointer_cast<KPLIndex>(selfObject());
    for (const auto &markers : byTextFromTheEnd(indexMarkerAttachmentsWithTextStorageCollector())) {
        VRNTextStorage *storage = markers.first()->textStorage();
        storage->beginEditing();
        for (const auto &marker : markers) {
            if (Gen::isNew(*marker))
                putIntoText(*marker, marker);
            Gen::addIndex(*marker, self);
            Gen::setMark(*marker, 0);
        }
        storage->endEditing();
    }
}

void KPLIndex::removeIndexMarkerAttachmentsFromDocument()
{
    for (const auto &markers : byTextFromTheEnd(indexMarkerAttachmentsWithTextStorageCollector())) {
        VRNTextStorage *storage = markers.first()->textStorage();
        storage->beginEditing();
        for (const auto &marker : markers) {
            Gen::removeIndex(*marker, this);
            if (Gen::countOfIndexes(*marker) == 0) {
                takeOutOfText(*marker);
                Gen::setMark(*marker, Gen::New);
            }
        }
        storage->endEditing();
    }
}
