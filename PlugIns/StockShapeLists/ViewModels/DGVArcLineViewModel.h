#pragma once

#include "DGVArcViewModel.h"

// The parameter view model of the arc line (900): the parameters of the arc.
class DGVArcLineViewModel : public DGVArcViewModel
{
    PLATFORM_OBJECT(DGVArcLineViewModel, DGVArcViewModel)

    DGVArcLineViewModel() = default;
};
