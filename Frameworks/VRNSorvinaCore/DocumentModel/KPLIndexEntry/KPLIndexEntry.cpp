/*
 * Builds, searches and archives the tree of index lines. Sub-entries are kept as sub-objects of
 * the base class, while the group flag, the pages and the markers are members of their own.
 * Additions go through insertObject, which admits only this exact class, and the reading methods
 * cast without a check because of it. Expression and display string are attributes, so the base
 * class carries them and the archiving code here does not name them. The two tree-wide marker
 * queries share one recursive walk, collectMarkers.
 */
#include "KPLIndexEntry.h"

#include "DocumentModel/KPLObject/KPLObjectReasons.h"
#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLIndexEntry, [](platform::Class &c) { c.setVersion(1); })

const QString KPLIndexObjectNotAllowedException = QStringLiteral("KPLIndexObjectNotAllowed");
const QString KPLIndexObjectNotAllowedException_F =
    QStringLiteral("KPLIndex exception: only KPLIndexEntry objects can be linked to this object!");

namespace {

// The first two keys name object attributes, the other three archive fields. Values stored under
// the present strings would not be found again if a string changed.
const QString ExpressionKey = QStringLiteral("expression");
const QString DisplayStringKey = QStringLiteral("string");
const QString IsGroupKey = QStringLiteral("isGroup");
const QString PageIndicesKey = QStringLiteral("pageIndices");
const QString IndexMarkersKey = QStringLiteral("indexMarkers");

[[noreturn]] void raiseInvalidIndexArgument()
{
    KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
}

// Writes the set out as single numbers: pages 3 to 5 become the list 3, 4, 5, which initWithCoder
// adds back one by one.
QVariantList indexListOf(const platform::IndexSet &set)
{
    QVariantList list;
    for (const qint64 index : set.indexes())
        list << index;
    return list;
}

} // namespace

KPLIndexEntryPtr KPLIndexEntry::indexEntry()
{
    return platform::create<KPLIndexEntry>();
}

KPLIndexEntryPtr KPLIndexEntry::indexEntryWithExpression(const QString &expression)
{
    auto entry = indexEntry();
    entry->setExpression(expression);
    return entry;
}

KPLIndexEntryPtr KPLIndexEntry::indexGroupEntry()
{
    auto entry = indexEntry();
    // The flag has no public setter; apart from here it is set only by copying or unarchiving.
    entry->m_isGroup = true;
    return entry;
}

KPLIndexEntryPtr KPLIndexEntry::indexGroupEntryWithExpression(const QString &expression)
{
    auto entry = indexGroupEntry();
    entry->setExpression(expression);
    return entry;
}

QString KPLIndexEntry::expression() const
{
    return attribute(ExpressionKey).toString();
}

void KPLIndexEntry::setExpression(const QString &expression)
{
    // Only a null string is refused; an empty one is a valid expression here.
    if (expression.isNull())
        raiseInvalidIndexArgument();
    setAttribute(ExpressionKey, expression);
}

QString KPLIndexEntry::stringValue() const
{
    // An invalid variant means that no display string is set. A display string that is set but
    // empty is still valid, so it is returned and does not fall back to the expression.
    const QVariant display = attribute(DisplayStringKey);
    return display.isValid() ? display.toString() : expression();
}

void KPLIndexEntry::setStringValue(const QString &string)
{
    // The comparison respects case: with the expression "Tree", the text "Tree" clears the display
    // string and "tree" is stored. Once cleared, stringValue follows later changes of the
    // expression.
    if (string == expression())
        setAttribute(DisplayStringKey, QVariant());
    else
        setAttribute(DisplayStringKey, string);
}

QList<KPLIndexEntry::Marker> KPLIndexEntry::indexMarkerAttachmentsMarkedWith(quint64 mark) const
{
    QList<Marker> marked;
    for (const auto &marker : m_markers)
        if (VRNIndexMarkerTextGenerator::mark(*marker) == mark)
            marked << marker;
    return marked;
}

// The walk behind both tree-wide queries. An entry's markers come before those of its sub-entries,
// and both sets are passed down by reference, so duplicates are caught across the whole tree and
// not just within one branch.
void KPLIndexEntry::collectMarkers(QList<Marker> &out, QSet<const platform::Object *> &seen,
                                   QSet<const KPLIndexEntry *> &visited,
                                   QSet<platform::Object *> *collector,
                                   const std::function<bool(const Marker &)> &accept) const
{
    for (const auto &entry : entries()) {
        // An entry listed under two parents gives its markers once.
        if (visited.contains(entry.get()))
            continue;
        // Noted before the descent, so the walk also ends if an entry turns up again beneath
        // itself.
        visited.insert(entry.get());
        for (const auto &marker : entry->m_markers) {
            // A marker that is turned down leaves no trace: it is neither listed nor does its
            // storage reach the collector.
            if (seen.contains(marker.get()) || !accept(marker))
                continue;
            seen.insert(marker.get());
            out << marker;
            // A marker without a storage is still listed. The collector holds plain pointers and
            // does not keep the storages alive.
            if (collector && marker->textStorage())
                collector->insert(marker->textStorage());
        }
        entry->collectMarkers(out, seen, visited, collector, accept);
    }
}

QList<KPLIndexEntry::Marker> KPLIndexEntry::indexMarkerAttachmentsWithTextStorageCollector(
    QSet<platform::Object *> *collector) const
{
    QList<Marker> out;
    QSet<const platform::Object *> seen;
    QSet<const KPLIndexEntry *> visited;
    collectMarkers(out, seen, visited, collector, [](const Marker &) { return true; });
    return out;
}

QList<KPLIndexEntry::Marker>
KPLIndexEntry::indexMarkerAttachmentsMarked(quint64 mark, QSet<platform::Object *> *collector) const
{
    QList<Marker> out;
    QSet<const platform::Object *> seen;
    QSet<const KPLIndexEntry *> visited;
    collectMarkers(out, seen, visited, collector, [mark](const Marker &marker) {
        return VRNIndexMarkerTextGenerator::mark(*marker) == mark;
    });
    return out;
}

bool KPLIndexEntry::containsMainIndexMarkerAttachmentForPageIndexRange(
    const platform::Range &range) const
{
    // Both tests must hold for the same marker. A main marker on page 2 and an ordinary one on
    // page 5 do not match a range that covers only page 5.
    for (const auto &marker : m_markers)
        if (VRNIndexMarkerTextGenerator::isMainAppearance(*marker) &&
            VRNIndexMarkerTextGenerator::pageIndices(*marker).intersects(range))
            return true;
    return false;
}

void KPLIndexEntry::addObject(const KPLObjectPtr &object)
{
    // Appends without looking for the sorted place; addEntry is the method that keeps the order.
    insertObject(object, count());
}

void KPLIndexEntry::insertObject(const KPLObjectPtr &object, qint64 index)
{
    // Checked before the base class is called, so a refused object changes nothing. Subclasses are
    // refused too.
    if (!object || !object->isMemberOf(staticClass()))
        KPLObjectReasons::raise(KPLIndexObjectNotAllowedException,
                                KPLIndexObjectNotAllowedException_F);
    KPLObject::insertObject(object, index);
}

void KPLIndexEntry::addEntry(const KPLIndexEntryPtr &entry)
{
    if (!entry)
        raiseInvalidIndexArgument();
    const QString expression = entry->expression();
    qint64 index = count();
    // Relies on the sub-entries being in order already. With "apple" and "Pear" present, "banana"
    // gets index 1, because "Pear" is the first to compare greater. An equal expression is passed
    // over, so a duplicate lands behind the one already there.
    for (qint64 i = 0; i < count(); ++i) {
        const auto *other = static_cast<const KPLIndexEntry *>(objectAtIndex(i).get());
        if (other->expression().compare(expression, Qt::CaseInsensitive) > 0) {
            index = i;
            break;
        }
    }
    insertObject(entry, index);
}

void KPLIndexEntry::addEntriesFromArray(const QList<KPLIndexEntryPtr> &entries)
{
    // The array need not be sorted, as each entry finds its own place. A null among them raises
    // when it is reached, with the entries before it already added.
    for (const auto &entry : entries)
        addEntry(entry);
}

void KPLIndexEntry::removeEntry(const KPLIndexEntryPtr &entry)
{
    if (!entry)
        raiseInvalidIndexArgument();
    // Goes by identity, so another entry with the same expression stays.
    removeObjectIdenticalTo(entry.get());
}

QList<KPLIndexEntryPtr> KPLIndexEntry::entries() const
{
    // The list is a separate snapshot; changing the tree while looping over it does not disturb
    // the loop.
    QList<KPLIndexEntryPtr> list;
    for (qint64 i = 0; i < count(); ++i)
        list << std::static_pointer_cast<KPLIndexEntry>(objectAtIndex(i));
    return list;
}

KPLIndexEntryPtr KPLIndexEntry::entryAtIndex(qint64 index) const
{
    return std::static_pointer_cast<KPLIndexEntry>(objectAtIndex(index));
}

KPLIndexEntryPtr KPLIndexEntry::entryForExpression(const QString &expression) const
{
    if (expression.isNull())
        raiseInvalidIndexArgument();
    for (qint64 i = 0; i < count(); ++i) {
        auto entry = std::static_pointer_cast<KPLIndexEntry>(objectAtIndex(i));
        if (entry->expression().compare(expression, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return nullptr;
}

bool KPLIndexEntry::containsExpression(const QString &expression) const
{
    if (expression.isNull())
        raiseInvalidIndexArgument();
    for (const auto &entry : entries()) {
        if (entry->expression().compare(expression, Qt::CaseInsensitive) == 0)
            return true;
        // An entry without the group flag is compared itself, but its sub-entries are not
        // searched.
        if (entry->isGroup() && entry->containsExpression(expression))
            return true;
    }
    return false;
}

bool KPLIndexEntry::isMemberOfAGroup() const
{
    // An owner of this class is enough; its group flag is not consulted.
    for (const auto &owner : owners())
        if (platform::cachedCast<KPLIndexEntry>(owner.get()))
            return true;
    return false;
}

KPLIndexEntryPtr KPLIndexEntry::reusableCopy() const
{
    auto copy = indexEntry();
    copy->m_isGroup = m_isGroup;
    // Takes over the attributes as a whole, which brings along the expression and the display
    // string.
    for (const auto &[key, value] : attributes().asKeyValueRange())
        copy->setAttribute(key, value);
    return copy;
}

QString KPLIndexEntry::description() const
{
    QStringList children;
    for (const auto &entry : entries())
        children << entry->description();
    return QStringLiteral(
               "KPLIndexEntry: stringValue:%1 expression: %2 pagenumbers: %3 entrys: (%4)")
        .arg(stringValue(), expression(), m_pageIndices.toString(), children.join(u", "));
}

void KPLIndexEntry::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding(), QStringLiteral("KPLIndexEntry needs keyed coding"));
    KPLObject::encodeWithCoder(coder);
    coder.encodeBool(m_isGroup, IsGroupKey);
    coder.encodeArray(indexListOf(m_pageIndices), PageIndicesKey);
    // An entry without markers writes no list, so reading has to cope with the key being absent.
    if (!m_markers.isEmpty()) {
        QVariantList markers;
        markers.reserve(m_markers.size());
        for (const Marker &marker : m_markers)
            markers.append(platform::toVariant(marker));
        coder.encodeArray(markers, IndexMarkersKey);
    }
}

bool KPLIndexEntry::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLObject::initWithCoder(coder))
        return false;
    m_isGroup = coder.decodeBool(IsGroupKey);
    // Emptied first, so the result holds only what the archive lists. Negative numbers are
    // skipped: 4, -1, 7 gives pages 4 and 7.
    m_pageIndices.removeAll();
    for (const QVariant &index : coder.decodeArray(PageIndicesKey))
        if (index.toLongLong() >= 0)
            m_pageIndices.add(index.toLongLong());
    // The markers are the fields in the texts, which decode to the same
    // instances; anything else in the list is a damaged archive.
    m_markers.clear();
    QSet<const platform::Object *> listed;
    for (const QVariant &value : coder.decodeArray(IndexMarkersKey)) {
        auto marker = platform::objectFromVariant<VRNTextFieldAttachment>(value);
        if (!marker) {
            coder.failWithReason(
                QStringLiteral("%1: an index marker is not a text field").arg(className()));
            return false;
        }
        // A marker listed twice is kept at its first place, and the order of the rest is
        // preserved.
        if (!listed.contains(marker.get())) {
            listed.insert(marker.get());
            m_markers.append(marker);
        }
    }
    // Errors the coder recorded during the decoding calls above surface here.
    return !coder.hasFailed();
}

platform::ObjectPtr KPLIndexEntry::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    auto copy = std::static_pointer_cast<KPLIndexEntry>(
        KPLObject::copyWithZone(zone, refTable, copySpec, subCopySpec));
    // The members are filled in only on a new object and not for specifications 1 and 4. The
    // markers are not assigned, since each generation rebuilds that list.
    if (copy && copy.get() != this && copySpec != 1 && copySpec != 4) {
        copy->m_isGroup = m_isGroup;
        copy->m_pageIndices = m_pageIndices;
    }
    return copy;
}
