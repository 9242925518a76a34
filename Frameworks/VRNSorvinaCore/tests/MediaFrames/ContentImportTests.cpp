// Content import: files, pasteboards, data and contents become new contents
// of the document's matching type off the main thread, reported on the main
// queue.

#include "MediaFrameFixtures.h"

#include "TestSupport.h"

#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"
#include "VRNSorvinaCore.h"

#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Pasteboard.h"
#include "PDF/PostScriptConverter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mediaframetests;

namespace {

// What the completion blocks leave behind. A failed import and one that has not reported both have
// a null content, so done is what tells them apart.
struct ImportResult
{
    bool done = false;
    KPLContentPtr content;
    platform::Error error;
    // Taken inside the completion block, since only there is the delivering thread the current
    // one.
    bool onMainThread = false;
};

// The operation's report, success or failure, lands in `result`.
void reportInto(KPLContentImportOperation &operation, ImportResult &result)
{
    // Both blocks keep a reference to the result, so it has to stay alive until the report has
    // come. Each replaces the whole struct, so nothing from an earlier report remains.
    operation.setCompletionBlockWithSuccess(
        [&result](KPLContentImportOperation &, const KPLContentPtr &content) {
            result = {true, content, {}, QThread::currentThread() == qApp->thread()};
        },
        [&result](KPLContentImportOperation &, const platform::Error &error) {
            result = {true, nullptr, error, QThread::currentThread() == qApp->thread()};
        });
}

// Runs the operation on a queue of its own and waits for its report.
ImportResult runImport(const std::shared_ptr<KPLContentImportOperation> &operation,
                       bool cancelAfterReading = false)
{
    ImportResult result;
    // The blocks are set before the operation starts, so that even a very quick import finds them
    // in place.
    reportInto(*operation, result);
    if (cancelAfterReading) {
        // Cancelled while it runs: the read content no longer counts.
        operation->cancel();
        // Calling main() directly does the reading on this thread although the operation is
        // already cancelled. The cancellation test depends on that: it expects the content to have
        // been read and still not reported.
        operation->main();
    } else {
        platform::OperationQueue queue;
        queue.addOperation(operation);
        // Blocks this thread until the operation has ended, but its report may still be waiting in
        // the main queue.
        operation->waitUntilFinished();
    }
    // The main queue is served only while the event loop turns, so the report comes in here. If
    // none arrives within 5 seconds, the result is returned with done still false.
    testsupport::spinUntil([&] { return result.done; }, 5000);
    return result;
}

// Gives an empty string for a missing content or type, so a failed import shows up as a type
// mismatch instead of a null access.
QString typeOf(const KPLContentPtr &content)
{
    return content && content->contentType() ? content->contentType()->typeIdentifier() : QString();
}

} // namespace

TEST(ContentImport, FilesDataAndPasteboardsBecomeContentsOfTheirType)
{
    MediaScene scene;
    const auto model = scene.document->model();
    const QByteArray png = encoded(quadrants(60, 30), "PNG");
    const QByteArray pdf = pdfOfPages({QSizeF(100, 100)}, {Qt::red});
    const QString pngFile = writeTemporary(QStringLiteral("import.png"), png);
    const QString pdfPath = writeTemporary(QStringLiteral("import.pdf"), pdf);

    struct Case
    {
        const char *name;
        std::shared_ptr<KPLContentImportOperation> operation;
        QString type;
    };
    const auto pasteboard = platform::Pasteboard::pasteboardWithName(QStringLiteral("import-test"));
    pasteboard->clearContents();
    // The PNG data is put on the pasteboard before the PDF data, so the PDF result expected below
    // does not come from the order of the entries.
    pasteboard->setData(png, platform::TypePNG);
    pasteboard->setData(pdf, platform::TypePDF);
    const auto withPDF = KPLContentImportOperation::withPasteboard(*pasteboard, model);
    // The first operation has not run yet when the pasteboard is cleared. It must therefore have
    // taken its data when it was created; reading the pasteboard only in main() would break this
    // case.
    pasteboard->clearContents();
    // The file URL travels as the UTF-8 bytes of its text form, not as a path or a picture.
    pasteboard->setData(QUrl::fromLocalFile(pngFile).toString().toUtf8(), KPLFileURLPasteboardType);
    const auto withFileURL = KPLContentImportOperation::withPasteboard(*pasteboard, model);
    const auto existing = scene.contentFromFile(KPLImageContentType, pngFile);

    // The list is built completely before the first import runs, so the operations exist side by
    // side and are then run one after the other.
    for (const Case &c :
         {Case{"PNG file",
               KPLContentImportOperation::withFileURL(QUrl::fromLocalFile(pngFile), model),
               KPLImageContentType},
          Case{"PDF file",
               KPLContentImportOperation::withFileURL(QUrl::fromLocalFile(pdfPath), model),
               KPLPDFContentType},
          Case{"PNG data", KPLContentImportOperation::withData(png, platform::TypePNG, {}, model),
               KPLImageContentType},
          // PDF data goes to the PDF type first, whatever else the pasteboard holds.
          Case{"pasteboard with PDF", withPDF, KPLPDFContentType},
          Case{"pasteboard with a file URL", withFileURL, KPLImageContentType},
          Case{"content", KPLContentImportOperation::withContent(existing, model),
               KPLImageContentType}}) {
        const ImportResult result = runImport(c.operation);
        // Without a report the remaining checks would only look at default values, so the test
        // stops here.
        ASSERT_TRUE(result.done) << c.name;
        EXPECT_TRUE(result.onMainThread) << c.name;
        EXPECT_EQ(typeOf(result.content), c.type)
            << c.name << ": " << result.error.localizedDescription().toStdString();
        EXPECT_TRUE(result.content && result.content->isValid()) << c.name;
    }
}

TEST(ContentImport, UnreadableSourcesAndCancelledImportsFail)
{
    MediaScene scene;
    const auto model = scene.document->model();
    const QString unknown = writeTemporary(QStringLiteral("notes.xyz"), "what is this");
    const auto pasteboard = platform::Pasteboard::pasteboardWithName(QStringLiteral("import-none"));
    pasteboard->clearContents();
    // The pasteboard is not empty; it holds data of a type that no content type takes.
    pasteboard->setData("<x/>", QStringLiteral("org.example.unknown"));
    struct Case
    {
        const char *name;
        std::shared_ptr<KPLContentImportOperation> operation;
    };
    // The cases fail for different reasons: a file or data without a matching type, a known type
    // with unreadable bytes, a pasteboard with nothing usable, and an operation that was given no
    // source. They have to end in the same error code, so a caller can treat them alike.
    for (const Case &c :
         {Case{"unknown file",
               KPLContentImportOperation::withFileURL(QUrl::fromLocalFile(unknown), model)},
          Case{"broken PNG data",
               KPLContentImportOperation::withData("not a png", platform::TypePNG, {}, model)},
          Case{"data of no type",
               KPLContentImportOperation::withData("x", QStringLiteral("org.example"), {}, model)},
          Case{"pasteboard of no type",
               KPLContentImportOperation::withPasteboard(*pasteboard, model)},
          Case{"nothing", std::make_shared<KPLContentImportOperation>(model)}}) {
        const ImportResult result = runImport(c.operation);
        ASSERT_TRUE(result.done) << c.name;
        EXPECT_EQ(result.content, nullptr) << c.name;
        EXPECT_EQ(result.error.code(), platform::FileReadCorruptFileError) << c.name;
    }

    const QString png =
        writeTemporary(QStringLiteral("cancelled.png"), encoded(quadrants(20, 20), "PNG"));
    const auto cancelled = KPLContentImportOperation::withFileURL(QUrl::fromLocalFile(png), model);
    const ImportResult result = runImport(cancelled, true);
    EXPECT_EQ(result.content, nullptr);
    EXPECT_EQ(result.error.domain(), VRNSorvinaCoreErrorDomain);
    EXPECT_EQ(result.error.code(), 1000);
    // The cancel shows in the report and not in the reading: the operation keeps the content it
    // has read, while the failure block is called without it.
    EXPECT_NE(cancelled->importedContent(), nullptr) << "it had read its content";
}

// The import's progress runs from unknown length to one unit done; its
// Cancel fails an import that has not run yet at once (once, on the main
// thread) and one that runs when its reading ends, without its content.
TEST(ContentImport, TheProgressFollowsTheImportAndItsCancelFailsIt)
{
    MediaScene scene;
    const auto model = scene.document->model();
    const QString png =
        writeTemporary(QStringLiteral("progress.png"), encoded(quadrants(20, 20), "PNG"));
    const QUrl url = QUrl::fromLocalFile(png);

    const auto finished = KPLContentImportOperation::withFileURL(url, model);
    // Fetched before the import runs; the same object is looked at again afterwards, so it has to
    // be the one the operation keeps up to date.
    const QORProgressPtr progress = finished->progress();
    EXPECT_TRUE(progress->isIndeterminate());
    EXPECT_TRUE(progress->isCancellable());
    const ImportResult read = runImport(finished);
    EXPECT_TRUE(read.content);
    // Before the run the length was unknown; now the total is 1 and 1 is completed, which makes
    // the progress finished.
    EXPECT_EQ(progress->totalUnitCount(), 1);
    EXPECT_EQ(progress->completedUnitCount(), 1);
    EXPECT_TRUE(progress->isFinished());

    // Cancelled while waiting in its queue: it reports at once and never
    // reads.
    const auto waiting = KPLContentImportOperation::withFileURL(url, model);
    // Counts the calls of both blocks, so that a success following the failure would be noticed as
    // well as a second failure.
    int reports = 0;
    ImportResult cancelled;
    waiting->setCompletionBlockWithSuccess(
        [&](KPLContentImportOperation &, const KPLContentPtr &content) {
            ++reports;
            cancelled = {true, content, {}, QThread::currentThread() == qApp->thread()};
        },
        [&](KPLContentImportOperation &, const platform::Error &error) {
            ++reports;
            cancelled = {true, nullptr, error, QThread::currentThread() == qApp->thread()};
        });
    // The cancel goes through the progress, not the operation, and no queue holds the operation
    // yet. The report must therefore come from the cancel itself.
    waiting->progress()->cancel();
    ASSERT_TRUE(testsupport::spinUntil([&] { return cancelled.done; }, 5000));
    EXPECT_TRUE(cancelled.onMainThread);
    EXPECT_EQ(cancelled.content, nullptr);
    EXPECT_EQ(cancelled.error.domain(), VRNSorvinaCoreErrorDomain);
    EXPECT_EQ(cancelled.error.code(), KPLContentImportOperation::CancelledError);
    platform::OperationQueue queue;
    // The operation is queued after it has already reported. It still has to finish, or
    // waitUntilFinished() would not return, but it must neither read nor report again.
    queue.addOperation(waiting);
    waiting->waitUntilFinished();
    // A second report would arrive through the main queue, so the event loop gets 50 ms to deliver
    // it. Without this the count below could be 1 merely because nobody had looked.
    testsupport::spinEventLoop(50);
    EXPECT_EQ(reports, 1);
    // Unlike an import cancelled around its reading, this one has no content at all.
    EXPECT_EQ(waiting->importedContent(), nullptr);
}

// Pasted and dropped PDF data is read as a placed file is: data that drawing
// would refuse (damaged, or a page tree naming one page twice) fails the
// import with the placing error, names the dropped file where there is one,
// and leaves the document as it was; sound data is placed and drawn.
TEST(ContentImport, PastedAndDroppedPDFDataThatCannotBeDrawnIsRefused)
{
    MediaScene scene;
    const auto model = scene.document->model();
    const QByteArray good = pdfOfPages({QSizeF(200, 100)}, {Qt::red});
    // Objects are numbered by their position: 1 is the catalog, 2 the page tree, 3 the page. Kids
    // names object 3 twice and Count says 2, so the count agrees with the list and the repetition
    // is the only thing wrong.
    const QByteArray repeated = testsupport::pdfWithObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Resources << >> >>"});
    const auto pasteboard = platform::Pasteboard::pasteboardWithName(QStringLiteral("import-pdf"));
    // The end shared by both messages; the expected text puts either "The PDF data" or the quoted
    // file name in front.
    const QString refusal =
        QStringLiteral("cannot be placed because it cannot be read as a PDF document.");
    // Half of a sound file lacks its end, where a PDF keeps its cross-reference table and trailer;
    // the garbage does not even have a PDF header.
    for (const auto &[name, bytes] :
         {std::pair{"damaged", good.left(good.size() / 2)}, std::pair{"repeated page", repeated},
          std::pair{"garbage", QByteArray(500, 'x')}}) {
        pasteboard->clearContents();
        pasteboard->setData(bytes, platform::TypePDF);
        const ImportResult pasted =
            runImport(KPLContentImportOperation::withPasteboard(*pasteboard, model));
        ASSERT_TRUE(pasted.done) << name;
        EXPECT_EQ(pasted.content, nullptr) << name;
        EXPECT_EQ(pasted.error.localizedDescription(), QStringLiteral("The PDF data ") + refusal)
            << name << ": " << pasted.error.localizedDescription().toStdString();

        // The bytes are passed in directly and this test writes no file at that path; the URL
        // serves to give the message its name.
        const ImportResult dropped = runImport(KPLContentImportOperation::withData(
            bytes, platform::TypePDF, QUrl::fromLocalFile(QStringLiteral("/tmp/Dropped.pdf")),
            model));
        ASSERT_TRUE(dropped.done) << name;
        EXPECT_EQ(dropped.content, nullptr) << name;
        EXPECT_EQ(dropped.error.localizedDescription(),
                  QStringLiteral("\u201cDropped.pdf\u201d ") + refusal)
            << name << ": " << dropped.error.localizedDescription().toStdString();
    }
    // Checked after both ways of importing have failed for every kind of bad data: there is no
    // undo step and no edited mark.
    EXPECT_FALSE(scene.document->undoManager()->canUndo());
    EXPECT_FALSE(scene.document->isDocumentEdited());

    pasteboard->clearContents();
    pasteboard->setData(good, platform::TypePDF);
    const ImportResult sound =
        runImport(KPLContentImportOperation::withPasteboard(*pasteboard, model));
    // The content is used directly below, so a failed import has to end the test here.
    ASSERT_NE(sound.content, nullptr) << sound.error.localizedDescription().toStdString();
    EXPECT_EQ(pdfHandler().PDFPageCountOfContent(sound.content.get()), 1);
    const auto frame = scene.place(sound.content, 150, 100, 200, 100);
    EXPECT_TRUE(near(drawFrames({frame}, {300, 200}, false).pixelColor(150, 100), Qt::red));
}

// A PostScript file that never ends is converted off the main thread: the run
// loop keeps turning while the interpreter runs, and the import fails once the
// time limit is reached.
TEST(ContentImport, APostScriptFileThatNeverEndsFailsWhileTheRunLoopTurns)
{
    if (platform::PostScriptConverter::ghostscriptProgram().isEmpty())
        GTEST_SKIP() << "the PostScript interpreter is not installed";
    MediaScene scene;
    // The limit is shared by every conversion in the process, so the old value is kept and put
    // back later.
    const int savedLimit = platform::PostScriptConverter::defaultTimeLimit();
    platform::PostScriptConverter::setDefaultTimeLimit(1500);
    // The loop pushes a number and pops it again, so the stack does not grow and no error ends the
    // program; only the time limit can.
    const QString endless = writeTemporary(QStringLiteral("endless.ps"), "%!PS\n{ 1 pop } loop\n");
    const auto operation = KPLContentImportOperation::withFileURL(QUrl::fromLocalFile(endless),
                                                                  scene.document->model());
    ImportResult result;
    // runImport is not used here, because its waitUntilFinished() would block the main thread and
    // the ticker could not fire.
    reportInto(*operation, result);
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    // At one tick every 50 ms, a limit of 1500 ms leaves room for about 30 turns. The 5 asked for
    // below still hold on a slow machine, but not if the thread is blocked throughout.
    ticker.start(50);
    QElapsedTimer elapsed;
    elapsed.start();
    platform::OperationQueue queue;
    queue.addOperation(operation);
    testsupport::spinUntil([&] { return result.done; }, 30000);
    ticker.stop();
    // Restored before the first ASSERT, which could leave the test early and pass the short limit
    // on to later tests.
    platform::PostScriptConverter::setDefaultTimeLimit(savedLimit);

    ASSERT_TRUE(result.done);
    EXPECT_TRUE(result.onMainThread);
    EXPECT_EQ(result.content, nullptr);
    // The alert names the file; the reason says what went wrong.
    EXPECT_TRUE(result.error.localizedDescription().contains(QStringLiteral("endless.ps")))
        << result.error.localizedDescription().toStdString();
    EXPECT_TRUE(result.error.localizedFailureReason().contains(QStringLiteral("longer than")))
        << result.error.localizedFailureReason().toStdString();
    // The clock started before the operation was queued, so a shorter time would mean that the
    // import failed for some reason other than the limit.
    EXPECT_GE(elapsed.elapsed(), 1500);
    // The main thread was never blocked for the conversion: its timer kept
    // firing while the interpreter ran.
    EXPECT_GE(turns, 5);
}
