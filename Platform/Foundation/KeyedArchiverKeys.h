#pragma once

#include <QString>

// The fixed names of the keyed-archive layout, shared by the archiver and the
// unarchiver (not a public interface; KeyedArchiveFormat.md describes them).
namespace platform::keyedarchive {

inline const QString ArchiverKey = QStringLiteral("$archiver");
inline const QString ArchiverName = QStringLiteral("KeyedArchiver");
inline const QString VersionKey = QStringLiteral("$version");
inline constexpr qint64 ArchiveVersion = 100000;
inline const QString TopKey = QStringLiteral("$top");
inline const QString ObjectsKey = QStringLiteral("$objects");
inline const QString NullObjectName = QStringLiteral("$null");
inline const QString ClassKey = QStringLiteral("$class");
inline const QString ClassNameKey = QStringLiteral("$classname");
inline const QString ClassesKey = QStringLiteral("$classes");
inline const QString ClassVersionsKey = QStringLiteral("$classversions");

} // namespace platform::keyedarchive
