#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace testsupport {

// A reference to the entry at index n of an archive's object list.
QVariant archiveUID(quint64 n);

// A hand-made keyed archive (binary property list): the layout's top level
// around the given objects, after the "$null" entry at index 0. The top
// dictionary names the root (by default the first object).
QByteArray handMadeArchive(const QVariantList &objects,
                           const QVariantMap &top = {{QStringLiteral("root"), archiveUID(1)}});

} // namespace testsupport
