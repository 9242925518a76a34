/*
 * Finds a free file URL by comparing local paths without their extensions and putting the
 * extension back at the end. No URL carries a scope here, so the scope-stripping function hands
 * back its argument unchanged.
 */
#include "Categories/URLExtensions.h"

#include "Categories/FileWrapperExtensions.h"
#include "Categories/StringExtensions.h"

namespace QORFoundation {

QUrl uniqueURLWithURL(const QUrl &url, const QList<QUrl> &urls)
{
    if (!url.isLocalFile())
        return url;
    const QString path = url.toLocalFile();
    QStringList taken;
    taken.reserve(urls.size());
    for (const QUrl &other : urls)
        taken.append(stringByDeletingPathExtension(other.toLocalFile()));
    // The counter has to follow the bare name, so the extension comes off first and returns with
    // its dot.
    const QString extension = pathExtension(path);
    QString unique = uniqueStringWithString(stringByDeletingPathExtension(path), taken);
    if (!extension.isEmpty())
        unique += u'.' + extension;
    return QUrl::fromLocalFile(unique);
}

bool isSecurityScoped(const QUrl &)
{
    // File access is not scoped per URL here: no URL carries a scope.
    return false;
}

QUrl strippedSecurityScopedURL(const QUrl &url)
{
    if (!isSecurityScoped(url))
        return url;
    const QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return QUrl();
    return QUrl::fromLocalFile(path);
}

} // namespace QORFoundation
