#pragma once

#include "DGVArcEditorViewController.h"

// The parameter editor of the arc line: the arc's angles.
class DGVArcLineEditorViewController : public DGVArcEditorViewController
{
    PLATFORM_OBJECT(DGVArcLineEditorViewController, DGVArcEditorViewController)

    DGVArcLineEditorViewController() = default;
};
