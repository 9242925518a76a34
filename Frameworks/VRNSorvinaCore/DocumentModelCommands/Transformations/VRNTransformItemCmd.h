#pragma once

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "Geometry/BezierPath.h"

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include <QHash>

#include <memory>
#include <vector>

// A resized shape's outline (path and point transform) before the command,
// put back into the very outline object (scaling it back by the inverse
// factors is not exact; path commands hold the object).
struct VRNTransformedOutline
{
    platform::BezierPath path;
    VRNAffineTransformPtr pointTransform;
};

// What a transformation command keeps for one item: the values of its last
// recording, and what the item was like when it was first recorded. The
// prefixes are copies and never shared with the item. Kept small: a command
// on one frame holds this and nothing that grows with the document.
struct VRNTransformedItemRecord
{
    const platform::Object *item = nullptr; // identity only, never dereferenced
    VRNTransformPrefixPtr oldTransformPrefix;
    VRNTransformPrefixPtr newTransformPrefix; // after do (and live update where said)
    platform::Rect oldBounds;
    platform::Point oldPosition;
    platform::Point position;
    platform::Point centerPoint;
    double angle = 0;
    quint64 axis = 0;
    bool flipHorizontal = false;
    bool flipVertical = false;
    double xScale = 1;
    double yScale = 1;
    quint64 resizeKind = 0; // 0 to a size, 1 by factors, 2 a point of the bounds
    platform::Size newSize;
    platform::Size sizeFactors;
    qint64 pointIndex = 0;
    platform::Point positionOfPoint;
    // The prefixes of the item's sub-representations (a frame's content)
    // before the command and after its do: changing the item adjusts them
    // by factors that undo and redo cannot reverse exactly, so both steps
    // give them back the very values.
    QList<std::pair<KPLRepresentationPtr, VRNTransformPrefixPtr>> oldSubPrefixes;
    QList<std::pair<KPLRepresentationPtr, VRNTransformPrefixPtr>> newSubPrefixes;
    // Only resize commands keep the outline.
    std::unique_ptr<VRNTransformedOutline> oldOutline;
};

// The shape of the commands that transform representations (move, rotate,
// skew, flip, scale, resize). They never compute geometry: they hand the
// recorded values to the items' transform operations, in item order, with
// the command's transform mode, and keep per item (by identity) what undo
// needs. All of them follow drags by live update: every live update and do
// applies the recorded values to the item as it stands, so relative values
// add up. Undo returns every item to the prefix it had when it was first
// recorded; redo sets the prefix do left (or applies the values again where
// a command keeps no new prefix).
//
// A do that leaves every item as it found it is done but registers no undo
// step (its undoability becomes "not undoable").
class VRNTransformItemCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNTransformItemCmd, VRNModelCommand)

    VRNTransformItemCmd() = default;

    KPLTransformMode transformMode() const { return m_transformMode; }
    void setTransformMode(KPLTransformMode mode) { m_transformMode = mode; }
    // The record of an item, or null.
    const VRNTransformedItemRecord *recordForItem(const KPLObject *item) const;

    bool doCommand(platform::Error *error) override;
    bool doLiveUpdate(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;
    void reset() override;

protected:
    // The record of the item, made (and the item appended) at its first
    // recording; null for an item that is no representation.
    VRNTransformedItemRecord *recordItem(const platform::ObjectPtr &item);
    VRNTransformedItemRecord *mutableRecord(const KPLObject *item);
    // One transform message to the item with the record's values.
    virtual void apply(KPLRepresentation &item, VRNTransformedItemRecord &record) = 0;
    // Whether do (and live update) keep the item's resulting prefix for redo.
    virtual bool keepsNewPrefixAtDo() const { return true; }
    virtual bool keepsNewPrefixAtLiveUpdate() const { return false; }
    virtual void restore(KPLRepresentation &item, const VRNTransformedItemRecord &record);
    virtual QString affectedKeyPath() const { return QStringLiteral("transformPrefix"); }
    // Whether the item stands as it did when it was first recorded.
    virtual bool isUnchanged(const KPLRepresentation &item,
                             const VRNTransformedItemRecord &record) const;

    KPLTransformMode m_transformMode = KPLTransformMode::Keep;

private:
    void applyToItems(bool keepPrefix);

    // The records in the order they were made (item order). Most commands
    // change one item or a few: the index by identity is built only for
    // many.
    std::vector<VRNTransformedItemRecord> m_records;
    QHash<const platform::Object *, qsizetype> m_recordIndex;
};
