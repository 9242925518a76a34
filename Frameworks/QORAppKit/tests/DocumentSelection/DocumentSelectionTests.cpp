/*
 * Drives the document selection window through its four outcomes and checks the result code and
 * URL passed to the completion handler: 0 for cancel, 1 for a recent document, 2 for another file,
 * 3 for a new one. The tests first fill the shared document controller's recents list, then begin
 * a selection window with a recording handler and act on it by direct calls, mouse or keyboard. A
 * scripted subclass replaces the file panels, so no test waits for a user. Because the recents
 * list is shared by the whole process, each test resets it before creating a window that depends
 * on its contents.
 */
#include "AppKit/QORDocumentSelectionWindow/QORDocumentSelectionWindowController.h"
#include "ApplicationEnvironment.h"
#include "Entities/QORFileURLEntity/QORFileURLEntity.h"

#include "Documents/DocumentController.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Control.h"
#include "Interface/SavePanel.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/IndexSet.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Controls send their actions through the application object.
[[maybe_unused]] ::testing::Environment *const documentSelectionApplicationEnvironment =
    testsupport::addApplicationEnvironment();

// Answers the panels as a user would: OK with a file, or Cancel.
class ScriptedSelectionController : public QORDocumentSelectionWindowController
{
    PLATFORM_OBJECT(ScriptedSelectionController, QORDocumentSelectionWindowController)
public:
    long answer = ModalResponseCancel;
    QString chosenPath;
    int panelsRun = 0;

protected:
    // Stands in for running a panel: counts the call and returns the preset answer. The URL is
    // written only for OK, so after a cancel the caller's value is left as it was.
    long runPanel(SavePanel &, QUrl *chosen) override
    {
        ++panelsRun;
        if (answer == ModalResponseOK)
            *chosen = QUrl::fromLocalFile(chosenPath);
        return answer;
    }
};
PLATFORM_DEFINE_CLASS(ScriptedSelectionController, [](Class &) {})

struct Reports
{
    // Keeps every call in order instead of just the last, so a test can tell one report from two.
    QList<QPair<long, QUrl>> calls;
    QORDocumentSelectionWindowController::CompletionHandler handler()
    {
        // The lambda holds a plain pointer to this object, so a Reports must stay in place,
        // neither moved nor destroyed, for as long as its handler can still be called.
        return [this](long result, const QUrl &url) { calls.append({result, url}); };
    }
};

QList<QUrl> makeRecents(int count)
{
    auto controller = DocumentController::sharedDocumentController();
    controller->clearRecentDocuments();
    // The limit must stay above the largest count asked for, 8 here, or the oldest entries could
    // drop out and the returned list would no longer match.
    controller->setMaximumRecentDocumentCount(20);
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i) {
        const QString path =
            QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("doc %1.txt").arg(i));
        testsupport::writeFile(path, "x");
        // Prepending mirrors the recents order: with a count of 3 the result is doc 2, doc 1, doc
        // 0.
        urls.prepend(QUrl::fromLocalFile(path));
        controller->noteNewRecentDocumentURL(QUrl::fromLocalFile(path));
    }
    return urls; // newest first
}

TEST(DocumentSelection, ListsTheMostRecentDocuments)
{
    const QList<QUrl> recents = makeRecents(8);
    // A limit of 5 cuts the eight recents to five rows, while 0 means no limit and lists all
    // eight.
    for (const quint64 visible : {quint64(5), quint64(0)}) {
        auto controller = create<QORDocumentSelectionWindowController>();
        controller->setNumberOfVisibleRecents(visible);
        Reports reports;
        controller->beginWithCompletionHandler(reports.handler());
        const auto &entities = controller->recentDocumentURLEntities();
        // Fatal on a mismatch, since the loop below uses the entity index to read the expected
        // list too.
        ASSERT_EQ(entities.size(), visible ? 5u : 8u);
        for (size_t i = 0; i < entities.size(); ++i)
            EXPECT_EQ(entities[i]->fileURL(), recents[qsizetype(i)]);
        EXPECT_EQ(controller->recentTableView()->numberOfRows(), int(entities.size()));
        if (visible == 5) {
            testsupport::spinEventLoop(30);
            controller->window()->widget()->grab().save(
                testsupport::screenshotPath(QStringLiteral("document-selection.png")));
        }
        controller->cancel(nullptr);
        ASSERT_EQ(reports.calls.size(), 1);
        EXPECT_EQ(reports.calls[0].first, 0);
    }
}

TEST(DocumentSelection, ChoosingARecentDocumentReportsOnce)
{
    const QList<QUrl> recents = makeRecents(3);
    auto controller = create<QORDocumentSelectionWindowController>();
    Reports reports;
    controller->beginWithCompletionHandler(reports.handler());
    auto table = controller->recentTableView();
    // Rows count from 0, newest first, so row 1 of three recents is doc 1.txt, the same entry as
    // recents[1].
    table->selectRowIndexes(IndexSet(1), false);
    EXPECT_FALSE(controller->selectedRecentField()->stringValue().isEmpty());
    controller->openSelection(nullptr);
    EXPECT_FALSE(controller->window()->isVisible());
    controller->window()->performClose(nullptr); // closing again reports nothing
    controller->cancel(nullptr);
    ASSERT_EQ(reports.calls.size(), 1);
    EXPECT_EQ(reports.calls[0].first, 1);
    EXPECT_EQ(reports.calls[0].second, recents[1]);
}

TEST(DocumentSelection, PanelsReportOtherAndNewDocuments)
{
    makeRecents(1);
    const QString other = QDir(testsupport::temporaryFolder()).filePath("other.txt");
    testsupport::writeFile(other, "y");

    auto controller = create<ScriptedSelectionController>();
    Reports reports;
    controller->beginWithCompletionHandler(reports.handler());
    // Cancelled open panel: the window stays and nothing is reported.
    controller->answer = ModalResponseCancel;
    controller->openOther(nullptr);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_TRUE(reports.calls.isEmpty());
    controller->answer = ModalResponseOK;
    controller->chosenPath = other;
    controller->openOther(nullptr);
    ASSERT_EQ(reports.calls.size(), 1);
    EXPECT_EQ(reports.calls[0].first, 2);
    EXPECT_EQ(reports.calls[0].second.toLocalFile(), other);
    EXPECT_FALSE(controller->window()->isVisible());

    // A fresh controller and recorder, as the first window has already closed with its one report.
    auto creator = create<ScriptedSelectionController>();
    Reports created;
    creator->beginWithCompletionHandler(created.handler());
    creator->answer = ModalResponseOK;
    creator->chosenPath = QDir(testsupport::temporaryFolder()).filePath("new.txt");
    creator->createDocument(nullptr);
    ASSERT_EQ(created.calls.size(), 1);
    EXPECT_EQ(created.calls[0].first, 3);
    EXPECT_EQ(created.calls[0].second.toLocalFile(), creator->chosenPath);
}

TEST(DocumentSelection, ButtonsWorkWithTheMouse)
{
    makeRecents(2);
    auto controller = create<QORDocumentSelectionWindowController>();
    Reports reports;
    controller->beginWithCompletionHandler(reports.handler());
    std::shared_ptr<Button> cancelButton;
    for (const auto &view : controller->window()->contentView()->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(view))
            if (button->title() == QStringLiteral("Cancel"))
                cancelButton = button;
    // Stops here if no direct subview of the content view is a button with that title, because the
    // next line dereferences it.
    ASSERT_TRUE(cancelButton);
    QTest::mouseClick(cancelButton->controlWidget(), Qt::LeftButton);
    ASSERT_EQ(reports.calls.size(), 1);
    EXPECT_EQ(reports.calls[0].first, 0);

    // Escape, where the keyboard is, is Cancel too.
    auto again = create<QORDocumentSelectionWindowController>();
    Reports escaped;
    again->beginWithCompletionHandler(escaped.handler());
    QWidget *window = again->window()->widget();
    (void)QTest::qWaitForWindowExposed(window);
    QWidget *focus = QApplication::focusWidget();
    // The focus widget may be null or belong to another window; the key then goes to the selection
    // window itself.
    QTest::keyClick(focus && focus->window() == window ? focus : window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_EQ(escaped.calls.size(), 1);
    EXPECT_EQ(escaped.calls[0].first, 0);
    if (again->window()->isVisible())
        again->cancel(nullptr);
}

} // namespace
