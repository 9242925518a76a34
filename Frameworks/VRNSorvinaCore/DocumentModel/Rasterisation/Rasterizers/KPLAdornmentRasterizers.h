#pragma once

// The whole family, for code that uses several of its classes.

#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractAdornmentRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLPathDecoratorRasterizer.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLPathTextRasterizer.h"
