/*
 * Passes a list of file URLs from a newly started process to one that is already listening, over a
 * Unix domain socket. The sending side is one blocking call that connects, writes the request and
 * waits for the answer. The listening side runs on the Qt event loop: listen() sets up a notifier,
 * acceptConnections() makes a Connection for each peer, readFrom() gathers its bytes and drop()
 * ends it. Both sides check the socket's folder first through privateFolder(). The connections'
 * notifiers and timers are children of m_notifier, so that object has to outlive them.
 */
#include "Instance/InstanceChannel.h"

#include "Runtime/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Plain Unix domain sockets: Qt's network library stays out of the
// program's start.

namespace {

// A request is the files' URLs, one a line, ended by an empty line; the
// answer is "ok\n" once the files are taken.
const QByteArray Answer = QByteArrayLiteral("ok\n");
// More than any launch hands over: a peer sending more is not ours.
constexpr qsizetype MaximumRequest = 1 << 20;
// How long a connected peer may take to send its request.
constexpr int RequestTimeoutMs = 30000;

// The folder exists (made when missing), belongs to the user, and nobody
// else may enter it.
bool privateFolder(const QString &path, QString *error)
{
    // mkdir makes the last folder of the path only, so its parent must exist already. An existing
    // entry is no error here, because the check below decides whether it will do.
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be made.").arg(path);
        return false;
    }
    struct stat info
    {
    };
    // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test. The
    // mask 0077 covers the group's and others' bits: mode 0700 gives 0 and passes, mode 0755 gives
    // 0055 and is refused.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        if (error)
            *error =
                QStringLiteral("The folder %1 is not the user's own private folder.").arg(path);
        return false;
    }
    return true;
}

bool socketAddress(const QString &path, sockaddr_un *address)
{
    const QByteArray native = QFile::encodeName(path);
    *address = {};
    address->sun_family = AF_UNIX;
    // The name needs a terminating zero inside sun_path, hence >= and not >. With Linux's 108
    // bytes, a path of 107 bytes fits and one of 108 is refused. The zero itself comes from
    // clearing the structure above.
    if (size_t(native.size()) >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, native.constData(), size_t(native.size()));
    return true;
}

// A connected socket to path, or -1.
int connectTo(const QString &path)
{
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool peerIsThisUser(int fd)
{
    struct ucred credentials
    {
    };
    socklen_t length = sizeof(credentials);
    // The kernel supplies these credentials, so they do not depend on anything the peer sends.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

// Sends the bytes in as many pieces as the socket takes: if 4096 of 5000 go out first, the next
// call starts at offset 4096 with 904 left. MSG_NOSIGNAL turns a peer that has closed into an
// error return, where SIGPIPE would otherwise end the program.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

// One accepted peer. The descriptor is closed by drop(), and request grows over as many
// notifications as the peer's bytes need.
struct InstanceChannel::Connection
{
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QTimer *timeout = nullptr;
    QByteArray request;
};

QString InstanceChannel::defaultSocketPath()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty variable counts the same as one that is not set.
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime).filePath(QStringLiteral("Sorvina/instance"));
}

// Blocks the caller until the answer is in or a wait fails. timeoutMs limits each single poll, not
// the whole exchange. A failed write, a closed connection and a wrong answer all end as NoAnswer,
// while failures before the connection stands give NoRunningInstance.
InstanceChannel::HandOver InstanceChannel::handToRunningInstance(const QString &socketPath,
                                                                 const QList<QUrl> &files,
                                                                 int timeoutMs)
{
    // Only a socket in the user's own private folder is talked to.
    if (!privateFolder(QFileInfo(socketPath).absolutePath(), nullptr) ||
        !QFileInfo::exists(socketPath))
        return HandOver::NoRunningInstance;
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return HandOver::NoRunningInstance;
    QByteArray request;
    for (const QUrl &url : files)
        request += url.toEncoded() + '\n';
    request += '\n';
    QByteArray answer;
    bool written = writeAll(fd, request);
    // The answer may arrive in pieces, so reading goes on until a newline or until as many bytes
    // as Answer has are there.
    while (written && !answer.endsWith('\n') && answer.size() < Answer.size()) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[16];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    ::close(fd);
    return answer == Answer ? HandOver::HandedOver : HandOver::NoAnswer;
}

InstanceChannel::InstanceChannel(const QString &socketPath) : m_socketPath(socketPath) {}

// Connections go first, since their notifiers and timers are children of m_notifier and would be
// dangling pointers after its deletion. Deleting m_notifier also cancels handler calls still
// queued with it as context. The socket file is removed only if this object listened, so a failed
// listen() leaves another program's socket in place.
InstanceChannel::~InstanceChannel()
{
    while (!m_connections.empty())
        drop(*m_connections.back());
    if (m_listening >= 0) {
        delete m_notifier;
        ::close(m_listening);
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
}

bool InstanceChannel::listen(QString *error)
{
    if (!privateFolder(QFileInfo(m_socketPath).absolutePath(), error))
        return false;
    sockaddr_un address;
    if (!socketAddress(m_socketPath, &address)) {
        if (error)
            *error = QStringLiteral("The socket's path %1 is too long.").arg(m_socketPath);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const auto bindSocket = [&] {
        return ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    };
    bool bound = bindSocket();
    // The address is in use whenever the file exists, whether or not a program is behind it. A
    // trial connection tells the two apart: only when it fails is the file removed and the bind
    // tried once more.
    if (!bound && errno == EADDRINUSE) {
        // A socket left by a program that ended: nobody answers on it.
        if (const int probe = connectTo(m_socketPath); probe >= 0) {
            ::close(probe);
            ::close(fd);
            if (error)
                *error = QStringLiteral("Another Sorvina already listens at %1.").arg(m_socketPath);
            return false;
        }
        ::unlink(address.sun_path);
        bound = bindSocket();
    }
    if (!bound || ::listen(fd, 16) != 0) {
        if (error)
            *error = QStringLiteral("The socket %1 cannot be made: %2")
                         .arg(m_socketPath, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    // Set only after everything has succeeded, because the destructor takes a value of 0 or more
    // as leave to remove the socket file.
    m_listening = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
                     [this] { acceptConnections(); });
    return true;
}

void InstanceChannel::setHandler(std::function<void(const QList<QUrl> &)> handler)
{
    m_handler = std::move(handler);
}

void InstanceChannel::acceptConnections()
{
    // One notification can stand for several waiting peers, so accepting goes on until accept4
    // fails. The listening socket is non-blocking, which makes that happen when the queue is
    // empty.
    for (;;) {
        const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!peerIsThisUser(fd)) {
            platform::log(QStringLiteral("A connection of another user was refused."));
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        // The lambdas below keep this raw pointer. It stays valid while they can run, as drop()
        // disables the notifier and stops the timer before the Connection is freed.
        Connection *raw = connection.get();
        raw->fd = fd;
        raw->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, m_notifier);
        QObject::connect(raw->notifier, &QSocketNotifier::activated, raw->notifier,
                         [this, raw] { readFrom(*raw); });
        // A peer that never finishes its request is let go.
        raw->timeout = new QTimer(m_notifier);
        raw->timeout->setSingleShot(true);
        QObject::connect(raw->timeout, &QTimer::timeout, raw->timeout, [this, raw] { drop(*raw); });
        raw->timeout->start(RequestTimeoutMs);
        m_connections.push_back(std::move(connection));
    }
}

// Reads all that is there, then looks for the end of the request; an unfinished one stays in
// connection.request for the next notification. End of stream drops the connection, so a sender
// has to keep its socket open until it has the answer.
void InstanceChannel::readFrom(Connection &connection)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(connection.fd, buffer, sizeof(buffer));
        if (n > 0) {
            connection.request.append(buffer, n);
            if (connection.request.size() > MaximumRequest) {
                drop(connection);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The peer went away before its request was complete.
        drop(connection);
        return;
    }
    const QByteArray &request = connection.request;
    if (!request.endsWith("\n\n") && request != "\n")
        return;
    QList<QUrl> files;
    // Splitting "a\nb\n\n" also yields two empty pieces, which are skipped. URLs that are not
    // local files are left out without an error, and a request without files still reaches the
    // handler, with an empty list.
    for (const QByteArray &line : request.split('\n')) {
        const QUrl url = QUrl::fromEncoded(line);
        if (!line.isEmpty() && url.isLocalFile())
            files.append(url);
    }
    writeAll(connection.fd, Answer);
    // The Connection is freed here, and request refers into it, so the files have to be collected
    // before this call. The queued call below carries its own copy of them.
    drop(connection);
    // Outside the socket's own notification: opening may run a modal alert.
    QTimer::singleShot(0, m_notifier, [this, files] {
        if (m_handler)
            m_handler(files);
    });
}

// Ends a connection and frees it, so the caller's reference is dead afterwards. A connection no
// longer in the list is ignored.
void InstanceChannel::drop(Connection &connection)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [&](const auto &kept) { return kept.get() == &connection; });
    if (it == m_connections.end())
        return;
    // Taking ownership first keeps the object alive past the erase, until its descriptor is closed
    // at the end.
    std::unique_ptr<Connection> dropped = std::move(*it);
    m_connections.erase(it);
    // Deleted later: this may run inside their own signals.
    dropped->notifier->setEnabled(false);
    dropped->notifier->deleteLater();
    dropped->timeout->stop();
    dropped->timeout->deleteLater();
    ::close(dropped->fd);
}
