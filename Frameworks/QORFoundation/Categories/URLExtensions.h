#pragma once

#include <QList>
#include <QUrl>

namespace QORFoundation {

// A file URL whose path (compared whole, without extension) no URL of urls
// has: the counter goes straight after the name ("/a/x.png" taken by
// "/a/x.jpg" gives "/a/x1.png"). A URL that is not a file URL comes back as it
// is.
QUrl uniqueURLWithURL(const QUrl &url, const QList<QUrl> &urls);

// Whether the URL carries an access scope. File access is not scoped per URL
// on this system, so no URL does.
bool isSecurityScoped(const QUrl &url);
// The URL without its security-scope query: a file URL of its path alone;
// the URL itself when it has none; an empty QUrl when it has no path.
QUrl strippedSecurityScopedURL(const QUrl &url);

} // namespace QORFoundation
