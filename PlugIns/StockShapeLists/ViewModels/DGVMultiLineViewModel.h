/*
 * Declares accessors for the line count and direction switch; the class has no fields, so the
 * values live outside it.
 */
#pragma once

#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

// The parameter view model of the parallel lines (901).
class DGVMultiLineViewModel : public VRNKPLVectorShapeViewModel
{
    PLATFORM_OBJECT(DGVMultiLineViewModel, VRNKPLVectorShapeViewModel)

    DGVMultiLineViewModel() = default;

    quint64 numberOfLines() const;
    void setNumberOfLines(quint64 value);

    bool altDirection() const;
    void setAltDirection(bool value);
};
