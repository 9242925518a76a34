/*
 * Runs the do, live update, undo and redo that the transformation commands share, over one record
 * per item. Recording saves an item's state before the command changes it; do applies the records,
 * saves the results and compares each item with its first state. Undo and redo write the item
 * first and its sub-representations' prefixes after it. Records are looked up by position in a
 * vector, directly or through a hash index, so the two containers must stay in step.
 */
#include "VRNTransformItemCmd.h"

#include "Runtime/CachedCast.h"

#include <utility>

PLATFORM_DEFINE_CLASS(VRNTransformItemCmd, [](platform::Class &) {})

namespace {

using SubPrefixes = QList<std::pair<KPLRepresentationPtr, VRNTransformPrefixPtr>>;

SubPrefixes subPrefixesOf(const KPLRepresentation &item)
{
    SubPrefixes prefixes;
    for (const KPLRepresentationPtr &sub : item.subRepresentations())
        prefixes.append({sub, sub->transformPrefix()->copy()});
    return prefixes;
}

// Sub-representations that left the item since are left alone.
void restoreSubPrefixes(const KPLRepresentation &item, const SubPrefixes &prefixes)
{
    if (prefixes.isEmpty())
        return;
    const QList<KPLRepresentationPtr> current = item.subRepresentations();
    for (const auto &[sub, prefix] : prefixes)
        if (current.contains(sub))
            sub->setTransformPrefix(prefix->copy(), KPLTransformMode::Carry);
}

} // namespace

namespace {

// Up to this many records a linear search beats hashing, and no index is
// kept.
constexpr size_t linearRecordSearch = 8;

} // namespace

const VRNTransformedItemRecord *VRNTransformItemCmd::recordForItem(const KPLObject *item) const
{
    if (!item)
        return nullptr;
    const platform::Object *key = item;
    if (m_records.size() <= linearRecordSearch) {
        for (const VRNTransformedItemRecord &record : m_records)
            if (record.item == key)
                return &record;
        return nullptr;
    }
    // Past the linear limit recordItem has indexed every record, so a miss means the item was
    // never recorded. The index holds positions, not pointers, because a growing vector moves its
    // records.
    const auto found = m_recordIndex.constFind(key);
    return found == m_recordIndex.cend() ? nullptr : &m_records[size_t(found.value())];
}

VRNTransformedItemRecord *VRNTransformItemCmd::mutableRecord(const KPLObject *item)
{
    return const_cast<VRNTransformedItemRecord *>(std::as_const(*this).recordForItem(item));
}

VRNTransformedItemRecord *VRNTransformItemCmd::recordItem(const platform::ObjectPtr &item)
{
    auto *representation = platform::cachedCast<KPLRepresentation>(item.get());
    if (!representation)
        return nullptr;
    // An item recorded again keeps its first old values. Saving them anew after a live update
    // would make the already transformed state the one undo returns to.
    if (VRNTransformedItemRecord *existing = mutableRecord(representation))
        return existing;
    appendItem(item);
    VRNTransformedItemRecord record;
    record.item = representation;
    record.oldTransformPrefix = representation->transformPrefix()->copy();
    record.oldBounds = representation->pathBounds();
    record.oldPosition = representation->currentPosition();
    record.oldSubPrefixes = subPrefixesOf(*representation);
    m_records.push_back(std::move(record));
    if (m_records.size() > linearRecordSearch) {
        // The ninth record finds the index empty and enters positions 0 to 8 at once; the tenth
        // only adds position 9.
        if (m_recordIndex.isEmpty())
            for (size_t i = 0; i < m_records.size(); ++i)
                m_recordIndex.insert(m_records[i].item, qsizetype(i));
        else
            m_recordIndex.insert(representation, qsizetype(m_records.size() - 1));
    }
    // Valid only until another new item is recorded or reset runs, since push_back may reallocate
    // the vector.
    return &m_records.back();
}

void VRNTransformItemCmd::applyToItems(bool keepPrefix)
{
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        auto *representation = platform::cachedCast<KPLRepresentation>(item.get());
        VRNTransformedItemRecord *record = mutableRecord(representation);
        if (!representation || !record)
            continue;
        apply(*representation, *record);
        // A copy, so that later changes to the item's prefix do not reach the value kept for redo.
        if (keepPrefix)
            record->newTransformPrefix = representation->transformPrefix()->copy();
    }
}

bool VRNTransformItemCmd::doLiveUpdate(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    applyToItems(keepsNewPrefixAtLiveUpdate());
    return true;
}

bool VRNTransformItemCmd::isUnchanged(const KPLRepresentation &item,
                                      const VRNTransformedItemRecord &record) const
{
    // A difference in either one counts as a change. The comparison is with the first recording,
    // not with the state just before do, so changes made by live updates count too.
    return item.transformPrefix()->isEqual(*record.oldTransformPrefix) &&
           item.pathBounds() == record.oldBounds;
}

bool VRNTransformItemCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    applyToItems(keepsNewPrefixAtDo());
    bool unchanged = true;
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        auto *representation = platform::cachedCast<KPLRepresentation>(item.get());
        VRNTransformedItemRecord *record = mutableRecord(representation);
        if (!representation || !record)
            continue;
        record->newSubPrefixes = subPrefixesOf(*representation);
        // Finding a change ends only the comparing, not the loop, because the remaining records
        // still need their newSubPrefixes.
        if (unchanged && !isUnchanged(*representation, *record))
            unchanged = false;
    }
    // Nothing to take back: the command is done, but leaves no undo step.
    if (unchanged)
        setUndoability(VRNCommandNotUndoable);
    return true;
}

void VRNTransformItemCmd::restore(KPLRepresentation &item, const VRNTransformedItemRecord &record)
{
    item.setTransformPrefix(record.oldTransformPrefix->copy(), m_transformMode);
}

bool VRNTransformItemCmd::undo(platform::Error *)
{
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        auto *representation = platform::cachedCast<KPLRepresentation>(item.get());
        // A failed cast gives null, for which recordForItem returns null, so such items are
        // skipped here.
        if (const VRNTransformedItemRecord *record = recordForItem(representation)) {
            restore(*representation, *record);
            // Has to follow restore, since setting the item's prefix or bounds can adjust the
            // sub-representations again.
            restoreSubPrefixes(*representation, record->oldSubPrefixes);
        }
    }
    return true;
}

bool VRNTransformItemCmd::redo(platform::Error *)
{
    for (const QList<platform::ObjectPtr> all = items(); const platform::ObjectPtr &item : all) {
        auto *representation = platform::cachedCast<KPLRepresentation>(item.get());
        VRNTransformedItemRecord *record = mutableRecord(representation);
        if (!representation || !record)
            continue;
        // Commands that keep no new prefix, such as resize, apply their values again, which relies
        // on undo having restored the old state first.
        if (keepsNewPrefixAtDo() && record->newTransformPrefix)
            representation->setTransformPrefix(record->newTransformPrefix->copy(), m_transformMode);
        else
            apply(*representation, *record);
        restoreSubPrefixes(*representation, record->newSubPrefixes);
    }
    return true;
}

void VRNTransformItemCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({affectedKeyPath()});
    VRNModelCommand::doNotify();
}

void VRNTransformItemCmd::reset()
{
    // Both go together: with an index left filled, the ninth new record would skip the full build
    // and lookups would hit stale positions.
    m_records.clear();
    m_recordIndex.clear();
    VRNModelCommand::reset();
}
