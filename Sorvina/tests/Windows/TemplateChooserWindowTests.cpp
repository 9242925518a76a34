/*
 * Takes a template through one whole use: a new document is saved as a template, the chooser is
 * opened through the application's action, and mouse events double-click the template's row. The
 * work on the open chooser is queued on timers before the action is sent, because the click has to
 * have happened by the time the action returns. Every path through the timers that finds the
 * window visible ends in a double-click or a cancel. The checks on the copy and on the template
 * file follow.
 */
#include "ShellWindowTestSupport.h"
#include "TestSupport.h"

#include "DocumentSystem/MyDocument/MyDocument.h"

#include "Dialogs/VRNNewDocumentAssistant/VRNNewDocumentAssistant.h"
#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "VRNSorvinaCore.h"

#include "Documents/DocumentController.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/TableView.h"
#include "Interface/Window.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Answers -1 when the document is of another class, has no model, or its layout manager is of
// another type, so a comparison with a real page count fails without a null being followed.
qint64 pageCountOf(const DocumentPtr &document)
{
    const auto shown = std::dynamic_pointer_cast<VRNDocument>(document);
    const auto layout =
        shown && shown->model()
            ? std::dynamic_pointer_cast<KPLPageLayoutManager>(shown->model()->layoutPageManager())
            : nullptr;
    return layout ? layout->countOfPageRepresentations() : -1;
}

} // namespace

// New from Template lists a template saved into the custom templates folder;
// a double-click opens it as an untitled copy in a document window, and the
// template file stays as it was.
TEST(TemplateChooserWindow, DoubleClickOpensTheTemplateAsAnUntitledCopy)
{
    SHELL_ON_X_SERVER();
    shelltest::delegate();
    const auto documents = DocumentController::sharedDocumentController();
    const auto defaults = UserDefaults::standardUserDefaults();
    // The whole dictionary is read, changed in one entry and written back, which keeps the other
    // document defaults.
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(KPLDefaultDocPageNumber, 3);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    Error error;
    const auto source = std::dynamic_pointer_cast<MyDocument>(
        documents->makeUntitledDocumentOfType(SorvinaDocumentType, &error));
    ASSERT_NE(source, nullptr) << error.localizedDescription().toStdString();
    // cleanPath drops a trailing slash, so the paths joined below have a single separator.
    const QString folder = QDir::cleanPath(VRNDocumentTemplateManager::sharedInstance()
                                               ->customTemplateDirectoryURL(nullptr)
                                               .toLocalFile());
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QDir(folder + "/" + name).removeRecursively();
    const QUrl templateURL = source->addToTemplates(&error);
    ASSERT_FALSE(templateURL.isEmpty()) << error.localizedDescription().toStdString();
    // The row is later found by comparing this text exactly, hence the absolute path.
    const QString templatePath = QFileInfo(templateURL.toLocalFile()).absoluteFilePath();
    const QDateTime written = QFileInfo(templatePath).lastModified();

    const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
    // The assistant is shared, so the group and the editing file are emptied before it opens.
    chooser->setInitialGroupIdentifier({});
    chooser->setInitialEditingFileURL({});
    const size_t before = documents->documents().size();
    QStringList alerts;
    // Alerts are answered with their first button instead of waiting for a user; their texts are
    // collected and fail the test further down.
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        alerts << alert.messageText();
        return FirstButtonReturn;
    });
    bool clicked = false;
    // The timers below go with the test: none fires into a later one.
    QObject timers;
    // With a delay of zero this fires only once events are processed, which is after the action
    // below has been sent.
    QTimer::singleShot(0, &timers, [&] {
        if (!testsupport::spinUntil([&] { return chooser->window()->isVisible(); }))
            return;
        (void)shelltest::waitForWindow(*chooser->window());
        // indexOf answers -1 for a template that is not listed; the chooser is then cancelled and
        // `clicked` stays false.
        const int row = int(chooser->shownTemplatePaths().indexOf(templatePath));
        EXPECT_GE(row, 0) << chooser->shownTemplatePaths().join(", ").toStdString() << " / "
                          << templatePath.toStdString();
        if (row < 0) {
            chooser->cancel(nullptr);
            return;
        }
        shelltest::screenshot(*chooser->window(), QStringLiteral("template-chooser-window"));
        // The viewport is what receives an item view's mouse events, and visualRect answers in its
        // coordinates.
        auto *list = qobject_cast<QAbstractItemView *>(chooser->templateList()->controlWidget());
        // A double-click as the mouse makes it: press, release, then the
        // second press.
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        clicked = true;
        // A double-click that missed leaves the chooser open: end it.
        QTimer::singleShot(3000, &timers, [&] {
            if (chooser->window()->isVisible())
                chooser->cancel(nullptr);
        });
    });
    Application::sharedApplication()->sendAction(QStringLiteral("showNewDocumentFromTemplate:"),
                                                 nullptr, nullptr);
    // Restored before the first assertion that can leave the test, since the handler refers to the
    // local `alerts`.
    Alert::setModalHandler(previous);
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join("\n").toStdString();
    // The copy may be added after the action has returned, so its arrival is waited for.
    ASSERT_TRUE(testsupport::spinUntil([&] { return documents->documents().size() > before; }));
    const auto copy = documents->documents().back();
    EXPECT_TRUE(copy->fileURL().isEmpty());
    EXPECT_EQ(pageCountOf(copy), 3);
    ASSERT_FALSE(copy->windowControllers().empty());
    const auto window = copy->windowControllers().front()->window();
    ASSERT_TRUE(shelltest::waitForWindow(*window));
    EXPECT_EQ(QFileInfo(templatePath).lastModified(), written);
    copy->close();
    testsupport::spinEventLoop(50);
}
