/*
 * Declares the ring's editor, which keeps the dials and the two thickness fields that addRows
 * makes.
 */
#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the ring.
class DGVDoubleCircleEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVDoubleCircleEditorViewController, DGVShapeEditorViewController)

    DGVDoubleCircleEditorViewController() = default;

    // Performed by name after the pop-up's type is stored, so the class definition has to register
    // it.
    void insetTypeAction(platform::Object *sender);

    std::shared_ptr<VRNCircleSlider> startAngleSlider;
    std::shared_ptr<VRNCircleSlider> endAngleSlider;
    std::shared_ptr<VRNNumberField> insetAbsoluteField;
    std::shared_ptr<VRNNumberField> insetPercentageField;

protected:
    void addRows() override;
};
