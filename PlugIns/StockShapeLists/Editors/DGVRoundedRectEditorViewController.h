/*
 * Declares the rounded rectangle's editor with the pair of radius fields that its unit action
 * chooses between.
 */
#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the rounded rectangle.
class DGVRoundedRectEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVRoundedRectEditorViewController, DGVShapeEditorViewController)

    DGVRoundedRectEditorViewController() = default;

    void cornerRadiusTypeAction(platform::Object *sender);

    // Null until addRows has made the radius row.
    std::shared_ptr<VRNNumberField> cornerRadiusAbsoluteField;
    std::shared_ptr<VRNNumberField> cornerRadiusPercentageField;

protected:
    void addRows() override;
};
