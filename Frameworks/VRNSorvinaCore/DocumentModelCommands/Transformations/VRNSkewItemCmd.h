#pragma once

#include "VRNTransformItemCmd.h"

// Skews items on the x (axis 0) or the y axis (axis 1) about a centre, in degrees.
class VRNSkewItemCmd : public VRNTransformItemCmd
{
    PLATFORM_OBJECT(VRNSkewItemCmd, VRNTransformItemCmd)

    VRNSkewItemCmd() { m_transformMode = KPLTransformMode::Keep; }

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithItem(const platform::ObjectPtr &item, double angle, quint64 axis,
                         const platform::Point &center, platform::Error *error);
    void setValuesForItem(const platform::ObjectPtr &item, double angle, quint64 axis,
                          const platform::Point &center);

protected:
    void apply(KPLRepresentation &item, VRNTransformedItemRecord &record) override;
};
