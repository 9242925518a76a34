#include "AppKit/QORPDFView/QORPDFView.h"
#include "AppKit/QORWebView/QORWebView.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/Application.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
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
class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { platform::Application::sharedApplication(); }
};
[[maybe_unused]] ::testing::Environment *const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// A small PDF of US Letter pages, each with lines of Helvetica text.
QByteArray makePDF(const QList<QStringList> &pages)
{
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    auto object = [&](const QByteArray &body) {
        offsets.append(out.size());
        out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int count = int(pages.size());
    QByteArray kids;
    for (int i = 0; i < count; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Count " + QByteArray::number(count) + " /Kids [" + kids + "] >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < count; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 "
               "0 R >> >> /Contents " +
               QByteArray::number(5 + 2 * i) + " 0 R >>");
        QByteArray content = "BT /F1 24 Tf 72 700 Td 30 TL\n";
        for (const QString &line : pages[i])
            content += "(" + line.toLatin1() + ") Tj T*\n";
        content += "ET";
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
               "\nendstream");
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

struct Shown
{
    std::shared_ptr<Window> window;
    std::shared_ptr<QORPDFView> view;
};

Shown showPDF(const QByteArray &pdf)
{
    Shown s;
    s.window = create<Window>(Rect(100, 100, 700, 600), 1u | 2u | 8u);
    s.view = create<QORPDFView>(Rect(0, 0, 700, 600));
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

TEST(PDFView, RendersPagesAndFindsText)
{
    Shown s = showPDF(makePDF({{"Hello Sorvina layout", "second line"}, {"Page two Sorvina"}}));
    ASSERT_EQ(s.view->pageCount(), 2);
    EXPECT_EQ(s.view->pageSize(0), Size(612, 792));
    EXPECT_GT(s.view->pageRectInDocumentView(1).minY(), s.view->pageRectInDocumentView(0).maxY());

    const auto found = s.view->findString(QStringLiteral("sorvina"));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].page, 0);
    EXPECT_EQ(found[1].page, 1);
    // Near the top of the page (text at 92 points from the top).
    EXPECT_NEAR(found[0].bounds.minY(), 72, 25);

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
    shot.save(QDir(QStringLiteral(SORVINA_BINARY_DIR)).filePath("screenshots/pdf-view.png"));
    // The page shows dark text pixels where the first line is.
    const Rect line = s.view->convertRectToDocumentViewFromPage(found[0].bounds, 0);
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

TEST(WebView, ShowsDocumentsWithoutRunningTheirScripts)
{
    if (!QORWebView::isAvailable())
        GTEST_SKIP() << "this build has no web engine";
    // The engine's sandbox cannot run as root; only this test program
    // turns it off, for itself.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    auto window = create<Window>(Rect(100, 100, 500, 400), 1u);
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
    window->widget()->grab().save(
        QDir(QStringLiteral(SORVINA_BINARY_DIR)).filePath("screenshots/web-view.png"));
}

} // namespace
