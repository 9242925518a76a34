// The network side of posting a form (AppKit/Network/VRNFormPost): the one
// place that uses Qt's network library, which this module alone links.
#include "AppKit/Network/VRNNetworkModule.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <type_traits>

// Blocks the caller until the reply ends, while a local event loop keeps events running, and hands
// the outcome back through result.
extern "C" Q_DECL_EXPORT void VRNNetworkModulePost(const QUrl &url, const QString &userAgent,
                                                   const QString &boundary, const QByteArray &body,
                                                   int timeoutMs, VRNFormPost::Reply &result)
{
    static_assert(std::is_same_v<decltype(&VRNNetworkModulePost), VRNNetworkModulePostFunction>);
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8());
    request.setTransferTimeout(timeoutMs);
    QEventLoop loop;
    QNetworkReply *reply = manager.post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout restarts whenever data moves, so this timer limits the request as a
    // whole. abort() makes the reply emit finished, which ends the loop.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(timeoutMs);
    // A reply that has already finished would never quit a loop entered now.
    if (!reply->isFinished())
        loop.exec();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status, for example after a failed connection, httpStatus becomes 0.
    result.answered = status.isValid();
    result.httpStatus = status.toInt();
    result.bytes = reply->readAll();
    // Qt also reports HTTP errors such as 404 here, so answered and errorDescription can both be
    // set.
    if (reply->error() != QNetworkReply::NoError)
        result.errorDescription = reply->errorString();
    reply->deleteLater();
}
