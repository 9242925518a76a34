#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

// One running program per user: a launch while the program runs hands its
// files to the running one over a local (Unix domain) socket and ends; the running one
// opens them (a document already open comes forward). The socket lives in a
// folder of the user's runtime folder that only the user may enter, and the
// running program also checks that whoever connects is the same user.
class InstanceChannel
{
public:
    // The socket's path: $XDG_RUNTIME_DIR/Sorvina/instance (Qt's runtime
    // location when the variable is not set).
    static QString defaultSocketPath();

    // The outcome of a launch's attempt to hand over its files.
    enum class HandOver {
        NoRunningInstance, // nobody listens: this launch goes on by itself
        HandedOver,        // the running program took the files
        NoAnswer,          // a program listens but did not answer in time
    };
    // Hands the files (none: the running program just comes forward) to the
    // program listening at socketPath.
    static HandOver handToRunningInstance(const QString &socketPath, const QList<QUrl> &files,
                                          int timeoutMs = 30000);

    explicit InstanceChannel(const QString &socketPath = defaultSocketPath());
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel &) = delete;
    InstanceChannel &operator=(const InstanceChannel &) = delete;

    // Listens, making the private folder when needed (a stale socket of a
    // program that ended is replaced). False with a reason when the folder
    // is not the user's own and private, or the socket cannot be made.
    bool listen(QString *error = nullptr);
    // Called, on the event loop, with the files of each launch handed over.
    void setHandler(std::function<void(const QList<QUrl> &files)> handler);

    QString socketPath() const { return m_socketPath; }

private:
    struct Connection;
    void acceptConnections();
    void readFrom(Connection &connection);
    void drop(Connection &connection);

    QString m_socketPath;
    int m_listening = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::function<void(const QList<QUrl> &)> m_handler;
};
