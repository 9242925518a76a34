#pragma once

#include "DGVCornerEditorViewController.h"

// The parameter editor of the double rectangle: the corner's insets.
class DGVDoubleRectEditorViewController : public DGVCornerEditorViewController
{
    PLATFORM_OBJECT(DGVDoubleRectEditorViewController, DGVCornerEditorViewController)

    DGVDoubleRectEditorViewController() = default;
};
