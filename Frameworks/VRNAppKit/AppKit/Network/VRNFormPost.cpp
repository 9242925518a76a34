#include "VRNFormPost.h"

#include "Foundation/Bundle.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace VRNFormPost {

QByteArray multipartBody(const QString &boundary,
                         const std::vector<std::pair<QString, QString>> &fields)
{
    const QByteArray b = boundary.toUtf8();
    QByteArray body = "Content-Type: multipart/form-data; boundary=" + b + "\r\n";
    for (const auto &[name, value] : fields) {
        body += "\r\n--" + b + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n";
        body += value.toUtf8();
    }
    body += "\r\n--" + b + "--\r\n";
    return body;
}

bool isAllowedEndpoint(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

Reply postBlocking(const QUrl &url, const QString &userAgent, const QString &boundary,
                   const QByteArray &body, int timeoutMs)
{
    Reply result;
    if (!isAllowedEndpoint(url)) {
        result.errorDescription =
            url.isEmpty() ? QStringLiteral("No service address is configured.")
                          : QStringLiteral("The service address %1 is not a secure address.")
                                .arg(url.toString());
        return result;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8());
    request.setTransferTimeout(timeoutMs);
    QEventLoop loop;
    QNetworkReply *reply = manager.post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.answered = status.isValid();
    result.httpStatus = status.toInt();
    result.bytes = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        result.errorDescription = reply->errorString();
    reply->deleteLater();
    return result;
}

void postInBackground(const QUrl &url, const QString &userAgent, const QString &boundary,
                      const QByteArray &body, std::function<void(const Reply &)> done,
                      int timeoutMs)
{
    QThread *thread = QThread::create([=] {
        const Reply reply = postBlocking(url, userAgent, boundary, body, timeoutMs);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, reply] { done(reply); }, Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

QUrl endpointFromInfoPlist(const QString &key)
{
    const auto bundle = platform::Bundle::mainBundle();
    if (!bundle)
        return {};
    return QUrl(bundle->objectForInfoDictionaryKey(key).toString());
}

} // namespace VRNFormPost
