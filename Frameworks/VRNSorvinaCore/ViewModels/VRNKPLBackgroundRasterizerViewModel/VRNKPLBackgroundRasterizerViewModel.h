#pragma once

// The whole family, for code that uses several of its classes.

#include "ViewModels/VRNKPLBackgroundRasterizerViewModel/VRNKPLAbstractBackgroundRasterizerViewModel.h"
#include "ViewModels/VRNKPLBackgroundRasterizerViewModel/VRNKPLFloatShadowRasterizerViewModel.h"
#include "ViewModels/VRNKPLBackgroundRasterizerViewModel/VRNKPLReflectionRasterizerViewModel.h"
#include "ViewModels/VRNKPLBackgroundRasterizerViewModel/VRNKPLShadowRasterizerViewModel.h"
