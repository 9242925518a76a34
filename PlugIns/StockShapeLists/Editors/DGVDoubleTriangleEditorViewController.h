#pragma once

#include "DGVCornerEditorViewController.h"

// The parameter editor of the double triangle: the corner's insets.
class DGVDoubleTriangleEditorViewController : public DGVCornerEditorViewController
{
    PLATFORM_OBJECT(DGVDoubleTriangleEditorViewController, DGVCornerEditorViewController)

    DGVDoubleTriangleEditorViewController() = default;
};
