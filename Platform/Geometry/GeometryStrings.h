#pragma once

#include <QString>

#include <vector>

// Shared by the string forms of points, sizes and rectangles.
namespace platform::detail {

// The shortest form of a number that reads back exactly, never "-0".
QString geometryNumber(double v);

// The first `count` numbers of a string in order, whatever stands between
// them; missing numbers are 0.
std::vector<double> scanGeometryNumbers(const QString &string, size_t count);

} // namespace platform::detail
