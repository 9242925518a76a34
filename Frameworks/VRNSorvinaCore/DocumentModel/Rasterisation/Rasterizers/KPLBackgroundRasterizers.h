#pragma once

// The whole family, for code that uses several of its classes.

#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractBackgroundRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractShadowRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLFloatShadowRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLReflectionRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLShadowRasterizer.h"
