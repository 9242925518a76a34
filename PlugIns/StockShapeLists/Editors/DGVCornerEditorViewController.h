#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the corner; the double rectangle's and double triangle's editors derive
// from it.
class DGVCornerEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVCornerEditorViewController, DGVShapeEditorViewController)

    DGVCornerEditorViewController() = default;

    void xInsetTypeAction(platform::Object *sender);
    void yInsetTypeAction(platform::Object *sender);

    std::shared_ptr<VRNNumberField> xInsetAbsoluteField;
    std::shared_ptr<VRNNumberField> xInsetPercentageField;
    std::shared_ptr<VRNNumberField> yInsetAbsoluteField;
    std::shared_ptr<VRNNumberField> yInsetPercentageField;

protected:
    void addRows() override;
};
