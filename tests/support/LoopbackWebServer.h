#pragma once

// A small web server on 127.0.0.1 for tests of web views: it answers GET
// requests for the paths it was given (404 for any other) and records the
// paths asked for. Runs in the test's event loop; lives as long as the test
// keeps it.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace testsupport {

class LoopbackWebServer
{
public:
    struct Reply
    {
        QByteArray contentType;
        QByteArray body;
        // More header lines, as "Name: value" without the line end.
        QList<QByteArray> headers;
    };

    LoopbackWebServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                take(socket);
        });
    }

    void serve(const QString &path, Reply reply) { m_routes.insert(path, std::move(reply)); }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // The paths asked for, in order.
    QStringList requested;

private:
    void take(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> request = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QString path =
                request.size() >= 2 ? QString::fromLatin1(request.at(1)) : QString();
            requested.append(path);
            const auto found = m_routes.constFind(QUrl(path).path());
            QByteArray answer;
            if (found == m_routes.cend()) {
                answer = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n"
                         "Content-Length: 9\r\nConnection: close\r\n\r\nnot found";
            } else {
                answer = "HTTP/1.1 200 OK\r\nContent-Type: " + found->contentType +
                         "\r\nContent-Length: " + QByteArray::number(found->body.size()) +
                         "\r\nConnection: close\r\n";
                for (const QByteArray &header : found->headers)
                    answer += header + "\r\n";
                answer += "\r\n" + found->body;
            }
            socket->write(answer);
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QString, Reply> m_routes;
};

} // namespace testsupport
