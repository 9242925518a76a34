#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the line with a variable bend.
class DGVVariableEdgedLineEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVVariableEdgedLineEditorViewController, DGVShapeEditorViewController)

    DGVVariableEdgedLineEditorViewController() = default;

    void insetTypeAction(platform::Object *sender);

    std::shared_ptr<VRNNumberField> insetAbsoluteField;
    std::shared_ptr<VRNNumberField> insetPercentageField;

protected:
    void addRows() override;
};
