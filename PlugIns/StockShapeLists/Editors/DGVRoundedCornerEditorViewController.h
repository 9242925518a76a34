#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the rounded corner.
class DGVRoundedCornerEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVRoundedCornerEditorViewController, DGVShapeEditorViewController)

    DGVRoundedCornerEditorViewController() = default;

protected:
    void addRows() override;
};
