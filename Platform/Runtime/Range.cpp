/*
 * Converts ranges to text and back, reading leniently.
 */
#include "Range.h"

#include <QRegularExpression>

namespace platform {

QString Range::toString() const
{
    return QStringLiteral("{%1, %2}").arg(location).arg(length);
}

Range Range::fromString(const QString &text)
{
    // The numbers in order, whatever separates them: "{3, 4}", "3 4", "{3".
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    Range range;
    // A minus sign belongs to the number after it, so "3-4" reads as {3, -4}; numbers beyond the
    // second are ignored.
    auto it = number.globalMatch(text);
    if (it.hasNext())
        range.location = it.next().captured().toLongLong();
    if (it.hasNext())
        range.length = it.next().captured().toLongLong();
    return range;
}

} // namespace platform
