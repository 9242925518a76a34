#pragma once

#include "VRNTransformItemCmd.h"

// Moves each item to a position of its own (a translation of its prefix).
class VRNMoveAbsoluteCmd : public VRNTransformItemCmd
{
    PLATFORM_OBJECT(VRNMoveAbsoluteCmd, VRNTransformItemCmd)

    VRNMoveAbsoluteCmd() { m_transformMode = KPLTransformMode::Carry; }

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithTransformMode(KPLTransformMode transformMode, platform::Error *error);
    // One position per item, matched by index; items that are no
    // representations are skipped (their positions unused). False with an
    // error naming "positions" when there are fewer positions than items.
    bool prepareWithItems(const QList<platform::ObjectPtr> &items,
                          const QList<platform::Point> &positions, KPLTransformMode transformMode,
                          platform::Error *error);
    void setValuesForItem(const platform::ObjectPtr &item, const platform::Point &position);

protected:
    void apply(KPLRepresentation &item, VRNTransformedItemRecord &record) override;
    QString affectedKeyPath() const override { return QStringLiteral("currentPosition"); }
    bool keepsNewPrefixAtLiveUpdate() const override { return true; }
};
