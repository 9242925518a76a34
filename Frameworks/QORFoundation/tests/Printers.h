#pragma once

// Readable failure messages for the Qt and platform values the tests compare.

#include "Runtime/Range.h"

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &string, std::ostream *out)
{
    *out << '"' << string.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

namespace platform {
inline void PrintTo(const Range &range, std::ostream *out)
{
    *out << range.toString().toStdString();
}
} // namespace platform
