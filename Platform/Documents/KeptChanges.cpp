#include "Documents/KeptChanges.h"

#include "Documents/Document.h"
#include "Foundation/PropertyList.h"

namespace platform {

namespace {

const QString KeptAtRequestToEndKey = QStringLiteral("KeptAtRequestToEnd");

QString recordPathOf(const QString &autosavedContentsPath)
{
    return autosavedContentsPath + QStringLiteral(".plist");
}

} // namespace

bool keepChangesAtRequestToEnd(Document &document, Error *error)
{
    if (!document.autosaveDocument(error))
        return false;
    // An unedited document, or one autosaved before the request, keeps the
    // copy it has: its record says so now.
    const QUrl contents = document.autosavedContentsFileURL();
    if (contents.isEmpty())
        return true;
    const QString path = recordPathOf(contents.toLocalFile());
    QVariantMap record = PropertyList::readFile(path).toMap();
    if (record.isEmpty())
        return true; // no record, no copy to offer
    record.insert(KeptAtRequestToEndKey, true);
    return PropertyList::writeFile(record, path, PropertyListFormat::XML, error);
}

bool wasKeptAtRequestToEnd(const QString &autosavedContentsPath)
{
    return PropertyList::readFile(recordPathOf(autosavedContentsPath))
        .toMap()
        .value(KeptAtRequestToEndKey)
        .toBool();
}

} // namespace platform
