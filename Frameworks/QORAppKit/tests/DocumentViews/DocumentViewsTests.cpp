#include "AppKit/QORFindBar/QORStringMatchFinderBarViewController.h"
#include "AppKit/QORPDFView/QORPDFDocumentView.h"
#include "AppKit/QORPDFView/QORPDFView.h"
#include "AppKit/QORPDFView/QORPDFViewFindClient.h"
#include "AppKit/QORStringMatchFinder/QORStringMatchFinder.h"
#include "AppKit/QORWebView/QORWebView.h"
#include "ApplicationEnvironment.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Pasteboard.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "MappedLibraries.h"
#include "TestSupport.h"
#include "Text/TextView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

// Sanitizer builds: Qt WebEngine's own Chromium deletes some of its objects
// through a pointer of another size (AddressSanitizer's
// new-delete-type-mismatch, inside libQt6WebEngineCore when a page goes).
// That is the library's, not ours, so that one check is off for this
// program; every other check stays on.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

namespace {

// Controls send their actions through the application object.
[[maybe_unused]] ::testing::Environment *const documentViewsApplicationEnvironment =
    testsupport::addApplicationEnvironment();

// A small PDF of pages 612 points wide (US Letter by default), each with
// lines of Helvetica text from 92 points below its top.
QByteArray makePDF(const QList<QStringList> &pages, int height = 792)
{
    QList<QByteArray> objects;
    auto object = [&](const QByteArray &body) { objects.append(body); };
    const int count = int(pages.size());
    QByteArray kids;
    for (int i = 0; i < count; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Count " + QByteArray::number(count) + " /Kids [" + kids + "] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < count; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 " + QByteArray::number(height) +
               "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
               QByteArray::number(5 + 2 * i) + " 0 R >>");
        QByteArray content = "BT /F1 24 Tf 72 " + QByteArray::number(height - 92) + " Td 30 TL\n";
        for (const QString &line : pages[i])
            content += "(" + line.toLatin1() + ") Tj T*\n";
        content += "ET";
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
               "\nendstream");
    }
    return testsupport::pdfWithObjects(objects);
}

struct Shown
{
    std::shared_ptr<Window> window;
    std::shared_ptr<QORPDFView> view;
};

Shown showPDF(const QByteArray &pdf, double height = 600)
{
    Shown s;
    s.window = create<Window>(Rect(100, 100, 700, height), 1u | 2u | 8u);
    s.view = create<QORPDFView>(Rect(0, 0, 700, height));
    s.window->contentView()->addSubview(s.view);
    Error error;
    EXPECT_TRUE(s.view->loadData(pdf, &error)) << error.localizedDescription().toStdString();
    s.window->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(50);
    return s;
}

TEST(PDFView, DamagedDataIsAnErrorAndShowsNothing)
{
    auto view = create<QORPDFView>(Rect(0, 0, 300, 300));
    Error error;
    EXPECT_FALSE(view->loadData("%PDF-1.4\nthis is not a document", &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(view->pageCount(), 0);
    EXPECT_FALSE(view->loadFile(QStringLiteral("/nonexistent/file.pdf"), &error));
}

// The PDF reader is loaded with the first document, not with the program.
TEST(PDFView, LoadsItsReaderWithTheFirstDocument)
{
    if (testsupport::isLibraryMapped(QStringLiteral("libpoppler")))
        GTEST_SKIP() << "an earlier test of this process opened a PDF document";
    auto view = create<QORPDFView>(Rect(0, 0, 300, 300));
    EXPECT_FALSE(testsupport::isLibraryMapped(QStringLiteral("libpoppler")));
    Error error;
    ASSERT_TRUE(view->loadData(makePDF({{"Loaded on demand"}}), &error))
        << qPrintable(error.localizedDescription());
    EXPECT_TRUE(testsupport::isLibraryMapped(QStringLiteral("libpoppler-glib")));
    EXPECT_EQ(view->pageCount(), 1);
}

TEST(PDFView, RendersPagesAndFindsText)
{
    Shown s = showPDF(makePDF({{"Hello Sorvina layout", "second line"}, {"Page two Sorvina"}}));
    ASSERT_EQ(s.view->pageCount(), 2);
    EXPECT_EQ(s.view->pageSize(0), Size(612, 792));
    EXPECT_GT(s.view->pageRectInDocumentView(1).minY(), s.view->pageRectInDocumentView(0).maxY());

    const auto found = s.view->findString(QStringLiteral("sorvina"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].page(), 0);
    EXPECT_EQ(found[1].page(), 1);
    // Near the top of the page (text at 92 points from the top).
    EXPECT_NEAR(found[0].bounds().minY(), 72, 25);

    // Typed highlights.
    QORPDFSelection a = found[0];
    a.selectionType = QStringLiteral("find");
    QORPDFSelection b = found[1];
    b.selectionType = QStringLiteral("find");
    QORPDFSelection mark = found[1];
    mark.selectionType = QStringLiteral("mark");
    s.view->setHighlightedSelections({a, mark, b});
    EXPECT_EQ(s.view->highlightedSelectionsOfType(QStringLiteral("find")).size(), 2u);
    s.view->removeHighlightedSelectionsOfType(QStringLiteral("find"));
    ASSERT_EQ(s.view->highlightedSelections().size(), 1u);
    EXPECT_EQ(s.view->highlightedSelections()[0].selectionType, QStringLiteral("mark"));
    // Equality is page and bounds: removing `b` removes `mark` too.
    s.view->removeHighlightedSelection(b);
    EXPECT_TRUE(s.view->highlightedSelections().empty());
    s.view->addHighlightedSelection(a);

    testsupport::spinEventLoop(50);
    const QImage shot = s.window->widget()->grab().toImage();
    shot.save(testsupport::screenshotPath(QStringLiteral("pdf-view.png")));
    // The page shows dark text pixels where the first line is.
    const Rect line = s.view->convertRectToDocumentViewFromPage(found[0].bounds(), 0);
    const Rect visible = s.view->scrollView()->documentVisibleRect();
    int dark = 0;
    const double dpr = shot.devicePixelRatio();
    for (int y = int((line.minY() - visible.minY()) * dpr);
         y < int((line.maxY() - visible.minY()) * dpr); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (y >= 0 && y < shot.height() && qGray(shot.pixel(x, y)) < 80)
                ++dark;
    EXPECT_GT(dark, 50);
}

TEST(PDFView, MouseSelectionIsAnnouncedAfterAPause)
{
    Shown s = showPDF(makePDF({{"Select these words please"}}));
    int posted = 0;
    QVariantMap info;
    auto token = NotificationCenter::defaultCenter()->addObserver(
        QORPDFViewSelectionChangedNotification, s.view, [&](const NotificationPtr &n) {
            ++posted;
            info = n->userInfo();
        });
    const Rect page = s.view->pageRectInDocumentView(0);
    const Rect visible = s.view->scrollView()->documentVisibleRect();
    QWidget *pages = s.view->documentView()->widget();
    const QPoint start(int(page.minX() + 60 - visible.minX()),
                       int(page.minY() + 80 - visible.minY()));
    const QPoint end(int(page.minX() + 330 - visible.minX()),
                     int(page.minY() + 100 - visible.minY()));
    QTest::mousePress(pages, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(end), pages->mapToGlobal(QPointF(end)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pages, &move);
    QTest::mouseRelease(pages, Qt::LeftButton, {}, end);
    EXPECT_TRUE(s.view->currentSelection().text.contains(QStringLiteral("Select")));
    EXPECT_EQ(posted, 0); // not before the pause
    ASSERT_TRUE(testsupport::spinUntil([&] { return posted == 1; }, 3000));
    EXPECT_TRUE(info.value("currentSelection").toString().contains(QStringLiteral("words")));
    EXPECT_EQ(info.value("currentPage").toInt(), 0);

    // Set by code: nothing is announced.
    s.view->setCurrentSelection(s.view->findString(QStringLiteral("please")).front());
    testsupport::spinEventLoop(700);
    EXPECT_EQ(posted, 1);

    // A disabled view ignores clicks on its pages.
    s.view->setEnabled(false);
    s.view->setCurrentSelection({});
    QTest::mousePress(pages, Qt::LeftButton, {}, start);
    QTest::mouseRelease(pages, Qt::LeftButton, {}, end);
    EXPECT_TRUE(s.view->currentSelection().isEmpty());
    NotificationCenter::defaultCenter()->removeObserver(token);
}

// A point of a page as a position in the document view's widget.
QPoint onPage(const Shown &s, int page, double x, double y)
{
    const Rect p = s.view->pageRectInDocumentView(page);
    const Rect visible = s.view->scrollView()->documentVisibleRect();
    return QPoint(int(p.minX() + x - visible.minX()), int(p.minY() + y - visible.minY()));
}

void drag(QWidget *widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = from + (to - from) * step / 4;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

QString words(const QString &text)
{
    return text.simplified();
}

// Dragging from one page into the next selects the rest of the first and
// the start of the second; copy gives their text in order, as a PDF text
// extractor reads the same file.
TEST(PDFView, SelectionRunsAcrossPagesAndCopiesTheirText)
{
    const QByteArray pdf = makePDF(
        {{"First page opening", "first page closing"}, {"Second page words", "second page end"}},
        300);
    Shown s = showPDF(pdf, 700);
    ASSERT_EQ(s.view->pageCount(), 2);
    QWidget *pages = s.view->documentView()->widget();
    ASSERT_LT(s.view->pageRectInDocumentView(1).maxY(),
              s.view->scrollView()->documentVisibleRect().maxY());

    // From before the first line of page 1 to after the last line of page 2.
    drag(pages, onPage(s, 0, 30, 30), onPage(s, 1, 560, 250));
    QORPDFSelection selection = s.view->currentSelection();
    ASSERT_EQ(selection.pages(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(selection.boundsForPage(0).isEmpty());
    EXPECT_FALSE(selection.boundsForPage(1).isEmpty());

    // The window's first responder takes "copy:".
    auto *app = Application::instance();
    EXPECT_EQ(s.window->firstResponder(), s.view->documentView());
    ASSERT_TRUE(app->sendAction(QStringLiteral("copy:"), nullptr, nullptr));
    const QString copied =
        QString::fromUtf8(Pasteboard::generalPasteboard()->dataForType(PasteboardTypeString));
    const QString path = testsupport::saveTemporary(pdf, QStringLiteral("two-pages.pdf"));
    QString extracted;
    if (testsupport::haveProgram(QStringLiteral("pdftotext"))) {
        ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdftotext"), {path, QStringLiteral("-")},
                                          &extracted),
                  0);
        EXPECT_EQ(words(copied), words(extracted));
    }
    EXPECT_TRUE(words(copied).startsWith(QStringLiteral("First page opening")));
    EXPECT_TRUE(words(copied).endsWith(QStringLiteral("second page end")));

    // From the middle of page 2 back up into page 1: the same pages, the
    // text between the two points.
    drag(pages, onPage(s, 1, 200, 80), onPage(s, 0, 150, 110));
    selection = s.view->currentSelection();
    ASSERT_EQ(selection.pages(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(words(selection.text).contains(QStringLiteral("First page")));
    EXPECT_TRUE(words(selection.text).contains(QStringLiteral("closing")))
        << selection.text.toStdString();
    EXPECT_TRUE(words(selection.text).contains(QStringLiteral("Second")));
    EXPECT_FALSE(words(selection.text).contains(QStringLiteral("second page end")));

    testsupport::spinEventLoop(50);
    const QImage shot = s.window->widget()->grab().toImage();
    shot.save(testsupport::screenshotPath(QStringLiteral("pdf-two-page-selection.png")));

    // Without a selection copy beeps and leaves the pasteboard alone.
    int beeps = 0;
    const auto previous = setBeepHandler([&] { ++beeps; });
    s.view->setCurrentSelection({});
    s.view->copy(nullptr);
    EXPECT_EQ(beeps, 1);
    setBeepHandler(previous);
}

// The view shows a find bar across its top; the bar finds across pages and
// Escape hides it and gives the keyboard back to the pages.
TEST(PDFView, FindBarShowsInTheViewAndFindsAcrossPages)
{
    UserDefaults::standardUserDefaults()->setBool(false, kUDQORStringMatchFinderWrapAround);
    Shown s = showPDF(makePDF({{"Alpha Sorvina one"}, {"Beta text", "Sorvina two"}}));
    auto finder = std::make_shared<QORStringMatchFinder>();
    auto client = std::make_shared<QORPDFViewFindClient>(s.view);
    client->setFinder(finder.get());
    finder->setClient(client);
    finder->setFindBarContainer(std::static_pointer_cast<QORTextFinderBarContainer>(s.view));
    auto bar = create<QORStringMatchFinderBarViewController>();
    bar->setStringMatchFinder(finder);
    bar->setContainer(s.view);
    s.window->makeFirstResponder(s.view->documentView());

    bar->performFinderAction(QORStringMatchFinder::ShowFindInterface);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.view->isFindBarVisible());
    EXPECT_EQ(bar->view()->superview(), s.view);
    EXPECT_EQ(s.view->findBarView(), bar->view());
    const double barHeight = bar->view()->frame().height();
    EXPECT_EQ(bar->view()->frame().maxY(), 600); // along the top
    EXPECT_EQ(s.view->scrollView()->frame(), Rect(0, 0, 700, 600 - barHeight));
    EXPECT_EQ(s.view->scrollView(), s.view->subviews().back());
    // Typing goes to the search field's editor, with the text all selected.
    ASSERT_TRUE(bar->searchField()->currentEditor());
    EXPECT_EQ(s.window->firstResponder().get(), bar->searchField()->currentEditor());
    QWidget *edit = bar->searchField()->currentEditor()->widget();
    QTest::keyClicks(edit, QStringLiteral("Sorvina"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The first match, on page 1, is the selection.
    EXPECT_EQ(s.view->currentSelection().page(), 0);
    EXPECT_EQ(s.view->currentSelection().text, QStringLiteral("Sorvina"));
    EXPECT_EQ(s.view->highlightedSelectionsOfType(QORPDFViewFindClient::kFindHighlightType).size(),
              2u);
    bar->performFinderAction(QORStringMatchFinder::NextMatch);
    EXPECT_EQ(s.view->currentSelection().page(), 1);
    // The match shown lies in the visible part of the pages.
    const Rect match =
        s.view->convertRectToDocumentViewFromPage(s.view->currentSelection().bounds(), 1);
    EXPECT_TRUE(s.view->scrollView()->documentVisibleRect().intersects(match));
    testsupport::spinEventLoop(50);
    s.window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("pdf-find-bar.png")));

    // Escape: the bar goes, the pages take the whole view and the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.view->isFindBarVisible());
    EXPECT_FALSE(bar->view()->superview());
    EXPECT_EQ(s.view->scrollView()->frame(), Rect(0, 0, 700, 600));
    EXPECT_EQ(s.window->firstResponder(), s.view->documentView());
}

TEST(WebView, ShowsDocumentsWithoutRunningTheirScripts)
{
    // The engine is loaded with the first web view, not with the program.
    EXPECT_FALSE(testsupport::isLibraryMapped(QStringLiteral("libQt6WebEngineCore")));
    if (!QORWebView::isAvailable())
        GTEST_SKIP() << "this build has no web engine";
    // The engine's sandbox cannot run as root; only this test program
    // turns it off, for itself.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    auto window = create<Window>(Rect(100, 100, 500, 400), 1u);
    // The page goes with its window at the end of the test, while the engine
    // is there: the engine lets its profile go before the application lets
    // its last windows go.
    const auto closeWindow = qScopeGuard([&] { window->close(); });
    auto view = create<QORWebView>(Rect(0, 0, 500, 400));
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront(nullptr);
    EXPECT_FALSE(view->allowsScripts());
    int finished = 0;
    bool ok = false;
    view->loadFinished = [&](bool success) {
        ++finished;
        ok = success;
    };
    view->loadHTML(QStringLiteral("<html><head><title>Plain</title>"
                                  "<script>document.title = 'Script ran';</script></head>"
                                  "<body><p>Help text for the reader.</p></body></html>"));
    if (!testsupport::spinUntil([&] { return finished > 0; }, 30000))
        GTEST_SKIP() << "the web engine did not load a page on this display";
    ASSERT_TRUE(ok);
    testsupport::spinEventLoop(200);
    EXPECT_EQ(view->title(), QStringLiteral("Plain"));

    int announced = 0;
    QString selected;
    auto token = NotificationCenter::defaultCenter()->addObserver(
        QORWebViewSelectionChangedNotification, view, [&](const NotificationPtr &n) {
            ++announced;
            selected = n->userInfo().value("currentSelection").toString();
        });
    view->selectAll();
    ASSERT_TRUE(testsupport::spinUntil([&] { return announced > 0; }, 5000));
    EXPECT_TRUE(selected.contains(QStringLiteral("Help text")));
    NotificationCenter::defaultCenter()->removeObserver(token);
    window->widget()->grab().save(testsupport::screenshotPath(QStringLiteral("web-view.png")));
}

} // namespace
