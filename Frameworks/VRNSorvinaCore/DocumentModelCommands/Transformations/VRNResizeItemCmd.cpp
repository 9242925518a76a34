/*
 * Changes the path bounds of representations in one of three ways, chosen per item by its record's
 * resizeKind. The prepare and setValues methods go through recordKind to store their arguments in
 * that record. The base class's do, live update and redo later hand the record to apply, which
 * calls the matching bounds operation. A shape's outline is saved at the first recording, so that
 * restore can put back prefix, bounds and outline on undo.
 */
#include "VRNResizeItemCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(VRNResizeItemCmd, [](platform::Class &) {})

QString VRNResizeItemCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("Resize"),
                                           QStringLiteral("KPLGeometryCMDs"));
    return name.text();
}

VRNTransformedItemRecord *VRNResizeItemCmd::recordKind(const platform::ObjectPtr &item,
                                                       quint64 kind)
{
    // Looked up before recordItem runs, because recordItem adds a missing record and the item
    // would then never seem new. An item first given size factors (kind 1) and later a point still
    // has resizeKind 1: the point is stored, but apply goes on using the factors.
    const bool isNew = !recordForItem(platform::cachedCast<const KPLObject>(item.get()));
    VRNTransformedItemRecord *record = recordItem(item);
    if (record && isNew) {
        record->resizeKind = kind;
        // For anything but a shape representation with a shape, oldOutline stays null and restore
        // leaves the outline step out.
        if (const auto *shape = platform::cachedCast<const KPLShapeRepresentation>(item.get()))
            if (const auto outline = shape->shape())
                record->oldOutline = std::make_unique<VRNTransformedOutline>(VRNTransformedOutline{
                    outline->bezierPath(),
                    outline->pointTransform() ? outline->pointTransform()->copy() : nullptr});
    }
    return record;
}

bool VRNResizeItemCmd::prepareWithItem(const platform::ObjectPtr &item, const platform::Size &size,
                                       const platform::Point &center, platform::Error *)
{
    setValuesForItem(item, size, center);
    return true;
}

bool VRNResizeItemCmd::prepareWithItemSizeFactors(const platform::ObjectPtr &item,
                                                  const platform::Size &factors,
                                                  const platform::Point &center, platform::Error *)
{
    setValuesForItemSizeFactors(item, factors, center);
    return true;
}

bool VRNResizeItemCmd::prepareWithItem(const platform::ObjectPtr &item, qint64 pointIndex,
                                       const platform::Point &position, platform::Error *error)
{
    return setValuesForItem(item, pointIndex, position, error);
}

void VRNResizeItemCmd::setValuesForItem(const platform::ObjectPtr &item, const platform::Size &size,
                                        const platform::Point &center)
{
    // Null for an item that is no representation: nothing is stored, and prepareWithItem still
    // returns true.
    if (VRNTransformedItemRecord *record = recordKind(item, 0)) {
        record->newSize = size;
        record->centerPoint = center;
    }
}

void VRNResizeItemCmd::setValuesForItemSizeFactors(const platform::ObjectPtr &item,
                                                   const platform::Size &factors,
                                                   const platform::Point &center)
{
    if (VRNTransformedItemRecord *record = recordKind(item, 1)) {
        record->sizeFactors = factors;
        record->centerPoint = center;
    }
}

bool VRNResizeItemCmd::setValuesForItem(const platform::ObjectPtr &item, qint64 pointIndex,
                                        const platform::Point &position, platform::Error *error)
{
    // Checked before recordKind, so a refused index neither adds the item nor touches an existing
    // record. 0 and 8 pass, -1 and 9 are refused, which also keeps the cast to unsigned in apply
    // within range.
    if (pointIndex < 0 || pointIndex > 8)
        return VRNRefuseCommandArgument(
            error, className(), QStringLiteral("pointIndex"),
            QStringLiteral("%1 names no point of the bounds").arg(pointIndex));
    if (VRNTransformedItemRecord *record = recordKind(item, 2)) {
        record->pointIndex = pointIndex;
        record->positionOfPoint = position;
    }
    return true;
}

void VRNResizeItemCmd::apply(KPLRepresentation &item, VRNTransformedItemRecord &record)
{
    // All three operations take m_resizeMode and m_resizeFlags; the base class's m_transformMode
    // plays no part in them.
    switch (record.resizeKind) {
    case 0:
        item.changePathBoundsSizeTo(record.newSize, record.centerPoint, m_resizeMode,
                                    m_resizeFlags);
        break;
    case 1:
        item.changePathBoundsSizeBy(record.sizeFactors.width, record.sizeFactors.height,
                                    record.centerPoint, m_resizeMode, m_resizeFlags);
        break;
    case 2:
        item.setPathBoundsPoint(unsigned(record.pointIndex), record.positionOfPoint, m_resizeMode,
                                m_resizeFlags);
        break;
    default:
        break;
    }
}

void VRNResizeItemCmd::restore(KPLRepresentation &item, const VRNTransformedItemRecord &record)
{
    item.beginEditing();
    item.setTransformPrefix(record.oldTransformPrefix->copy(), m_resizeMode);
    item.setPathBounds(record.oldBounds, m_resizeMode);
    // The outline comes after setPathBounds, since the saved path has to replace whatever the
    // change of bounds made of it.
    if (auto *shape = platform::cachedCast<KPLShapeRepresentation>(&item);
        shape && record.oldOutline)
        if (const auto outline = shape->shape()) {
            outline->setBezierPath(record.oldOutline->path);
            // The outline gets a copy, so the record's own transform stays untouched for another
            // undo.
            if (record.oldOutline->pointTransform)
                outline->setPointTransform(record.oldOutline->pointTransform->copy());
        }
    item.endEditing();
}
