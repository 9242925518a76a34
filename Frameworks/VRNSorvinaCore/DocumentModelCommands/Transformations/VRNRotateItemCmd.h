#pragma once

#include "VRNTransformItemCmd.h"

// Rotates items about a centre (in each item's own coordinates), in degrees.
class VRNRotateItemCmd : public VRNTransformItemCmd
{
    PLATFORM_OBJECT(VRNRotateItemCmd, VRNTransformItemCmd)

    VRNRotateItemCmd() { m_transformMode = KPLTransformMode::Keep; }

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithItem(const platform::ObjectPtr &item, double angle,
                         const platform::Point &center, platform::Error *error);
    // Adds the item, or updates its angle and centre (its old prefix stays).
    void setValuesForItem(const platform::ObjectPtr &item, double angle,
                          const platform::Point &center);

protected:
    void apply(KPLRepresentation &item, VRNTransformedItemRecord &record) override;
};
