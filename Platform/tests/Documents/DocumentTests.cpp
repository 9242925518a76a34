/*
 * Tests document handling end to end with a small document of text lines kept in a package:
 * saving, opening, edited state, autosaving, recovery after a crash, file panels and windows.
 * Tests on the fixture work in a temporary folder with their own controller, and scripted handlers
 * answer the alerts a user would see. The crash tests start this same executable as a child
 * process, steer it through environment variables and then inspect what it left on disk. Where a
 * result arrives in a later event-loop turn, a test spins the loop up to a time limit. The window
 * restoration tests near the end use the shared controller instead of the fixture's.
 */
#include "Documents/Document.h"
#include "Documents/DocumentController.h"
#include "Documents/FailureAlert.h"
#include "Documents/KeptChanges.h"
#include "Documents/WindowController.h"
#include "Foundation/FileWrapper.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/PropertyList.h"
#include "Foundation/ReplacedPackageRemovals.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/SavePanel.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

const QString NotesType = QStringLiteral("org.vrn.test.notes");

// A document of lines kept in a package: "Lines.txt" and, when asked, a
// folder of ballast files that make saving take a while.
class NotesDocument : public Document
{
    PLATFORM_OBJECT(NotesDocument, Document)

    QStringList lines;
    // Number of 1 MiB files the next save adds; zero leaves the folder out. The child process sets
    // 64, so its save writes 64 MiB, which gives the parent time to kill it halfway.
    int ballastFiles = 0;

    // This method and removeLastLine register each other as their inverse, so running one as an
    // undo step also records the step that redoes it. With "a" appended, undo takes "a" off and
    // registers an append of "a", which redo then runs.
    void appendLine(const QString &line)
    {
        lines.append(line);
        undoManager()->registerUndo(this, [this] { removeLastLine(); });
    }
    // The list must not be empty, since takeLast needs an element. That holds while steps run in
    // stack order, because this one is registered right after an append. The line is captured by
    // value so that redo puts back the same text.
    void removeLastLine()
    {
        const QString line = lines.takeLast();
        undoManager()->registerUndo(this, [this, line] { appendLine(line); });
    }
    // Takes the lines from "Lines.txt" inside a package. A plain file, or a package without that
    // child, fails with a corrupt-file error before lines is touched, so a failed read leaves the
    // document's contents as they were.
    bool readFromFileWrapper(const FileWrapperPtr &wrapper, const QString &, Error *error) override
    {
        const FileWrapperPtr file =
            wrapper->isDirectory() ? wrapper->childNamed("Lines.txt") : nullptr;
        if (!file) {
            setError(error, Error::withDescription(PlatformErrorDomain, FileReadCorruptFileError,
                                                   "The package holds no lines."));
            return false;
        }
        const QString text = QString::fromUtf8(file->regularFileContents(error));
        // Splitting an empty string gives a list holding one empty string, so an empty file is
        // turned into an empty list by hand.
        lines = text.isEmpty() ? QStringList() : text.split('\n');
        return true;
    }
    // The text of this field is a marker: the test that saves an untitled document searches the
    // dialog for it to prove that the document was asked to prepare the panel.
    bool prepareSavePanel(SavePanel &panel) override
    {
        panel.setAccessoryView(new QLineEdit("notes accessory"));
        return true;
    }
    // Builds a new package from memory for a save. The lines are joined without a trailing
    // newline, so "first" and "second" become "first\nsecond" and readFromFileWrapper splits that
    // back into the same two lines.
    FileWrapperPtr fileWrapperOfType(const QString &, Error *) override
    {
        auto package = FileWrapper::directory();
        package->addRegularFile(lines.join('\n').toUtf8(), "Lines.txt");
        if (ballastFiles > 0) {
            auto ballast = FileWrapper::directory({}, "Ballast");
            // The shift makes 1,048,576 bytes, and the same block serves for the contents of every
            // ballast file.
            const QByteArray block(1 << 20, 'x');
            // The index is padded to four digits, so the files are named 0000.bin, 0001.bin and so
            // on.
            for (int i = 0; i < ballastFiles; ++i)
                ballast->addRegularFile(block, QStringLiteral("%1.bin").arg(i, 4, 10, QChar('0')));
            package->addFileWrapper(ballast);
        }
        return package;
    }
};

// makeController names this class by the string "NotesDocument", so renaming the class means
// changing that entry too.
PLATFORM_DEFINE_CLASS(NotesDocument, [](Class &) {})

const QString ConcurrentNotesType = QStringLiteral("org.vrn.test.concurrent-notes");

// Notes that may be read on a worker thread; remembers where it was read.
class ConcurrentNotesDocument : public NotesDocument
{
    PLATFORM_OBJECT(ConcurrentNotesDocument, NotesDocument)

    QThread *readOn = nullptr;
    // This answer is what separates the class from NotesDocument as far as opening goes: the
    // controller may then call readFromFileWrapper away from the main thread.
    bool canConcurrentlyReadDocumentsOfType(const QString &) const override { return true; }
    bool readFromFileWrapper(const FileWrapperPtr &wrapper, const QString &type,
                             Error *error) override
    {
        // Noted before the parse, so the thread is known even when the read fails. The pointer
        // serves for comparison and is not followed.
        readOn = QThread::currentThread();
        return NotesDocument::readFromFileWrapper(wrapper, type, error);
    }
};

PLATFORM_DEFINE_CLASS(ConcurrentNotesDocument, [](Class &) {})

DocumentControllerPtr makeController()
{
    // Runs in each fixture set-up and again wherever a test plays a relaunch, so the same
    // identifiers are declared many times in one process. The extensions given here, "notes" and
    // "cnotes", are what links a path on disk to its type.
    TypeIdentifier::declare({NotesType, {TypePackage}, {"notes"}, {}, "Notes"});
    TypeIdentifier::declare({ConcurrentNotesType, {TypePackage}, {"cnotes"}, {}, "Notes"});
    auto controller = create<DocumentController>();
    // The list has the shape of the document types in an application's Info.plist. Its contents
    // matter to the tests: Notes is the entry with the Editor role, and
    // DocumentsThatAllowItAreReadOnAWorkerThread expects it to be the default type, while Shared
    // Notes is a Viewer.
    controller->loadDocumentTypes(QVariantMap{
        {"CFBundleDocumentTypes",
         QVariantList{QVariantMap{{"CFBundleTypeName", "Notes"},
                                  {"LSItemContentTypes", QVariantList{NotesType}},
                                  {"CFBundleTypeRole", "Editor"},
                                  {"NSDocumentClass", "NotesDocument"},
                                  {"LSTypeIsPackage", true}},
                      QVariantMap{{"CFBundleTypeName", "Shared Notes"},
                                  {"LSItemContentTypes", QVariantList{ConcurrentNotesType}},
                                  {"CFBundleTypeRole", "Viewer"},
                                  {"NSDocumentClass", "ConcurrentNotesDocument"}}}}});
    return controller;
}

// Turns the asynchronous open into a call that waits. The result is null when opening failed, when
// ten seconds passed without a completion, or when the document is not a NotesDocument; the two
// optional pointers are written by the completion alone.
std::shared_ptr<NotesDocument> openNotes(const DocumentControllerPtr &controller,
                                         const QString &path, bool *alreadyOpen = nullptr,
                                         Error *error = nullptr)
{
    DocumentPtr opened;
    bool done = false;
    controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), false,
        [&](const DocumentPtr &document, bool wasOpen, const Error &failure) {
            opened = document;
            done = true;
            if (alreadyOpen)
                *alreadyOpen = wasOpen;
            if (error)
                *error = failure;
        });
    // Checked for each open made here, including files that are already open and files that cannot
    // be opened: callers may rely on the completion not running inside the opening call.
    EXPECT_FALSE(done) << "the completion runs in a later turn";
    QElapsedTimer timer;
    timer.start();
    // The limit turns a completion that does not come into a null result instead of a test that
    // hangs.
    while (!done && timer.elapsed() < 10000)
        testsupport::spinEventLoop(5);
    return std::dynamic_pointer_cast<NotesDocument>(opened);
}

// Reads the file directly, past the document classes, so that a check sees what a save really
// wrote. An unreadable file gives a marker entry that fails the comparison in the calling test. An
// empty file gives one empty string here, whereas readFromFileWrapper gives no lines.
QStringList linesOnDisk(const QString &path)
{
    QFile file(path + "/Lines.txt");
    if (!file.open(QIODevice::ReadOnly))
        return {"<unreadable>"};
    return QString::fromUtf8(file.readAll()).split('\n');
}

// Answers alerts with a scripted button and records what they said.
struct ScriptedAlerts
{
    // The same answer is given to every alert while the object lives. Answers count from the first
    // button: FirstButtonReturn + 1 is the second button of buttonTitles, FirstButtonReturn + 2
    // the third.
    explicit ScriptedAlerts(int answer = FirstButtonReturn)
    {
        // The handler holds this object's address, so the object has to stay in place until its
        // destructor takes the handler out again.
        previous = Alert::setModalHandler([this, answer](const Alert &alert) {
            messages << alert.messageText();
            // Messages pile up, one for each alert, while the button titles are those of the
            // latest alert.
            buttons = alert.buttonTitles();
            return answer;
        });
    }
    // Puts back the handler found at construction. With nested scopes the inner object goes first
    // and restores the outer one's handler, which is why tests that change their answer put the
    // first object in a block of its own.
    ~ScriptedAlerts() { Alert::setModalHandler(previous); }
    QStringList messages;
    QStringList buttons;
    Alert::ModalHandler previous;
};

// Gives each test its own folder, state location and controller, so that files and autosaved
// copies of one test do not turn up in another.
class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testsupport::temporaryFolder();
        // Set before the controller is made. startChild passes the same path to its process, which
        // is how the parent finds the copies the child autosaved.
        qputenv("XDG_STATE_HOME", (folder + "/state").toUtf8());
        Document::setAutosavingDelay(0);
        controller = makeController();
    }
    // The delay belongs to the class and not to a document, so a short value set by one test would
    // otherwise carry over into whatever runs next.
    void TearDown() override { Document::setAutosavingDelay(30); }

    // A saved package with two lines, open in the controller.
    std::shared_ptr<NotesDocument> savedDocument(const QString &name = "Saved.notes")
    {
        Error error;
        auto document = std::dynamic_pointer_cast<NotesDocument>(
            controller->makeUntitledDocumentOfType(NotesType, &error));
        EXPECT_TRUE(document) << error.localizedDescription().toStdString();
        controller->addDocument(document);
        // The lines are set directly and not through appendLine, so no undo step exists and the
        // document is unedited once it is saved.
        document->lines = {"first", "second"};
        const QString path = folder + "/" + name;
        // Save As, because the document is still untitled: this operation is what gives it the
        // file URL that later saves in the tests use.
        EXPECT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), NotesType,
                                        SaveOperationType::SaveAs, &error))
            << error.localizedDescription().toStdString();
        return document;
    }

    // The document's window, made by a plain window controller and shown.
    static WindowPtr shownWindowOf(const DocumentPtr &document)
    {
        // The base class controller is used as it is, so its own loading makes the window when it
        // is first needed. Adding it to the document comes before showing, since the document
        // shows the windows of the controllers it holds.
        auto controller = create<WindowController>();
        document->addWindowController(controller);
        document->showWindows();
        const WindowPtr window = controller->window();
        // Key presses and visibility checks need a window that is really on screen. The result is
        // dropped, and callers check the window themselves.
        if (window)
            (void)QTest::qWaitForWindowExposed(window->widget());
        return window;
    }

    QString folder;
    DocumentControllerPtr controller;
};

// A failure the program stopped is told to the user with its reason; with
// an edited document open the alert offers to save, and Save All saves it.
TEST_F(DocumentTest, AFailureAlertTellsTheReasonAndOffersToSaveEditedDocuments)
{
    {
        ScriptedAlerts alerts;
        presentFailureAlert(QStringLiteral("RangeException: no page layer view"), *controller);
        ASSERT_EQ(alerts.messages.size(), 1);
        EXPECT_TRUE(alerts.buttons.isEmpty()); // nothing to save: only OK
    }
    auto document = savedDocument("Failing.notes");
    document->appendLine("unsaved");
    // Undo steps registered during one event gather in an open group. Closing the group by hand
    // stands for the end of that event, after which the document counts the step as a change; the
    // other tests do the same after appendLine.
    document->undoManager()->endUndoGrouping();
    ASSERT_TRUE(document->isDocumentEdited());
    QString informative;
    // Installed by hand because ScriptedAlerts does not record the informative text, which is
    // where the reason is expected.
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        informative = alert.informativeText();
        EXPECT_EQ(alert.buttonTitles(), QStringList({"Save All", "Continue"}));
        return FirstButtonReturn;
    });
    presentFailureAlert(QStringLiteral("RangeException: no page layer view"), *controller);
    Alert::setModalHandler(previous);
    EXPECT_TRUE(informative.contains("no page layer view")) << qPrintable(informative);
    // The test does not rely on the save being finished when the alert returns, so it waits for
    // the edited state to clear before it looks at the file.
    EXPECT_TRUE(testsupport::spinUntil([&] { return !document->isDocumentEdited(); }));
    EXPECT_EQ(linesOnDisk(folder + "/Failing.notes"), QStringList({"first", "second", "unsaved"}));
}

TEST_F(DocumentTest, SavesAPackageThatOpensAgainWithItsContents)
{
    auto document = savedDocument("Letters.notes");
    const QString path = folder + "/Letters.notes";
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(linesOnDisk(path), QStringList({"first", "second"}));
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(path));
    EXPECT_EQ(document->displayName(), "Letters");
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(controller->recentDocumentURLs().value(0), QUrl::fromLocalFile(path));

    // Opening the open file gives the open document.
    bool alreadyOpen = false;
    // The comparison is between pointers: a second document with equal contents would fail it.
    EXPECT_EQ(openNotes(controller, path, &alreadyOpen), document);
    EXPECT_TRUE(alreadyOpen);

    // A new controller has no document open, so it has to read the package from disk. That shows
    // the lines came through the file and not from the document still in memory.
    auto other = makeController();
    auto reopened = openNotes(other, path, &alreadyOpen);
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(alreadyOpen);
    EXPECT_EQ(reopened->lines, QStringList({"first", "second"}));
    EXPECT_EQ(reopened->fileType(), NotesType);
    EXPECT_FALSE(reopened->isDocumentEdited());
    EXPECT_EQ(other->documents().size(), 1u);

    // Save To writes a copy and leaves the document where it was.
    reopened->appendLine("third");
    reopened->undoManager()->endUndoGrouping();
    Error error;
    // Save To must not move the saved state. The original file still lacks "third", so the
    // document has to stay edited and keep its old URL even though the copy holds all three lines.
    ASSERT_TRUE(reopened->saveToURL(QUrl::fromLocalFile(folder + "/Copy.notes"), NotesType,
                                    SaveOperationType::SaveTo, &error));
    EXPECT_EQ(linesOnDisk(folder + "/Copy.notes"), QStringList({"first", "second", "third"}));
    EXPECT_EQ(reopened->fileURL(), QUrl::fromLocalFile(path));
    EXPECT_TRUE(reopened->isDocumentEdited());
}

// The three names fail for different reasons: a package of the right type without "Lines.txt",
// which NotesDocument rejects; a file whose extension no test type declares; and a path where
// nothing exists. All of them must arrive as an error in the completion.
TEST_F(DocumentTest, OpeningFailuresComeBackAsErrors)
{
    QDir().mkpath(folder + "/Empty.notes");
    QFile plain(folder + "/plain.xyz");
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("?");
    plain.close();
    for (const char *name : {"Empty.notes", "plain.xyz", "missing.notes"}) {
        Error error;
        EXPECT_FALSE(openNotes(controller, folder + "/" + name, nullptr, &error)) << name;
        EXPECT_FALSE(error.isNull()) << name;
    }
    // A document that failed to read must not stay behind in the controller's list, where a later
    // open of the same path would find it.
    EXPECT_TRUE(controller->documents().empty());
}

TEST_F(DocumentTest, EditedStateFollowsTheUndoStackBackToTheSavedState)
{
    auto document = savedDocument();
    auto undo = document->undoManager();
    const auto change = [&](const QString &line) {
        document->appendLine(line);
        undo->endUndoGrouping(); // the end of the event's turn
    };
    // Follows the callback next to the query, so that a window drawing the edited mark from the
    // callback would agree with isDocumentEdited.
    bool shownEdited = false;
    document->onEditedChanged = [&](bool edited) { shownEdited = edited; };

    change("a");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(shownEdited);
    undo->undo();
    EXPECT_FALSE(document->isDocumentEdited()) << "undo back to the saved state";
    EXPECT_FALSE(shownEdited);
    undo->redo();
    EXPECT_TRUE(document->isDocumentEdited());

    // This save moves the saved state from the bottom of the undo stack to the point after "a".
    // Undo, which led to an unedited document a moment ago, now leads away from the file's
    // contents, and redo leads back.
    Error error;
    ASSERT_TRUE(
        document->saveToURL(document->fileURL(), NotesType, SaveOperationType::Save, &error));
    EXPECT_FALSE(document->isDocumentEdited());
    undo->undo();
    EXPECT_TRUE(document->isDocumentEdited()) << "undo past the saved state";
    undo->redo();
    EXPECT_FALSE(document->isDocumentEdited()) << "redo back to it";

    // A new change after undoing past the saved state throws the saved state
    // away with the redo steps: no undo leads back to it.
    undo->undo();
    // After the undo, "b" takes the place on the stack that "a" had when the file was saved. The
    // depth is the same again, one step, but the contents differ, so a document that compared
    // depths alone would call itself unedited here.
    change("b");
    EXPECT_TRUE(document->isDocumentEdited());
    // The lines are now those from before "a", while the file holds "a", so the document is still
    // edited even with nothing left to undo.
    undo->undo();
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_TRUE(
        document->saveToURL(document->fileURL(), NotesType, SaveOperationType::Save, &error));
    EXPECT_FALSE(document->isDocumentEdited());

    // An empty group is no change.
    undo->beginUndoGrouping();
    undo->endUndoGrouping();
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentTest, RevertReadsTheFileAgainAndForgetsTheUndoSteps)
{
    auto document = savedDocument();
    document->appendLine("unsaved");
    document->undoManager()->endUndoGrouping();
    ASSERT_TRUE(document->isDocumentEdited());
    {
        ScriptedAlerts alerts(FirstButtonReturn + 1); // Cancel
        document->revertDocumentToSaved();
        EXPECT_EQ(alerts.buttons, QStringList({"Revert", "Cancel"}));
        // Two saved lines and the unsaved one: cancelling has to leave the contents alone.
        EXPECT_EQ(document->lines.size(), 3);
    }
    ScriptedAlerts alerts(FirstButtonReturn);
    document->revertDocumentToSaved();
    EXPECT_EQ(alerts.messages.size(), 1);
    EXPECT_EQ(document->lines, QStringList({"first", "second"}));
    EXPECT_FALSE(document->isDocumentEdited());
    // The old steps describe the discarded contents. Had the step for "unsaved" survived, undoing
    // it would run removeLastLine on the lines just read and take away "second".
    EXPECT_FALSE(document->undoManager()->canUndo());
}

TEST_F(DocumentTest, ClosingAnEditedDocumentAsksToSave)
{
    // One row for each button: the answer given, whether the document is gone afterwards, and what
    // its file then holds.
    struct Case
    {
        int answer;
        bool closes;
        QStringList onDisk;
    };
    const Case cases[] = {
        {FirstButtonReturn, true, {"first", "second", "more"}}, // Save
        {FirstButtonReturn + 1, false, {"first", "second"}},    // Cancel
        {FirstButtonReturn + 2, true, {"first", "second"}},     // Don't Save
    };
    // Each case gets its own file name, because the cancelled document stays open in the
    // controller and must not be found again by the next case.
    int n = 0;
    for (const Case &c : cases) {
        auto document = savedDocument(QStringLiteral("Close%1.notes").arg(n++));
        auto window = create<WindowController>();
        document->addWindowController(window);
        document->appendLine("more");
        document->undoManager()->endUndoGrouping();
        EXPECT_TRUE(window->isDocumentEdited());
        ScriptedAlerts alerts(c.answer);
        // The answer is expected to have taken effect when this returns.
        // ClosingTheLastWindowOfAnEditedDocumentAsks covers the shown window, where the question
        // is a sheet answered in a later turn.
        document->performClose();
        ASSERT_EQ(alerts.messages.size(), 1);
        EXPECT_TRUE(alerts.messages[0].contains(document->displayName()));
        // The order of the titles gives the answers in the table their meaning, so a button
        // inserted or moved changes what each row tests. The apostrophe is the typographic one.
        EXPECT_EQ(alerts.buttons, QStringList({"Save", "Cancel", "Don\u2019t Save"}));
        // The controller looks documents up by URL, so a null result means that the document has
        // left its list.
        const bool open = controller->documentForURL(document->fileURL()) != nullptr;
        EXPECT_EQ(open, !c.closes) << c.answer;
        EXPECT_EQ(document->windowControllers().empty(), c.closes);
        EXPECT_EQ(linesOnDisk(document->fileURL().toLocalFile()), c.onDisk);
    }
    // Unedited documents close without a question.
    auto document = savedDocument("Quiet.notes");
    ScriptedAlerts alerts;
    document->performClose();
    EXPECT_TRUE(alerts.messages.isEmpty());
    EXPECT_FALSE(controller->documentForURL(document->fileURL()));
}

TEST_F(DocumentTest, ClosingAllWithSeveralEditedDocumentsOffersAReview)
{
    auto a = savedDocument("A.notes");
    auto b = savedDocument("B.notes");
    for (auto &document : {a, b}) {
        document->appendLine("x");
        document->undoManager()->endUndoGrouping();
    }
    {
        ScriptedAlerts alerts(FirstButtonReturn + 1); // Cancel
        // The result starts as the opposite of what is expected, here and in the second half, so a
        // completion that is not called fails the check.
        bool result = true;
        controller->closeAllDocuments([&](bool closed) { result = closed; });
        EXPECT_FALSE(result);
        EXPECT_EQ(controller->documents().size(), 2u);
        EXPECT_EQ(alerts.buttons,
                  QStringList({"Review Changes\u2026", "Cancel", "Discard Changes"}));
    }
    ScriptedAlerts alerts(FirstButtonReturn); // Review, then Save for each
    bool result = false;
    controller->closeAllDocuments([&](bool closed) { result = closed; });
    EXPECT_TRUE(result);
    EXPECT_TRUE(controller->documents().empty());
    // One alert asks about reviewing, then one asks about each of the two documents. The same
    // first button answers all three: Review Changes, then Save twice.
    EXPECT_EQ(alerts.messages.size(), 3);
    EXPECT_EQ(linesOnDisk(folder + "/B.notes").last(), "x");
}

TEST_F(DocumentTest, AnEditedDocumentAutosavesAfterTheDelay)
{
    auto document = savedDocument();
    // Set after the document is saved and before it is edited, so the short delay covers just the
    // change below.
    Document::setAutosavingDelay(0.05);
    document->appendLine("later");
    document->undoManager()->endUndoGrouping();
    EXPECT_TRUE(document->autosavedContentsFileURL().isEmpty());
    QElapsedTimer timer;
    timer.start();
    while (document->hasUnautosavedChanges() && timer.elapsed() < 5000)
        testsupport::spinEventLoop(10);
    ASSERT_FALSE(document->hasUnautosavedChanges());
    const QString copy = document->autosavedContentsFileURL().toLocalFile();
    EXPECT_TRUE(copy.startsWith(Document::autosaveFolder()));
    EXPECT_EQ(linesOnDisk(copy).last(), "later");
    // The autosave goes to a copy in the autosave folder and not into the document's own file.
    // That is why the document remains edited although it has no changes left to autosave.
    EXPECT_EQ(linesOnDisk(document->fileURL().toLocalFile()).size(), 2) << "the file is untouched";
    EXPECT_TRUE(document->isDocumentEdited());

    // Saving makes the copy unnecessary.
    Error error;
    ASSERT_TRUE(
        document->saveToURL(document->fileURL(), NotesType, SaveOperationType::Save, &error));
    // A copy and its record, the same name with ".plist" added, belong together. If either
    // outlived a save, the next launch could find an outdated state to offer.
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(copy + ".plist"));
}

// An autosave that cannot write (a read-only state folder; for the
// superuser, who may write anywhere, a file where the folder goes) is shown
// to the user once, not at every change after it, and leaves the document
// as it was: edited, with changes not autosaved, its file untouched and no
// copy anywhere. Once the folder can be written, autosaving goes on.
TEST_F(DocumentTest, AFailingAutosaveIsShownAndLeavesTheDocumentAsItWas)
{
    auto document = savedDocument();
    const QString state = folder + "/state";
    const bool root = ::geteuid() == 0;
    if (root) {
        QFile blocker(state);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    } else {
        ASSERT_TRUE(QDir().mkpath(state));
        // Read and execute without write: the folder can be entered and listed, but nothing can be
        // created in it.
        ASSERT_TRUE(QFile::setPermissions(state, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    ScriptedAlerts alerts;
    testsupport::LogCapture log;
    Document::setAutosavingDelay(0.02);
    // Attempts are counted in the log, because after the first failure no alert shows that another
    // attempt was made. The text contains the display name, "Saved", so it depends on the file
    // name savedDocument uses by default.
    const auto waitForAttempts = [&log](qsizetype attempts) {
        return testsupport::spinUntil(
            [&] { return log.count(QStringLiteral("Autosaving Saved failed")) >= attempts; });
    };
    document->appendLine("unsaved");
    document->undoManager()->endUndoGrouping();
    ASSERT_TRUE(waitForAttempts(1)) << log.lines().join('\n').toStdString();
    ASSERT_EQ(alerts.messages.size(), 1);
    EXPECT_FALSE(alerts.messages[0].isEmpty());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->hasUnautosavedChanges());
    EXPECT_TRUE(document->autosavedContentsFileURL().isEmpty());
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(folder + "/Saved.notes"));
    EXPECT_EQ(linesOnDisk(folder + "/Saved.notes"), QStringList({"first", "second"}));

    document->appendLine("more");
    document->undoManager()->endUndoGrouping();
    // Waiting for the second logged failure is what gives the next check its value: without it,
    // one alert might just mean that no second attempt had been made.
    ASSERT_TRUE(waitForAttempts(2));
    EXPECT_EQ(alerts.messages.size(), 1) << "told once, not at every change";
    EXPECT_TRUE(document->hasUnautosavedChanges());

    // Takes away whichever obstacle was set up above: the plain file, so that a folder can be made
    // under that name, or the missing write permission.
    if (root)
        QFile::remove(state);
    else
        QFile::setPermissions(state, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
    // A new change gives autosaving a reason to run again. The copy it writes holds the earlier
    // failed changes too, since the whole document is written.
    document->appendLine("last");
    document->undoManager()->endUndoGrouping();
    QElapsedTimer timer;
    timer.start();
    while (document->hasUnautosavedChanges() && timer.elapsed() < 5000)
        testsupport::spinEventLoop(10);
    EXPECT_FALSE(document->hasUnautosavedChanges());
    EXPECT_EQ(linesOnDisk(document->autosavedContentsFileURL().toLocalFile()).last(), "last");
    // Success brings no further alert, so the count is still that of the first failure.
    EXPECT_EQ(alerts.messages.size(), 1);
}

// The other half of the crash tests: runs only in a child process that a
// test starts with the environment below.
TEST(DocumentChild, DISABLED_Run)
{
    const QString task = qEnvironmentVariable("NOTES_CHILD_TASK");
    const QString path = qEnvironmentVariable("NOTES_CHILD_PACKAGE");
    // Covers a run in which disabled tests are switched on by hand: without a task there is no
    // package to open.
    if (task.isEmpty())
        GTEST_SKIP() << "runs only as the child of a document test";
    auto controller = makeController();
    auto document = openNotes(controller, path);
    ASSERT_TRUE(document);
    document->appendLine("from the child");
    document->undoManager()->endUndoGrouping();
    Error error;
    if (task == "save") {
        // The ballast is set just before the save, so the package the parent wrote is small and
        // the one being written is large. The outcome is not checked here, as the parent means to
        // kill this process during the save.
        document->ballastFiles = 64;
        document->saveToURL(document->fileURL(), NotesType, SaveOperationType::Save, &error);
    } else if (task == "autosave-and-crash") {
        ASSERT_TRUE(document->autosaveDocument(&error))
            << error.localizedDescription().toStdString();
        // SIGKILL cannot be caught, so no destructor or exit handler runs, and the copy and its
        // record stay on disk as a crash would leave them.
        std::raise(SIGKILL);
    } else if (task == "autosave-then-asked-to-end") {
        // Autosaved before the request came: the copy is up to date.
        ASSERT_TRUE(document->autosaveDocument(&error))
            << error.localizedDescription().toStdString();
        // With nothing new to write, this still has to mark the existing copy as kept at a request
        // to end. The parent test recognises that by the different wording of the alert at the
        // next launch.
        ASSERT_TRUE(keepChangesAtRequestToEnd(*document, &error))
            << error.localizedDescription().toStdString();
        std::raise(SIGKILL);
    }
}

QProcess *startChild(const QString &task, const QString &package, const QString &state)
{
    // The caller owns the returned process; the tests put it into a unique_ptr at once.
    auto *process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NOTES_CHILD_TASK", task);
    environment.insert("NOTES_CHILD_PACKAGE", package);
    environment.insert("XDG_STATE_HOME", state);
    environment.insert("SORVINA_KEEP_XDG", "1");
    process->setProcessEnvironment(environment);
    // Sends the child's error output to the parent's, so that messages from the child show up in
    // the same test log.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same test program. Its test has a DISABLED_ prefix, so the filter alone
    // would not run it; the other option is needed too.
    process->start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=DocumentChild.DISABLED_Run"});
    EXPECT_TRUE(process->waitForStarted());
    return process;
}

TEST_F(DocumentTest, ASaveKilledHalfwayLeavesThePreviousPackageIntact)
{
    savedDocument("Killed.notes");
    const QString path = folder + "/Killed.notes";
    std::unique_ptr<QProcess> child(startChild("save", path, folder + "/state"));
    // Kill the child once it is writing the new package beside the old one.
    QElapsedTimer timer;
    timer.start();
    QString beside;
    // Ends when the new package has been seen, when a minute has passed or when the child is no
    // longer running; the last two leave the path empty for the check below.
    while (beside.isEmpty() && timer.elapsed() < 60000 && child->state() == QProcess::Running) {
        // The package being written has a name that starts with a dot, so it is found only with
        // the Hidden filter.
        const QStringList entries =
            QDir(folder).entryList({".Killed.notes.saving-*"}, QDir::Dirs | QDir::Hidden);
        // The count includes the entries "." and "..", so more than 4 means at least three ballast
        // files are there. With 64 to write, the save is then under way but still far from done.
        if (!entries.isEmpty() && QDir(folder + "/" + entries[0] + "/Ballast").count() > 4)
            beside = folder + "/" + entries[0];
        else
            QThread::usleep(200);
    }
    ASSERT_FALSE(beside.isEmpty()) << "the child never started writing";
    ::kill(pid_t(child->processId()), SIGKILL);
    child->waitForFinished();
    EXPECT_EQ(child->exitStatus(), QProcess::CrashExit);
    // If the folder is gone, the child had already put the new package in place before the signal
    // took effect. There is then no half-written save to examine, so the test is skipped and not
    // failed.
    if (!QFileInfo::exists(beside))
        GTEST_SKIP() << "the save finished before the signal arrived";

    // The new package is written beside the old one and takes its place when complete, so a kill
    // during the writing leaves the old lines and no Ballast folder under the document's name.
    EXPECT_EQ(linesOnDisk(path), QStringList({"first", "second"}));
    EXPECT_FALSE(QFileInfo::exists(path + "/Ballast"));
    // What the killed save wrote goes when the program next starts (its
    // document controller is made) ...
    auto other = makeController();
    EXPECT_FALSE(QFileInfo::exists(beside)) << "left beside a recent document";
    auto reopened = openNotes(other, path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->lines, QStringList({"first", "second"}));

    // ... or, where the document is not among the recent ones, when it is
    // next saved.
    child.reset(startChild("save", path, folder + "/state"));
    // The condition also holds when the child has ended, so a save that finished early does not
    // cost the full minute; the checks after the kill sort out which of the two happened.
    const bool writing = testsupport::spinUntil(
        [&] {
            const QStringList entries =
                QDir(folder).entryList({".Killed.notes.saving-*"}, QDir::Dirs | QDir::Hidden);
            return child->state() != QProcess::Running ||
                   (!entries.isEmpty() && QDir(folder + "/" + entries[0] + "/Ballast").count() > 4);
        },
        60000);
    ::kill(pid_t(child->processId()), SIGKILL);
    child->waitForFinished();
    if (!writing || child->exitStatus() != QProcess::CrashExit ||
        QDir(folder).entryList({".Killed.notes.saving-*"}, QDir::Dirs | QDir::Hidden).isEmpty())
        GTEST_SKIP() << "the second save finished before the signal arrived";
    reopened->appendLine("third");
    Error error;
    ASSERT_TRUE(
        reopened->saveToURL(reopened->fileURL(), NotesType, SaveOperationType::Save, &error));
    EXPECT_EQ(linesOnDisk(path), QStringList({"first", "second", "third"}));
    // Packages that were replaced are removed in the background, so the folder can be checked for
    // leftovers once that work is done.
    platform::waitUntilReplacedPackagesAreRemoved();
    EXPECT_TRUE(QDir(folder)
                    .entryList({".Killed.notes.saving-*"}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}

TEST_F(DocumentTest, AfterACrashTheNextLaunchOffersTheAutosavedState)
{
    savedDocument("Crashed.notes");
    const QString path = folder + "/Crashed.notes";
    std::unique_ptr<QProcess> child(startChild("autosave-and-crash", path, folder + "/state"));
    ASSERT_TRUE(child->waitForFinished(60000));
    ASSERT_EQ(child->exitStatus(), QProcess::CrashExit);
    // Makes sure that the child got as far as leaving a copy, so that a failure below points to
    // the restoring and not to the child.
    ASSERT_EQ(DocumentController::autosavedDocumentsFromEarlierRuns().size(), 1u);

    auto relaunched = makeController();
    ScriptedAlerts alerts(FirstButtonReturn); // Restore
    const auto restored = relaunched->restoreAutosavedDocuments();
    ASSERT_EQ(alerts.messages.size(), 1);
    EXPECT_TRUE(alerts.messages[0].contains("Crashed"));
    EXPECT_EQ(alerts.buttons, QStringList({"Restore", "Discard"}));
    ASSERT_EQ(restored.size(), 1u);
    auto document = std::dynamic_pointer_cast<NotesDocument>(restored[0]);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->lines, QStringList({"first", "second", "from the child"}));
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(path));
    // The restored lines are not in the document's file yet, so the document must ask to be saved
    // although nobody has edited it since it was opened.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(linesOnDisk(path).size(), 2) << "the file itself is as last saved";

    // Saving puts the restored state into the file and clears the copy.
    Error error;
    ASSERT_TRUE(
        document->saveToURL(document->fileURL(), NotesType, SaveOperationType::Save, &error));
    EXPECT_EQ(linesOnDisk(path).last(), "from the child");
    // The child's copy and record have served their purpose once the file holds the same lines;
    // left behind, they would be offered again at the following launch.
    EXPECT_TRUE(DocumentController::autosavedDocumentsFromEarlierRuns().empty());
}

// A program asked to end (a logout) keeps the changes; the next launch
// offers them back saying so, not as lost in a crash.
TEST_F(DocumentTest, ChangesKeptAtARequestToEndAreOfferedAsKept)
{
    savedDocument("LoggedOut.notes");
    const QString path = folder + "/LoggedOut.notes";
    std::unique_ptr<QProcess> child(
        startChild("autosave-then-asked-to-end", path, folder + "/state"));
    ASSERT_TRUE(child->waitForFinished(60000));
    ASSERT_EQ(DocumentController::autosavedDocumentsFromEarlierRuns().size(), 1u);
    ScriptedAlerts alerts(FirstButtonReturn); // Restore
    const auto restored = makeController()->restoreAutosavedDocuments();
    ASSERT_EQ(alerts.messages.size(), 1);
    // The start of the message is what tells this case from a crash. In both cases the child
    // killed itself in the same way, so the difference can come only from what
    // keepChangesAtRequestToEnd left on disk.
    EXPECT_TRUE(alerts.messages[0].startsWith("Sorvina was asked to end while the document"))
        << alerts.messages[0].toStdString();
    EXPECT_TRUE(alerts.messages[0].contains("LoggedOut"));
    ASSERT_EQ(restored.size(), 1u);
    auto document = std::dynamic_pointer_cast<NotesDocument>(restored[0]);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->lines.last(), "from the child");
}

TEST_F(DocumentTest, DiscardingAnAutosavedStateDeletesIt)
{
    savedDocument("Discarded.notes");
    std::unique_ptr<QProcess> child(
        startChild("autosave-and-crash", folder + "/Discarded.notes", folder + "/state"));
    ASSERT_TRUE(child->waitForFinished(60000));
    // The second button is Discard, as the titles checked in
    // AfterACrashTheNextLaunchOffersTheAutosavedState show.
    ScriptedAlerts alerts(FirstButtonReturn + 1);
    EXPECT_TRUE(makeController()->restoreAutosavedDocuments().empty());
    EXPECT_TRUE(DocumentController::autosavedDocumentsFromEarlierRuns().empty());
    // An empty folder shows that the copy has gone as well as its record; the list checked above
    // might be empty with the copy still there.
    EXPECT_TRUE(QDir(Document::autosaveFolder()).isEmpty());
}

TEST_F(DocumentTest, DocumentsThatAllowItAreReadOnAWorkerThread)
{
    // Write a package of the concurrent type by hand.
    QDir().mkpath(folder + "/Worker.cnotes");
    QFile lines(folder + "/Worker.cnotes/Lines.txt");
    ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
    lines.write("one\ntwo");
    lines.close();
    // The package was made without a document, so its type has to come from what is on disk, where
    // the "cnotes" extension belongs to the concurrent type.
    EXPECT_EQ(
        controller->typeForContentsOfURL(QUrl::fromLocalFile(folder + "/Worker.cnotes"), nullptr),
        ConcurrentNotesType);
    EXPECT_EQ(controller->defaultType(), NotesType) << "the first editor type";

    DocumentPtr opened;
    QThread *completedOn = nullptr;
    controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(folder + "/Worker.cnotes"), false,
                                              [&](const DocumentPtr &d, bool, const Error &) {
                                                  opened = d;
                                                  completedOn = QThread::currentThread();
                                              });
    QElapsedTimer timer;
    timer.start();
    while (!opened && timer.elapsed() < 10000)
        testsupport::spinEventLoop(5);
    auto notes = std::dynamic_pointer_cast<ConcurrentNotesDocument>(opened);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->lines, QStringList({"one", "two"}));
    // Read on one thread, completed on another: the reading may leave the main thread, but the
    // completion has to come back to it, since callers go on to use windows and other interface
    // objects there.
    EXPECT_NE(notes->readOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(completedOn, QCoreApplication::instance()->thread());
}

TEST_F(DocumentTest, ErrorsArePresentedOnTheMainThread)
{
    auto document = savedDocument();
    QThread *shownOn = nullptr;
    QString shown;
    auto previous = Alert::setModalHandler([&](const Alert &alert) {
        shownOn = QThread::currentThread();
        shown = alert.messageText();
        return FirstButtonReturn;
    });
    // The lambda holds its own reference to the document, which keeps it alive for as long as the
    // worker needs it.
    std::thread worker([document] {
        document->presentError(Error::withDescription(PlatformErrorDomain, FileWriteUnknownError,
                                                      "The disk is full."));
    });
    // The main thread is blocked here and runs no events. A presentError that waited for the alert
    // to be answered would hang at this point, so the test also shows that it hands the error over
    // and returns.
    worker.join();
    QElapsedTimer timer;
    timer.start();
    while (!shownOn && timer.elapsed() < 5000)
        testsupport::spinEventLoop(5);
    Alert::setModalHandler(previous);
    EXPECT_EQ(shownOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(shown, "The disk is full.");
}

TEST_F(DocumentTest, TheControllersAlertSaysWhatWasFoundWrong)
{
    // A document that cannot be opened is reported by the controller: the
    // alert tells why, not only that it failed.
    auto controller = create<DocumentController>();
    QString message, informative;
    auto previous = Alert::setModalHandler([&](const Alert &alert) {
        message = alert.messageText();
        informative = alert.informativeText();
        return FirstButtonReturn;
    });
    controller->presentError(Error(
        PlatformErrorDomain, FileReadCorruptFileError,
        {{LocalizedDescriptionKey, QStringLiteral("The document could not be opened because it "
                                                  "is damaged.")},
         {LocalizedFailureReasonKey, QStringLiteral("The package has no Contents folder.")},
         {LocalizedRecoverySuggestionKey, QStringLiteral("Open a copy from a backup.")}}));
    Alert::setModalHandler(previous);
    EXPECT_EQ(message, "The document could not be opened because it is damaged.");
    // The informative text is the failure reason and the recovery suggestion joined by a space,
    // while the description becomes the message.
    EXPECT_EQ(informative, "The package has no Contents folder. Open a copy from a backup.");
}

TEST_F(DocumentTest, ClosingWaitsForTheDocumentsOperations)
{
    auto document = savedDocument();
    // Atomic, because the queue's thread sets it and the test's thread reads it.
    std::atomic<bool> finished = false;
    document->operationQueue().addOperation([&finished] {
        QThread::msleep(100);
        finished = true;
    });
    // Saved in place: the package replaced is gone once the document is closed.
    document->appendLine("third");
    Error error;
    ASSERT_TRUE(
        document->saveToURL(document->fileURL(), NotesType, SaveOperationType::Save, &error));
    document->close();
    // Checked right after close, with no spinning in between: close itself has to wait for the 100
    // ms operation.
    EXPECT_TRUE(finished);
    EXPECT_FALSE(controller->documentForURL(document->fileURL()));
    EXPECT_EQ(QDir(folder).entryList({".Saved.notes.saving-*"}, QDir::AllEntries | QDir::Hidden),
              QStringList());
    EXPECT_EQ(linesOnDisk(folder + "/Saved.notes"), QStringList({"first", "second", "third"}));
}

TEST_F(DocumentTest, SavingOverAFileChangedElsewhereAsksFirst)
{
    auto document = savedDocument("Shared.notes");
    const QString path = folder + "/Shared.notes";
    // Another program writes the file a minute later.
    const QDateTime later = QFileInfo(path).lastModified().addSecs(60);
    QFile file(path + "/Lines.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("theirs");
    file.close();
    // Sets the time of the package folder itself. Rewriting a file that already exists in a folder
    // does not change the folder's own time, and a write this soon after the save might carry the
    // same second; 60 seconds ahead leaves no doubt.
    const struct timeval times[2] = {{time_t(later.toSecsSinceEpoch()), 0},
                                     {time_t(later.toSecsSinceEpoch()), 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
    document->appendLine("mine");
    document->undoManager()->endUndoGrouping();
    {
        ScriptedAlerts alerts(FirstButtonReturn + 1); // Cancel
        document->saveDocument();
        ASSERT_EQ(alerts.messages.size(), 1);
        EXPECT_TRUE(alerts.messages[0].contains("changed by another application"));
        EXPECT_EQ(alerts.buttons, QStringList({"Save Anyway", "Cancel"}));
        // Cancelling must keep the other program's text on disk and the document's own change in
        // memory.
        EXPECT_EQ(linesOnDisk(path), QStringList({"theirs"}));
        EXPECT_TRUE(document->isDocumentEdited());
    }
    ScriptedAlerts alerts(FirstButtonReturn); // Save Anyway
    document->saveDocument();
    EXPECT_EQ(linesOnDisk(path).last(), "mine");
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentTest, RecentDocumentsAreNewestFirstAndLimited)
{
    // Saving a document puts it on the recent list, so the list is emptied to make the expected
    // order depend on this test alone.
    controller->clearRecentDocuments();
    for (int i = 0; i < 12; ++i)
        controller->noteNewRecentDocumentURL(
            QUrl::fromLocalFile(QStringLiteral("/tmp/%1.notes").arg(i)));
    // After the loop the list is 11 down to 2, ten entries, with 0 and 1 pushed out. Noting 5
    // again moves it to the front and adds no entry: 5, 11, 10, 9, 8, 7, 6, 4, 3, 2.
    controller->noteNewRecentDocumentURL(QUrl::fromLocalFile("/tmp/5.notes"));
    const QList<QUrl> recent = controller->recentDocumentURLs();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent[0], QUrl::fromLocalFile("/tmp/5.notes"));
    EXPECT_EQ(recent[1], QUrl::fromLocalFile("/tmp/11.notes"));
    EXPECT_FALSE(recent.contains(QUrl::fromLocalFile("/tmp/1.notes")));
    EXPECT_EQ(recent.count(QUrl::fromLocalFile("/tmp/5.notes")), 1);
}

TEST_F(DocumentTest, TheSavePanelAsksBeforeReplacingAPackage)
{
    savedDocument("Taken.notes");
    SavePanel panel;
    panel.setAllowedContentTypes({NotesType});
    panel.setDirectoryURL(QUrl::fromLocalFile(folder));
    // Given without the extension. The panel has to ask about "Taken.notes", the name it would
    // save under, and not about "Taken", which does not exist.
    panel.setNameFieldStringValue("Taken");
    QStringList asked;
    // The handler gives this answer and then changes it, so the first question is cancelled and
    // the second accepted.
    int answer = FirstButtonReturn + 1; // Cancel first, then Replace
    auto previous = Alert::setModalHandler([&](const Alert &alert) {
        asked << alert.messageText();
        const int given = answer;
        answer = FirstButtonReturn;
        return given;
    });
    // Finds the button by its role and not by its label, which may differ with language or
    // platform.
    const auto clickSave = [&panel] {
        auto *buttons = panel.dialog()->findChild<QDialogButtonBox *>();
        for (QAbstractButton *button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click();
    };
    QObject timerScope; // the timer ends with this scope, never after its locals
    // Set up before runModal, which blocks: the timer fires inside the panel's own event loop,
    // where the dialog is open and can be clicked.
    QTimer::singleShot(200, &timerScope, [&] {
        // If the clicks do not close the panel, it is rejected after five seconds, so runModal
        // returns and the test fails instead of hanging.
        QTimer::singleShot(5000, panel.dialog(), [&panel] { panel.dialog()->reject(); });
        clickSave();
        EXPECT_TRUE(panel.dialog()->isVisible()) << "cancelled: the panel stays";
        clickSave();
    });
    const long response = panel.runModal();
    Alert::setModalHandler(previous);
    EXPECT_EQ(response, ModalResponseOK);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked.value(0).contains("Taken.notes"));
    EXPECT_EQ(panel.url(), QUrl::fromLocalFile(folder + "/Taken.notes"));
}

TEST_F(DocumentTest, TheOpenPanelChoosesAPackageAsOneFile)
{
    savedDocument("Package.notes");
    // The user types the package's name and presses Open, or steps into the
    // package (a double click does that).
    const std::function<void(QFileDialog *)> gestures[] = {
        [](QFileDialog *dialog) {
            // "fileNameEdit" is the object name Qt gives the name field in its own file dialog; a
            // native dialog has no such child, so the test needs Qt's dialog.
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_TRUE(name);
            name->setText("Package.notes");
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            ASSERT_TRUE(buttons);
            for (QAbstractButton *button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    button->click();
        },
        [](QFileDialog *dialog) {
            QAbstractItemView *view = dialog->findChild<QAbstractItemView *>("treeView");
            ASSERT_TRUE(view && view->isVisible());
            QModelIndex package;
            QElapsedTimer timer;
            timer.start();
            // Qt's file system model fills in a folder in the background, so the row may not be
            // there when the dialog appears; it is looked for again every 20 ms for up to three
            // seconds.
            while (!package.isValid() && timer.elapsed() < 3000) {
                QTest::qWait(20);
                // Asks for one exact match on the displayed name, starting from the first row
                // below the folder the view shows.
                const QModelIndexList found =
                    view->model()->match(view->model()->index(0, 0, view->rootIndex()),
                                         Qt::DisplayRole, "Package.notes", 1, Qt::MatchExactly);
                if (!found.isEmpty())
                    package = found.first();
            }
            ASSERT_TRUE(package.isValid());
            const QPoint at = view->visualRect(package).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            // A package is a folder on disk, and a double click on a folder normally enters it.
            // The panel must take the click as choosing the package, so that both gestures end
            // with the same single URL.
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        },
    };
    for (const auto &gesture : gestures) {
        OpenPanel panel;
        panel.setAllowedContentTypes({NotesType});
        panel.setDirectoryURL(QUrl::fromLocalFile(folder));
        QObject timerScope2; // the timer ends with this scope, never after its locals
        QTimer::singleShot(200, &timerScope2, [&] {
            QFileDialog *dialog = panel.dialog();
            QTimer::singleShot(5000, dialog, [dialog] { dialog->reject(); });
            gesture(dialog);
        });
        ASSERT_EQ(panel.runModal(), ModalResponseOK);
        EXPECT_EQ(panel.urls(), QList<QUrl>({QUrl::fromLocalFile(folder + "/Package.notes")}));
    }
}

TEST_F(DocumentTest, AnUntitledDocumentIsSavedThroughThePanel)
{
    Error error;
    auto first = controller->openUntitledDocumentAndDisplay(false, &error);
    auto second = std::dynamic_pointer_cast<NotesDocument>(
        controller->openUntitledDocumentAndDisplay(false, &error));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->displayName(), "Untitled");
    EXPECT_EQ(second->displayName(), "Untitled 2");
    second->appendLine("new");
    second->undoManager()->endUndoGrouping();

    QObject timerScope3; // the timer ends with this scope, never after its locals
    QTimer::singleShot(200, &timerScope3, [&] {
        // The document makes this panel itself, so the test holds no pointer to it and finds it as
        // the active modal window.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        QTimer::singleShot(5000, dialog, [dialog] { dialog->reject(); });
        auto *accessory = dialog->findChild<QLineEdit *>();
        bool hasAccessory = false;
        // The dialog has a name field of its own besides the accessory, so the one sought is
        // recognised by the text NotesDocument::prepareSavePanel gave it.
        for (auto *edit : dialog->findChildren<QLineEdit *>())
            hasAccessory = hasAccessory || edit->text() == "notes accessory";
        EXPECT_TRUE(accessory && hasAccessory);
        dialog->setDirectory(folder);
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_TRUE(name);
        name->setText("Fresh");
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        for (QAbstractButton *button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click();
    });
    bool saved = false;
    // Returns after the panel's event loop has ended, so the flag is set by the time it is
    // checked. Nothing was typed after "Fresh", so the extension in the URL below comes from the
    // document's type.
    second->saveDocumentWithCompletion([&](bool done) { saved = done; });
    EXPECT_TRUE(saved);
    EXPECT_EQ(second->fileURL(), QUrl::fromLocalFile(folder + "/Fresh.notes"));
    EXPECT_EQ(second->displayName(), "Fresh");
    EXPECT_EQ(linesOnDisk(folder + "/Fresh.notes"), QStringList({"new"}));
    EXPECT_FALSE(second->isDocumentEdited());
}

TEST_F(DocumentTest, AnAutosavedUntitledDocumentComesBackUntitled)
{
    Error error;
    auto untitled = std::dynamic_pointer_cast<NotesDocument>(
        controller->openUntitledDocumentAndDisplay(false, &error));
    ASSERT_TRUE(untitled);
    untitled->appendLine("draft");
    untitled->undoManager()->endUndoGrouping();
    ASSERT_TRUE(untitled->autosaveDocument(&error)) << error.localizedDescription().toStdString();

    ScriptedAlerts alerts(FirstButtonReturn);
    // This same process wrote the copy, and the new controller still offers it. A record of
    // another program that is still running is passed over instead, as
    // OrphanedAutosaveItemsAreRemovedAtLaunch shows.
    const auto restored = makeController()->restoreAutosavedDocuments();
    ASSERT_EQ(restored.size(), 1u);
    auto document = std::dynamic_pointer_cast<NotesDocument>(restored[0]);
    ASSERT_TRUE(document);
    // The document was read from a copy in the autosave folder, but that path must not become its
    // file; a later save then still has to ask for a place.
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_EQ(document->displayName(), "Untitled");
    EXPECT_EQ(document->lines, QStringList({"draft"}));
    EXPECT_TRUE(document->isDocumentEdited());
    document->close();
    EXPECT_TRUE(DocumentController::autosavedDocumentsFromEarlierRuns().empty())
        << "closing a restored document removes its copy";
}

// A document shown in a real window.

struct Item : UserInterfaceItem
{
    explicit Item(QString name) : name(std::move(name)) {}
    // Validation asks an item for its action, so a name such as "revertDocumentToSaved:" is enough
    // to test a menu command without building a menu.
    QString action() const override { return name; }
    QString name;
};

TEST_F(DocumentTest, ItsWindowShowsTheNameAndTheEditedStateAndCarriesItsActions)
{
    auto document = savedDocument("Shown.notes");
    auto app = Application::sharedApplication();
    const WindowPtr window = shownWindowOf(document);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Shown");
    EXPECT_EQ(window->representedFilename(), folder + "/Shown.notes");
    EXPECT_FALSE(window->isDocumentEdited());

    // The window's undo manager is the document's: undoing through the
    // window clears the edited dot.
    document->appendLine("typed");
    document->undoManager()->endUndoGrouping();
    EXPECT_TRUE(window->isDocumentEdited());
    EXPECT_EQ(window->undoManager(), document->undoManager());
    // Reverting makes sense only with changes to throw away, so the action is valid here and
    // invalid again once the change is undone.
    EXPECT_TRUE(app->validateItem(Item("revertDocumentToSaved:")));
    window->undo(nullptr);
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_FALSE(app->validateItem(Item("revertDocumentToSaved:")));

    // A nil-targeted Save reaches the document behind the key window.
    document->appendLine("saved by action");
    document->undoManager()->endUndoGrouping();
    // With no target given, the action is looked for along the responders of the key window and
    // from there in its document, so the document need not be named.
    EXPECT_TRUE(app->sendAction("saveDocument:", nullptr, nullptr));
    EXPECT_EQ(linesOnDisk(folder + "/Shown.notes").last(), "saved by action");
    EXPECT_FALSE(window->isDocumentEdited());
    document->close();
    EXPECT_FALSE(window->isVisible());
}

// Typing comes in runs that are one undo step each. A save or an autosave in
// the middle of a run ends its step, so that what is typed after it is a
// change the document knows of: edited again after a save, due for the next
// autosave after one (else a crash or a logout loses it), and undo goes back
// to the saved text first.
TEST_F(DocumentTest, TypingAfterASaveOrAnAutosaveIsAChangeOfItsOwn)
{
    auto document = savedDocument("Typed.notes");
    const WindowPtr window = shownWindowOf(document);
    ASSERT_TRUE(window);
    auto view = create<TextView>(Rect(0, 0, 300, 200));
    window->setContentView(view);
    // Key presses are delivered to the view below, but its undo steps count for the document only
    // because view and window share one undo manager, which is checked before any typing.
    window->makeFirstResponder(view);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->undoManager(), document->undoManager());
    // Each key is its own event, as when a user types, well within the
    // pause that ends a run.
    auto type = [&](const QString &text) {
        for (const QChar c : text) {
            QTest::keyClicks(view->widget(), QString(c));
            QCoreApplication::processEvents();
        }
    };
    type("ab");
    // No group is closed by hand in this test: the document has to count a run of typing as a
    // change while the run is still open.
    EXPECT_TRUE(document->isDocumentEdited());
    Error error;
    ASSERT_TRUE(document->autosaveDocument(&error)) << error.localizedDescription().toStdString();
    EXPECT_FALSE(document->hasUnautosavedChanges());
    type("cd");
    EXPECT_TRUE(document->hasUnautosavedChanges()) << "typing after an autosave is in no copy";
    ASSERT_TRUE(
        document->saveToURL(document->fileURL(), NotesType, SaveOperationType::Save, &error))
        << error.localizedDescription().toStdString();
    EXPECT_FALSE(document->isDocumentEdited());
    type("ef");
    EXPECT_TRUE(document->isDocumentEdited()) << "typing after a save is a change";
    EXPECT_EQ(view->string(), "abcdef");
    // The autosave and the save have split the typing into three steps, "ab", "cd" and "ef". The
    // file was saved at "abcd", so undoing one step must reach exactly that text. Had the run gone
    // on through the save, one undo would have taken more than "ef".
    window->undo(nullptr);
    EXPECT_EQ(view->string(), "abcd");
    EXPECT_FALSE(document->isDocumentEdited()) << "one undo goes back to the saved text";
    document->close();
}

TEST_F(DocumentTest, AControllerMadeWithAWindowIsItsControllerAndDelegate)
{
    auto app = Application::sharedApplication();
    auto document = savedDocument("Given.notes");
    const WindowPtr window =
        create<Window>(Rect(100, 100, 400, 300), TitledWindowMask | ClosableWindowMask);
    // Hides the fixture's member of the same name in this test, which is why the document
    // controller is reached through this-> at the end.
    auto controller = create<WindowController>(window);
    EXPECT_EQ(window->windowController(), controller);
    EXPECT_EQ(window->delegate(), controller.get());
    document->addWindowController(controller);
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(window->title(), "Given");
    controller->showWindow(nullptr);
    // An action without a target starts from the key window, and a window becomes key some time
    // after it is shown, so sending it at once might miss the document.
    ASSERT_TRUE(testsupport::spinUntil([&] { return app->keyWindow() == window; }));

    // A nil-targeted action from the window reaches the document behind it.
    document->appendLine("saved through the window");
    document->undoManager()->endUndoGrouping();
    EXPECT_TRUE(window->isDocumentEdited());
    EXPECT_TRUE(app->sendAction("saveDocument:", nullptr, nullptr));
    EXPECT_EQ(linesOnDisk(folder + "/Given.notes").last(), "saved through the window");
    EXPECT_FALSE(window->isDocumentEdited());

    // Closing the window asks the document (should-close) and closes it
    // (will-close).
    document->appendLine("unsaved");
    document->undoManager()->endUndoGrouping();
    ScriptedAlerts alerts(FirstButtonReturn + 2); // Don't Save
    window->performClose(nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(alerts.messages.size(), 1);
    EXPECT_FALSE(controller->document());
    EXPECT_FALSE(this->controller->documentForURL(document->fileURL()));
}

// Counts the windows it is told of as loaded; it either sets the window it
// makes itself or leaves it for the base class to take.
class LoadCountingWindowController : public WindowController
{
    PLATFORM_OBJECT(LoadCountingWindowController, WindowController)

    LoadCountingWindowController() = default;
    explicit LoadCountingWindowController(const WindowPtr &window) : WindowController(window) {}

    // Chooses between two ways for a subclass to load: true calls setWindow from loadWindow, false
    // goes through the base class's loadWindow. Both must lead to one report.
    bool setsItsOwnWindow = true;
    // Counted apart from loadedWindows, because a window given from outside is reported as loaded
    // without loadWindow being called.
    int loads = 0;
    // Plain pointers for comparing identity; the tests hold the windows through their own shared
    // pointers while they compare.
    QList<Window *> loadedWindows;

    void loadWindow() override
    {
        ++loads;
        const WindowPtr made = create<Window>(Rect(0, 0, 200, 100), TitledWindowMask);
        if (setsItsOwnWindow)
            setWindow(made);
        else
            WindowController::loadWindow();
    }
    void windowDidLoad() override
    {
        WindowController::windowDidLoad();
        // The window is fully linked when it is reported.
        EXPECT_EQ(window()->windowController().get(), this);
        loadedWindows.append(window().get());
    }
};
PLATFORM_DEFINE_CLASS(LoadCountingWindowController, [](Class &) {})

TEST(WindowLoading, EachWindowIsReportedLoadedOnce)
{
    for (const bool setsItsOwnWindow : {true, false}) {
        SCOPED_TRACE(setsItsOwnWindow ? "loadWindow sets the window" : "loadWindow makes it");
        auto controller = create<LoadCountingWindowController>();
        controller->setsItsOwnWindow = setsItsOwnWindow;
        // The window is made on this first request. The second request below has to return the
        // same window and leave the load count at one.
        const WindowPtr window = controller->window();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowController(), controller);
        EXPECT_EQ(window->delegate(), controller.get());
        EXPECT_EQ(controller->window(), window);
        EXPECT_EQ(controller->loads, 1);
        EXPECT_EQ(controller->loadedWindows, QList<Window *>{window.get()});

        // Setting the same window again reports nothing new; another window
        // is reported once.
        controller->setWindow(window);
        EXPECT_EQ(controller->loadedWindows.size(), 1);
        const WindowPtr other = create<Window>(Rect(0, 0, 200, 100), TitledWindowMask);
        controller->setWindow(other);
        EXPECT_EQ(controller->loadedWindows, (QList<Window *>{window.get(), other.get()}));
        // The window that was replaced must let go of the controller; otherwise closing the old
        // window would still be reported to it.
        EXPECT_EQ(window->delegate(), nullptr);
    }

    // A window given at construction is reported once and never loaded.
    const WindowPtr given = create<Window>(Rect(0, 0, 200, 100), TitledWindowMask);
    auto controller = create<LoadCountingWindowController>(given);
    EXPECT_EQ(controller->window(), given);
    EXPECT_EQ(controller->loads, 0);
    EXPECT_EQ(controller->loadedWindows, QList<Window *>{given.get()});
}

TEST_F(DocumentTest, ClosingTheLastWindowOfAnEditedDocumentAsks)
{
    Application::sharedApplication();
    auto document = savedDocument("Windowed.notes");
    auto controller = create<WindowController>();
    document->addWindowController(controller);
    document->showWindows();
    const WindowPtr window = controller->window();
    document->appendLine("unsaved");
    document->undoManager()->endUndoGrouping();
    {
        ScriptedAlerts alerts(FirstButtonReturn + 1); // Cancel
        window->performClose(nullptr);
        // The window is visible, so the question comes as a sheet and performClose returns before
        // it is answered. The spinning that follows lets the scripted answer through.
        EXPECT_TRUE(alerts.messages.isEmpty()) << "a sheet on the window answers later";
        testsupport::spinEventLoop(50);
        EXPECT_EQ(alerts.messages.size(), 1);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(controller->document());
    }
    ScriptedAlerts alerts(FirstButtonReturn + 2); // Don't Save
    window->performClose(nullptr);
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(controller->document());
    EXPECT_FALSE(this->controller->documentForURL(document->fileURL()));
    // Don't Save closes the window, but the file keeps the two lines from savedDocument.
    EXPECT_EQ(linesOnDisk(folder + "/Windowed.notes").size(), 2);
}

TEST_F(DocumentTest, TheSavePanelShowsItsAccessoryAndAddsTheExtension)
{
    auto document = savedDocument("Panel.notes");
    SavePanel panel;
    panel.setAllowedContentTypes({NotesType});
    panel.setDirectoryURL(QUrl::fromLocalFile(folder));
    auto *accessory = new QLineEdit("accessory");
    panel.setAccessoryView(accessory);
    panel.setNameFieldStringValue("Chosen");
    // When the variable is unset, no picture is taken and the test otherwise runs the same.
    QString screenshot = qEnvironmentVariable("SORVINA_SCREENSHOT_DIR");
    QObject timerScope4; // the timer ends with this scope, never after its locals
    QTimer::singleShot(200, &timerScope4, [&] {
        QFileDialog *dialog = panel.dialog();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_TRUE(accessory->isVisible());
        EXPECT_TRUE(dialog->isAncestorOf(accessory));
        // The accessory sits below the file list, as wide as the dialog's
        // content.
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        ASSERT_TRUE(buttons);
        // Both positions are converted to the dialog's coordinates, where y grows downwards, so
        // the accessory has to begin no higher than the row of buttons.
        EXPECT_GE(accessory->mapTo(dialog, QPoint(0, 0)).y(),
                  buttons->mapTo(dialog, QPoint(0, 0)).y());
        if (!screenshot.isEmpty())
            dialog->grab().save(screenshot + "/save-panel.png");
        for (QAbstractButton *button : buttons->buttons())
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                button->click();
    });
    ASSERT_EQ(panel.runModal(), ModalResponseOK);
    EXPECT_EQ(panel.url(), QUrl::fromLocalFile(folder + "/Chosen.notes"));
    EXPECT_EQ(panel.selectedContentType(), NotesType);

    Error error;
    ASSERT_TRUE(document->saveToURL(panel.url(), panel.selectedContentType(),
                                    SaveOperationType::SaveAs, &error));
    EXPECT_EQ(document->displayName(), "Chosen");
}

} // namespace

namespace {

const QString WindowedNotesType = QStringLiteral("org.vrn.test.windowed-notes");

// Notes shown in a window of their own.
class WindowedNotesDocument : public NotesDocument
{
    PLATFORM_OBJECT(WindowedNotesDocument, NotesDocument)
    void makeWindowControllers() override { addWindowController(create<WindowController>()); }
};
// As with the other test classes, the type entry refers to this one by its name as a string.
PLATFORM_DEFINE_CLASS(WindowedNotesDocument, [](Class &) {})

// The shared controller knows the test types (the restoration of document
// windows goes through it).
DocumentControllerPtr sharedControllerWithWindowedNotes()
{
    // Called for the types it declares; the controller it returns is not kept.
    makeController();
    TypeIdentifier::declare({WindowedNotesType, {TypePackage}, {"wnotes"}, {}, "Windowed Notes"});
    auto shared = DocumentController::sharedDocumentController();
    std::vector<DocumentType> types = shared->documentTypes();
    // The shared controller lives on from one test to the next, so the type is added the first
    // time only. The whole list is copied, extended and set again, which keeps the types that were
    // there before.
    if (!shared->documentTypeForIdentifier(WindowedNotesType)) {
        DocumentType windowed;
        windowed.name = "Windowed Notes";
        windowed.identifiers = {WindowedNotesType};
        windowed.extensions = {"wnotes"};
        windowed.className = "WindowedNotesDocument";
        windowed.isPackage = true;
        types.push_back(windowed);
        shared->setDocumentTypes(types);
    }
    return shared;
}

TEST(DocumentWindows, ADocumentWindowReopensAtItsFrameOnRelaunch)
{
    auto app = Application::sharedApplication();
    auto controller = sharedControllerWithWindowedNotes();
    const QString path = testsupport::temporaryFolder() + "/Reopened.wnotes";
    ASSERT_TRUE(QDir().mkpath(path));
    testsupport::writeFile(path + "/Lines.txt", "first\nsecond");
    const QUrl url = QUrl::fromLocalFile(path);

    Error error;
    auto document = controller->makeDocumentWithContentsOfURL(url, WindowedNotesType, &error);
    ASSERT_TRUE(document) << qPrintable(error.localizedDescription());
    // Making a document neither lists it nor shows it, so the steps that opening for a user would
    // take are done one by one: add it, make its window controllers, show the windows.
    controller->addDocument(document);
    document->makeWindowControllers();
    document->showWindows();
    auto window = document->windowControllers().front()->window();
    window->setFrame(Rect(60, 70, 420, 300));
    QCoreApplication::processEvents();
    // The frame is read back after events have run, since the window system may adjust what was
    // asked for; the reopened window is compared with what the window really had.
    const Rect frame = window->frame();
    EXPECT_TRUE(window->isRestorable());
    EXPECT_EQ(window->restorationClass(), "Document");
    // Saved while the window is still open. The document is closed afterwards, so when it appears
    // again it must have come from the saved state.
    ASSERT_TRUE(app->saveRestorableState());
    document->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(controller->documentForURL(url));

    // Relaunch: the document opens again, its window at the saved frame.
    EXPECT_GE(app->restoreWindows(), 1);
    auto reopened =
        std::dynamic_pointer_cast<WindowedNotesDocument>(controller->documentForURL(url));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->lines, (QStringList{"first", "second"}));
    ASSERT_EQ(reopened->windowControllers().size(), 1u);
    auto again = reopened->windowControllers().front()->window();
    EXPECT_TRUE(again->isVisible());
    // Only the size is compared, since the window system may decide where a window is placed.
    EXPECT_EQ(again->frame().size, frame.size);
    reopened->close();

    // A file that went away brings nothing back.
    ASSERT_TRUE(app->saveRestorableState());
    ASSERT_TRUE(QDir(path).removeRecursively());
    EXPECT_EQ(app->restoreWindows(), 0);
}

// Documents still open when the event loop is left go then, with their
// windows, while Qt still runs, rather than at the process's end.
TEST(DocumentWindows, DocumentsLeftOpenGoWithTheirWindowsAsTheEventLoopEnds)
{
    auto controller = sharedControllerWithWindowedNotes();
    const QString path = testsupport::temporaryFolder() + "/Left.wnotes";
    ASSERT_TRUE(QDir().mkpath(path));
    testsupport::writeFile(path + "/Lines.txt", "first");
    Error error;
    // Weak pointers watch the document and its window without keeping them alive. The block below
    // drops the test's own reference, so that afterwards only the application's objects hold them.
    std::weak_ptr<Document> weakDocument;
    std::weak_ptr<Window> weakWindow;
    {
        auto document = controller->makeDocumentWithContentsOfURL(QUrl::fromLocalFile(path),
                                                                  WindowedNotesType, &error);
        ASSERT_TRUE(document) << qPrintable(error.localizedDescription());
        controller->addDocument(document);
        document->makeWindowControllers();
        document->showWindows();
        weakDocument = document;
        weakWindow = document->windowControllers().front()->window();
        ASSERT_TRUE(weakWindow.lock() && weakWindow.lock()->isVisible());
    }

    // A timer of zero fires as soon as the event loop runs, so exec starts and ends at once; what
    // counts here is the clean-up as it ends.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();

    // Checked as soon as exec returns, without further events, so the documents must have been let
    // go as part of leaving the loop.
    EXPECT_TRUE(controller->documents().empty());
    EXPECT_TRUE(weakDocument.expired());
    // Its window closed with it; the application lets closed windows go
    // when it is next idle.
    const auto window = weakWindow.lock();
    EXPECT_TRUE(!window || !window->isVisible());
}

// What a crash between writing an autosaved copy and its record leaves is
// cleaned up at the next launch; a fresh copy may be another program's and
// stays, as does a record whose program still runs.
TEST(DocumentWindows, OrphanedAutosaveItemsAreRemovedAtLaunch)
{
    const QString folder = Document::autosaveFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString stale = folder + "/stale-copy.notes";
    const QString fresh = folder + "/fresh-copy.notes";
    testsupport::writeFile(stale, "left by a crash");
    testsupport::writeFile(fresh, "being recorded");
    {
        // The copy is made to look an hour old. Age is what sets it apart from the fresh one, as
        // neither of the two has a record. The file is opened for reading and writing so that its
        // contents stay and its time can be set.
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
    }
    // Writes a record with just a type and the process that is supposed to have made the copy.
    const auto record = [&](const QString &name, qint64 pid) {
        QVariantMap map{{"FileType", NotesType}, {"ProcessIdentifier", pid}};
        ASSERT_TRUE(
            PropertyList::writeFile(map, folder + "/" + name, PropertyListFormat::XML, nullptr));
    };
    // Neither record has a copy beside it. They differ in the process: 0 is to count as a program
    // that has ended, while the parent of this test process is sure to be still running.
    record("lost-copy.notes.plist", 0);
    record("running-copy.notes.plist", qint64(::getppid()));

    // Listing the copies of earlier runs also does the cleaning, so the file checks below have to
    // come after this call.
    EXPECT_TRUE(DocumentController::autosavedDocumentsFromEarlierRuns().empty());
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_FALSE(QFile::exists(folder + "/lost-copy.notes.plist"));
    EXPECT_TRUE(QFile::exists(folder + "/running-copy.notes.plist"));
    // The two items that rightly stayed are removed by hand, so that later tests or runs using
    // this folder do not meet them.
    QFile::remove(fresh);
    QFile::remove(folder + "/running-copy.notes.plist");
}

} // namespace
