// The address panel on the X server against a web server of the test's own
// on 127.0.0.1: an address typed into the field loads the page, back and
// forward follow the visited pages, OK hands back the address and the page
// as PDF, a failed load is reported and leaves nothing to place, and the
// visited addresses are kept, newest first, without user names.

#include "Dialogs/VRNURLImportPanel/VRNURLImportPanel.h"

#include "AppKit/QORLocationTextField/QORLocationTextField.h"
#include "AppKit/QORWebView/QORWebView.h"

#include "FieldTyping.h"
#include "LoopbackWebServer.h"
#include "TestSupport.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/SegmentedControl.h"
#include "Interface/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

namespace {

// What the panel handed its caller.
struct URLPanelOutcome
{
    // Counts the callbacks, so a wait can tell "not answered yet" (0) from an answer whose other
    // values happen to equal the defaults, and a double answer would show as 2.
    int calls = 0;
    long returnCode = 0;
    QUrl url;
    QByteArray pdf;
    unsigned adjustRule = 0;
};

QByteArray urlPanelTestPicture()
{
    // The size matches the width and height that the page's img tag gives, 60 by 30.
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    // QImage::save needs a device that is open for writing; the buffer then fills the byte array
    // it points to.
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// The test site: two pages that link each other, a picture and a page that
// asks for a window of its own.
void serveURLPanelSite(testsupport::LoopbackWebServer &server)
{
    server.serve(QStringLiteral("/"), {"text/html; charset=utf-8",
                                       "<html><head><title>Harbour news</title></head><body>"
                                       "<h1>Harbour news</h1><p>Ferries leave at noon.</p>"
                                       "<img src=\"/picture.png\" width=\"60\" height=\"30\">"
                                       "<p><a href=\"/second\">Timetable</a></p></body></html>",
                                       {}});
    server.serve(QStringLiteral("/second"), {"text/html; charset=utf-8",
                                             "<html><head><title>Timetable</title></head><body>"
                                             "<p>Second page of the timetable.</p></body></html>",
                                             {}});
    server.serve(QStringLiteral("/picture.png"), {"image/png", urlPanelTestPicture(), {}});
    server.serve(QStringLiteral("/popup"),
                 {"text/html; charset=utf-8",
                  "<html><body><p>Asks for a window.</p>"
                  "<script>window.open('/second', 'other');</script></body></html>",
                  {}});
}

// A parent window with the panel as its sheet; null when this build or
// display has no web engine.
struct URLPanelOnWindow
{
    std::shared_ptr<Window> parent;
    std::shared_ptr<VRNURLImportPanel> panel;
    // Written by the sheet's callback through a plain pointer, so this object has to outlive the
    // sheet.
    URLPanelOutcome outcome;
};

// The engine's sandbox cannot run as root; only this test program turns it
// off, for itself, before the engine starts with the panel's web view.
void allowURLPanelEngineAsRoot()
{
    // The effective user decides. The variable is read when the engine starts, so callers run this
    // before they create a panel.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

std::unique_ptr<URLPanelOnWindow> openURLPanel()
{
    Application::sharedApplication();
    allowURLPanelEngineAsRoot();
    // Callers turn the null result into a skipped test, not a failure.
    if (!QORWebView::isAvailable())
        return nullptr;
    auto shown = std::make_unique<URLPanelOnWindow>();
    shown->parent = create<Window>(Rect(80, 80, 900, 700), TitledWindowMask);
    shown->parent->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(shown->parent->widget());
    shown->panel = VRNURLImportPanel::panel();
    // The address of the heap object's member stays the same when the unique_ptr is returned to
    // the caller; a pointer to a local outcome would not survive.
    URLPanelOutcome *outcome = &shown->outcome;
    // The sheet starts with an empty address, so each test begins with no page loaded.
    shown->panel->beginSheetWithURL(
        QUrl(), shown->parent,
        [outcome](long code, const QUrl &url, const QByteArray &pdf, unsigned rule) {
            ++outcome->calls;
            outcome->returnCode = code;
            outcome->url = url;
            outcome->pdf = pdf;
            outcome->adjustRule = rule;
        });
    (void)QTest::qWaitForWindowExposed(shown->panel->window()->widget());
    return shown;
}

// Types the address as a user does and waits for the page (false when it
// did not load).
bool typeAddressAndWait(VRNURLImportPanel &panel, const QString &address)
{
    testsupport::typeIntoCompletingTextField(*panel.locationField(), address);
    // Both conditions are needed. After an earlier page canImport() may still be true, and only
    // the address tells the new page from the old one. The comparison is on text, so the address
    // has to be spelled as QUrl::toString() writes it.
    const bool loaded = testsupport::spinUntil(
        [&] { return panel.canImport() && panel.currentURL().toString() == address; }, 30000);
    if (!loaded)
        ADD_FAILURE() << "typed " << address.toStdString() << ", the field shows "
                      << panel.locationField()->stringValue().toStdString() << ", loaded "
                      << panel.currentURL().toString().toStdString();
    return loaded;
}

void clickButton(Button &button)
{
    QWidget *widget = button.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void clickSegment(SegmentedControl &control, int segment)
{
    // The segments are found as child buttons in order, so index 0 is back and 1 is forward in the
    // tests below.
    const auto buttons = control.controlWidget()->findChildren<QAbstractButton *>();
    // Guards at(), which must not be called beyond the end: segment 1 needs at least two buttons.
    ASSERT_GT(buttons.size(), segment);
    QTest::mouseClick(buttons.at(segment), Qt::LeftButton);
}

QString pdfText(const QByteArray &pdf)
{
    // The path is fixed, so each call overwrites the file of the one before.
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/url-panel-page.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    // Closing writes out what is still buffered before the other process opens the file.
    file.close();
    QProcess process;
    // The "-" sends the text to standard output. If pdftotext is not installed or fails, the
    // result is empty and the caller's search for the page's words fails.
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void clearURLHistory()
{
    // The history lives in the user defaults and outlasts a panel, so a test that compares the
    // exact list has to start from none.
    UserDefaults::standardUserDefaults()->removeObjectForKey(VRNURLImportPanelHistoryKey);
}

} // namespace

TEST(URLImportPanel, TypedAddressLoadsBrowsesAndOKHandsBackThePageAsPDF)
{
    clearURLHistory();
    testsupport::LoopbackWebServer server;
    serveURLPanelSite(server);
    // The server has to listen before its addresses are typed into the panel.
    ASSERT_TRUE(server.listen());
    const auto shown = openURLPanel();
    if (!shown)
        GTEST_SKIP() << "this build has no web engine";
    VRNURLImportPanel &panel = *shown->panel;

    // Nothing loaded: nothing to place.
    EXPECT_FALSE(panel.canImport());
    EXPECT_FALSE(panel.okButton()->isEnabled());
    EXPECT_FALSE(panel.adjustRulePopUp()->isEnabled());
    EXPECT_FALSE(panel.backForwardControl()->isEnabledForSegment(0));

    const QString first = server.url(QStringLiteral("/")).toString();
    const QString second = server.url(QStringLiteral("/second")).toString();
    ASSERT_TRUE(typeAddressAndWait(panel, first));
    EXPECT_TRUE(panel.okButton()->isEnabled());
    EXPECT_TRUE(panel.adjustRulePopUp()->isEnabled());
    EXPECT_EQ(panel.locationField()->stringValue(), first);
    // The first page has nothing before it, so back stays off although a page is loaded.
    EXPECT_FALSE(panel.backForwardControl()->isEnabledForSegment(0));
    ASSERT_TRUE(typeAddressAndWait(panel, second));
    EXPECT_TRUE(panel.backForwardControl()->isEnabledForSegment(0));
    EXPECT_FALSE(panel.backForwardControl()->isEnabledForSegment(1));
    // The list is compared whole: the page visited last comes first, and nothing else was stored.
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringArrayForKey(VRNURLImportPanelHistoryKey),
              (QStringList{second, first}));

    // Back and forward, clicked.
    clickSegment(*panel.backForwardControl(), 0);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return panel.currentURL().toString() == first; }, 30000));
    // The address can change before the segments are updated, so the forward segment is waited for
    // separately.
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return panel.backForwardControl()->isEnabledForSegment(1); }));
    EXPECT_EQ(panel.locationField()->stringValue(), first);
    clickSegment(*panel.backForwardControl(), 1);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return panel.currentURL().toString() == second; }, 30000));
    // Ending on the first page matters: the checks after OK expect its address and its sentence
    // about the ferries.
    clickSegment(*panel.backForwardControl(), 0);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return panel.currentURL().toString() == first; }, 30000));
    // The address is reported before the page is necessarily painted; the pause lets the picture
    // show it.
    testsupport::spinEventLoop(300);
    panel.window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("url-import-panel.png")));

    // OK with an adjust rule chosen: the page's address and the page as PDF.
    panel.adjustRulePopUp()->selectItemWithTag(7);
    clickButton(*panel.okButton());
    // The PDF is made after the click returns, so the answer is waited for. Tag 7, chosen in the
    // pop-up above, must come back as the adjust rule.
    ASSERT_TRUE(testsupport::spinUntil([&] { return shown->outcome.calls > 0; }, 30000));
    EXPECT_EQ(shown->outcome.calls, 1);
    EXPECT_EQ(shown->outcome.returnCode, VRNURLImportPanel::ReturnOK);
    EXPECT_EQ(shown->outcome.url.toString(), first);
    EXPECT_EQ(shown->outcome.adjustRule, 7u);
    ASSERT_TRUE(shown->outcome.pdf.startsWith("%PDF"));
    // Finding the sentence in the extracted text shows that the PDF holds this page, and holds it
    // as text instead of a picture of it.
    const QString text = pdfText(shown->outcome.pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Ferries leave at noon"))) << text.toStdString();
    EXPECT_FALSE(panel.window()->isVisible());
    // Answering must also detach the sheet, or the parent window would stay blocked.
    EXPECT_FALSE(shown->parent->attachedSheet());
}

TEST(URLImportPanel, FailedOrRefusedLoadsAreReportedAndLeaveNothingToPlace)
{
    clearURLHistory();
    testsupport::LoopbackWebServer server;
    serveURLPanelSite(server);
    ASSERT_TRUE(server.listen());
    const auto shown = openURLPanel();
    if (!shown)
        GTEST_SKIP() << "this build has no web engine";
    VRNURLImportPanel &panel = *shown->panel;
    const QString page = server.url(QStringLiteral("/")).toString();
    // A good page is loaded first, so canImport() starts out true and the failed load has to turn
    // it off.
    ASSERT_TRUE(typeAddressAndWait(panel, page));

    QStringList messages;
    // The handler answers alerts at once, so no modal dialog waits for a user. It joins message
    // and informative text with "|", which lets one string show where the first ends. It holds a
    // reference to the local list, so it has to be replaced before the test ends.
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        messages << alert.messageText() + QLatin1Char('|') + alert.informativeText();
        return 1000;
    });
    // A port that nobody listens on (a server that just stopped).
    QString unreachable;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        unreachable = QStringLiteral("http://127.0.0.1:%1/gone").arg(closed.serverPort());
    }
    testsupport::typeIntoCompletingTextField(*panel.locationField(), unreachable);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !messages.isEmpty(); }, 30000));
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("The page could not be loaded.|")))
        << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(unreachable));
    // The alert may come before the panel has updated its state, so this is waited for too.
    EXPECT_TRUE(testsupport::spinUntil([&] { return !panel.canImport(); }));
    EXPECT_FALSE(panel.okButton()->isEnabled());

    // Addresses of other kinds are refused before anything loads.
    const QStringList refused{QStringLiteral("javascript:document.title='x'"),
                              QStringLiteral("ftp://127.0.0.1/file"),
                              QStringLiteral("data:text/html,<p>inline</p>")};
    for (const QString &address : refused) {
        // Emptied for each address, so the wait cannot be satisfied by the alert of the one
        // before.
        messages.clear();
        panel.loadAddress(address);
        EXPECT_TRUE(testsupport::spinUntil([&] { return !messages.isEmpty(); }))
            << address.toStdString();
        EXPECT_FALSE(panel.canImport()) << address.toStdString();
    }
    // A page cannot open a window of its own: the page it asks for is never
    // fetched.
    const QString popup = server.url(QStringLiteral("/popup")).toString();
    panel.loadAddress(popup);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return panel.canImport() && panel.currentURL().toString() == popup; }, 30000));
    // That something does not happen can only be checked after giving it time, here 800 ms for the
    // page's script to run.
    testsupport::spinEventLoop(800);
    // This test has loaded only "/" and "/popup" from the server and followed no link, so a
    // request for "/second" could come only from the script.
    EXPECT_FALSE(server.requested.contains(QStringLiteral("/second")));
    EXPECT_EQ(panel.currentURL().toString(), popup);
    // From here on the list of messages is no longer used by the handler.
    Alert::setModalHandler(previous);

    // The close button is Cancel: nothing handed back.
    panel.window()->performClose(nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return shown->outcome.calls > 0; }));
    // The popup page is loaded and could be placed, so the empty address and PDF show that closing
    // discards it.
    EXPECT_EQ(shown->outcome.returnCode, VRNURLImportPanel::ReturnCancel);
    EXPECT_TRUE(shown->outcome.url.isEmpty());
    EXPECT_TRUE(shown->outcome.pdf.isEmpty());
}

TEST(URLImportPanel, HistoryKeepsSeventeenNewestFirstWithoutUserNames)
{
    clearURLHistory();
    testsupport::LoopbackWebServer server;
    for (int i = 0; i < 20; ++i)
        server.serve(QStringLiteral("/page%1").arg(i),
                     {"text/html", "<html><body>page</body></html>", {}});
    ASSERT_TRUE(server.listen());
    const auto shown = openURLPanel();
    if (!shown)
        GTEST_SKIP() << "this build has no web engine";
    VRNURLImportPanel &panel = *shown->panel;
    QStringList expected;
    for (int i = 0; i < 20; ++i) {
        // Pages 0 to 19 are visited in order, three more than the list can hold.
        const QString address = server.url(QStringLiteral("/page%1").arg(i)).toString();
        panel.loadAddress(address);
        // An engine that cannot load at all on this display says nothing about the history, so the
        // test is skipped.
        if (!testsupport::spinUntil([&] { return panel.currentURL().toString() == address; },
                                    30000))
            GTEST_SKIP() << "the web engine did not load a page on this display";
        // Prepending builds the expected list newest first.
        expected.prepend(address);
    }
    // With a limit of 17 the list runs from page19 down to page3; page2, page1 and page0 have
    // dropped out.
    expected = expected.mid(0, VRNURLImportPanel::HistoryLimit);
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringArrayForKey(VRNURLImportPanelHistoryKey),
              expected);
    // A page visited again keeps its place.
    const QString old = server.url(QStringLiteral("/page10")).toString();
    panel.loadAddress(old);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return panel.currentURL().toString() == old; }, 30000));
    // page10 stands at index 9 and must stay there, neither moved to the front nor entered twice.
    EXPECT_EQ(panel.locationHistory(), expected);
    // A user name and password typed into the address are not stored.
    QUrl withUser = server.url(QStringLiteral("/page3"));
    // page3 is the oldest entry still kept. The wait below compares only the path, so it does not
    // depend on whether the reported address carries the user information.
    withUser.setUserInfo(QStringLiteral("ann:secret"));
    panel.loadAddress(withUser.toString());
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return panel.currentURL().path() == "/page3"; }, 30000));
    for (const QString &entry :
         UserDefaults::standardUserDefaults()->stringArrayForKey(VRNURLImportPanelHistoryKey))
        EXPECT_FALSE(entry.contains(QStringLiteral("secret"))) << entry.toStdString();
    // Ends the sheet while the outcome that its callback writes to still exists.
    panel.cancel(nullptr);
}

TEST(URLImportPanel, CompletesFromTheHistoryAndOffersOnlyToOpenPictures)
{
    // Stored before the panel is created, so this is the history it works from. The empty entry
    // must never be offered.
    UserDefaults::standardUserDefaults()->setObject(
        QStringList{QStringLiteral("https://www.Example.org/news"),
                    QStringLiteral("http://maps.test/harbour"), QString(),
                    QStringLiteral("https://example.org/shop")},
        VRNURLImportPanelHistoryKey);
    allowURLPanelEngineAsRoot();
    const auto panel = VRNURLImportPanel::panel();
    struct Case
    {
        QString partial;
        QStringList offered;
    };
    const Case cases[] = {
        // Addresses are offered as URLs write them (host names in lower case).
        {QStringLiteral("https://www.Ex"), {QStringLiteral("https://www.example.org/news")}},
        {QStringLiteral("HTTPS://"),
         {QStringLiteral("https://www.example.org/news"),
          QStringLiteral("https://example.org/shop")}},
        {QStringLiteral("maps"), {QStringLiteral("maps.test/harbour")}},
        {QStringLiteral("EXAMPLE"), {QStringLiteral("example.org/shop")}},
        {QStringLiteral("WWW.example"), {QStringLiteral("www.example.org/news")}},
        {QStringLiteral("nothing"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(panel->completionsForPartialWord(c.partial), c.offered)
            << c.partial.toStdString();

    // A history that is not a list is ignored.
    UserDefaults::standardUserDefaults()->setObject(QStringLiteral("https://a.test/"),
                                                    VRNURLImportPanelHistoryKey);
    // A new panel is created here, so the single string just stored is what it has to deal with.
    EXPECT_TRUE(VRNURLImportPanel::panel()->locationHistory().isEmpty());

    // Over a picture the only item opens it alone; elsewhere no menu.
    panel->window();
    // The address is only passed along in the menu item; no page is loaded in this test.
    const QUrl picture(QStringLiteral("http://127.0.0.1:9/picture.png"));
    const auto menu = panel->contextMenuForImageURL(picture);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->numberOfItems(), 1);
    EXPECT_EQ(menu->itemAtIndex(0)->title(), QStringLiteral("Open Picture Alone"));
    EXPECT_EQ(menu->itemAtIndex(0)->tag(), 19);
    // The item carries the picture's address itself, so its action can tell which picture was
    // meant.
    EXPECT_EQ(menu->itemAtIndex(0)->representedObject().toUrl(), picture);
    // An empty address stands for a click that is not over a picture.
    EXPECT_FALSE(panel->contextMenuForImageURL(QUrl()));
    // Removes the string stored above, so it does not stay behind in the defaults.
    clearURLHistory();
}
