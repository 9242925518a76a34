#pragma once

#include <QString>

#include <vector>

// Shared by the string forms of points, sizes and rectangles.
namespace platform::detail {

// The shortest form of a number that reads back exactly, never "-0": the
// very text QString::number(v, 'g', QLocale::FloatingPointShortest) gives.
QString geometryNumber(double v);
// The same, appended to out (no string of its own).
void appendGeometryNumber(QString &out, double v);
// "{a, b}", the string form of points and sizes, and "{{x, y}, {w, h}}",
// that of rectangles.
QString geometryPair(double a, double b);
QString geometryRect(double x, double y, double width, double height);

// The first `count` numbers of a string in order, whatever stands between
// them; missing numbers are 0.
std::vector<double> scanGeometryNumbers(const QString &string, size_t count);
// The same into values[0..count), without a list of its own.
void scanGeometryNumbers(const QString &string, double *values, size_t count);

} // namespace platform::detail
