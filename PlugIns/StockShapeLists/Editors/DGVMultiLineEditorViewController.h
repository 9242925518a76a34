#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the parallel lines.
class DGVMultiLineEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVMultiLineEditorViewController, DGVShapeEditorViewController)

    DGVMultiLineEditorViewController() = default;

protected:
    void addRows() override;
};
