#pragma once

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Geometry/BezierPath.h"

#include <vector>

namespace stockshapetests {

// Loads the StockShapeLists plug-in from the runnable tree as the program
// does (once per process) and makes its shared instance, which registers
// the lists. False, with a test failure, when it cannot be loaded.
bool loadStockShapesPlugIn();

// The plug-in class's creator side (null before loading).
KPLVectorShapeCreatorProtocol *stockCreator();

// A new stock shape of the size.
KPLVectorShapePtr stockShape(quint64 identifier, const platform::Size &size);

// The path's subpaths as lists of their end points (curves by their end
// points), with whether each was closed.
struct Subpath
{
    std::vector<platform::Point> points;
    bool closed = false;
    int curves = 0;
};
std::vector<Subpath> subpathsOf(const platform::BezierPath &path);

} // namespace stockshapetests
