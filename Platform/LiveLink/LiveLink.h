#pragma once

#include "Runtime/Error.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace platform {

class LiveLink;
class Object;
class Pasteboard;

// The pasteboard type under which a partner application puts the live-link
// data (a property list) beside content that it can edit again.
extern const QString LiveLinkPboardType; // "org.vrn.linkback"

// Errors of the live-link client.
extern const QString LiveLinkErrorDomain; // "LiveLinkErrorDomain"
enum LiveLinkErrorCode : qint64 {
    LiveLinkInvalidDataError = 1,     // link data that names no partner
    LiveLinkNoBusError = 2,           // no session message bus
    LiveLinkUnavailableError = 3,     // the partner is not running and cannot be started
    LiveLinkRefusedError = 4,         // the partner answered the edit request with an error
    LiveLinkPartnerVanishedError = 5, // the partner quit before it answered
};

// Told about a link's partner. The delegate is not owned by the link: a
// delegate that goes away first sets the link's delegate to null or closes
// the link.
class LiveLinkDelegate
{
public:
    virtual ~LiveLinkDelegate() = default;
    // The partner sent edited content; it is on the link's pasteboard.
    virtual void liveLinkDidReceiveEdit(LiveLink &link) = 0;
    // The link ended from the partner's side: the partner closed it, quit,
    // or refused to start the edit. Not sent for closeLink().
    virtual void liveLinkDidClose(LiveLink &link) = 0;
};

// One edit session with a partner application: the client end of the
// inter-application live-link protocol (message formats in
// LiveLinkProtocol.md beside this header). A link asks the partner that the
// link data names to open its content for editing; the partner sends the
// edited content back as often as the user saves it there, until either side
// closes the link or the partner goes away.
//
// Every message from a partner is outside input: it is accepted only from the
// partner that answered the edit request, checked against its signature and
// size bounds, and its live-link data must be a readable property list.
// Whatever fails those checks is answered with a D-Bus error and changes
// nothing.
//
// Ownership: whoever starts the edit owns the link (shared_ptr); the client
// keeps only a weak registry of open links. Releasing the last owner closes
// the link. Main thread only.
class LiveLink : public std::enable_shared_from_this<LiveLink>
{
public:
    // Keys of the link data dictionary that the client reads; everything
    // else in it belongs to the partner and travels unchanged.
    static const QString ServerNameKey;      // "serverName": the partner's server name
    static const QString ApplicationNameKey; // "applicationName": shown to the user

    // Starts an edit session for the link data with the partner it names.
    // Null with an error (which is also presented, see setErrorPresenter) for
    // data that names no partner, no session bus, or a partner that is neither
    // running nor startable; a partner that refuses later closes the link and
    // presents its reason. The item key names the edited item in the
    // messages of the link; a key already open is closed first.
    static std::shared_ptr<LiveLink>
    editLinkBackData(const QVariant &linkBackData, const QString &sourceName,
                     LiveLinkDelegate *delegate, const QString &itemKey, Error *error = nullptr);
    // A new key that no other item of this or another process has.
    static QString uniqueItemKey();

    // The link data as the client accepts it: a dictionary with a valid
    // server name whose property list stays within the size bound; a null
    // QVariant otherwise.
    static QVariant validatedLinkBackData(const QVariant &linkBackData);
    // The live-link data on a pasteboard (LiveLinkPboardType), or in the
    // bytes of such an entry, validated; null when absent or unreadable. Any
    // thread.
    static QVariant linkBackDataFromPasteboard(const Pasteboard &pasteboard);
    static QVariant linkBackDataFromPropertyList(const QByteArray &bytes);
    // The D-Bus name under which the partner with that server name serves
    // live links; empty for a name that is not a valid server name.
    static QString busNameForServerName(const QString &serverName);

    // Menu titles for the edit action.
    static QString editMenuTitleForLinkBackData(const QVariant &linkBackData);
    static QString editNothingMenuTitle();
    static QString editMultipleMenuTitle();

    // Where failures of the client go (an alert in the application); by
    // default they are logged.
    using ErrorPresenter = std::function<void(const Error &error)>;
    static ErrorPresenter setErrorPresenter(ErrorPresenter presenter);

    ~LiveLink();
    LiveLink(const LiveLink &) = delete;
    LiveLink &operator=(const LiveLink &) = delete;

    const QString &itemKey() const { return m_itemKey; }
    const QString &sourceName() const { return m_sourceName; }
    const QVariant &linkBackData() const { return m_linkBackData; }
    // The partner's display name (the application name of the data, else its
    // server name).
    QString applicationName() const;

    // The content of the partner's last edit; null before the first one.
    std::shared_ptr<Pasteboard> pasteboard() const { return m_pasteboard; }

    LiveLinkDelegate *delegate() const { return m_delegate; }
    void setDelegate(LiveLinkDelegate *delegate) { m_delegate = delegate; }

    // What the caller ties to the link (a text attachment); kept alive by it.
    std::shared_ptr<Object> representedObject() const { return m_representedObject; }
    void setRepresentedObject(std::shared_ptr<Object> object)
    {
        m_representedObject = std::move(object);
    }

    // Whether the link is still open.
    bool isOpen() const { return m_state != State::Closed; }
    // Whether the partner has accepted the edit request.
    bool isConnected() const { return m_state == State::Connected; }

    // Ends the link from this side: the partner is told, the delegate is not.
    void closeLink();

private:
    enum class State { Starting, Connected, Closed };
    LiveLink() = default;

    friend class LiveLinkClient;
    void partnerAccepted(const QString &uniqueName);
    void partnerFailed(const Error &error);
    void partnerClosed();
    void receiveEdit(std::shared_ptr<Pasteboard> pasteboard);
    void finish(bool tellPartner);

    QString m_itemKey;
    QString m_sourceName;
    QVariant m_linkBackData;
    QString m_busName;     // the partner's well-known name
    QString m_partnerPeer; // the unique name that answered the edit request
    State m_state = State::Starting;
    LiveLinkDelegate *m_delegate = nullptr;
    std::shared_ptr<Pasteboard> m_pasteboard;
    std::shared_ptr<Object> m_representedObject;
};

} // namespace platform
