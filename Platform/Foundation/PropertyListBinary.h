#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// The "bplist00" reader and writer behind PropertyList (not a public interface).
namespace platform::propertylist {

// A null QVariant and a reason when the bytes are not a sound binary list.
QVariant readBinary(const QByteArray &data, QString *reason);
// Empty data and a reason when the value holds something a list cannot hold.
QByteArray writeBinary(const QVariant &value, QString *reason);

// Seconds between 1970-01-01 and 2001-01-01 (UTC), the reference date of
// binary dates.
constexpr qint64 ReferenceDateOffsetSeconds = 978307200;

} // namespace platform::propertylist
