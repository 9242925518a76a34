/*
 * Builds multipart form bodies and posts them through a function obtained from a separately loaded
 * network module. postInBackground wraps postBlocking in a thread of its own and hands the reply
 * back to the application's thread. postBlocking checks the address before it loads the module,
 * and both kinds of failure come back as a Reply with answered false and a description.
 */
#include "VRNFormPost.h"

#include "AppKit/Network/VRNNetworkModule.h"
#include "Foundation/Bundle.h"
#include "Runtime/LoadedLibrary.h"

#include <QCoreApplication>
#include <QThread>

#include <arpa/inet.h>

namespace VRNFormPost {

// With boundary b and a single field, the body is the preamble line, "--b", the disposition
// header, a blank line, the value and "--b--". The line break before each delimiter belongs to the
// delimiter, so a value ends at its own last byte.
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

namespace {

// Whether host (as QUrl gives it: an IPv4 address in dotted decimal, an
// IPv6 one without brackets) is an address of this machine's loopback:
// 127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6.
bool isLoopbackAddress(const QString &host)
{
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

// The network module's posting function, loaded once for the process; null,
// with the reason, when the module cannot be had.
VRNNetworkModulePostFunction networkModulePost(QString *reason)
{
    // Static like the pointer, so later calls report the reason of the single load attempt; a
    // failed load is not tried again.
    static QString failure;
    static const auto post = platform::LoadedLibrary::moduleFunction<VRNNetworkModulePostFunction>(
        reinterpret_cast<const void *>(&networkModulePost), QStringLiteral(SORVINA_NETWORK_MODULE),
        VRN_NETWORK_MODULE_POST_FUNCTION, &failure);
    *reason = failure;
    return post;
}

} // namespace

bool isAllowedEndpoint(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // Names are not resolved: apart from "localhost", only a literal loopback address passes for
    // plain HTTP.
    const QString host = url.host();
    return host == QLatin1String("localhost") || isLoopbackAddress(host);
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
    QString reason;
    const VRNNetworkModulePostFunction post = networkModulePost(&reason);
    if (!post) {
        result.errorDescription =
            QStringLiteral("The program's network code could not be loaded: %1").arg(reason);
        return result;
    }
    post(url, userAgent, boundary, body, timeoutMs, result);
    return result;
}

void postInBackground(const QUrl &url, const QString &userAgent, const QString &boundary,
                      const QByteArray &body, std::function<void(const Reply &)> done,
                      int timeoutMs)
{
    // The lambda copies its arguments, since the caller's may be gone before the thread runs.
    QThread *thread = QThread::create([=] {
        const Reply reply = postBlocking(url, userAgent, boundary, body, timeoutMs);
        // Queued to the application object, so done runs in that object's thread and needs its
        // event loop running.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done, reply] { done(reply); }, Qt::QueuedConnection);
    });
    // The thread object has no other owner; it is deleted once it has finished.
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
