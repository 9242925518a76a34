#include "Instance/InstanceChannel.h"

#include "Runtime/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request is the files' URLs, one a line, ended by an empty line; the
// answer is "ok\n" once the files are taken.
const QByteArray Answer = QByteArrayLiteral("ok\n");
// More than any launch hands over: a peer sending more is not ours.
constexpr qint64 MaximumRequest = 1 << 20;

// The folder exists (made when missing), belongs to the user, and nobody
// else may enter it.
bool privateFolder(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be made.").arg(path);
        return false;
    }
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        if (error)
            *error =
                QStringLiteral("The folder %1 is not the user's own private folder.").arg(path);
        return false;
    }
    return true;
}

bool peerIsThisUser(const QLocalSocket &socket)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof(credentials);
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                        &length) == 0 &&
           credentials.uid == ::getuid();
}

} // namespace

QString InstanceChannel::defaultSocketPath()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(QStringLiteral("Sorvina/instance"));
}

InstanceChannel::HandOver InstanceChannel::handToRunningInstance(const QString &socketPath,
                                                                 const QList<QUrl> &files,
                                                                 int timeoutMs)
{
    // Only a socket in the user's own private folder is talked to.
    if (!privateFolder(QFileInfo(socketPath).absolutePath(), nullptr) ||
        !QFileInfo::exists(socketPath))
        return HandOver::NoRunningInstance;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return HandOver::NoRunningInstance;
    QByteArray request;
    for (const QUrl &url : files)
        request += url.toEncoded() + '\n';
    request += '\n';
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOver::NoAnswer;
    QByteArray answer;
    while (!answer.endsWith('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer == Answer ? HandOver::HandedOver : HandOver::NoAnswer;
}

InstanceChannel::InstanceChannel(const QString &socketPath) : m_socketPath(socketPath) {}

InstanceChannel::~InstanceChannel()
{
    if (m_server)
        m_server->close();
}

bool InstanceChannel::listen(QString *error)
{
    if (!privateFolder(QFileInfo(m_socketPath).absolutePath(), error))
        return false;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        // A socket left by a program that ended: nobody answers on it.
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(500)) {
            if (error)
                *error = QStringLiteral("Another Sorvina already listens at %1.").arg(m_socketPath);
            m_server.reset();
            return false;
        }
        QLocalServer::removeServer(m_socketPath);
        if (!m_server->listen(m_socketPath)) {
            if (error)
                *error = m_server->errorString();
            m_server.reset();
            return false;
        }
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(),
                     [this] { acceptConnections(); });
    return true;
}

void InstanceChannel::setHandler(std::function<void(const QList<QUrl> &)> handler)
{
    m_handler = std::move(handler);
}

void InstanceChannel::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            platform::log(QStringLiteral("A connection of another user was refused."));
            socket->abort();
            continue;
        }
        // A peer that never finishes its request is let go.
        QTimer::singleShot(30000, socket, [socket] { socket->abort(); });
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            if (request.size() > MaximumRequest) {
                socket->abort();
                return;
            }
            socket->setProperty("request", request);
            if (!request.endsWith("\n\n") && request != "\n")
                return;
            QList<QUrl> files;
            for (const QByteArray &line : request.split('\n')) {
                const QUrl url = QUrl::fromEncoded(line);
                if (!line.isEmpty() && url.isLocalFile())
                    files.append(url);
            }
            socket->write(Answer);
            socket->flush();
            socket->disconnectFromServer();
            // Outside the socket's own signal: opening may run a modal alert.
            QTimer::singleShot(0, m_server.get(), [this, files] {
                if (m_handler)
                    m_handler(files);
            });
        });
    }
}
