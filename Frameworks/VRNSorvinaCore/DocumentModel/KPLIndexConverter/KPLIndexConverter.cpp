/*
 * Translates between the positions of an inheriting copy's list and those of its super object's
 * list, and keeps the translation right while either list changes. Two tables hold the two
 * directions, and lookups are plain reads from one of them. Each change first edits the table of
 * the list that changed and then corrects the positions stored in the other, which is why most
 * methods touch both. The changes have to be reported one by one and in the order they happen,
 * since each report uses the positions left by the one before.
 */
#include "KPLIndexConverter.h"

#include "AppKit/GeometryContainers/VRNTranslationTable.h"

#include "Foundation/KeyedUnarchiver.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPLIndexConverter, [](platform::Class &c) { c.setVersion(1); })

namespace {
constexpr qint64 NotFound = platform::Range::NotFound;
} // namespace

KPLIndexConverter::KPLIndexConverter()
    : m_tlt(platform::create<VRNTranslationTable>()),
      m_inverstlt(platform::create<VRNTranslationTable>())
{
}

KPLIndexConverter::~KPLIndexConverter() = default;

std::shared_ptr<KPLIndexConverter> KPLIndexConverter::createWithRange(const platform::Range &range)
{
    auto converter = platform::create<KPLIndexConverter>();
    converter->initWithRange(range);
    return converter;
}

void KPLIndexConverter::initWithRange(const platform::Range &range)
{
    m_tlt->initWithIndexRange(range);
    m_inverstlt->initWithIndexRange(range);
}

// Reads a table with a bounds check, so an index outside it looks the same as one without a
// counterpart. The callers rely on this and pass indexes on unchecked.
qint64 KPLIndexConverter::entry(const VRNTranslationTable &table, qint64 index)
{
    if (index < 0 || quint64(index) >= table.count())
        return NotFound;
    return qint64(table.valueAtIndex(quint64(index)));
}

void KPLIndexConverter::setEntry(VRNTranslationTable &table, qint64 index, qint64 value)
{
    if (index < 0 || quint64(index) >= table.count())
        return;
    const quint64 stored = quint64(value);
    table.setValueAtIndex(&stored, quint64(index));
}

// Unlike setEntry this accepts an index equal to the count, which appends.
void KPLIndexConverter::insertEntry(VRNTranslationTable &table, qint64 index, qint64 value)
{
    if (index < 0 || quint64(index) > table.count())
        return;
    const quint64 stored = quint64(value);
    table.insertValueAtIndex(&stored, quint64(index));
}

// Goes through the whole table because its values need not be in order after an exchange or
// reordering. NotFound is left out, as adding to it would turn it into an apparent index.
void KPLIndexConverter::shiftEntries(VRNTranslationTable &table, qint64 from, qint64 by,
                                     qint64 skip)
{
    for (quint64 i = 0; i < table.count(); ++i) {
        const qint64 value = qint64(table.valueAtIndex(i));
        if (qint64(i) != skip && value != NotFound && value >= from)
            setEntry(table, qint64(i), value + by);
    }
}

// Sets reverse entries but clears none, so the super indexes named by the own table must be the
// same ones as before the change.
void KPLIndexConverter::relinkReverseEntriesFrom(qint64 from)
{
    for (qint64 own = std::max<qint64>(from, 0); quint64(own) < m_tlt->count(); ++own) {
        const qint64 superIndex = entry(*m_tlt, own);
        if (superIndex != NotFound)
            setEntry(*m_inverstlt, superIndex, own);
    }
}

qint64 KPLIndexConverter::indexBySuperIndex(qint64 superIndex) const
{
    return entry(*m_inverstlt, superIndex);
}

qint64 KPLIndexConverter::superIndexByIndex(qint64 index) const
{
    return entry(*m_tlt, index);
}

void KPLIndexConverter::didInsertSubObjectAtIndex(qint64 index)
{
    if (index < 0 || quint64(index) > m_tlt->count())
        return;
    // The new object has no counterpart. With three matching entries, an insertion at 1 gives the
    // own table 0, NotFound, 1, 2 and the reverse table 0, 2, 3.
    insertEntry(*m_tlt, index, NotFound);
    // The own entries at and after the insertion moved up by one.
    shiftEntries(*m_inverstlt, index, 1, NotFound);
}

void KPLIndexConverter::didRemoveSubObjectAtIndex(qint64 index)
{
    const qint64 superIndex = entry(*m_tlt, index);
    // The reverse entry is cleared before the removal, while the super index can still be read.
    // Left alone it would name the object that moves into the freed place, because the shift below
    // starts one higher.
    if (superIndex != NotFound)
        setEntry(*m_inverstlt, superIndex, NotFound);
    if (index < 0 || quint64(index) >= m_tlt->count())
        return;
    m_tlt->removeValueAtIndex(quint64(index));
    // The own entries after the removal moved down by one.
    shiftEntries(*m_inverstlt, index + 1, -1, NotFound);
}

void KPLIndexConverter::subObjectAtIndexExchangedWithObjectAtIndex(qint64 index, qint64 otherIndex)
{
    if (index < 0 || otherIndex < 0 || quint64(index) >= m_tlt->count() ||
        quint64(otherIndex) >= m_tlt->count())
        return;
    m_tlt->exchangeValueAtIndexWithValueAtIndex(quint64(index), quint64(otherIndex));
    // The super indexes moved with the swap, so the reverse entries of both places are written
    // again. A place without a counterpart has no reverse entry to correct.
    for (const qint64 own : {index, otherIndex}) {
        const qint64 superIndex = entry(*m_tlt, own);
        if (superIndex != NotFound)
            setEntry(*m_inverstlt, superIndex, own);
    }
}

// Expects each former index exactly once. From the own table 0, 1, 2 the order 2, 0, 1 gives 2, 0,
// 1 and the reverse table 1, 2, 0. A list of the wrong length is ignored.
void KPLIndexConverter::subObjectsWereReordered(const QList<qint64> &formerIndexes)
{
    if (quint64(formerIndexes.size()) != m_tlt->count())
        return;
    // Collected in full before writing, since the loop below overwrites entries that later places
    // would still have to read.
    QList<qint64> superIndexes;
    superIndexes.reserve(formerIndexes.size());
    for (const qint64 former : formerIndexes)
        superIndexes.append(entry(*m_tlt, former));
    for (qint64 own = 0; own < superIndexes.size(); ++own)
        setEntry(*m_tlt, own, superIndexes[own]);
    relinkReverseEntriesFrom(0);
}

qint64 KPLIndexConverter::validValueOfTLT(const platform::Range &range, bool searchForward) const
{
    // An insertion at the start of the super list asks for the empty range before it and so gets
    // own index 0.
    if (range.length <= 0)
        return 0;
    if (searchForward) {
        for (qint64 i = range.location; i < range.max(); ++i) {
            const qint64 value = entry(*m_inverstlt, i);
            if (value != NotFound)
                return value;
        }
    } else {
        for (qint64 i = range.max() - 1; i >= range.location; --i) {
            const qint64 value = entry(*m_inverstlt, i);
            if (value != NotFound)
                return value;
        }
    }
    return 0;
}

qint64 KPLIndexConverter::superObjectInsertedSubObject(KPLObject *, qint64 superIndex)
{
    if (superIndex < 0 || quint64(superIndex) > m_inverstlt->count())
        return NotFound;
    const qint64 own = validValueOfTLT(platform::Range(0, superIndex), false);
    insertEntry(*m_inverstlt, superIndex, own);
    insertEntry(*m_tlt, own, superIndex);
    // Both lists grew: the super indexes from the insertion on and the own
    // indexes from the new entry on moved up by one.
    shiftEntries(*m_tlt, superIndex, 1, own);
    // Both shifts skip the entry just inserted: it already holds its final index and would
    // otherwise be moved once too often.
    shiftEntries(*m_inverstlt, own, 1, superIndex);
    return own;
}

qint64 KPLIndexConverter::superObjectRemovedSubObject(KPLObject *, qint64 superIndex)
{
    if (superIndex < 0 || quint64(superIndex) >= m_inverstlt->count())
        return NotFound;
    // Read before the entry goes. With four matching entries, removing super index 1 takes out own
    // index 1, and the shifts bring both tables back to 0, 1, 2.
    const qint64 own = entry(*m_inverstlt, superIndex);
    m_inverstlt->removeValueAtIndex(quint64(superIndex));
    if (own != NotFound && own >= 0 && quint64(own) < m_tlt->count()) {
        m_tlt->removeValueAtIndex(quint64(own));
        shiftEntries(*m_inverstlt, own + 1, -1, NotFound);
    }
    // Needed even when the removed object had no counterpart, since the super objects after it
    // moved down all the same.
    shiftEntries(*m_tlt, superIndex + 1, -1, NotFound);
    return own;
}

void KPLIndexConverter::superObjectExchangedSubObjects(KPLObject *, KPLObject *, qint64 superIndex1,
                                                       qint64 superIndex2, qint64 *destIndex1,
                                                       qint64 *destIndex2)
{
    // Both own indexes are read before the swap, and the results are written before the range
    // check, so a caller gets NotFound for an index outside the list.
    const qint64 own1 = entry(*m_inverstlt, superIndex1);
    const qint64 own2 = entry(*m_inverstlt, superIndex2);
    if (destIndex1)
        *destIndex1 = own1;
    if (destIndex2)
        *destIndex2 = own2;
    if (superIndex1 < 0 || superIndex2 < 0 || quint64(superIndex1) >= m_inverstlt->count() ||
        quint64(superIndex2) >= m_inverstlt->count())
        return;
    // The own list keeps its order and only the super indexes it names change. Exchanging 0 and 2
    // in three matching entries makes both tables 2, 1, 0.
    m_inverstlt->exchangeValueAtIndexWithValueAtIndex(quint64(superIndex1), quint64(superIndex2));
    // The own entries follow their super objects to the exchanged places.
    if (own1 != NotFound)
        setEntry(*m_tlt, own1, superIndex2);
    if (own2 != NotFound)
        setEntry(*m_tlt, own2, superIndex1);
}

QORCopySpec KPLIndexConverter::copySpec(QORCopySpec spec)
{
    return (spec == 3 || spec == 5) ? 4 : spec;
}

bool KPLIndexConverter::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_tlt = platform::create<VRNTranslationTable>();
    m_inverstlt = platform::create<VRNTranslationTable>();
    return Super::initWithCoder(coder);
}
