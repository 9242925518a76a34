#pragma once

#include "VRNTransformItemCmd.h"

// Scales items by x and y factors about a centre. A factor of 0 or one that is
// not finite is refused.
class VRNScaleItemCmd : public VRNTransformItemCmd
{
    PLATFORM_OBJECT(VRNScaleItemCmd, VRNTransformItemCmd)

    VRNScaleItemCmd() { m_transformMode = KPLTransformMode::Keep; }

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming the factor that is 0 or not finite.
    bool prepareWithItem(const platform::ObjectPtr &item, double xScale, double yScale,
                         const platform::Point &center, platform::Error *error);
    bool setValuesForItem(const platform::ObjectPtr &item, double xScale, double yScale,
                          const platform::Point &center, platform::Error *error = nullptr);

protected:
    void apply(KPLRepresentation &item, VRNTransformedItemRecord &record) override;
};
