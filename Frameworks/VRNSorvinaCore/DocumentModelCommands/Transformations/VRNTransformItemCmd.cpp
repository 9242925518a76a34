#include "VRNTransformItemCmd.h"

PLATFORM_DEFINE_CLASS(VRNTransformItemCmd, [](platform::Class &) {})

const VRNTransformedItemRecord *VRNTransformItemCmd::recordForItem(const KPLObject *item) const
{
    const auto found = m_records.constFind(item);
    return found == m_records.cend() ? nullptr : &found.value();
}

VRNTransformedItemRecord *VRNTransformItemCmd::mutableRecord(const KPLObject *item)
{
    const auto found = m_records.find(item);
    return found == m_records.end() ? nullptr : &found.value();
}

VRNTransformedItemRecord *VRNTransformItemCmd::recordItem(const platform::ObjectPtr &item)
{
    auto *representation = dynamic_cast<KPLRepresentation *>(item.get());
    if (!representation)
        return nullptr;
    if (VRNTransformedItemRecord *existing = mutableRecord(representation))
        return existing;
    appendItem(item);
    VRNTransformedItemRecord record;
    record.oldTransformPrefix = representation->transformPrefix()->copy();
    record.oldBounds = representation->pathBounds();
    record.oldPosition = representation->currentPosition();
    return &m_records.insert(representation, record).value();
}

void VRNTransformItemCmd::applyToItems(bool keepPrefix)
{
    for (const platform::ObjectPtr &item : items()) {
        auto *representation = dynamic_cast<KPLRepresentation *>(item.get());
        VRNTransformedItemRecord *record = mutableRecord(representation);
        if (!representation || !record)
            continue;
        apply(*representation, *record);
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
    for (const platform::ObjectPtr &item : items()) {
        const auto *representation = dynamic_cast<const KPLRepresentation *>(item.get());
        const VRNTransformedItemRecord *record = recordForItem(representation);
        if (representation && record && !isUnchanged(*representation, *record))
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
    for (const platform::ObjectPtr &item : items()) {
        auto *representation = dynamic_cast<KPLRepresentation *>(item.get());
        if (const VRNTransformedItemRecord *record = recordForItem(representation))
            restore(*representation, *record);
    }
    return true;
}

bool VRNTransformItemCmd::redo(platform::Error *)
{
    for (const platform::ObjectPtr &item : items()) {
        auto *representation = dynamic_cast<KPLRepresentation *>(item.get());
        VRNTransformedItemRecord *record = mutableRecord(representation);
        if (!representation || !record)
            continue;
        if (keepsNewPrefixAtDo() && record->newTransformPrefix)
            representation->setTransformPrefix(record->newTransformPrefix->copy(), m_transformMode);
        else
            apply(*representation, *record);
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
    m_records.clear();
    VRNModelCommand::reset();
}
