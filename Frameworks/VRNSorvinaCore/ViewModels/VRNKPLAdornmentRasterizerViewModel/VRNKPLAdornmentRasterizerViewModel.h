#pragma once

// The whole family, for code that uses several of its classes.

#include "ViewModels/VRNKPLAdornmentRasterizerViewModel/VRNKPLAbstractAdornmentRasterizerViewModel.h"
#include "ViewModels/VRNKPLAdornmentRasterizerViewModel/VRNKPLPathDecoratorRasterizerViewModel.h"
#include "ViewModels/VRNKPLAdornmentRasterizerViewModel/VRNKPLPathTextRasterizerViewModel.h"
