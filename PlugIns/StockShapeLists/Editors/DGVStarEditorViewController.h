#pragma once

#include "DGVShapeEditorViewController.h"

// The parameter editor of the star.
class DGVStarEditorViewController : public DGVShapeEditorViewController
{
    PLATFORM_OBJECT(DGVStarEditorViewController, DGVShapeEditorViewController)

    DGVStarEditorViewController() = default;

protected:
    void addRows() override;
};
