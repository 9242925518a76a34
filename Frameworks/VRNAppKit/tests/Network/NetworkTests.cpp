/*
 * Drives the code that posts forms over HTTP (update checks, feedback and crash reports) against a
 * small Python server on the loopback address and reads back what arrived. A test typically writes
 * the server's reply, starts the operation, spins the event loop until a callback reports the end,
 * and then compares the parsed request, the recorded alerts and the windows. NetworkAlertRecorder
 * answers modal alerts, so none waits for a user. User defaults, environment variables and the
 * pending crash report belong to the whole process or its folders and outlast a single test. The
 * crash tests run this program again as a child that dies of a signal.
 */
#include "AppKit/Network/VRNCrashReporter/VRNCrashReporter.h"
#include "AppKit/Network/VRNCrashReporter/VRNCrashReporterWindowController.h"
#include "AppKit/Network/VRNFeedbackPanel/VRNFeedbackPanelController.h"
#include "AppKit/Network/VRNFormPost.h"
#include "AppKit/Network/VRNUpdateChecker/VRNUpdateChecker.h"
#include "ApplicationEnvironment.h"

#include "AppKit/Inspectors/VRNInspectionSet.h"
#include "Documents/Document.h"
#include "Documents/WindowController.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/PropertyList.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "LogCapture.h"
#include "MappedLibraries.h"
#include "Runtime/Log.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <unistd.h>

using namespace platform;

namespace {

// The initialiser registers the environment before main starts the tests; the pointer exists only
// to give that call a place at namespace scope.
[[maybe_unused]] ::testing::Environment *const applicationEnvironment =
    testsupport::addApplicationEnvironment([] {
        // The offer window's web engine cannot use its sandbox as root;
        // only this test program turns it off, for itself.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    });

const QString kHere = QStringLiteral(SORVINA_SOURCE_DIR "/Frameworks/VRNAppKit/tests/Network");

// The loopback form server, for the length of a test.
struct FormServer
{
    // Test and server talk through this folder: the test writes the file reply into it, and the
    // server leaves a request-N.json for a request it received, numbered from 1.
    QString folder;
    QProcess process;
    // Read from the first line the server prints. It stays 0 when nothing arrives in time, and
    // toInt also gives 0 for text that is not a number, so tests can take 0 to mean that there is
    // no server.
    int port = 0;

    FormServer()
    {
        // Gives servers of one process separate folders (server-1, server-2 and so on), so
        // requests() does not count files left by an earlier test.
        static int counter = 0;
        folder = QDir(testsupport::temporaryFolder())
                     .filePath(QStringLiteral("server-%1").arg(++counter));
        QDir().mkpath(folder);
        process.start(QStringLiteral("python3"), {kHere + "/form_server.py", folder});
        // A busy machine can take seconds to start Python: the bound only
        // ends the wait for a server that never comes up.
        if (process.waitForReadyRead(60000))
            port = process.readLine().trimmed().toInt();
    }
    ~FormServer()
    {
        // The wait after the kill lets the child end before the QProcess member is destroyed,
        // which must not happen to a running process.
        process.kill();
        process.waitForFinished();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/cgi").arg(port)); }
    // The first line of the file is the status and the rest is the body, unchanged: reply(200,
    // "OK") writes "200", a newline and "OK". It can be called again between requests to change
    // the answer of a running server.
    void reply(int status, const QByteArray &body)
    {
        testsupport::writeFile(folder + "/reply", QByteArray::number(status) + "\n" + body);
    }
    int requests() const
    {
        return int(QDir(folder).entryList({QStringLiteral("request-*.json")}).size());
    }
    // The fields of a request as a standard multipart parser reads them.
    QJsonObject parsed(int n) const
    {
        // If the request file is missing or the parser prints no JSON, fromJson gives a null
        // document and object() an empty object. The caller's field checks then fail instead of
        // the program.
        QString out;
        testsupport::runProgram(
            QStringLiteral("python3"),
            {kHere + "/parse_form.py", folder + QStringLiteral("/request-%1.json").arg(n)}, &out);
        return QJsonDocument::fromJson(out.toUtf8()).object();
    }
};

// Records alerts instead of showing them.
struct NetworkAlertRecorder
{
    QList<std::pair<QString, AlertStyle>> shown;
    // The button reported for an alert; a test may change it, since the handler reads it when an
    // alert comes.
    int answer = FirstButtonReturn;
    Alert::ModalHandler previous;
    NetworkAlertRecorder()
    {
        // The handler captures this, so the recorder must not move while installed. The handler it
        // replaces is kept and put back by the destructor, so nested recorders have to end in
        // reverse order, as local variables do.
        previous = Alert::setModalHandler([this](const Alert &alert) {
            shown.append({alert.messageText(), alert.alertStyle()});
            return answer;
        });
    }
    ~NetworkAlertRecorder() { Alert::setModalHandler(previous); }
};

QByteArray replyPlist(const QVariantMap &values)
{
    return PropertyList::write(values, PropertyListFormat::XML);
}

// A port nothing listens on.
int closedPort()
{
    QTcpServer probe;
    // Port 0 makes the system pick a free port. Closing the socket afterwards means that a
    // connection to that number is refused at once instead of running into a time limit.
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// --- form posting

// Forms go to HTTPS addresses, or over plain HTTP only to this machine: the
// name localhost or a loopback address, in whatever form an address may be
// written.
TEST(FormPost, PostsOnlyToSecureOrLoopbackAddresses)
{
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://example.org/cgi", true},
        {"http://example.org/cgi", false},
        {"ftp://127.0.0.1/cgi", false},
        {"https:///cgi", false},
        {"http://localhost:8080/cgi", true},
        {"http://127.0.0.1/cgi", true},
        {"http://127.255.255.254:8/cgi", true},
        {"http://127.1/cgi", true},      // short form of 127.0.0.1
        {"http://0x7f000001/cgi", true}, // 127.0.0.1 in hexadecimal
        {"http://[::1]:81/cgi", true},
        {"http://[0:0:0:0:0:0:0:1]/cgi", true},
        {"http://[::ffff:127.0.0.1]/cgi", true}, // IPv4 loopback mapped into IPv6
        {"http://[::ffff:10.0.0.1]/cgi", false},
        {"http://[::127.0.0.1]/cgi", false},
        {"http://128.0.0.1/cgi", false},
        {"http://0.0.0.0/cgi", false},
        {"http://[::]/cgi", false},
        {"http://[fe80::1]/cgi", false},
        {"http://127.0.0.1.example.org/cgi", false},
        {"http://localhost.example.org/cgi", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VRNFormPost::isAllowedEndpoint(QUrl(QString::fromLatin1(c.url))), c.allowed)
            << c.url;
}

// Qt's network library comes with the module that posts, loaded with the
// first form posted (on the posting thread), and the reply comes back whole.
TEST(FormPost, TheNetworkModuleLoadsWithTheFirstPost)
{
    // The test can show something only while no form has been posted in this process: with the
    // module already mapped, finding it after the post would prove nothing.
    const QString module = QStringLiteral("VRNNetworkModule");
    if (testsupport::isLibraryMapped(module))
        GTEST_SKIP() << "an earlier test of this process posted a form";
    FormServer server;
    ASSERT_NE(server.port, 0);
    // 201 shows that success is not tied to 200 alone, and the two bytes of a UTF-8 "é" show that
    // the body is handed over as bytes, without a conversion that would change or shorten it.
    server.reply(201, "accepted \xc3\xa9");
    // Empty until the callback has run, which keeps "no answer yet" apart from an answer with an
    // empty body.
    std::optional<VRNFormPost::Reply> reply;
    // The boundary given here and the one used to build the body have to be the same string, or
    // the server's parser finds no fields.
    VRNFormPost::postInBackground(
        server.url(), QStringLiteral("FormPostTest"), QStringLiteral("BOUNDARY"),
        VRNFormPost::multipartBody(QStringLiteral("BOUNDARY"),
                                   {{QStringLiteral("name"), QStringLiteral("value")}}),
        [&](const VRNFormPost::Reply &answer) { reply = answer; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return reply.has_value(); }, 15000));
    EXPECT_TRUE(testsupport::isLibraryMapped(module));
    EXPECT_TRUE(reply->succeeded()) << reply->errorDescription.toStdString();
    EXPECT_EQ(reply->httpStatus, 201);
    EXPECT_EQ(reply->bytes, QByteArray("accepted \xc3\xa9"));
    const QJsonObject request = server.parsed(1);
    EXPECT_EQ(request.value("fields").toObject().value("name").toString(), QStringLiteral("value"));
}

// --- update checker

TEST(UpdateChecker, OfferBitsFollowRevisionsAndSettings)
{
    struct Case
    {
        QVariantMap reply;
        bool betas, upgrades;
        // A sum of bits: 1 for a newer release, 2 for a newer beta, 4 for an upgrade. Beta 102 and
        // release 101 against the running revision 100 give 2 + 1 = 3.
        int offer;
    };
    // The running revision passed below is 100, so a reply of 100 offers nothing and 101 is newer.
    // The upgrade reply appears twice, giving 0 with upgrades switched off and 4 with them on. In
    // the last row beta 102 is newer, but its status is false, so it does not count.
    const Case cases[] = {
        {{{VRNUpdateCheckerRevisionPlistKey, 100}}, true, true, 0},
        {{{VRNUpdateCheckerRevisionPlistKey, 101}}, true, true, 1},
        {{{VRNUpdateCheckerUpgradeStatusPlistKey, true},
          {VRNUpdateCheckerUpgradeRevisionPlistKey, 200}},
         true,
         false,
         0},
        {{{VRNUpdateCheckerUpgradeStatusPlistKey, true},
          {VRNUpdateCheckerUpgradeRevisionPlistKey, 200}},
         true,
         true,
         4},
        {{{VRNUpdateCheckerBetaStatusPlistKey, true},
          {VRNUpdateCheckerBetaRevisionPlistKey, 102},
          {VRNUpdateCheckerRevisionPlistKey, 101}},
         true,
         true,
         3},
        {{{VRNUpdateCheckerBetaStatusPlistKey, false}, {VRNUpdateCheckerBetaRevisionPlistKey, 102}},
         true,
         true,
         0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VRNUpdateChecker::offerForReply(c.reply, 100, c.betas, c.upgrades), c.offer);
}

// Runs one update check without a user: the callbacks record what the checker does, and a timer in
// run() clicks its windows. The callbacks capture this, so the object has to stay in place until
// its destructor has waited for the checker.
struct CheckRun
{
    std::shared_ptr<VRNUpdateChecker> checker = create<VRNUpdateChecker>();
    // Set by the callback and not cleared again. A second run() on the same object would stop
    // waiting at once, so tests make a new CheckRun for another check.
    bool finished = false;
    QList<QUrl> opened;
    QStringList windowTitles;
    // Filled together with windowTitles, so entry n of both lists describes the nth window
    // answered.
    QList<bool> downloadEnabled;
    CheckRun(const QUrl &endpoint)
    {
        checker->setEndpointURL(endpoint);
        // The first string is what a reply's revision is measured against: a reply of 100 finds
        // the program up to date and 101 is newer. Both would be newer than 7, which is only sent
        // along as the form's revision field.
        checker->setApplicationVersion(QStringLiteral("100"), QStringLiteral("7"));
        // Well below the 20 seconds that run() waits, so a check without an answer ends as a
        // failed check before the test gives up on it.
        checker->setTimeout(5000);
        checker->checkFinished = [this](const QVariantMap &) { finished = true; };
        // Stands in for the desktop: addresses are noted and no browser starts.
        checker->urlOpener = [this](const QUrl &url) { opened.append(url); };
    }
    // The offer window leaves the application's window list, and the check's
    // thread lets go of the checker, before the test ends: nothing of the
    // check outlives it (or Qt, at the end of the program).
    ~CheckRun()
    {
        // Null when the check ended without offering anything, in which case there is no window to
        // close.
        if (auto window = checker->offerWindow())
            window->close();
        // A count of 1 means that this struct holds the last reference, so the posting thread and
        // its callbacks have let go of the checker.
        testsupport::spinUntil([&] { return checker.use_count() == 1; }, 10000);
    }
    // Runs a check; each offer window that comes up is answered by clicking
    // the download button (download) or the cancel button.
    void run(bool notify, bool download)
    {
        // The offer window is modal and holds up the code that shows it, so the click has to come
        // from a timer, which still fires while the modal loop runs.
        QTimer clicker;
        clicker.setInterval(30);
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            auto window = checker->offerWindow();
            if (window && window->isVisible() &&
                Application::sharedApplication()->modalWindow() == window) {
                windowTitles << checker->offeredTitle();
                downloadEnabled << checker->downloadButton()->isEnabled();
                // A disabled download button falls back to cancel. The window is thus answered
                // either way, and a refused address cannot leave the check waiting.
                auto button = download && checker->downloadButton()->isEnabled()
                                  ? checker->downloadButton()
                                  : checker->cancelButton();
                QTest::mouseClick(button->controlWidget(), Qt::LeftButton);
            }
        });
        clicker.start();
        // A failed ASSERT leaves only this function, not the test that called it, so callers check
        // windowTitles or alerts before reading an entry.
        ASSERT_TRUE(checker->checkForUpdatesAndNotify(notify));
        ASSERT_TRUE(testsupport::spinUntil([&] { return finished; }, 20000));
    }
};

TEST(UpdateChecker, PostsItsFormAndOffersANewerRelease)
{
    FormServer server;
    ASSERT_GT(server.port, 0);
    server.reply(200, replyPlist({{VRNUpdateCheckerRevisionPlistKey, 101},
                                  {VRNUpdateCheckerVersionPlistKey, QStringLiteral("2.1")},
                                  {VRNUpdateCheckerVersionDownloadURLPlistKey,
                                   QStringLiteral("https://example.org/dl")}}));
    auto defaults = UserDefaults::standardUserDefaults();
    // Earlier checks may have stored a date. Starting from 0 makes the positive interval at the
    // end evidence that this check wrote one.
    defaults->setDouble(0, VRNUpdateCheckerLastCheckDate);
    int dateNotices = 0;
    auto token = NotificationCenter::defaultCenter()->addObserver(
        VRNUpdateCheckerLastCheckDateDidChangeNotification, nullptr,
        [&](const NotificationPtr &) { ++dateNotices; });
    // Declared before the CheckRun and so destroyed after it: an alert that comes while the check
    // is being wound up is still recorded.
    NetworkAlertRecorder alerts;
    CheckRun run(server.url());
    run.run(true, true);
    NotificationCenter::defaultCenter()->removeObserver(token);

    ASSERT_EQ(server.requests(), 1);
    const QJsonObject form = server.parsed(1);
    EXPECT_TRUE(form.value("multipart").toBool());
    // The user agent tells the services apart; the crash reporter sends its own name in the same
    // place.
    EXPECT_EQ(form.value("userAgent").toString(), QStringLiteral("VRNUpdateChecker"));
    const QJsonObject fields = form.value("fields").toObject();
    EXPECT_EQ(fields.value(VRNUpdateCheckerVersionPlistKey).toString(), QStringLiteral("100"));
    EXPECT_EQ(fields.value(VRNUpdateCheckerRevisionPlistKey).toString(), QStringLiteral("7"));
    EXPECT_TRUE(fields.contains(VRNUpdateCheckerLocalPlistKey));
    EXPECT_EQ(fields.value(VRNUpdateCheckerMyLanguageKey).toString(), QStringLiteral("English"));

    // Stops the test here if no window came up, before the first title is read.
    ASSERT_EQ(run.windowTitles.size(), 1);
    EXPECT_TRUE(run.windowTitles[0].contains(QStringLiteral("2.1")));
    EXPECT_EQ(run.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/dl"))});
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_GT(run.checker->timeIntervalForLastCheck(), 0);
    EXPECT_EQ(dateNotices, 1);
}

TEST(UpdateChecker, BetaThenReleaseAndTheOverwrittenDownloadAddress)
{
    FormServer server;
    // Both revisions are above 100, so the offer is 2 + 1 = 3 and two windows follow, the beta
    // first and then the release. The reply names no download address; the one opened comes from
    // overwriteDownloadURL.
    server.reply(200, replyPlist({{VRNUpdateCheckerRevisionPlistKey, 101},
                                  {VRNUpdateCheckerVersionPlistKey, QStringLiteral("2.1")},
                                  {VRNUpdateCheckerBetaStatusPlistKey, true},
                                  {VRNUpdateCheckerBetaRevisionPlistKey, 105},
                                  {VRNUpdateCheckerBetaVersionPlistKey, QStringLiteral("3.0b1")}}));
    // Without this setting the beta part of the reply would not be offered. It is switched off
    // again at the end, because the defaults outlive the test.
    UserDefaults::standardUserDefaults()->setBool(true, VRNUpdateCheckerCheckForBetaUpdatesTooKey);
    NetworkAlertRecorder alerts;
    CheckRun run(server.url());
    run.checker->overwriteDownloadURL(QUrl(QStringLiteral("https://partner.example/get")));
    run.run(false, true);
    ASSERT_EQ(run.windowTitles.size(), 2);
    EXPECT_TRUE(run.windowTitles[0].contains(QStringLiteral("3.0b1")));
    EXPECT_TRUE(run.windowTitles[1].contains(QStringLiteral("2.1")));
    EXPECT_EQ(run.opened.size(), 2);
    for (const QUrl &url : run.opened)
        EXPECT_EQ(url, QUrl(QStringLiteral("https://partner.example/get")));
    UserDefaults::standardUserDefaults()->setBool(false, VRNUpdateCheckerCheckForBetaUpdatesTooKey);
}

// The reply names the address the desktop opens: only secure web addresses
// (and plain HTTP on this machine) are offered.
TEST(UpdateChecker, OffersOnlySecureDownloadAddresses)
{
    FormServer server;
    ASSERT_GT(server.port, 0);
    struct Case
    {
        const char *address;
        bool offered;
    };
    const Case cases[] = {
        {"https://example.org/dl", true},     {"http://127.0.0.1:9/dl", true},
        {"http://example.org/dl", false},     {"file:///etc/passwd", false},
        {"ftp://example.org/sorvina", false}, {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
    };
    NetworkAlertRecorder alerts;
    for (const Case &c : cases) {
        const QString address = QString::fromLatin1(c.address);
        // The same address serves as description and download, so neither use may let a refused
        // one through. The running server picks up the new reply in each round.
        server.reply(200, replyPlist({{VRNUpdateCheckerRevisionPlistKey, 101},
                                      {VRNUpdateCheckerVersionPlistKey, QStringLiteral("2.1")},
                                      {VRNUpdateCheckerVersionDescriptionURLPlistKey, address},
                                      {VRNUpdateCheckerVersionDownloadURLPlistKey, address}}));
        CheckRun run(server.url());
        run.run(false, true);
        ASSERT_EQ(run.windowTitles.size(), 1) << c.address;
        // A disabled button makes run() click cancel, so a refused address shows up twice: as
        // false here and as an empty list of opened addresses below.
        EXPECT_EQ(run.downloadEnabled, QList<bool>{c.offered}) << c.address;
        EXPECT_EQ(run.opened, c.offered ? QList<QUrl>{QUrl(address)} : QList<QUrl>{}) << c.address;
    }
    EXPECT_TRUE(alerts.shown.isEmpty());
}

// A second check asked for while one runs is not started; once the first
// has ended, checking works again.
TEST(UpdateChecker, TwoChecksNeverRunAtOnce)
{
    FormServer server;
    ASSERT_GT(server.port, 0);
    server.reply(200, replyPlist({{VRNUpdateCheckerRevisionPlistKey, 100}}));
    NetworkAlertRecorder alerts;
    CheckRun run(server.url());
    int finished = 0;
    // Replaces the callback set by CheckRun with one that counts, so a check that ended twice
    // would be noticed. run.finished therefore stays false, and this test waits on its own
    // counter.
    run.checker->checkFinished = [&](const QVariantMap &) { ++finished; };
    EXPECT_TRUE(run.checker->checkForUpdatesAndNotify(false));
    EXPECT_FALSE(run.checker->checkForUpdatesAndNotify(true));
    EXPECT_FALSE(run.checker->checkForUpdatesAndNotify(false));
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished == 1; }, 20000));
    // A second check started by mistake would need some time to post and finish; this extra wait
    // gives it the chance to spoil the two counts below.
    testsupport::spinEventLoop(300);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(server.requests(), 1);
    EXPECT_TRUE(alerts.shown.isEmpty()); // the refused loud check showed nothing
    EXPECT_FALSE(run.checker->isChecking());
    // The wait above saw the first check finish, so the checker must accept a new one; the server
    // then holds two requests.
    EXPECT_TRUE(run.checker->checkForUpdatesAndNotify(false));
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished == 2; }, 20000));
    EXPECT_EQ(server.requests(), 2);
}

TEST(UpdateChecker, UpToDateErrorsAndAnUnreachableServer)
{
    auto defaults = UserDefaults::standardUserDefaults();
    {
        FormServer server;
        server.reply(200, replyPlist({{VRNUpdateCheckerRevisionPlistKey, 100}}));
        NetworkAlertRecorder alerts;
        // The same reply is checked twice, first quietly and then with a notice asked for. The
        // single alert at the end therefore comes from the second check.
        CheckRun quiet(server.url());
        quiet.run(false, false);
        EXPECT_TRUE(alerts.shown.isEmpty()); // nothing new, no notice asked
        CheckRun loud(server.url());
        loud.run(true, false);
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown[0].first, QStringLiteral("You’re up to date"));
    }
    {
        // An HTTP error, even with a property list, is a failed check.
        FormServer server;
        // Revision 101 would be offered if the status were ignored, so the empty list of window
        // titles shows that the status is looked at before the body.
        server.reply(500, replyPlist({{VRNUpdateCheckerRevisionPlistKey, 101}}));
        // An arbitrary mark: finding 1234 again afterwards shows that a failed check does not
        // count as the last check.
        defaults->setDouble(1234, VRNUpdateCheckerLastCheckDate);
        NetworkAlertRecorder alerts;
        CheckRun run(server.url());
        run.run(true, false);
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown[0].first, QStringLiteral("The update check failed"));
        EXPECT_TRUE(run.windowTitles.isEmpty());
        EXPECT_EQ(defaults->doubleForKey(VRNUpdateCheckerLastCheckDate), 1234);
    }
    {
        defaults->setDouble(1234, VRNUpdateCheckerLastCheckDate);
        NetworkAlertRecorder alerts;
        // Here the connection is refused, so the failure comes from the network and not from an
        // HTTP status; the user sees the same alert.
        CheckRun run(QUrl(QStringLiteral("http://127.0.0.1:%1/cgi").arg(closedPort())));
        run.run(true, false);
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown[0].first, QStringLiteral("The update check failed"));
        EXPECT_EQ(defaults->doubleForKey(VRNUpdateCheckerLastCheckDate), 1234);
        // A plain-HTTP address off this machine is never contacted.
        EXPECT_FALSE(
            VRNFormPost::isAllowedEndpoint(QUrl(QStringLiteral("http://example.org/cgi"))));
        EXPECT_TRUE(
            VRNFormPost::isAllowedEndpoint(QUrl(QStringLiteral("https://example.org/cgi"))));
    }
}

// A server that takes the request and never answers: the check ends at its
// time limit as a failed check, and the interface kept turning meanwhile.
TEST(UpdateChecker, ASilentServerEndsTheCheckAtItsTimeLimit)
{
    QTcpServer silent; // the connection is made, nothing is read or answered
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->setDouble(1234, VRNUpdateCheckerLastCheckDate);
    NetworkAlertRecorder alerts;
    CheckRun run(QUrl(QStringLiteral("http://127.0.0.1:%1/cgi").arg(silent.serverPort())));
    // Replaces the 5 seconds set by CheckRun, so that the test need not wait that long for the
    // limit.
    run.checker->setTimeout(400);
    // Counts turns of the interface's event loop. If the post blocked that thread, the timer could
    // not fire and the count would stay near 0.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();
    QElapsedTimer clock;
    clock.start();
    run.run(true, false);
    // Slightly under the limit of 400, as timers are not exact. It rules out a check that failed
    // at once for another reason.
    EXPECT_GE(clock.elapsed(), 350);
    // A free loop would tick about 40 times in 400 milliseconds; asking for only 5 leaves room for
    // a busy machine.
    EXPECT_GE(turns, 5);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].first, QStringLiteral("The update check failed"));
    EXPECT_EQ(defaults->doubleForKey(VRNUpdateCheckerLastCheckDate), 1234);
}

// --- feedback

struct FeedbackRun
{
    std::shared_ptr<VRNFeedbackPanelController> controller = create<VRNFeedbackPanelController>();
    // A count and not a flag, so a send reported twice does not pass for one.
    int finished = 0;
    bool sent = false;
    explicit FeedbackRun(const QUrl &url)
    {
        // Address and limit are set before the panel opens, so nothing can be sent from it to
        // another address.
        controller->setEndpointURL(url);
        controller->setTimeout(5000);
        controller->sendFinished = [this](bool ok) {
            ++finished;
            sent = ok;
        };
        controller->toggleVRNFeedbackPanel(nullptr);
        // Lets the events of the opening panel be handled before a test types or clicks in it.
        testsupport::spinEventLoop(20);
    }
    // The panel leaves the application's window list with the test, so it
    // goes with its controller while Qt is still there.
    ~FeedbackRun() { controller->window()->close(); }
};

TEST(FeedbackPanel, SendsTheFormAndReportsTheServicesAnswer)
{
    FormServer server;
    server.reply(200, "OK");
    NetworkAlertRecorder alerts;
    FeedbackRun run(server.url());
    auto window = run.controller->window();
    ASSERT_TRUE(window->isVisible());
    // Keeps a picture of the panel for people to look at; the test does not depend on it.
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("feedback-panel.png")));
    run.controller->subjectField()->setEditText(QStringLiteral("Crash on export"));
    run.controller->emailField()->setStringValue(QString());
    // A click on the box itself turns the copy off.
    QWidget *copy = run.controller->sendMeACopyButton()->controlWidget();
    // The box starts from a stored default, so its first state depends on earlier runs. It is
    // clicked only when on, since a click on a box that is off would turn it on.
    if (run.controller->sendMeACopyButton()->state() == 1)
        QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(8, copy->height() / 2));
    ASSERT_EQ(run.controller->sendMeACopyButton()->state(), 0);
    // Typed as key events, so the text takes the way a user's typing takes.
    QTest::keyClicks(run.controller->messageText(), QStringLiteral("Exporting page 3 fails."));
    QTest::mouseClick(run.controller->sendButton()->controlWidget(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::spinUntil([&] { return run.finished == 1; }, 15000));
    EXPECT_TRUE(run.sent);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].second, AlertStyle::Informational);
    EXPECT_FALSE(window->isVisible());
    const QJsonObject fields = server.parsed(1).value("fields").toObject();
    EXPECT_EQ(fields.value("subject").toString(),
              QStringLiteral("Crash on export")); // no prefix here
    EXPECT_EQ(fields.value("from").toString(), QString());
    // A missing field also reads as an empty string, so only this check shows that an empty
    // address is still sent as a field.
    EXPECT_TRUE(fields.contains("from"));
    EXPECT_EQ(fields.value("message").toString(), QStringLiteral("Exporting page 3 fails."));
    EXPECT_EQ(fields.value("sendmeacopy").toString(), QStringLiteral("NO"));
    EXPECT_TRUE(fields.contains("appversion"));
    EXPECT_FALSE(fields.value("macversion").toString().isEmpty());
    // The choice made in the panel is also stored, for the next time it opens.
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->boolForKey(
        VRNFeedbackPanelControllerSendMeACopyDefaultKey));
}

TEST(FeedbackPanel, AnHTTPErrorIsReportedAsAFailure)
{
    FormServer server;
    server.reply(503, "busy");
    NetworkAlertRecorder alerts;
    FeedbackRun run(server.url());
    run.controller->messageText()->setPlainText(QStringLiteral("Hello"));
    // Calls the button's action directly; the click itself is covered by the test above.
    run.controller->sendFeedbackButtonAction(nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return run.finished == 1; }, 15000));
    EXPECT_FALSE(run.sent);
    ASSERT_EQ(alerts.shown.size(), 1);
    // The style separates the outcomes: Warning for a failure, Informational for a form that was
    // accepted.
    EXPECT_EQ(alerts.shown[0].second, AlertStyle::Warning);
    EXPECT_EQ(alerts.shown[0].first, QStringLiteral("Your feedback could not be sent"));

    // A server that never answers: the post ends at its time limit, off the
    // interface thread, and fails the same way.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    FeedbackRun quiet(QUrl(QStringLiteral("http://127.0.0.1:%1/cgi").arg(silent.serverPort())));
    // Shortens the 5 seconds set by FeedbackRun before the message is sent.
    quiet.controller->setTimeout(400);
    quiet.controller->messageText()->setPlainText(QStringLiteral("Hello"));
    quiet.controller->sendFeedbackButtonAction(nullptr);
    EXPECT_EQ(quiet.finished, 0); // not decided before the loop turns
    ASSERT_TRUE(testsupport::spinUntil([&] { return quiet.finished == 1; }, 15000));
    EXPECT_FALSE(quiet.sent);
    // The recorder serves both halves of the test, so the second failure is the second entry.
    ASSERT_EQ(alerts.shown.size(), 2);
    EXPECT_EQ(alerts.shown[1].first, QStringLiteral("Your feedback could not be sent"));
}

namespace {

// Offers no objects: having the protocol is enough for its window to be followed, in contrast to
// the plain window in the test below.
class FeedbackInspectableController : public WindowController,
                                      public VRNInspectableControllerProtocol
{
    PLATFORM_OBJECT(FeedbackInspectableController, WindowController)
    void addInspectedObjects(VRNInspectionSet &) override {}
};

// Counts how often the panel asks for the edit to be committed. It returns true, so a commit is
// taken as successful.
struct PendingEdit : Editor
{
    int commits = 0;
    bool commitEditing() override
    {
        ++commits;
        return true;
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(FeedbackInspectableController, [](Class &) {})

// Once its window has loaded, the feedback panel follows the main window as
// an inspector panel does; when the window it follows closes, the pending
// edit is committed and the window forgotten.
TEST(FeedbackPanel, FollowsTheMainWindowAndCommitsWhenItCloses)
{
    auto app = Application::sharedApplication();
    auto controller = create<VRNFeedbackPanelController>();
    // Creating the controller is not enough. The call to window() below, whose result is dropped,
    // loads the window, and with that the listening starts.
    EXPECT_FALSE(controller->isListeningForNotifications());
    (void)controller->window();
    EXPECT_TRUE(controller->isListeningForNotifications());
    auto edit = std::make_shared<PendingEdit>();
    controller->setDocumentObjectController(edit);

    auto inspectable = create<FeedbackInspectableController>();
    auto window = inspectable->window();
    window->setContentView(create<View>(Rect(0, 0, 200, 120)));
    window->makeKeyAndOrderFront(nullptr);
    // The window system decides when a window becomes main, which can take several turns of the
    // loop, so the test waits for it before asking what is followed.
    ASSERT_TRUE(testsupport::spinUntil([&] { return app->mainWindow() == window; }, 2000));
    EXPECT_EQ(controller->lastWindowAskedToInspect(), window);
    // The queued pass runs once, on the next turn of the run loop.
    EXPECT_TRUE(testsupport::spinUntil([&] { return !controller->isInspectionQueued(); }, 2000));

    // A window whose controller inspects nothing is not followed.
    auto plain = create<Window>(Rect(0, 0, 100, 80), TitledWindowMask);
    plain->makeKeyAndOrderFront(nullptr);
    // The result is left unchecked: whether or not the plain window becomes main, it must not be
    // the one followed.
    testsupport::spinUntil([&] { return app->mainWindow() == plain; }, 2000);
    EXPECT_NE(controller->lastWindowAskedToInspect(), plain);
    plain->close();
    // Closing a window that is not followed leaves the pending edit alone.
    EXPECT_EQ(edit->commits, 0);

    // Asks for the window directly and without queueing, so it is certainly the followed one
    // again, whatever the plain window's coming and going has done.
    controller->inspectWindow(window, false, false);
    window->close();
    // Checked without spinning the loop, so the commit has to happen inside close(), while the
    // window is still there.
    EXPECT_EQ(edit->commits, 1);
    EXPECT_FALSE(controller->lastWindowAskedToInspect());

    // An invalidated controller commits nothing.
    auto second = create<FeedbackInspectableController>();
    second->window()->setContentView(create<View>(Rect(0, 0, 200, 120)));
    // Makes the second window the followed one, so that its closing would commit the edit if the
    // controller had not been invalidated. The count then stays at 1.
    controller->inspectWindow(second->window(), false, false);
    controller->invalidate();
    second->window()->close();
    EXPECT_EQ(edit->commits, 1);
    EXPECT_FALSE(controller->lastWindowAskedToInspect());
    controller->window()->close();
}

TEST(FeedbackPanel, AnEmptyMessageSendsNothing)
{
    FormServer server;
    NetworkAlertRecorder alerts;
    FeedbackRun run(server.url());
    run.controller->messageText()->clear();
    run.controller->sendFeedbackButtonAction(nullptr);
    // There is no event to wait for when nothing should happen, so the loop turns for a fixed time
    // in which a post could have reached the server.
    testsupport::spinEventLoop(300);
    EXPECT_EQ(server.requests(), 0);
    EXPECT_EQ(run.finished, 0);
    // The panel stays open for the user to write something; it goes away only once a form has been
    // accepted.
    EXPECT_TRUE(run.controller->window()->isVisible());
}

// --- crash reports

// Not a test on its own: the program runs itself with this one test to
// crash on purpose with the handler installed.
TEST(CrashChild, CrashesWithTheHandlerInstalled)
{
    if (qEnvironmentVariable("SORVINA_CRASH_CHILD") != QLatin1String("1"))
        GTEST_SKIP() << "runs only as the crashing child of CrashReporter tests";
    auto reporter = create<VRNCrashReporter>();
    // Without the handler the signal would still end the child, but no report would be left for
    // the parent to find.
    ASSERT_TRUE(reporter->enableCrashReporter());
    std::raise(SIGSEGV);
}

void crashAChild()
{
    // The child inherits these variables. They are removed again afterwards, so that CrashChild is
    // skipped when this process comes to it and later children start without them.
    qputenv("SORVINA_CRASH_CHILD", "1");
    qputenv("SORVINA_KEEP_XDG", "1"); // the child uses this run's folders
    const int code = testsupport::runProgram(QCoreApplication::applicationFilePath(),
                                             {QStringLiteral("--gtest_filter=CrashChild.*")});
    qunsetenv("SORVINA_CRASH_CHILD");
    qunsetenv("SORVINA_KEEP_XDG");
    EXPECT_EQ(code, -1); // it died of the signal
}

TEST(CrashReporter, ACrashLeavesAReportThatIsOfferedOnce)
{
    auto reporter = create<VRNCrashReporter>();
    // A report left by an earlier run would make the checks below pass even if the child had
    // written none.
    QFile::remove(reporter->pendingReportPath());
    crashAChild();
    ASSERT_TRUE(reporter->hasPendingReport());
    // The file is read before checkForCrash(), which takes the report away: hasPendingReport() is
    // false afterwards.
    QFile file(reporter->pendingReportPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto report = VRNCrashReport::parse(file.readAll());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->signalName, QStringLiteral("SIGSEGV"));
    EXPECT_TRUE(report->text.contains(QStringLiteral("Stack:")));

    // Offered in an ordinary window that asks and shows the report: the
    // offer returns at once, nothing modal holds the user's work.
    NetworkAlertRecorder alerts;
    // One call does three things that are checked below: it shows the report, removes it from the
    // pending place and installs the crash handler for this run.
    reporter->checkForCrash();
    EXPECT_TRUE(alerts.shown.isEmpty());
    const auto controller = reporter->crashReportWindowController();
    ASSERT_TRUE(controller->isWindowLoaded());
    const auto window = controller->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Application::sharedApplication()->modalWindow(), nullptr);
    // One headline naming the program, the question below it.
    const QString question = controller->questionLabel()->text();
    EXPECT_TRUE(question.startsWith(QStringLiteral("<b>%1 quit unexpectedly the last time it was "
                                                   "used</b><br>")
                                        .arg(reporter->applicationName())))
        << question.toStdString();
    EXPECT_EQ(question.count(QStringLiteral("quit unexpectedly")), 1) << question.toStdString();
    EXPECT_FALSE(reporter->hasPendingReport());
    EXPECT_TRUE(reporter->isCatchingCrashes());
    // Declined: the window goes and nothing is offered again.
    QTest::mouseClick(controller->abortButton()->controlWidget(), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // With no report pending, a second call must not bring the declined window back.
    reporter->checkForCrash();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(alerts.shown.isEmpty());
    window->close();
}

TEST(CrashReporter, SendingPostsTheReportTextAndDescription)
{
    auto reporter = create<VRNCrashReporter>();
    crashAChild();
    ASSERT_TRUE(reporter->hasPendingReport());
    FormServer server;
    auto windowController = reporter->crashReportWindowController();
    // The report window leaves the application's window list with the test.
    struct Closer
    {
        // Closed from a destructor so that it also happens when an ASSERT leaves the test early.
        // isWindowLoaded() is asked first, because window() would load a window just to close it.
        std::shared_ptr<VRNCrashReporterWindowController> controller;
        ~Closer()
        {
            if (controller->isWindowLoaded())
                controller->window()->close();
        }
    } closer{windowController};
    // The address has to be set before checkForCrash(), because the hook below clicks send as soon
    // as the window is shown.
    windowController->setEndpointURL(server.url());
    QByteArray sentBody;
    // The body arriving here tells the test that sending is over; sentBody stays empty until then.
    windowController->didSend = [&](const QByteArray &body) { sentBody = body; };
    windowController->whileShown = [](VRNCrashReporterWindowController &c) {
        c.window()->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("crash-report.png")));
        // The line is added to the text view and not to the report file. Finding it in the posted
        // form, together with the original first line, shows that the user's edited text is what
        // gets sent.
        c.reportTextView()->appendPlainText(QStringLiteral("(edited by the user)"));
        c.describeTextView()->setPlainText(QStringLiteral("It crashed while saving."));
        c.emailField()->setStringValue(QString());
        QTest::mouseClick(c.sendButton()->controlWidget(), Qt::LeftButton);
    };
    NetworkAlertRecorder alerts;
    reporter->checkForCrash();
    EXPECT_FALSE(reporter->hasPendingReport());
    // The callback and the server's request file are waited for separately, so the test does not
    // depend on which of them comes first.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !sentBody.isEmpty(); }, 10000));
    EXPECT_TRUE(alerts.shown.isEmpty());
    ASSERT_TRUE(testsupport::spinUntil([&] { return server.requests() == 1; }, 10000));
    const QJsonObject form = server.parsed(1);
    EXPECT_EQ(form.value("userAgent").toString(), QStringLiteral("VRNCrashReporter"));
    const QJsonObject fields = form.value("fields").toObject();
    EXPECT_TRUE(
        fields.value("crashlog").toString().contains(QStringLiteral("(edited by the user)")));
    EXPECT_TRUE(
        fields.value("crashlog").toString().startsWith(QStringLiteral("Sorvina crash report")));
    // No address: the description starts at once, without a "From:" line.
    EXPECT_EQ(fields.value("description").toString(), QStringLiteral("It crashed while saving."));
}

TEST(CrashReporter, AnUnreadableReportIsLoggedAndDeleted)
{
    auto reporter = create<VRNCrashReporter>();
    testsupport::writeFile(reporter->pendingReportPath(), "garbage");
    // Has to be in place before checkForCrash(), as the message is logged during that call.
    testsupport::LogCapture logCapture;
    NetworkAlertRecorder alerts;
    reporter->checkForCrash();
    const QStringList logged = logCapture.lines();
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_TRUE(logged.contains(QStringLiteral("Could not parse crash report")));
    // Were the file kept, the same failure would come back at the next check. The crash handler is
    // installed all the same, as the next line shows.
    EXPECT_FALSE(reporter->hasPendingReport());
    EXPECT_TRUE(reporter->isCatchingCrashes());
}

} // namespace
