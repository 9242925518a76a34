#pragma once

#include "VRNTransformItemCmd.h"

// Moves items by one offset (in their parents' coordinates).
class VRNMoveRelativeCmd : public VRNTransformItemCmd
{
    PLATFORM_OBJECT(VRNMoveRelativeCmd, VRNTransformItemCmd)

    VRNMoveRelativeCmd() { m_transformMode = KPLTransformMode::Carry; }

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // The items are the representations of the array, in order.
    bool prepareWithItems(const QList<platform::ObjectPtr> &items, const platform::Point &offset,
                          KPLTransformMode transformMode, platform::Error *error);
    platform::Point relativeMoveOffset() const { return m_offset; }
    void setRelativeMoveOffset(const platform::Point &offset) { m_offset = offset; }

protected:
    void apply(KPLRepresentation &item, VRNTransformedItemRecord &record) override;
    QString affectedKeyPath() const override { return QStringLiteral("currentPosition"); }

private:
    platform::Point m_offset;
};
