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

// Whether an object's own key needs one more '$' in front: keys of the
// layout begin with '$'.
inline bool needsEscape(const QString &key)
{
    return !key.isEmpty() && key.front() == u'$';
}

// One of 64 bits for a key, from its length and its first and last units:
// a set of keys kept as the union of their bits tells at once that most
// other keys are not among them.
inline quint64 keyBit(const QString &key)
{
    const qsizetype size = key.size();
    if (size == 0)
        return 1;
    const char16_t *units = reinterpret_cast<const char16_t *>(key.constData());
    return quint64(1) << ((std::size_t(size) * 7 + units[0] * 3 + units[size - 1]) & 63);
}

// Key equality without a library call: archives compare every key of
// every entry, most of them a few units long and often the same data.
inline bool sameKey(const QString &a, const QString &b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    if (x == y)
        return true;
    for (qsizetype i = 0; i < size; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

} // namespace platform::keyedarchive
