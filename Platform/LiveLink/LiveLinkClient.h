#pragma once

#include <QHash>
#include <QString>

#include <memory>

class QDBusMessage;
class QDBusServiceWatcher;
class QObject;

namespace platform {

class Error;
class LiveLink;
class Pasteboard;

void presentLiveLinkError(const Error &error);

// The client end of the live-link protocol inside this process (used by
// LiveLink only): the session-bus connection, the object that partners send
// edits to, the registry of open links by item key (weak: the links' owners
// decide how long they live) and the watch on the partners' unique names.
//
// Messages arrive on the bus's own thread; they are checked there against
// their signature and bounds and then handed to the main thread, where the
// registry is consulted and the answer is sent. Created on first use, kept
// for the life of the process. Main thread only, except where said.
class LiveLinkClient
{
public:
    static LiveLinkClient &shared();

    // Sends the edit request of a new link and registers it; false with an
    // error when there is no bus or the partner is neither running nor
    // startable.
    bool startEdit(const std::shared_ptr<LiveLink> &link, Error *error);
    // The link has closed: it leaves the registry, the partner hears Close
    // when asked, and the watch on a partner without links ends.
    void linkFinished(LiveLink *link, bool wasConnected, bool tellPartner);

    // A checked message from a partner; any thread. Pasteboard types are
    // identifiers already.
    struct Incoming;
    void deliver(const QDBusMessage &message, std::shared_ptr<Incoming> incoming);

private:
    LiveLinkClient();
    bool ensureRegistered(Error *error);
    void handleOnMainThread(const QDBusMessage &message, const Incoming &incoming);
    void partnerVanished(const QString &uniqueName);
    void watchPartner(const QString &uniqueName);
    void unwatchPartnerIfUnused(const QString &uniqueName);
    std::shared_ptr<LiveLink> openLink(const QString &itemKey) const;

    QObject *m_context = nullptr; // owns the watcher and the pending-call watchers
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_registered = false;
    QHash<QString, std::weak_ptr<LiveLink>> m_links;
};

} // namespace platform
