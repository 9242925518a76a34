// The live-link client against a real partner program on a private session
// bus: edit requests, edits coming back, either side closing, the partner
// refusing, missing or vanishing, and messages that break the protocol.

#include "LiveLink/LiveLink.h"

#include "Foundation/PropertyList.h"
#include "Interface/Pasteboard.h"

#include "LiveLinkTestSupport.h"
#include "TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Counts callbacks rather than setting flags, so the tests can compare exact numbers and notice a
// callback that comes twice.
struct RecordingLinkDelegate : LiveLinkDelegate
{
    int edits = 0;
    int closes = 0;
    void liveLinkDidReceiveEdit(LiveLink &) override { ++edits; }
    void liveLinkDidClose(LiveLink &) override { ++closes; }
};

// Link data that passes validation whenever the server name does; tests vary only that name. The
// application name stays "Charts", which the menu title and error text checks rely on. The byte
// array is given its length, 2, explicitly.
QVariantMap partnerData(const QString &serverName)
{
    return {{LiveLink::ServerNameKey, serverName},
            {LiveLink::ApplicationNameKey, QStringLiteral("Charts")},
            {QStringLiteral("chart"), QByteArray("\x01\x02", 2)}};
}

// Gives each test a private bus, a delegate that counts callbacks and a list of the errors the
// client would have shown to the user. Links are locals of the test bodies, so they are gone
// before the delegate they point to.
class LiveLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::usePrivateSessionBus())
            GTEST_SKIP() << "dbus-daemon cannot be started";
        // The presenter is process-wide and this lambda captures the fixture, so it has to be put
        // back in TearDown; left in place, it would append to a list that no longer exists.
        previousPresenter =
            LiveLink::setErrorPresenter([this](const Error &error) { presented.append(error); });
    }
    void TearDown() override { LiveLink::setErrorPresenter(previousPresenter); }

    // Starts the partner, asks it to edit an item and returns the link once it is connected.
    // ASSERT macros need a void function, so failures here do not stop the caller: each test has
    // to check the returned link before using it.
    std::shared_ptr<LiveLink> startConnected(testsupport::LiveLinkPartner &partner,
                                             const QString &serverName, const QString &key)
    {
        EXPECT_TRUE(partner.start());
        auto link = LiveLink::editLinkBackData(partnerData(serverName),
                                               QStringLiteral("Annual Report"), &delegate, key);
        EXPECT_TRUE(link);
        // The partner prints each request it gets as "edit", the key and the document title, which
        // shows that both arrived unchanged.
        EXPECT_EQ(partner.waitForLine(QStringLiteral("edit ")),
                  QStringLiteral("edit %1 Annual Report").arg(key));
        // The null check inside the lambda lets a link that was never made fail as a timeout
        // instead of being dereferenced.
        EXPECT_TRUE(testsupport::spinUntil([&] { return link && link->isConnected(); }));
        return link;
    }

    RecordingLinkDelegate delegate;
    QList<Error> presented;
    LiveLink::ErrorPresenter previousPresenter;
};

// A malformed message sent to the client from a connection that is not the
// partner's; answers the error name.
QString sendFromStranger(const QString &member, const QVariantList &arguments)
{
    // A second connection to the same bus has its own unique name, so the client sees a sender
    // other than the partner. Qt returns the existing connection when the name "stranger" is
    // already open, so repeated calls share one.
    QDBusConnection stranger = QDBusConnection::connectToBus(
        QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("stranger"));
    // Addresses the client by the unique name of its own connection, found through the name it was
    // opened under. The client must therefore have opened that connection already, which a prior
    // startConnected() sees to.
    QDBusMessage message = QDBusMessage::createMethodCall(
        QDBusConnection(QStringLiteral("org.vrn.LiveLink.Client")).baseService(),
        QStringLiteral("/org/vrn/LiveLink/Client"), QStringLiteral("org.vrn.LiveLink.Client"),
        member);
    message.setArguments(arguments);
    // The receiver lives in this same process, so the call must not block: spinning the event loop
    // lets the client handle the message while the reply is awaited. With no reply in time, the
    // result is an empty string, which matches none of the expected answers.
    QDBusPendingCall call = stranger.asyncCall(message, 5000);
    testsupport::spinUntil([&] { return call.isFinished(); });
    const QDBusMessage reply = call.reply();
    return reply.type() == QDBusMessage::ReplyMessage ? QStringLiteral("ok") : reply.errorName();
}

using StrangerContent = QMap<QString, QByteArray>;

} // namespace

// Needs neither bus nor partner, so it does without the fixture: it checks validation, the mapping
// to bus names, menu titles and reading from a pasteboard.
TEST(LiveLinkData, ValidationNamesAndTitles)
{
    struct Case
    {
        QVariant data;
        QString busName; // empty: refused
    };
    // With the 24 characters of the bus name prefix this makes 225, still under the 255 that D-Bus
    // allows, so the refusal comes from the client's own rules.
    const QString longName = QString(201, QLatin1Char('a'));
    // D-Bus name elements may not start with a digit and hyphens are discouraged, so "3d-tools"
    // becomes "_3d_tools": an underscore in front and one for the hyphen. The refused cases are an
    // empty element in the middle or in front, a slash, a non-ASCII letter, an overlong name, a
    // server name or application name that is not a string, no server name, a list instead of a
    // map, and no data.
    const QList<Case> cases = {
        {partnerData(QStringLiteral("org.example.Charts")),
         QStringLiteral("org.vrn.LiveLink.Server.org.example.Charts")},
        {partnerData(QStringLiteral("com.3d-tools.Draw")),
         QStringLiteral("org.vrn.LiveLink.Server.com._3d_tools.Draw")},
        {partnerData(QStringLiteral("org..Charts")), {}},
        {partnerData(QStringLiteral(".Charts")), {}},
        {partnerData(QStringLiteral("org.example/Charts")), {}},
        {partnerData(QStringLiteral("org.\u00e9xample")), {}},
        {partnerData(longName), {}},
        {QVariantMap{{LiveLink::ServerNameKey, 42}}, {}},
        {QVariantMap{{LiveLink::ServerNameKey, QStringLiteral("org.example.Charts")},
                     {LiveLink::ApplicationNameKey, QVariantList{}}},
         {}},
        {QVariantMap{{QStringLiteral("chart"), 1}}, {}},
        {QVariantList{QStringLiteral("org.example.Charts")}, {}},
        {QVariant(), {}},
    };
    for (const Case &c : cases) {
        const QVariant accepted = LiveLink::validatedLinkBackData(c.data);
        EXPECT_EQ(accepted.isValid(), !c.busName.isEmpty()) << c.data.toString().toStdString();
        if (accepted.isValid()) {
            // The bus name is built from the server name in the accepted data, not from the input,
            // so validation has to keep that entry.
            EXPECT_EQ(LiveLink::busNameForServerName(
                          accepted.toMap().value(LiveLink::ServerNameKey).toString()),
                      c.busName);
        }
    }
    // Link data too large for a message is refused.
    QVariantMap huge = partnerData(QStringLiteral("org.example.Charts"));
    // 2 << 20 is 2,097,152 bytes. The rest of the map is valid, so only the size can cause the
    // refusal.
    huge.insert(QStringLiteral("blob"), QByteArray(2 << 20, 'x'));
    EXPECT_FALSE(LiveLink::validatedLinkBackData(huge).isValid());

    // The title takes the application name if there is one, falls back to the server name, and
    // without link data is the same title as for editing nothing.
    EXPECT_EQ(LiveLink::editMenuTitleForLinkBackData(partnerData(QStringLiteral("org.ex.C"))),
              QStringLiteral("Edit in Charts"));
    EXPECT_EQ(LiveLink::editMenuTitleForLinkBackData(
                  QVariantMap{{LiveLink::ServerNameKey, QStringLiteral("org.ex.C")}}),
              QStringLiteral("Edit in org.ex.C"));
    EXPECT_EQ(LiveLink::editMenuTitleForLinkBackData(QVariant()), LiveLink::editNothingMenuTitle());
    EXPECT_NE(LiveLink::uniqueItemKey(), LiveLink::uniqueItemKey());

    // Read from a pasteboard: a damaged property list is no link data.
    auto pasteboard = Pasteboard::pasteboardWithUniqueName();
    // The text breaks off inside the key element, so the parser has no complete value to return.
    pasteboard->setData("<plist><dict><key>serverName", LiveLinkPboardType);
    EXPECT_FALSE(LiveLink::linkBackDataFromPasteboard(*pasteboard).isValid());
    // Replaces the damaged data under the same type. The comparison covers the whole map, so the
    // raw chart bytes must survive the XML form too.
    pasteboard->setData(
        PropertyList::write(partnerData(QStringLiteral("org.ex.C")), PropertyListFormat::XML),
        LiveLinkPboardType);
    EXPECT_EQ(LiveLink::linkBackDataFromPasteboard(*pasteboard),
              QVariant(partnerData(QStringLiteral("org.ex.C"))));
}

// Edit request, two edits back with new link data, then the client closes:
// the partner hears it and later edits for the item are refused.
TEST_F(LiveLinkTest, RoundTripUntilTheClientCloses)
{
    // The partner owns the bus name derived from this server name, and the link data must carry
    // the same one for the request to find it.
    testsupport::LiveLinkPartner partner(QStringLiteral("org.example.RoundTrip"));
    const QString key = LiveLink::uniqueItemKey();
    auto link = startConnected(partner, QStringLiteral("org.example.RoundTrip"), key);
    ASSERT_TRUE(link && link->isConnected());
    // There is no pasteboard until the first edit arrives.
    EXPECT_FALSE(link->pasteboard());

    // Types as identifiers or as MIME types.
    const QStringList sent = {QStringLiteral("public.utf8-plain-text"),
                              QStringLiteral("text/plain;charset=utf-8")};
    // What the client files each sent type under: an identifier stays as it is, while the MIME
    // type in the second round is turned into "public.plain-text".
    const QStringList held = {QStringLiteral("public.utf8-plain-text"),
                              QStringLiteral("public.plain-text")};
    for (int revision = 1; revision <= 2; ++revision) {
        // The first arg() call fills the key and the type together, the second the revision, so
        // round one sends "send <key> public.utf8-plain-text Revenue 1".
        partner.command(
            QStringLiteral("send %1 %2 Revenue %3").arg(key, sent.at(revision - 1)).arg(revision));
        EXPECT_EQ(partner.waitForLine(QStringLiteral("sent ")),
                  QStringLiteral("sent %1 ok").arg(key));
        // The partner's "ok" and the delegate's callback are separate events, so the callback is
        // waited for before the pasteboard is read.
        ASSERT_TRUE(testsupport::spinUntil([&] { return delegate.edits == revision; }));
        const auto pasteboard = link->pasteboard();
        ASSERT_TRUE(pasteboard);
        EXPECT_EQ(pasteboard->dataForType(held.at(revision - 1)),
                  QStringLiteral("Revenue %1").arg(revision).toUtf8());
        // Each edit brings link data of its own next to the text; the revision in it shows that
        // the second edit replaced the first one's data.
        const QVariantMap data = LiveLink::linkBackDataFromPasteboard(*pasteboard).toMap();
        EXPECT_EQ(data.value(QStringLiteral("revision")).toInt(), revision);
    }

    link->closeLink();
    EXPECT_FALSE(link->isOpen());
    EXPECT_EQ(partner.waitForLine(QStringLiteral("closed ")), QStringLiteral("closed %1").arg(key));
    // The partner is still running and knows the key, but the client has dropped the item, so the
    // edit is refused by name and the count stays at 2.
    partner.command(QStringLiteral("send %1 public.utf8-plain-text late").arg(key));
    EXPECT_EQ(partner.waitForLine(QStringLiteral("sent ")),
              QStringLiteral("sent %1 org.vrn.LiveLink.Error.UnknownItem").arg(key));
    EXPECT_EQ(delegate.edits, 2);
    // Closing from this side is not reported back to the delegate.
    EXPECT_EQ(delegate.closes, 0);
    EXPECT_TRUE(presented.isEmpty());
}

// Releasing the last owner closes the link too.
TEST_F(LiveLinkTest, ReleasingTheLinkClosesIt)
{
    testsupport::LiveLinkPartner partner(QStringLiteral("org.example.Release"));
    const QString key = LiveLink::uniqueItemKey();
    auto link = startConnected(partner, QStringLiteral("org.example.Release"), key);
    // This is the only owner the test has; the "closed" line can come only if the client keeps no
    // strong reference of its own.
    link.reset();
    EXPECT_EQ(partner.waitForLine(QStringLiteral("closed ")), QStringLiteral("closed %1").arg(key));
}

// Something in the process (a file dialog, the platform theme) reached for
// the session bus before the test started it: the D-Bus library keeps the
// address it read then, and links still find the partner on the test's bus.
class LiveLinkEarlyBusTest : public LiveLinkTest
{
protected:
    // The early look has to come before the base SetUp() starts the private bus; the other way
    // round there would be no outdated address to get past. Disconnecting closes the connection
    // but not the library's memory of the address.
    void SetUp() override
    {
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("early"));
        QDBusConnection::disconnectFromBus(QStringLiteral("early"));
        LiveLinkTest::SetUp();
    }
};

// The proof lies in startConnected(): the request reaches the partner only if the link uses the
// test's bus.
TEST_F(LiveLinkEarlyBusTest, TheBusStartedAfterAnEarlyLookIsTheOneLinksUse)
{
    testsupport::LiveLinkPartner partner(QStringLiteral("org.example.Early"));
    const QString key = LiveLink::uniqueItemKey();
    auto link = startConnected(partner, QStringLiteral("org.example.Early"), key);
    ASSERT_TRUE(link);
    link->closeLink();
    EXPECT_EQ(partner.waitForLine(QStringLiteral("closed ")), QStringLiteral("closed %1").arg(key));
    EXPECT_TRUE(presented.isEmpty());
}

// The partner ends the link by closing it or by quitting; either way the
// delegate hears it once and nothing is presented.
TEST_F(LiveLinkTest, PartnerClosesOrVanishes)
{
    for (const bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "vanishes" : "closes");
        // The fixture lives through both rounds, so the counts are reset by hand. The link and
        // partner of the first round are already destroyed, which frees the server name for the
        // second.
        delegate = {};
        testsupport::LiveLinkPartner partner(QStringLiteral("org.example.Leaving"));
        const QString key = LiveLink::uniqueItemKey();
        auto link = startConnected(partner, QStringLiteral("org.example.Leaving"), key);
        ASSERT_TRUE(link);
        if (vanish) {
            partner.kill();
        } else {
            partner.command(QStringLiteral("close %1").arg(key));
            // The partner reports the reply to its close message with the same "sent" line it uses
            // for edits.
            EXPECT_EQ(partner.waitForLine(QStringLiteral("sent ")),
                      QStringLiteral("sent %1 ok").arg(key));
        }
        ASSERT_TRUE(testsupport::spinUntil([&] { return delegate.closes == 1; }));
        EXPECT_FALSE(link->isOpen());
        // A partner that closes may also be noticed leaving the bus; the extra time gives a second
        // callback the chance to show up in the count.
        testsupport::spinEventLoop(100);
        EXPECT_EQ(delegate.closes, 1);
        EXPECT_TRUE(presented.isEmpty());
    }
}

// A partner that is missing, refuses, or quits before it answers: a clear
// error reaches the user and the link ends.
TEST_F(LiveLinkTest, FailingPartnersGiveClearErrors)
{
    Error error;
    // Nobody owns the bus name, so no link is made and the caller gets the error at once. Its text
    // names the application from the link data, not the server name.
    EXPECT_FALSE(LiveLink::editLinkBackData(partnerData(QStringLiteral("org.example.Missing")),
                                            QStringLiteral("Doc"), &delegate,
                                            LiveLink::uniqueItemKey(), &error));
    EXPECT_EQ(error.code(), LiveLinkUnavailableError);
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("Charts")));
    EXPECT_FALSE(LiveLink::editLinkBackData(QVariantMap{{QStringLiteral("x"), 1}},
                                            QStringLiteral("Doc"), &delegate,
                                            LiveLink::uniqueItemKey(), &error));
    EXPECT_EQ(error.code(), LiveLinkInvalidDataError);
    // Both errors were presented although the caller also received them through its own pointer.
    // The delegate heard nothing, because there was never a link to close.
    ASSERT_EQ(presented.size(), 2);
    EXPECT_EQ(delegate.closes, 0);

    testsupport::LiveLinkPartner refusing(QStringLiteral("org.example.Refusing"),
                                          QStringLiteral("refuse"));
    ASSERT_TRUE(refusing.start());
    auto refused =
        LiveLink::editLinkBackData(partnerData(QStringLiteral("org.example.Refusing")),
                                   QStringLiteral("Doc"), &delegate, LiveLink::uniqueItemKey());
    // The refusal comes as a later reply, so a link is returned first and ends only while the
    // event loop runs.
    ASSERT_TRUE(refused);
    ASSERT_TRUE(testsupport::spinUntil([&] { return delegate.closes == 1; }));
    // Counts run on through the whole test: two errors from the failed requests and one from the
    // refusal. The partner's own reason is passed on in the user info.
    ASSERT_EQ(presented.size(), 3);
    EXPECT_EQ(presented.last().code(), LiveLinkRefusedError);
    EXPECT_EQ(presented.last().userInfo().value(LocalizedFailureReasonKey).toString(),
              QStringLiteral("The chart file is damaged."));
    EXPECT_FALSE(refused->isOpen());

    testsupport::LiveLinkPartner silent(QStringLiteral("org.example.Silent"),
                                        QStringLiteral("silent"));
    ASSERT_TRUE(silent.start());
    auto unanswered =
        LiveLink::editLinkBackData(partnerData(QStringLiteral("org.example.Silent")),
                                   QStringLiteral("Doc"), &delegate, LiveLink::uniqueItemKey());
    ASSERT_TRUE(unanswered);
    // Gives the request time to reach the partner before it is killed, so that it vanishes with an
    // answer still owed.
    testsupport::spinEventLoop(200);
    silent.kill();
    ASSERT_TRUE(testsupport::spinUntil([&] { return delegate.closes == 2; }));
    ASSERT_EQ(presented.size(), 4);
    EXPECT_EQ(presented.last().code(), LiveLinkPartnerVanishedError);
}

// Messages that break the protocol are answered with errors and change
// nothing; the link goes on working afterwards.
TEST_F(LiveLinkTest, MalformedMessagesAreRefused)
{
    // Qt D-Bus can put a map of strings to byte arrays into a message only once the type is
    // registered; this must come before any call that carries one.
    qDBusRegisterMetaType<StrangerContent>();
    testsupport::LiveLinkPartner partner(QStringLiteral("org.example.Strict"));
    const QString key = LiveLink::uniqueItemKey();
    auto link = startConnected(partner, QStringLiteral("org.example.Strict"), key);
    ASSERT_TRUE(link);

    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    StrangerContent tooMany;
    // 65 entries, each well formed by itself, so only their number is wrong.
    for (int i = 0; i < 65; ++i)
        tooMany.insert(QStringLiteral("public.type%1").arg(i), "x");
    // Well-formed content, so that where it is sent with the right key, the sender alone is the
    // reason for refusal.
    const StrangerContent plain{{QStringLiteral("public.utf8-plain-text"), "forged"}};
    struct Case
    {
        const char *what;
        QString member;
        QVariantList arguments;
        QString answer;
    };
    // All but the last two break the message's form or name an unknown method. Those two are
    // correct in every way except that they do not come from the partner, and they get the same
    // answer as an edit for an item that is not open, so the reply does not reveal that the key
    // exists.
    const QList<Case> cases = {
        {"wrong signature", "SendEdit", {key, QStringLiteral("text")}, invalid},
        {"no arguments", "SendEdit", {}, invalid},
        {"empty key", "SendEdit", {QString(), QVariant::fromValue(plain)}, invalid},
        {"key too long", "Close", {QString(300, QLatin1Char('k'))}, invalid},
        {"too many types", "SendEdit", {key, QVariant::fromValue(tooMany)}, invalid},
        {"type with a space",
         "SendEdit",
         {key, QVariant::fromValue(StrangerContent{{QStringLiteral("public.a b"), "x"}})},
         invalid},
        {"close with a number", "Close", {42}, invalid},
        {"unknown method",
         "Delete",
         {key},
         QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")},
        {"not the partner",
         "SendEdit",
         {key, QVariant::fromValue(plain)},
         QStringLiteral("org.vrn.LiveLink.Error.UnknownItem")},
        {"not the partner closing",
         "Close",
         {key},
         QStringLiteral("org.vrn.LiveLink.Error.UnknownItem")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sendFromStranger(c.member, c.arguments), c.answer) << c.what;

    // The partner itself sending damaged link data is refused as well.
    partner.command(QStringLiteral("sendbad %1").arg(key));
    // The partner is the rightful sender here, so the refusal shows that link data is validated
    // whoever sends it.
    EXPECT_EQ(partner.waitForLine(QStringLiteral("sent ")),
              QStringLiteral("sent %1 %2").arg(key, invalid));

    // Gives a callback wrongly set off by one of the messages time to arrive before the counts are
    // checked for zero.
    testsupport::spinEventLoop(100);
    EXPECT_EQ(delegate.edits, 0);
    EXPECT_EQ(delegate.closes, 0);
    EXPECT_TRUE(link->isConnected());
    // The same key still works for its partner, so none of the refused messages has closed or
    // altered the link.
    partner.command(QStringLiteral("send %1 public.utf8-plain-text fine").arg(key));
    EXPECT_EQ(partner.waitForLine(QStringLiteral("sent ")), QStringLiteral("sent %1 ok").arg(key));
    EXPECT_TRUE(testsupport::spinUntil([&] { return delegate.edits == 1; }));
}
