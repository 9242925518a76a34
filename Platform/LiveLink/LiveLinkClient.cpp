/*
 * Carries edit sessions between this process and partner applications over D-Bus. Outgoing,
 * startEdit makes sure the bus connection and receiving object exist, records the link under its
 * item key and sends Edit; the asynchronous answer ties the link to the unique bus name that
 * replied. Incoming, a virtual object parses SendEdit and Close on the bus's thread, then deliver
 * queues the result for the main thread, where key, state and sender are compared with the
 * registry before anything changes. The registry holds weak pointers, so code that works on a link
 * locks it first and keeps that pointer until it is done.
 */
#include "LiveLinkClient.h"

#include "LiveLink.h"

#include "Foundation/PropertyList.h"
#include "Foundation/Threading.h"
#include "Interface/Pasteboard.h"
#include "Runtime/Error.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QObject>

#include <utility>
#include <vector>

namespace platform {

// A parsed message on its way from the bus's thread to the main thread. It is filled completely
// before deliver gets it and only read afterwards, so it needs no lock.
struct LiveLinkClient::Incoming
{
    enum class Kind { SendEdit, Close };
    Kind kind = Kind::Close;
    QString itemKey;
    // Types as the partner named them (identifiers or MIME types).
    std::vector<std::pair<QString, QByteArray>> content;
};

namespace {

const QString ServerPath = QStringLiteral("/org/vrn/LiveLink");
const QString ServerInterface = QStringLiteral("org.vrn.LiveLink.Server");
const QString ClientPath = QStringLiteral("/org/vrn/LiveLink/Client");
const QString ClientInterface = QStringLiteral("org.vrn.LiveLink.Client");
const QString UnknownItemErrorName = QStringLiteral("org.vrn.LiveLink.Error.UnknownItem");
// Long enough for a partner that the bus starts first.
constexpr int EditRequestTimeout = 25000;
constexpr qsizetype MaximumItemKeyLength = 256;
constexpr std::size_t MaximumTypeCount = 64;
constexpr qsizetype MaximumTypeLength = 255;
// The bound is 67,108,864 bytes, summed over the data of all types in one message; the type names
// do not count towards it.
constexpr qint64 MaximumContentSize = qint64(64) << 20;
// Partners' error texts are shown to the user: as plain text, this long at most.
constexpr qsizetype MaximumReasonLength = 512;

// The client's own connection to the session bus, made at its first use (so
// the bus is the one the environment names then) and kept.
const QString ConnectionName = QStringLiteral("org.vrn.LiveLink.Client");

// Looks the connection up by name and does not open it. It is usable only after ensureRegistered
// has succeeded, since a name without a connection gives a disconnected handle.
QDBusConnection sessionBus()
{
    return QDBusConnection(ConnectionName);
}

// The space (0x20) is outside the range: "text/plain;charset=utf-8" passes, but the same text with
// a space after the semicolon does not. An empty string passes, so the caller tests for that
// itself.
bool isPrintableASCII(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Follows the convention of the parse functions: an empty result means the key is acceptable. The
// length is counted in UTF-16 units; 256 pass and 257 do not.
QString checkItemKey(const QString &key)
{
    if (key.isEmpty() || key.size() > MaximumItemKeyLength)
        return QStringLiteral("The item key is empty or longer than 256 characters.");
    return {};
}

// The empty string when the message is well formed; otherwise what is wrong
// with it. Runs on the bus's thread: touches nothing but the message.
QString parseSendEdit(const QDBusMessage &message, LiveLinkClient::Incoming &out)
{
    const QVariantList arguments = message.arguments();
    // The signature is compared before any argument is read, so the conversions below meet the
    // types they expect.
    if (message.signature() != QLatin1String("sa{say}") || arguments.size() != 2)
        return QStringLiteral("SendEdit takes an item key and a dictionary of type and data "
                              "(signature \"sa{say}\").");
    out.kind = LiveLinkClient::Incoming::Kind::SendEdit;
    out.itemKey = arguments.at(0).toString();
    if (QString problem = checkItemKey(out.itemKey); !problem.isEmpty())
        return problem;
    // Qt leaves a nested container undecoded, as a QDBusArgument that is read in sequence. The
    // entries must therefore be taken in order, each between its own begin and end calls.
    const QDBusArgument content = arguments.at(1).value<QDBusArgument>();
    if (content.currentSignature() != QLatin1String("a{say}"))
        return QStringLiteral("The content is not a dictionary of type and data.");
    qint64 total = 0;
    QString problem;
    // Every way out of the loop closes the map: the reader it opened is
    // freed only then.
    content.beginMap();
    while (!content.atEnd()) {
        // Tested before an entry is read: with 64 types stored and another one waiting, the
        // message is refused without decoding the 65th.
        if (out.content.size() >= MaximumTypeCount) {
            problem = QStringLiteral("The content has more than 64 types.");
            break;
        }
        QString type;
        QByteArray data;
        content.beginMapEntry();
        content >> type >> data;
        content.endMapEntry();
        if (type.isEmpty() || type.size() > MaximumTypeLength || !isPrintableASCII(type)) {
            problem = QStringLiteral("A content type is empty, too long or not printable ASCII.");
            break;
        }
        // The sum is checked before the pair is stored, so the content in out never exceeds the
        // bound. A total of exactly 64 MiB is still accepted.
        total += data.size();
        if (total > MaximumContentSize) {
            problem = QStringLiteral("The content is larger than 64 MiB.");
            break;
        }
        out.content.emplace_back(type, data);
    }
    // After a problem, out may hold the entries read so far. The caller must drop it, as
    // handleMessage does by returning before deliver.
    content.endMap();
    return problem;
}

QString parseClose(const QDBusMessage &message, LiveLinkClient::Incoming &out)
{
    const QVariantList arguments = message.arguments();
    if (message.signature() != QLatin1String("s") || arguments.size() != 1)
        return QStringLiteral("Close takes an item key (signature \"s\").");
    out.kind = LiveLinkClient::Incoming::Kind::Close;
    out.itemKey = arguments.at(0).toString();
    return checkItemKey(out.itemKey);
}

// The object partners send to. Qt calls it on the bus's thread.
class LiveLinkClientObject : public QDBusVirtualObject
{
public:
    // Keeps a plain reference, which stays valid because shared() never destroys the client.
    explicit LiveLinkClientObject(LiveLinkClient &client) : m_client(client) {}

    QString introspect(const QString &) const override
    {
        return QStringLiteral("<interface name=\"org.vrn.LiveLink.Client\">"
                              "<method name=\"SendEdit\"><arg name=\"itemKey\" type=\"s\" "
                              "direction=\"in\"/><arg name=\"content\" type=\"a{say}\" "
                              "direction=\"in\"/></method>"
                              "<method name=\"Close\"><arg name=\"itemKey\" type=\"s\" "
                              "direction=\"in\"/></method></interface>");
    }

    // Returning true tells Qt that the message is taken care of, so each such path either sends an
    // error here or hands the message to deliver, whose main-thread half replies. False leaves the
    // message to Qt.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString interface = message.interface();
        // D-Bus lets a method call omit its interface, so an empty one is accepted and the member
        // name alone decides.
        if (!interface.isEmpty() && interface != ClientInterface) {
            connection.send(message.createErrorReply(QDBusError::UnknownInterface,
                                                     QStringLiteral("No such interface.")));
            return true;
        }
        // Shared ownership lets the queued call on the main thread keep the content alive after
        // this function has returned.
        auto incoming = std::make_shared<LiveLinkClient::Incoming>();
        QString problem;
        if (message.member() == QLatin1String("SendEdit")) {
            problem = parseSendEdit(message, *incoming);
        } else if (message.member() == QLatin1String("Close")) {
            problem = parseClose(message, *incoming);
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod,
                                                     QStringLiteral("No such method.")));
            return true;
        }
        if (!problem.isEmpty()) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, problem));
            return true;
        }
        m_client.deliver(message, std::move(incoming));
        return true;
    }

private:
    LiveLinkClient &m_client;
};

// simplified() turns line breaks and runs of white space into single spaces. A text of 600
// characters then becomes its first 512 and an ellipsis, 513 in all.
QString boundedReason(const QString &text)
{
    QString reason = text.simplified();
    if (reason.size() > MaximumReasonLength)
        reason = reason.left(MaximumReasonLength) + QChar(0x2026);
    return reason;
}

// Sorts the D-Bus error name into three groups: the partner could not be started, it gave no
// answer, or, for every other name, it refused. A name such as
// "org.freedesktop.DBus.Error.Spawn.Failed" falls into the first group by its prefix.
Error errorForFailedEditRequest(const QDBusMessage &reply, const QString &application)
{
    const QString name = reply.errorName();
    qint64 code = LiveLinkRefusedError;
    QString description;
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Spawn.ChildExited") ||
        name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))) {
        code = LiveLinkUnavailableError;
        description = QStringLiteral("\u201c%1\u201d, the application that made this item, "
                                     "could not be started.");
    } else if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
               name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
               name == QLatin1String("org.freedesktop.DBus.Error.TimedOut") ||
               name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) {
        code = LiveLinkPartnerVanishedError;
        description = QStringLiteral("\u201c%1\u201d did not answer the request to edit the item.");
    } else {
        description = QStringLiteral("\u201c%1\u201d could not open the item for editing.");
    }
    QVariantMap info{{LocalizedDescriptionKey, description.arg(application)}};
    // The partner's text goes in as a separate failure reason and never replaces the description,
    // so the user sees which application failed even when the reason is empty.
    const QString reason = boundedReason(reply.errorMessage());
    if (!reason.isEmpty())
        info.insert(LocalizedFailureReasonKey, reason);
    return Error(LiveLinkErrorDomain, code, info);
}

} // namespace

LiveLinkClient &LiveLinkClient::shared()
{
    // Kept for the life of the process: the bus may call into it until the
    // connection closes at exit.
    static LiveLinkClient *client = new LiveLinkClient;
    return *client;
}

// Queued calls run on the thread that m_context belongs to, which is the one that first calls
// shared(). That has to be the main thread.
LiveLinkClient::LiveLinkClient() : m_context(new QObject) {}

// Does its work once; later calls return at the flag. The flag is set only after the connection,
// the object and the watcher are all in place, so a failed attempt starts again from the
// beginning.
bool LiveLinkClient::ensureRegistered(Error *error)
{
    if (m_registered)
        return true;
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, ConnectionName);
    // Static so that a retry after a failed registration reuses the same object instead of making
    // another.
    static LiveLinkClientObject *object = nullptr;
    if (!object)
        object = new LiveLinkClientObject(*this);
    // On failure the named connection is dropped, because connectToBus would otherwise hand back
    // the same one at the next attempt.
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(ClientPath, object, QDBusConnection::SingleNode)) {
        // Tried again at the next edit.
        QDBusConnection::disconnectFromBus(ConnectionName);
        setError(error,
                 Error::withDescription(LiveLinkErrorDomain, LiveLinkNoBusError,
                                        QStringLiteral("Items cannot be edited in other "
                                                       "applications because no session message "
                                                       "bus is running.")));
        return false;
    }
    // Starts without a name to watch; watchPartner adds each partner once it has answered.
    m_watcher = new QDBusServiceWatcher(QString(), bus, QDBusServiceWatcher::WatchForUnregistration,
                                        m_context);
    QObject::connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, m_context,
                     [this](const QString &name) { partnerVanished(name); });
    m_registered = true;
    return true;
}

// Gives null for an unknown key, for a link whose owners have released it and for a closed link,
// so callers need only one test. The returned pointer keeps the link alive while they use it.
std::shared_ptr<LiveLink> LiveLinkClient::openLink(const QString &itemKey) const
{
    const auto link = m_links.value(itemKey).lock();
    return link && link->isOpen() ? link : nullptr;
}

// The checks that can fail come first: when this returns false, the registry is unchanged and a
// link already open under the same key stays open.
bool LiveLinkClient::startEdit(const std::shared_ptr<LiveLink> &link, Error *error)
{
    Q_ASSERT(isMainThread());
    if (!ensureRegistered(error))
        return false;
    QDBusConnection bus = sessionBus();
    const QString busName = link->m_busName;
    QDBusConnectionInterface *daemon = bus.interface();
    // This query waits for the bus to answer. The list of startable services is requested only
    // when the partner is not running.
    const bool running = daemon && daemon->isServiceRegistered(busName).value();
    if (!running && !(daemon && daemon->activatableServiceNames().value().contains(busName))) {
        setError(error,
                 Error(LiveLinkErrorDomain, LiveLinkUnavailableError,
                       {{LocalizedDescriptionKey,
                         QStringLiteral("\u201c%1\u201d, the application that made this item, "
                                        "is not available.")
                             .arg(link->applicationName())},
                        {LocalizedRecoverySuggestionKey,
                         QStringLiteral("Open \u201c%1\u201d and try again.")
                             .arg(link->applicationName())}}));
        return false;
    }
    // Must come before the insertion: afterwards openLink would find the new link under the key,
    // and that one would be closed instead.
    if (const auto previous = openLink(link->m_itemKey))
        previous->closeLink();
    m_links.insert(link->m_itemKey, link);

    QDBusMessage request = QDBusMessage::createMethodCall(busName, ServerPath, ServerInterface,
                                                          QStringLiteral("Edit"));
    // The order of the arguments is part of the protocol: the link data as a binary property list,
    // the source name, then the item key.
    request << PropertyList::write(link->m_linkBackData, PropertyListFormat::Binary)
            << link->m_sourceName << link->m_itemKey;
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(request, EditRequestTimeout), m_context);
    // Weak, so that a pending request does not keep alive a link that its owner has released.
    std::weak_ptr<LiveLink> weak = link;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context, [this, watcher, weak] {
        // The watcher is emitting the signal that runs this code, so it may only be deleted later;
        // its reply stays readable until then.
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        const auto link = weak.lock();
        // A link closed meanwhile has told the partner already.
        if (!link || link->m_state != LiveLink::State::Starting)
            return;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            link->partnerFailed(errorForFailedEditRequest(reply, link->applicationName()));
            return;
        }
        // The request went to the well-known name, but the reply carries the sender's unique name,
        // such as ":1.42". Later messages also arrive under a unique name, so this is the one to
        // compare and watch.
        const QString peer = reply.service();
        // Acceptance comes before the watch and the check below, because partnerVanished considers
        // only connected links with this peer.
        link->partnerAccepted(peer);
        watchPartner(peer);
        // It may have left between its answer and the watch.
        QDBusConnectionInterface *daemon = sessionBus().interface();
        if (!daemon || !daemon->isServiceRegistered(peer).value())
            partnerVanished(peer);
    });
    return true;
}

void LiveLinkClient::linkFinished(LiveLink *link, bool wasConnected, bool tellPartner)
{
    const QString key = link->m_itemKey;
    const auto entry = m_links.constFind(key);
    // The entry may already belong to a newer link with the same key, which must stay. An expired
    // pointer is removed too, as happens when the last owner has released the link.
    if (entry != m_links.cend()) {
        const auto held = entry->lock();
        if (!held || held.get() == link)
            m_links.remove(key);
    }
    if (tellPartner) {
        // A link that was never accepted has no unique name yet, so its Close goes to the
        // well-known name. Automatic starting is off, or telling an absent partner to close would
        // launch it.
        QDBusMessage close =
            QDBusMessage::createMethodCall(wasConnected ? link->m_partnerPeer : link->m_busName,
                                           ServerPath, ServerInterface, QStringLiteral("Close"));
        close << key;
        close.setAutoStartService(false);
        sessionBus().send(close);
    }
    if (wasConnected)
        unwatchPartnerIfUnused(link->m_partnerPeer);
}

// Links to the same partner share one watch, hence the test for a name already watched.
void LiveLinkClient::watchPartner(const QString &uniqueName)
{
    if (m_watcher && !m_watcher->watchedServices().contains(uniqueName))
        m_watcher->addWatchedService(uniqueName);
}

// Scans the registry and keeps the watch while another connected link has this peer. Links still
// waiting for an answer do not count; they add the watch themselves when accepted.
void LiveLinkClient::unwatchPartnerIfUnused(const QString &uniqueName)
{
    for (const auto &weak : std::as_const(m_links))
        if (const auto link = weak.lock();
            link && link->isConnected() && link->m_partnerPeer == uniqueName)
            return;
    if (m_watcher)
        m_watcher->removeWatchedService(uniqueName);
}

void LiveLinkClient::partnerVanished(const QString &uniqueName)
{
    // The links are collected first because linkFinished removes entries from m_links, which would
    // disturb a loop over it. The strong pointers also keep each link alive through its closing.
    std::vector<std::shared_ptr<LiveLink>> gone;
    for (const auto &weak : std::as_const(m_links))
        if (auto link = weak.lock();
            link && link->isConnected() && link->m_partnerPeer == uniqueName)
            gone.push_back(std::move(link));
    // Closing one link can run code that closes another in the list, so each is tested again.
    for (const auto &link : gone)
        if (link->isOpen())
            link->partnerClosed();
}

// Always queues, so the bus's thread never touches the registry and messages are handled in the
// order they were delivered.
void LiveLinkClient::deliver(const QDBusMessage &message, std::shared_ptr<Incoming> incoming)
{
    QMetaObject::invokeMethod(
        m_context, [this, message, incoming] { handleOnMainThread(message, *incoming); },
        Qt::QueuedConnection);
}

void LiveLinkClient::handleOnMainThread(const QDBusMessage &message, const Incoming &incoming)
{
    QDBusConnection bus = sessionBus();
    const auto link = openLink(incoming.itemKey);
    // The sender must be the peer that accepted this link: if ":1.42" accepted it, a message from
    // ":1.57" with the right key gets the same error as an unknown key.
    if (!link || !link->isConnected() || link->m_partnerPeer != message.service()) {
        bus.send(message.createErrorReply(UnknownItemErrorName,
                                          QStringLiteral("No open link has this item key.")));
        return;
    }
    // The reply goes out before the link closes, so the partner does not wait for whatever the
    // closing sets off here.
    if (incoming.kind == Incoming::Kind::Close) {
        bus.send(message.createReply());
        link->partnerClosed();
        return;
    }
    // Each edit gets a pasteboard of its own, so one that is refused below leaves the link's
    // previous content untouched.
    auto pasteboard = Pasteboard::pasteboardWithUniqueName();
    // A slash marks a MIME type: "Text/Plain;charset=utf-8" is cut to "text/plain" and mapped to
    // an identifier. Names without a slash are used as they are, and a type that maps to nothing
    // is skipped without failing the edit.
    for (const auto &[type, data] : incoming.content) {
        // A MIME type counts without its parameters ("text/plain;charset=utf-8").
        const QString identifier =
            type.contains(QLatin1Char('/'))
                ? Pasteboard::typeForMIMEType(type.section(QLatin1Char(';'), 0, 0).toLower())
                : type;
        if (!identifier.isEmpty())
            pasteboard->setData(data, identifier);
    }
    // Link data is optional in an edit, but when present and unreadable it causes the whole edit
    // to be refused, including its other types.
    if (pasteboard->types().contains(LiveLinkPboardType) &&
        !LiveLink::linkBackDataFromPasteboard(*pasteboard).isValid()) {
        bus.send(message.createErrorReply(
            QDBusError::InvalidArgs,
            QStringLiteral("The live-link data is not a property-list dictionary with a valid "
                           "server name.")));
        return;
    }
    bus.send(message.createReply());
    link->receiveEdit(std::move(pasteboard));
}

} // namespace platform
