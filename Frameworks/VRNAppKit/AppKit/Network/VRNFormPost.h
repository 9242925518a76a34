#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

// Posting a multipart form to one of the maker's services (updates,
// feedback, crash reports) and reading the reply.
namespace VRNFormPost {

// The form body as the services expect it: a line naming the content type
// and boundary (a preamble, which form parsers skip), then one part per
// field in order, then the closing boundary. UTF-8.
QByteArray multipartBody(const QString &boundary,
                         const std::vector<std::pair<QString, QString>> &fields);

struct Reply
{
    // The exchange took place: the server answered (whatever the status).
    bool answered = false;
    int httpStatus = 0;
    QByteArray bytes;
    QString errorDescription;
    // A reply the caller may use: answered, a 2xx status, and bytes.
    bool succeeded() const
    {
        return answered && httpStatus >= 200 && httpStatus < 300 && !bytes.isEmpty();
    }
};

// Whether the program may post to the address: HTTPS, or plain HTTP to this
// machine only (local test servers).
bool isAllowedEndpoint(const QUrl &url);

// Posts and waits for the reply or the time limit (milliseconds). Runs its
// own event loop; must not be called on the interface thread.
Reply postBlocking(const QUrl &url, const QString &userAgent, const QString &boundary,
                   const QByteArray &body, int timeoutMs = 30000);

// Posts on a thread of its own and calls `done` on the interface thread
// with the reply.
void postInBackground(const QUrl &url, const QString &userAgent, const QString &boundary,
                      const QByteArray &body, std::function<void(const Reply &)> done,
                      int timeoutMs = 30000);

// The main bundle's information value for the key, as an address.
QUrl endpointFromInfoPlist(const QString &key);

} // namespace VRNFormPost
