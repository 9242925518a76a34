/*
 * Builds new results from an index set without changing the set itself: one function clips it part
 * by part to a range, the other writes its indexes as text.
 */
#include "Categories/IndexSetExtensions.h"

#include <QStringList>

namespace QORFoundation {

platform::IndexSet indexesInRange(const platform::IndexSet &set, const platform::Range &range)
{
    platform::IndexSet result;
    for (const platform::Range &part : set.ranges()) {
        const platform::Range common = part.intersection(range);
        // Parts that lie outside the range give an empty intersection and add nothing.
        if (!common.isEmpty())
            result.add(common);
    }
    return result;
}

QString stringValueWithSeparator(const platform::IndexSet &set, const QString &separator)
{
    QString result;
    bool first = true;
    set.enumerateIndexes([&](qint64 index, bool &) {
        if (!first)
            result += separator;
        first = false;
        result += QString::number(index);
    });
    return result;
}

} // namespace QORFoundation
