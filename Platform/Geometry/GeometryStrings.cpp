#include "Geometry/GeometryStrings.h"

#include <QLocale>

#include <QString>

namespace platform::detail {

QString geometryNumber(double v)
{
    if (v == 0)
        v = 0; // no "-0"
    // The shortest digits that read back as the very same double, so that
    // geometry written as a string (archives keep points, sizes and
    // rectangles so) comes back bit for bit; "1.5" stays "1.5".
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The numbers of a string in order, read leniently; at most `count` of them.
std::vector<double> scanGeometryNumbers(const QString &string, size_t count)
{
    std::vector<double> result;
    const int n = string.size();
    int i = 0;
    while (i < n && result.size() < count) {
        const QChar c = string.at(i);
        const bool startsNumber =
            c.isDigit() || ((c == u'-' || c == u'+' || c == u'.') && i + 1 < n &&
                            (string.at(i + 1).isDigit() || (string.at(i + 1) == u'.' && i + 2 < n &&
                                                            string.at(i + 2).isDigit())));
        if (!startsNumber) {
            ++i;
            continue;
        }
        int j = i;
        if (string.at(j) == u'-' || string.at(j) == u'+')
            ++j;
        while (j < n && string.at(j).isDigit())
            ++j;
        if (j < n && string.at(j) == u'.') {
            ++j;
            while (j < n && string.at(j).isDigit())
                ++j;
        }
        if (j < n && (string.at(j) == u'e' || string.at(j) == u'E')) {
            int k = j + 1;
            if (k < n && (string.at(k) == u'-' || string.at(k) == u'+'))
                ++k;
            if (k < n && string.at(k).isDigit()) {
                while (k < n && string.at(k).isDigit())
                    ++k;
                j = k;
            }
        }
        bool ok = false;
        const double v = string.mid(i, j - i).toDouble(&ok);
        result.push_back(ok ? v : 0);
        i = j;
    }
    result.resize(count, 0.0);
    return result;
}

} // namespace platform::detail
