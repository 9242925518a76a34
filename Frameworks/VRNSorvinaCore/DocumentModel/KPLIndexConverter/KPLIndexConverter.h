#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

#include "Runtime/Range.h"

class VRNTranslationTable;

// Keeps the list of an inheriting copy in step with the list of its super
// object: one table maps each index of the object's own list to the index of
// the corresponding entry of the super object's list, the other maps back.
// Indexes without a counterpart read Range::NotFound. Every change keeps the
// two tables each other's inverse: an insertion or removal in one list also
// shifts the indexes of that list held by the other table. The tables are
// neither archived nor copied: a decoded or copied converter finds no index.
class KPLIndexConverter : public KPLObject
{
    PLATFORM_OBJECT(KPLIndexConverter, KPLObject)

    KPLIndexConverter();
    ~KPLIndexConverter() override;

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    // Both tables over the super object's index range (entry i holds
    // location + i).
    static std::shared_ptr<KPLIndexConverter> createWithRange(const platform::Range &range);
    void initWithRange(const platform::Range &range);

    qint64 indexBySuperIndex(qint64 superIndex) const;
    qint64 superIndexByIndex(qint64 index) const;

    // Changes of the object's own list.
    void didInsertSubObjectAtIndex(qint64 index);
    void didRemoveSubObjectAtIndex(qint64 index);
    void subObjectAtIndexExchangedWithObjectAtIndex(qint64 index, qint64 otherIndex) override;
    // The own list was put in a new order: entry i of the argument is the
    // index before the reordering of the object now at index i.
    void subObjectsWereReordered(const QList<qint64> &formerIndexes);

    // Changes of the super object's list. Each returns (or writes) the own
    // indexes concerned.
    qint64 superObjectInsertedSubObject(KPLObject *object, qint64 superIndex);
    qint64 superObjectRemovedSubObject(KPLObject *object, qint64 superIndex);
    void superObjectExchangedSubObjects(KPLObject *object, KPLObject *otherObject,
                                        qint64 superIndex1, qint64 superIndex2, qint64 *destIndex1,
                                        qint64 *destIndex2);
    // The first entry of the reverse table in the range that names an own
    // index, searched from the range's end down (or from its start up); 0
    // when there is none.
    qint64 validValueOfTLT(const platform::Range &range, bool searchForward) const;

    // Shared by specs 3 and 5.
    QORCopySpec copySpec(QORCopySpec spec) override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    static qint64 entry(const VRNTranslationTable &table, qint64 index);
    static void setEntry(VRNTranslationTable &table, qint64 index, qint64 value);
    static void insertEntry(VRNTranslationTable &table, qint64 index, qint64 value);
    // Adds `by` to every entry of the table that names an index at or above
    // `from`, except the entry at `skip`.
    static void shiftEntries(VRNTranslationTable &table, qint64 from, qint64 by, qint64 skip);
    // Points the entries of the reverse table back at own indexes from..end.
    void relinkReverseEntriesFrom(qint64 from);

    std::shared_ptr<VRNTranslationTable> m_tlt;
    std::shared_ptr<VRNTranslationTable> m_inverstlt;
};
