#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the arc; the arc line's editor derives from it.
class DGVArcEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVArcEditorViewController, DGVShapeEditorViewController)

    DGVArcEditorViewController() = default;

    std::shared_ptr<VRNCircleSlider> startAngleSlider;
    std::shared_ptr<VRNCircleSlider> endAngleSlider;

protected:
    void addRows() override;
};
