/*
 * Declares a flip whose parameters are kept per item rather than per command, so one command can
 * flip several items about different centres.
 */
#pragma once

#include "VRNTransformItemCmd.h"

// Flips items horizontally, vertically or both about a centre.
class VRNFlipItemCmd : public VRNTransformItemCmd
{
    PLATFORM_OBJECT(VRNFlipItemCmd, VRNTransformItemCmd)

    VRNFlipItemCmd() { m_transformMode = KPLTransformMode::Keep; }

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    bool prepareWithItem(const platform::ObjectPtr &item, bool flipHorizontal, bool flipVertical,
                         const platform::Point &center, platform::Error *error);
    // Can be called directly to add items beyond the one given to prepareWithItem, each with its
    // own flags and centre.
    void setValuesForItem(const platform::ObjectPtr &item, bool flipHorizontal, bool flipVertical,
                          const platform::Point &center);

protected:
    void apply(KPLRepresentation &item, VRNTransformedItemRecord &record) override;
};
