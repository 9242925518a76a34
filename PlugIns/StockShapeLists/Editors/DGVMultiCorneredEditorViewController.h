#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the regular polygon.
class DGVMultiCorneredEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVMultiCorneredEditorViewController, DGVShapeEditorViewController)

    DGVMultiCorneredEditorViewController() = default;

protected:
    void addRows() override;
};
