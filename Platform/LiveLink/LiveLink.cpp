/*
 * Checks the link data that travels with a pasted item and runs the session in which another
 * application edits that item. Data passes validatedLinkBackData() before a session uses it, and
 * its server name becomes the bus name of the partner. editLinkBackData() fills in a link and
 * hands it to LiveLinkClient; partnerAccepted(), receiveEdit(), partnerFailed() and
 * partnerClosed() then carry the partner's side into the link's state and on to the delegate. A
 * session that has started ends through finish(), which marks it closed before the client hears of
 * it.
 */
#include "LiveLink.h"

#include "LiveLinkClient.h"

#include "Foundation/PropertyList.h"
#include "Interface/Pasteboard.h"
#include "Runtime/Log.h"

#include <QUuid>

#include <exception>

namespace platform {

const QString LiveLinkPboardType = QStringLiteral("org.vrn.linkback");
const QString LiveLinkErrorDomain = QStringLiteral("LiveLinkErrorDomain");
const QString LiveLink::ServerNameKey = QStringLiteral("serverName");
const QString LiveLink::ApplicationNameKey = QStringLiteral("applicationName");

namespace {

const QString ServerBusNamePrefix = QStringLiteral("org.vrn.LiveLink.Server.");
constexpr qsizetype MaximumServerNameLength = 200;
// One mebibyte (1,048,576 bytes), applied both to the bytes read and to the data encoded again.
constexpr qsizetype MaximumLinkDataSize = 1 << 20;
constexpr qsizetype MaximumApplicationNameLength = 256;

// A static inside the function is made on first use, so the presenter can be set or asked for
// during static initialization. The reference lets setErrorPresenter() replace it in place.
LiveLink::ErrorPresenter &errorPresenter()
{
    static LiveLink::ErrorPresenter presenter;
    return presenter;
}

// The delegate's work runs from the event loop: a failure in it is logged and
// goes no further.
void tellDelegate(LiveLink &link, void (LiveLinkDelegate::*message)(LiveLink &))
{
    LiveLinkDelegate *delegate = link.delegate();
    if (!delegate)
        return;
    try {
        (delegate->*message)(link);
    } catch (const std::exception &exception) {
        log(QStringLiteral("Live link: the edit of item %1 failed: %2")
                .arg(link.itemKey(), QString::fromUtf8(exception.what())));
    }
}

Error invalidDataError()
{
    return Error::withDescription(LiveLinkErrorDomain, LiveLinkInvalidDataError,
                                  QStringLiteral("The item cannot be edited because it does not "
                                                 "say which application made it."));
}

} // namespace

// ---- Link data

QString LiveLink::busNameForServerName(const QString &serverName)
{
    // An empty result means that the name is not acceptable; validatedLinkBackData() relies on
    // this to reject the data.
    if (serverName.isEmpty() || serverName.size() > MaximumServerNameLength)
        return {};
    for (const QChar c : serverName) {
        // The ranges are spelled out because QChar's own letter and digit tests also accept
        // characters beyond ASCII.
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                             (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.';
        if (!allowed)
            return {};
    }
    // Each element between dots is made fit for a bus name: "my-app.2d" ends in "my_app._2d" after
    // the prefix. A leading, trailing or doubled dot gives an empty element and rejects the name.
    QStringList elements = serverName.split(QLatin1Char('.'));
    for (QString &element : elements) {
        if (element.isEmpty())
            return {};
        element.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (element.front().isDigit())
            element.prepend(QLatin1Char('_'));
    }
    return ServerBusNamePrefix + elements.join(QLatin1Char('.'));
}

// Returns the data unchanged when it passes and an invalid variant otherwise. Types are compared
// exactly, because toMap() and toString() would convert other types silently.
QVariant LiveLink::validatedLinkBackData(const QVariant &linkBackData)
{
    if (linkBackData.metaType().id() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = linkBackData.toMap();
    const QVariant serverName = map.value(ServerNameKey);
    if (serverName.metaType().id() != QMetaType::QString ||
        busNameForServerName(serverName.toString()).isEmpty())
        return {};
    const QVariant applicationName = map.value(ApplicationNameKey);
    // The application name may be missing, but one that is present must be a string of at most 256
    // characters.
    if (applicationName.isValid() &&
        (applicationName.metaType().id() != QMetaType::QString ||
         applicationName.toString().size() > MaximumApplicationNameLength))
        return {};
    // Writing the map shows whether its other entries can be stored as a property list, and how
    // large the whole is.
    const QByteArray encoded = PropertyList::write(linkBackData, PropertyListFormat::Binary);
    if (encoded.isEmpty() || encoded.size() > MaximumLinkDataSize)
        return {};
    return linkBackData;
}

QVariant LiveLink::linkBackDataFromPropertyList(const QByteArray &bytes)
{
    // The size is checked before parsing, so oversized input is never read. The check after it is
    // still needed, as the binary encoding can differ in size from the bytes given.
    if (bytes.isEmpty() || bytes.size() > MaximumLinkDataSize)
        return {};
    return validatedLinkBackData(PropertyList::read(bytes));
}

QVariant LiveLink::linkBackDataFromPasteboard(const Pasteboard &pasteboard)
{
    return linkBackDataFromPropertyList(pasteboard.dataForType(LiveLinkPboardType));
}

QString LiveLink::uniqueItemKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// ---- Titles

QString LiveLink::editMenuTitleForLinkBackData(const QVariant &linkBackData)
{
    // Data that fails the check becomes an empty map, so both names are empty and the neutral
    // title is returned.
    const QVariantMap map = validatedLinkBackData(linkBackData).toMap();
    // Runs of white space shrink to one space, so line breaks cannot get into the menu title; a
    // name of nothing but spaces falls back to the server name.
    QString name = map.value(ApplicationNameKey).toString().simplified();
    if (name.isEmpty())
        name = map.value(ServerNameKey).toString();
    if (name.isEmpty())
        return editNothingMenuTitle();
    return QStringLiteral("Edit in %1").arg(name);
}

QString LiveLink::editNothingMenuTitle()
{
    return QStringLiteral("Edit Linked Item");
}

QString LiveLink::editMultipleMenuTitle()
{
    return QStringLiteral("Edit Linked Items");
}

LiveLink::ErrorPresenter LiveLink::setErrorPresenter(ErrorPresenter presenter)
{
    // The old presenter is returned so that a caller can put it back. Setting an empty one sends
    // errors to the log.
    ErrorPresenter previous = std::move(errorPresenter());
    errorPresenter() = std::move(presenter);
    return previous;
}

void presentLiveLinkError(const Error &error)
{
    if (errorPresenter())
        errorPresenter()(error);
    else
        log(QStringLiteral("Live link: %1").arg(error.localizedDescription()));
}

// ---- Sessions

std::shared_ptr<LiveLink> LiveLink::editLinkBackData(const QVariant &linkBackData,
                                                     const QString &sourceName,
                                                     LiveLinkDelegate *delegate,
                                                     const QString &itemKey, Error *error)
{
    const QVariant data = validatedLinkBackData(linkBackData);
    Error failure;
    if (!data.isValid() || itemKey.isEmpty()) {
        failure = invalidDataError();
    } else {
        std::shared_ptr<LiveLink> link(new LiveLink);
        link->m_itemKey = itemKey;
        link->m_sourceName = sourceName;
        link->m_linkBackData = data;
        // Not empty here, since the validation above has already accepted this server name.
        link->m_busName = busNameForServerName(data.toMap().value(ServerNameKey).toString());
        link->m_delegate = delegate;
        // The link is complete before the client gets it. It is held by a shared pointer from the
        // start, which shared_from_this() in the partner methods requires.
        if (LiveLinkClient::shared().startEdit(link, &failure))
            return link;
        // Marks the link closed so that its destructor does not report the end of a session that
        // never started.
        link->m_state = State::Closed;
    }
    presentLiveLinkError(failure);
    setError(error, failure);
    return nullptr;
}

// A link dropped while still open tells its partner, just as closeLink() does.
LiveLink::~LiveLink()
{
    if (m_state != State::Closed)
        finish(true);
}

QString LiveLink::applicationName() const
{
    const QVariantMap map = m_linkBackData.toMap();
    const QString name = map.value(ApplicationNameKey).toString().simplified();
    return name.isEmpty() ? map.value(ServerNameKey).toString() : name;
}

// A second call does nothing. The delegate is not told, unlike when the partner ends the session.
void LiveLink::closeLink()
{
    if (m_state != State::Closed)
        finish(true);
}

void LiveLink::finish(bool tellPartner)
{
    const State previous = m_state;
    // Set before the client is called, so a closeLink() made from within that call returns at
    // once. The earlier state is kept to tell the client whether the partner had accepted.
    m_state = State::Closed;
    LiveLinkClient::shared().linkFinished(this, previous == State::Connected, tellPartner);
}

void LiveLink::partnerAccepted(const QString &uniqueName)
{
    m_partnerPeer = uniqueName;
    m_state = State::Connected;
}

void LiveLink::partnerFailed(const Error &error)
{
    // Holds the link until the method ends, since the client or the delegate may let go of the
    // last other reference. The link is closed before the error is shown and the delegate told, so
    // both find it finished.
    const auto self = shared_from_this();
    finish(false);
    presentLiveLinkError(error);
    tellDelegate(*this, &LiveLinkDelegate::liveLinkDidClose);
}

void LiveLink::partnerClosed()
{
    const auto self = shared_from_this();
    // The partner ended the session itself, so it is not told again.
    finish(false);
    tellDelegate(*this, &LiveLinkDelegate::liveLinkDidClose);
}

void LiveLink::receiveEdit(std::shared_ptr<Pasteboard> pasteboard)
{
    const auto self = shared_from_this();
    // Stored before the delegate is told, so the delegate finds the new contents in place. The
    // state does not change, and a later edit replaces this pasteboard.
    m_pasteboard = std::move(pasteboard);
    tellDelegate(*this, &LiveLinkDelegate::liveLinkDidReceiveEdit);
}

} // namespace platform
