#pragma once

#include <QSizeF>
#include <QString>

namespace platform {

// A width and a height, in points. Negative values are allowed; a rectangle
// with such a size is empty.
struct Size
{
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}

    friend constexpr bool operator==(const Size &a, const Size &b) = default;

    QSizeF toQSizeF() const { return {width, height}; }
    static Size fromQSizeF(const QSizeF &s) { return {s.width(), s.height()}; }
};

constexpr Size ZeroSize{0, 0};

bool equalSizes(const Size &a, const Size &b, double tolerance);

// "{w, h}".
QString stringFromSize(const Size &s);

// Lenient like pointFromString.
Size sizeFromString(const QString &string);

} // namespace platform
