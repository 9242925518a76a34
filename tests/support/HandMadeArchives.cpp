/*
 * Builds small keyed archives by hand, wrapping the given objects in the archiver's top-level
 * dictionary and writing it as a binary property list.
 */
#include "HandMadeArchives.h"

#include "Foundation/PropertyList.h"

namespace testsupport {

QVariant archiveUID(quint64 n)
{
    return QVariant::fromValue(platform::PropertyListUID{n});
}

QByteArray handMadeArchive(const QVariantList &objects, const QVariantMap &top)
{
    // The null entry shifts the caller's objects by one: objects[0] is referenced as
    // archiveUID(1).
    QVariantList all{QStringLiteral("$null")};
    all += objects;
    return platform::PropertyList::write(
        QVariantMap{{QStringLiteral("$archiver"), QStringLiteral("KeyedArchiver")},
                    {QStringLiteral("$version"), qint64(100000)},
                    {QStringLiteral("$top"), top},
                    {QStringLiteral("$objects"), all}},
        platform::PropertyListFormat::Binary);
}

} // namespace testsupport
