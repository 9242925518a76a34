/*
 * Declares an editor with two independent lengths, each with a unit action and a pair of fields.
 */
#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the rectangle with cut corners.
class DGVFlattenRectEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVFlattenRectEditorViewController, DGVShapeEditorViewController)

    DGVFlattenRectEditorViewController() = default;

    void insetTypeAction(platform::Object *sender);
    void lineInsetTypeAction(platform::Object *sender);

    // Null until addRows fills them; a unit action picks one field of its pair by the stored type.
    std::shared_ptr<VRNNumberField> insetAbsoluteField;
    std::shared_ptr<VRNNumberField> insetPercentageField;
    std::shared_ptr<VRNNumberField> lineInsetAbsoluteField;
    std::shared_ptr<VRNNumberField> lineInsetPercentageField;

protected:
    void addRows() override;
};
