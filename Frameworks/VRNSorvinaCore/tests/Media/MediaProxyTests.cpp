// Media proxies: identity, names, sizes, archiving, and media embedded in a
// saved document package.

#include "MediaFixtures.h"

#include "DocumentTestSupport.h"
#include "LogCapture.h"
#include "TestPictures.h"
#include "TestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/VRNDocumentMediaEntity/VRNDocumentMediaEntity.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Operation.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Pasteboard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mediatests;

namespace {

// Carries the package path from the saving test to the child process it starts. While the variable
// is unset, the reading test skips itself.
const QString PackageEnvironment = QStringLiteral("SORVINA_MEDIA_PACKAGE");
const QString DocumentType = QStringLiteral("org.vrn.sorvina.document");

// The folder is made first because callers also pass subfolders that do not exist yet, such as
// sources + "/one". mkpath makes the missing parents too and accepts a folder that is already
// there.
QString writeFileIn(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    testsupport::writeFile(path, bytes);
    return path;
}

// Expects a model with at least one page container holding at least one layer: first() must not be
// called on an empty list. The layout manager is cast without a check, so this fits only models
// laid out by a KPLPageLayoutManager.
KPLPageContainerLayerRepresentationPtr firstLayer(const KPLDoc &model)
{
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model.layoutPageManager());
    return layout->pageContainerRepresentations()
        .first()
        ->pageContainer()
        ->containerLayerRepresentationsOfDocumentLayers()
        .first();
}

// The media of the frames of the first layer, back to front.
QList<VRNMediaProxyPtr> placedMedia(const KPLDoc &model)
{
    // Frames without content and sub-representations of other kinds are left out, so an index into
    // the result counts placed contents, not sub-representations. The package tests rely on this
    // order: media[0] is the picture added to the layer first.
    QList<VRNMediaProxyPtr> media;
    for (const auto &sub : firstLayer(model)->subRepresentations()) {
        const auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(sub);
        const auto representation = frame ? frame->contentRepresentation() : nullptr;
        if (representation)
            media.append(VRNMediaManager::mediaProxyOfContent(representation->content().get()));
    }
    return media;
}

// A proxy decoded from an archive written by another keyed coder for a
// document (the stand-in of archives read from outside).
VRNMediaProxyPtr decodedProxy(const QVariantMap &keys, const VRNDocumentPtr &document,
                              platform::Error *error = nullptr)
{
    // The record is written under the class name of a proxy, so the unarchiver builds a
    // VRNMediaProxy from keys the test chose itself. That allows records which the proxy's own
    // encoding might not write, such as a file name of "..".
    platform::KeyedArchiver archiver;
    // Written by hand: the keys of a proxy record.
    class Record : public platform::Object, public platform::Coding
    {
    public:
        QVariantMap keys;
        void encodeWithCoder(platform::KeyedArchiver &coder) const override
        {
            // The type of the variant picks the encoding: byte arrays as bytes, strings as
            // strings, the rest as 64-bit integers. So {"type", 2} is written as the integer 2,
            // while a value that cannot be converted to a number would be written as 0.
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                if (it.value().metaType().id() == QMetaType::QByteArray)
                    coder.encodeBytes(it.value().toByteArray(), it.key());
                else if (it.value().metaType().id() == QMetaType::QString)
                    coder.encodeString(it.value().toString(), it.key());
                else
                    coder.encodeInt64(it.value().toLongLong(), it.key());
            }
        }
        // The record is only ever written. Reading goes through VRNMediaProxy, whose name stands
        // in the archive.
        bool initWithCoder(platform::KeyedUnarchiver &) override { return false; }
    };
    auto record = std::make_shared<Record>();
    record->keys = keys;
    // Record declares no class of its own, so the name is set for platform::Object's class. It has
    // to be in place before the object is encoded, or the archive would not name VRNMediaProxy.
    archiver.setClassName(QStringLiteral("VRNMediaProxy"), platform::Object::staticClass());
    archiver.encodeObject(record, QStringLiteral("root"));
    archiver.finishEncoding();
    // Gives null when the archive cannot be read and also when it holds an object of another
    // class. In the first case the reason is in error, if the caller passed one.
    return std::dynamic_pointer_cast<VRNMediaProxy>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(archiver.encodedData(), document, error));
}

} // namespace

TEST(MediaProxy, IdentityFollowsTheSourceFile)
{
    const QString folder = testsupport::temporaryFolder();
    const QString path =
        writeFileIn(folder, QStringLiteral("a.png"), testsupport::pngOfColor(4, 4, Qt::red));
    // Two separate proxies of one path must agree on their UUID, which is the text of the file's
    // URL. The bytes are taken into memory all the same, hence the in-memory type.
    const auto one = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(path), nullptr);
    const auto two = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(path), nullptr);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->UUID(), QUrl::fromLocalFile(path).toString());
    EXPECT_EQ(one->UUID(), two->UUID());
    EXPECT_EQ(one->type(), VRNMediaProxyInMemoryType);
    EXPECT_FALSE(one->isMissing());

    const QByteArray png = testsupport::pngOfColor(4, 4, Qt::red);
    // Bytes without a source have no URL to be known by, so equal bytes still get a new UUID each
    // time. The name passed is empty too: one is made up, and its extension follows from the PNG
    // type.
    const auto pasted = VRNMediaProxy::proxyWithData(png, {}, platform::TypePNG, {}, nullptr);
    const auto again = VRNMediaProxy::proxyWithData(png, {}, platform::TypePNG, {}, nullptr);
    EXPECT_NE(pasted->UUID(), again->UUID());
    EXPECT_TRUE(pasted->embeddedFileName().endsWith(QStringLiteral(".png")));

    // A file that is not there gives null and fills in the error. The https URL below is refused
    // as well, there with a null error pointer, which callers may pass when they do not need the
    // reason.
    platform::Error error;
    EXPECT_EQ(VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(folder + QStringLiteral("/gone.png")),
                                          &error),
              nullptr);
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(
        VRNMediaProxy::proxyWithURL(QUrl(QStringLiteral("https://example.org/a.png")), nullptr),
        nullptr);
}

// A medium linked to another file takes that file's bytes and from then
// on refers to it: its file, its source and a reload are the new file's.
TEST(MediaProxy, LinkingToAnotherFileMakesItTheSource)
{
    const QString folder = testsupport::temporaryFolder();
    // The two pictures differ in size, 4 x 4 and 6 x 3, so a pixelWidth() of 6 after relinking
    // shows that the properties were renewed from the second file and not just the URL replaced.
    const QString first =
        writeFileIn(folder, QStringLiteral("first.png"), testsupport::pngOfColor(4, 4, Qt::red));
    const QString second =
        writeFileIn(folder, QStringLiteral("second.png"), testsupport::pngOfColor(6, 3, Qt::blue));
    const auto proxy = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(first), nullptr);
    ASSERT_TRUE(proxy);
    ASSERT_TRUE(proxy->setFileURL(QUrl::fromLocalFile(second)));
    EXPECT_EQ(proxy->pixelWidth(), 6);
    EXPECT_EQ(proxy->fileURL(), QUrl::fromLocalFile(second));
    // The bookmark has to move along with the URL. If it still led to the first file, a later
    // lookup through it would bring back the old source.
    EXPECT_EQ(proxy->resolvedBookmarkURL(), QUrl::fromLocalFile(second));
    EXPECT_TRUE(proxy->hasAccessibleBookmark());
}

TEST(MediaProxy, FileNamesStayInsideThePackage)
{
    struct Case
    {
        QString proposed;
        QString expected; // empty: a new name is made
    };
    // Only the last path component survives, and a missing extension is added from the type:
    // "../../etc/passwd" becomes "passwd" and then "passwd.png". For "..", ".", an empty name and
    // one with a null character nothing usable is left, so a new name is made.
    const Case cases[] = {
        {QStringLiteral("photo.png"), QStringLiteral("photo.png")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("passwd.png")},
        {QStringLiteral("folder/inner.png"), QStringLiteral("inner.png")},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("."), QString()},
        {QString(), QString()},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b.png"), QString()},
    };
    for (const Case &c : cases) {
        // The content "x" is no picture, which does not matter here: the name is settled from the
        // proposal and the type alone.
        const auto proxy =
            VRNMediaProxy::proxyWithData("x", c.proposed, platform::TypePNG, {}, nullptr);
        const QString name = proxy->embeddedFileName();
        // A made-up name cannot be foretold, so those cases are held only to the rules below,
        // which apply to every case.
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(name, c.expected);
        }
        // Cleaning a clean name must change nothing. Otherwise a medium could change its name each
        // time the name passes through safeFileName again, and no longer match its file.
        EXPECT_EQ(VRNMediaProxy::safeFileName(name), name) << name.toStdString();
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QChar(0)) ||
                     name == QLatin1String(".."));
    }
}

TEST(MediaProxy, SizesAndResolutions)
{
    const auto wide =
        VRNMediaProxy::proxyWithData(testsupport::pngOfColor(3000, 1500, Qt::gray),
                                     QStringLiteral("wide.png"), platform::TypePNG, {}, nullptr);
    EXPECT_EQ(wide->pixelWidth(), 3000);
    EXPECT_EQ(wide->pixelHeight(), 1500);
    // The proposed 10 x 10 is ignored for a picture of known size. 3000 x 1500 pixels at 72 per
    // inch would be 3000 x 1500 points, so it is scaled by 0.24 to 720 x 360, which keeps the
    // ratio of 2:1.
    const platform::Size size = wide->preferredSizeWithProposedSize({10, 10});
    EXPECT_DOUBLE_EQ(size.width, 720);
    EXPECT_DOUBLE_EQ(size.height, 360);
    // PNG stores the resolution as whole pixels per metre. 72 per inch are 2834.6 per metre, which
    // cannot be kept exactly: 2835 reads back as about 72.01, hence the tolerance.
    EXPECT_NEAR(wide->DPIWidth(), 72, 0.1) << "the picture states 72 pixels per inch";
    EXPECT_FALSE(wide->thumbnail().isNull());
    // The limit applies to the longer side, so this picture's thumbnail is at most 128 wide and,
    // at 2:1, about 64 high.
    EXPECT_LE(std::max(wide->thumbnail().width(), wide->thumbnail().height()), 128);

    const auto pdf = VRNMediaProxy::proxyWithData(
        testsupport::pdfWithObjects({}), QStringLiteral("doc.pdf"), platform::TypePDF, {}, nullptr);
    // A PDF has no pixel size to derive a frame from, so the proposed size comes back as it is.
    // The width in pixels is 0, yet the resolution is still a usable 72.
    EXPECT_EQ(pdf->preferredSizeWithProposedSize({10, 20}), platform::Size(10, 20));
    EXPECT_EQ(pdf->pixelWidth(), 0);
    EXPECT_EQ(pdf->DPIWidth(), 72);
    // Garbage in a picture's clothes: no size, and no division by zero.
    const auto broken = VRNMediaProxy::proxyWithData("not a picture", QStringLiteral("x.png"),
                                                     platform::TypePNG, {}, nullptr);
    EXPECT_EQ(broken->preferredSizeWithProposedSize({5, 6}), platform::Size(5, 6));
    // This holds for a medium that has bytes which cannot be decoded. A link whose file is gone
    // gives a null image instead, as AnUnreachableLinkIsMissingAndDecodingGoesOn checks.
    EXPECT_FALSE(broken->createImage().isNull()) << "the invalid-media picture stands in";
}

TEST(MediaProxy, DocumentMembershipCounts)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr first = scope.makeDocument();
    const VRNDocumentPtr second = scope.makeDocument();
    const auto proxy =
        VRNMediaProxy::proxyWithData("x", QStringLiteral("x.png"), platform::TypePNG, {}, nullptr);
    // The counter is unsigned, so counting down from 0 would wrap around to a huge number. The
    // surplus removal must leave it at 0, or the additions below would start from a wrong count.
    proxy->willBeRemovedFromDocument(first); // too many times: logged, nothing changes
    EXPECT_EQ(proxy->usageCounter(), 0u);
    proxy->hasBeenAddedToDocument(first);
    proxy->hasBeenAddedToDocument(second);
    // The first document to add the proxy stays its document. The addition by the second one
    // raises the count to 2 but does not take the proxy over.
    EXPECT_EQ(proxy->document(), first);
    EXPECT_EQ(proxy->usageCounter(), 2u);
    // Membership ends with the count, not with the first removal: from 2 to 1 the document stays,
    // from 1 to 0 it is cleared. Both removals name the first document although one addition came
    // from the second, so the count is a single total.
    proxy->willBeRemovedFromDocument(first);
    EXPECT_EQ(proxy->document(), first);
    proxy->willBeRemovedFromDocument(first);
    EXPECT_EQ(proxy->document(), nullptr);
}

// A proxy's change notes go out on its document's centre with the proxy as
// object, not while the document undoes; its queue runs its work and
// cancels what has not started.
TEST(MediaProxy, PostsModelChangesThroughItsDocumentAndRunsItsOwnQueue)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const auto proxy =
        VRNMediaProxy::proxyWithData("x", QStringLiteral("x.png"), platform::TypePNG, {}, nullptr);
    proxy->hasBeenAddedToDocument(document);
    EXPECT_EQ(proxy->modelChangeNotificationCenterProvider(), document);
    const QString name = QStringLiteral("MediaProxyTestNote");
    QList<QVariantMap> heard;
    const auto center = document->notificationCenter();
    // The observer is registered for this proxy only, so a note that went out with another object
    // would not be heard and the count below would stay 0.
    const auto token = center->addObserver(
        name, proxy, [&](const platform::NotificationPtr &n) { heard << n->userInfo(); });
    proxy->postModelChangeNotificationWithName(name, {{QStringLiteral("key"), 1}});
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard.first().value(QStringLiteral("key")).toInt(), 1);
    const auto undo = document->undoManager();
    undo->beginUndoGrouping();
    // The action runs inside undo(), so its post falls in the time when the manager is undoing.
    // The count of notes must then still be 1, from the post made before.
    undo->registerUndo(proxy.get(), [&] { proxy->postModelChangeNotificationWithName(name, {}); });
    undo->endUndoGrouping();
    undo->undo();
    EXPECT_EQ(heard.size(), 1) << "nothing is posted at once while undoing";
    // The observer writes to the local list through a reference, so it is taken off the centre
    // before that list goes out of scope.
    center->removeObserver(token);
    proxy->willBeRemovedFromDocument(document);

    platform::OperationQueue &queue = proxy->operationQueue();
    EXPECT_EQ(&proxy->presentedItemOperationQueue(), &queue);
    // With one operation at a time, the second has to wait behind the first. That makes it certain
    // that it has not started when everything is cancelled.
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<bool> started = false;
    std::atomic<bool> release = false;
    std::atomic<int> ran = 0;
    // The first operation holds the queue's only place until the test sets release. The flags and
    // the counter are atomic because the operation and the test use them from different threads.
    queue.addOperation([&] {
        started = true;
        while (!release)
            std::this_thread::yield();
        ++ran;
    });
    const auto waiting = queue.addOperation([&] { ++ran; });
    // Cancelling has to wait until the first operation is really running. Were it still queued, it
    // would be cancelled as well and ran would end at 0 instead of 1.
    while (!started)
        std::this_thread::yield();
    // Cancel first, release second. The other way round, the first operation could finish and the
    // second start before the cancellation reached it.
    proxy->cancelAllOperations();
    release = true;
    // Both operations refer to local variables of this test, so they must be done before it
    // returns, and before ran is read for the last time.
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(waiting->isCancelled());
    EXPECT_EQ(ran, 1);
}

TEST(MediaProxy, ArchivesInlineForThePasteboardAndOtherCoders)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const QByteArray png = testsupport::pngOfColor(5, 5, Qt::blue);
    const auto proxy = VRNMediaProxy::proxyWithData(png, QStringLiteral("blue.png"),
                                                    platform::TypePNG, {}, nullptr);
    // Any keyed coder other than the document's archiver gets the bytes.
    const QByteArray data = platform::KeyedArchiver::archivedData(proxy);
    const auto decoded = std::dynamic_pointer_cast<VRNMediaProxy>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, nullptr));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->type(), VRNMediaProxyInMemoryType);
    EXPECT_EQ(decoded->data(), png);
    EXPECT_EQ(decoded->embeddedFileName(), QStringLiteral("blue.png"));
    EXPECT_EQ(decoded->pixelWidth(), 5);

    // Reading decodes no picture: the properties come from the file's
    // header, the thumbnail when it is first asked for.
    const QByteArray grey = testsupport::pngOfColor(300, 150, Qt::gray);
    const auto greyProxy = VRNMediaProxy::proxyWithData(grey, QStringLiteral("grey.png"),
                                                        platform::TypePNG, {}, nullptr);
    const auto reread =
        std::dynamic_pointer_cast<VRNMediaProxy>(VRNKeyedUnarchiver::unarchiveObjectWithData(
            platform::KeyedArchiver::archivedData(greyProxy), document, nullptr));
    ASSERT_NE(reread, nullptr);
    // This has to be asked before thumbnail(), which makes the picture and keeps it. The last line
    // of the test checks that decodedThumbnail() is filled afterwards.
    EXPECT_TRUE(reread->decodedThumbnail().isNull());
    EXPECT_EQ(reread->pixelWidth(), 300);
    EXPECT_NEAR(reread->DPIWidth(), greyProxy->DPIWidth(), 0.01);
    const QVariantMap decodedImage =
        reread->mediaProperties().value(VRNMediaPropertyImageProperties).toMap();
    const QVariantMap placedImage =
        greyProxy->mediaProperties().value(VRNMediaPropertyImageProperties).toMap();
    // A proxy read back and one made from the bytes must offer the same set of properties, so that
    // code using them need not know where the medium came from.
    EXPECT_EQ(decodedImage.keys(), placedImage.keys());
    EXPECT_EQ(decodedImage.value(VRNImagePropertyColorModel),
              placedImage.value(VRNImagePropertyColorModel));
    EXPECT_EQ(reread->thumbnail().size(), greyProxy->thumbnail().size());
    EXPECT_FALSE(reread->decodedThumbnail().isNull());
}

TEST(MediaProxy, ThePasteboardGetsTheBytesOfEveryKind)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    // An empty directory wrapper gives the document a package to embed into. The proxy must also
    // belong to the document before convertToType, since the package is reached through it.
    document->setDocumentFileWrapper(platform::FileWrapper::directory());
    const QByteArray png = testsupport::pngOfColor(4, 4, Qt::red);
    const auto proxy = VRNMediaProxy::proxyWithData(png, QStringLiteral("red.png"),
                                                    platform::TypePNG, {}, nullptr);
    proxy->hasBeenAddedToDocument(document);
    ASSERT_TRUE(proxy->convertToType(VRNMediaProxyEmbeddedType));
    const auto pasteboard = platform::Pasteboard::pasteboardWithName(QStringLiteral("media-tests"));
    // The proxy is embedded, so its bytes lie in the document's package, which a receiver of the
    // pasteboard may not have. Passing the pasteboard makes the archiver write the bytes into the
    // record.
    const QByteArray data =
        VRNKeyedArchiver::archivedDataWithRootObject(proxy, document, pasteboard);
    const QString path = testsupport::saveTemporary(data, QStringLiteral("pasteboard.archive"));
    // Python's plistlib reads the record here, so the check of the stored type does not depend on
    // the project's own unarchiver.
    EXPECT_EQ(testsupport::plistlibEval(path, QStringLiteral("root['type']")), QStringLiteral("3"));
    const auto pasted = std::dynamic_pointer_cast<VRNMediaProxy>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, pasteboard, nullptr));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->data(), png);

    // Pasting a medium the document already shows gives the document's proxy.
    const QString same =
        writeFileIn(testsupport::temporaryFolder(), QStringLiteral("same.png"), png);
    const auto placed =
        document->mediaManager()->mediaProxyForURL(QUrl::fromLocalFile(same), nullptr);
    ASSERT_NE(placed, nullptr);
    // Registering a frame is what makes the document show the medium. The archive below is written
    // from a separate proxy of the same file, and decoding must return the very proxy registered
    // here: pointers are compared, not contents.
    document->mediaManager()->registerShapeRepresentation(frameAt(0, 0, 10), placed);
    const QByteArray copied = VRNKeyedArchiver::archivedDataWithRootObject(
        VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(same), nullptr), document, pasteboard);
    EXPECT_EQ(VRNKeyedUnarchiver::unarchiveObjectWithData(copied, document, pasteboard, nullptr),
              placed);
}

TEST(MediaProxy, ChangesOfTheSourceFileAreHeard)
{
    const QString folder = testsupport::temporaryFolder();
    const QString path =
        writeFileIn(folder, QStringLiteral("watched.png"), testsupport::pngOfColor(4, 4, Qt::red));
    const auto proxy = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(path), nullptr);
    ASSERT_NE(proxy, nullptr);
    const QImage thumbnail = proxy->thumbnail();
    // A notice with an unchanged date re-reads, but keeps the thumbnail.
    proxy->presentedItemDidChange();
    EXPECT_EQ(proxy->mediaWarnings(), 0u);
    EXPECT_EQ(proxy->thumbnail(), thumbnail);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::pngOfColor(8, 4, Qt::blue));
    // A date 30 seconds ahead differs from the first one even if both writes fall into the same
    // tick of the file system's clock. setFileTime needs an open file, so it comes before close().
    file.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime);
    file.close();
    // The event loop has to run while waiting, because the watch reports through it. A plain sleep
    // on this thread would keep the notice from arriving.
    EXPECT_TRUE(testsupport::spinUntil([&] { return proxy->mediaWarnings() != 0; }))
        << "the file's change is heard by the watch";
    EXPECT_EQ(proxy->mediaWarnings(), quint64(VRNMediaWarningSourceChanged));
}

// A medium first watched from a worker thread (a document read in the
// background) is watched from the main thread: its changes are heard, and
// Qt warns of no notifier made on a thread it cannot serve.
TEST(MediaProxy, AWatchStartedOnAWorkerIsHeardAndWarnsNothing)
{
    const testsupport::LogCapture log(testsupport::LogCapture::Sources::LogAndQtMessages);
    // The probe shows that Qt's messages really reach the capture. Without it, the empty list of
    // warnings at the end would prove nothing.
    qWarning("capture probe");
    ASSERT_TRUE(log.qtMessages().contains(QStringLiteral("capture probe")))
        << "Qt's messages are collected";
    const QString path = writeFileIn(testsupport::temporaryFolder(), QStringLiteral("worker.png"),
                                     testsupport::pngOfColor(4, 4, Qt::red));
    std::shared_ptr<VRNMediaProxy> proxy;
    // join() makes sure that proxy is set before the main thread reads it. It also means the
    // worker has ended by the time the file changes, so a watch tied to that thread could not
    // report anything.
    std::thread([&] {
        proxy = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(path), nullptr);
    }).join();
    ASSERT_NE(proxy, nullptr);
    // Work handed from the worker to the main thread runs only when the event loop does. It gets
    // its turn here, so that the watch is in place before the file is written.
    testsupport::spinEventLoop(50);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::pngOfColor(8, 4, Qt::blue));
    file.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime);
    file.close();
    EXPECT_TRUE(testsupport::spinUntil([&] { return proxy->mediaWarnings() != 0; }))
        << "the file's change is heard by the watch";
    // Only messages that mention threads count, in upper or lower case. The probe from above
    // contains no such word and so does not spoil the result.
    const QStringList warnings =
        log.qtMessages().filter(QLatin1String("thread"), Qt::CaseInsensitive);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(MediaProxy, AnEmbeddedMediumIsUpdatedFromItsChangedSource)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    document->setDocumentFileWrapper(platform::FileWrapper::directory());
    const QString path = writeFileIn(testsupport::temporaryFolder(), QStringLiteral("logo.png"),
                                     testsupport::pngOfColor(4, 4, Qt::red));
    const auto proxy = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(path), nullptr);
    proxy->hasBeenAddedToDocument(document);
    ASSERT_TRUE(proxy->convertToType(VRNMediaProxyEmbeddedType));
    const auto entity = VRNDocumentMediaEntity::treeNodeWithRepresentedObject(proxy);
    // Embedding copies the bytes into the package but keeps the way back to the source file, which
    // the update below needs. The warning level is 0 while the source is unchanged.
    EXPECT_TRUE(entity->canUpdateEmbeddedMediaFromSource());
    EXPECT_EQ(entity->warningLevel(), 0);

    const QByteArray changed = testsupport::pngOfColor(9, 4, Qt::blue);
    testsupport::writeFile(path, changed);
    // Taken before the change, so that the update can be seen to raise it. By how much is left
    // open; the version only has to grow.
    const quint64 version = proxy->dataVersion();
    // Calling the notice directly keeps this test independent of the watch and its timing. The
    // change raises the warning level to 1, and the update takes it back to 0.
    proxy->presentedItemDidChange();
    EXPECT_EQ(entity->warningLevel(), 1);

    platform::Error error;
    ASSERT_TRUE(entity->updateEmbeddedMediaFromSource(&error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(proxy->data(), changed);
    EXPECT_EQ(proxy->pixelWidth(), 9);
    EXPECT_GT(proxy->dataVersion(), version);
    EXPECT_EQ(entity->warningLevel(), 0);
}

TEST(MediaProxy, AFailedEmbeddingIsWrittenInline)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    // No package wrapper and no type: the medium cannot go into a package.
    const QByteArray bytes("raw medium");
    // The type is an empty string and the document has no wrapper. The document's own archiver,
    // which otherwise refers to a file in the package, must then fall back to writing the bytes,
    // or the medium would be lost on reading.
    const auto proxy =
        VRNMediaProxy::proxyWithData(bytes, QStringLiteral("raw.bin"), QString(), {}, nullptr);
    const QByteArray data = VRNKeyedArchiver::archivedDataWithRootObject(proxy, document);
    const auto decoded = std::dynamic_pointer_cast<VRNMediaProxy>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, document, nullptr));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->type(), VRNMediaProxyInMemoryType);
    EXPECT_EQ(decoded->data(), bytes);
    EXPECT_FALSE(decoded->isMissing());
}

TEST(MediaProxy, ArchivedNamesNeverReachOutsideThePackage)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const QString folder = testsupport::temporaryFolder();
    const QString package = folder + QStringLiteral("/doc.sorvina");
    // A file beside the package that a crafted name would reach.
    writeFileIn(folder, QStringLiteral("secret.png"), testsupport::pngOfColor(2, 2, Qt::red));
    QDir().mkpath(package + QStringLiteral("/Contents/Resources/Images"));
    document->setDocumentFileWrapper(platform::FileWrapper::readFromPath(package));
    document->setFileURL(QUrl::fromLocalFile(package));
    for (const QString &name :
         {QStringLiteral("../../../secret.png"), QStringLiteral(".."), QString()}) {
        const auto proxy = decodedProxy({{QStringLiteral("type"), 1},
                                         {QStringLiteral("mediaUTI"), platform::TypePNG},
                                         {QStringLiteral("fileName"), name}},
                                        document);
        // A bad name must not make decoding fail, since that could cost the rest of a document as
        // well. The proxy is made all the same and counts as missing, without data or a file URL.
        ASSERT_NE(proxy, nullptr) << name.toStdString();
        // A proxy looks up its embedded file in the package of its document. Before it has one,
        // every name would seem missing and the checks below would show nothing.
        proxy->hasBeenAddedToDocument(document);
        EXPECT_TRUE(proxy->isMissing()) << name.toStdString();
        EXPECT_TRUE(proxy->data().isEmpty()) << name.toStdString();
        EXPECT_FALSE(proxy->fileURL().isValid()) << name.toStdString();
    }
    // A media folder that links out of the package.
    QDir(package + QStringLiteral("/Contents/Resources/Images")).removeRecursively();
    ASSERT_TRUE(QFile::link(folder, package + QStringLiteral("/Contents/Resources/Images")));
    // The name itself is harmless this time, and secret.png does exist behind the link. It is the
    // folder that leads out of the package, so the resolved path has to be looked at and not just
    // the name.
    const auto linked = decodedProxy({{QStringLiteral("type"), 1},
                                      {QStringLiteral("mediaUTI"), platform::TypePNG},
                                      {QStringLiteral("fileName"), QStringLiteral("secret.png")}},
                                     document);
    ASSERT_NE(linked, nullptr);
    linked->hasBeenAddedToDocument(document);
    EXPECT_FALSE(linked->fileURL().isValid());
    EXPECT_TRUE(linked->data().isEmpty());
}

TEST(MediaProxy, AnUnreachableLinkIsMissingAndDecodingGoesOn)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const QString folder = testsupport::temporaryFolder();
    const QString path =
        writeFileIn(folder, QStringLiteral("linked.png"), testsupport::pngOfColor(6, 3, Qt::red));
    // The bookmark is made while the file exists and is used twice: once with the file in place
    // and once after it was removed.
    const QByteArray bookmark =
        VRNMediaProxy::bookmarkDataForURL(QUrl::fromLocalFile(path), nullptr);
    ASSERT_FALSE(bookmark.isEmpty());
    const QVariantMap keys{{QStringLiteral("type"), 2},
                           {QStringLiteral("mediaUTI"), platform::TypePNG},
                           {QStringLiteral("fileName"), QStringLiteral("linked.png")},
                           {QStringLiteral("bookmarkData"), bookmark}};
    const auto linked = decodedProxy(keys, document);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->type(), VRNMediaProxyLinkType);
    EXPECT_FALSE(linked->isMissing());
    EXPECT_EQ(linked->pixelWidth(), 6);
    EXPECT_EQ(linked->fileName(), QStringLiteral("linked.png"));
    // A link refuses new bytes.
    linked->setData("other");
    EXPECT_EQ(linked->type(), VRNMediaProxyLinkType);
    EXPECT_EQ(linked->data(), testsupport::fileContents(path));

    QFile::remove(path);
    platform::Error error;
    // The same keys are decoded again, now without the file. The result must not be null: a
    // document with one dead link still has to open, with that medium marked as missing.
    const auto gone = decodedProxy(keys, document, &error);
    ASSERT_NE(gone, nullptr) << error.localizedDescription().toStdString();
    EXPECT_TRUE(gone->isMissing());
    EXPECT_EQ(gone->fileName(), QStringLiteral("!Bookmark is stale!"));
    EXPECT_TRUE(gone->data().isEmpty());
    EXPECT_TRUE(gone->createImage().isNull());
}

TEST(MediaProxy, AMediumWhoseFileIsGoneLeavesThePackageAsTheInvalidPicture)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    document->setDocumentFileWrapper(platform::FileWrapper::directory());
    const auto proxy =
        VRNMediaProxy::proxyWithData(testsupport::pngOfColor(3, 3, Qt::red),
                                     QStringLiteral("lost.png"), platform::TypePNG, {}, nullptr);
    proxy->hasBeenAddedToDocument(document);
    ASSERT_TRUE(proxy->convertToType(VRNMediaProxyEmbeddedType));
    EXPECT_EQ(proxy->type(), VRNMediaProxyEmbeddedType);
    EXPECT_FALSE(proxy->isMissing());
    // The package entry goes away behind the proxy's back.
    platform::FileWrapperPtr folder;
    // Gives the entry and, through the pointer, the folder wrapper that contains it. Both are
    // needed, as an entry is removed through its folder.
    const auto entry = proxy->fileWrapperForEmbeddedMediaFoundIn(&folder);
    ASSERT_TRUE(entry && folder);
    folder->removeFileWrapper(entry);

    // Leaving the model means taking the bytes out of the package, as the proxy can no longer rely
    // on it. With the entry gone there are none to take, so the proxy becomes an in-memory copy of
    // the invalid-media picture.
    proxy->willMoveToDocumentModel(nullptr);
    EXPECT_EQ(proxy->type(), VRNMediaProxyInMemoryType);
    const QString invalid = VRNMediaProxy::invalidMediaImageFilePath();
    ASSERT_FALSE(invalid.isEmpty());
    // The UUID changes along with the bytes. It is now the URL of the invalid picture, the same
    // one a proxy made directly from that file would have.
    EXPECT_EQ(proxy->UUID(), QUrl::fromLocalFile(invalid).toString());
    EXPECT_EQ(proxy->data(), testsupport::fileContents(invalid));
}

// Two different pictures of one name and a PDF, placed and saved: the
// package holds them byte for byte, and another process reads them back.
TEST(MediaPackage, SavedMediaAreEmbeddedAndReopen)
{
    const QString sources = testsupport::temporaryFolder();
    // Both pictures are called photo.png, which works only because they lie in different folders.
    // In the package they share one folder and have to be told apart by name.
    const QString red = writeFileIn(sources + QStringLiteral("/one"), QStringLiteral("photo.png"),
                                    testsupport::pngOfColor(300, 150, Qt::red));
    const QString blue = writeFileIn(sources + QStringLiteral("/two"), QStringLiteral("photo.png"),
                                     testsupport::pngOfColor(60, 90, Qt::blue));
    const QString pdf =
        writeFileIn(sources, QStringLiteral("flyer.pdf"), testsupport::pdfWithObjects({}));
    const QString package = testsupport::temporaryFolder() + QStringLiteral("/Media.sorvina");
    {
        // The scope ends the first document and its test domain before the package is looked at,
        // so the checks that follow see only what was written to disk.
        coretests::TestDomainScope scope;
        auto document = platform::create<PackageDocument>();
        platform::Error error;
        ASSERT_TRUE(document->initWithType(DocumentType, coretests::TestDocumentDomain::Identifier,
                                           coretests::defaultDocumentSettings(), &error))
            << error.localizedDescription().toStdString();
        // The content type must be known to the model before content of that type is placed in it.
        registerMediaContentType(*document->model());
        const auto layer = firstLayer(*document->model());
        double x = 100;
        for (const QString &path : {red, blue, pdf}) {
            const auto proxy =
                document->mediaManager()->mediaProxyForURL(QUrl::fromLocalFile(path), &error);
            ASSERT_NE(proxy, nullptr) << error.localizedDescription().toStdString();
            proxy->hasBeenAddedToDocument(document);
            // Frames are added in the order red, blue, PDF. The indexes used on placedMedia(),
            // here and in the other process, depend on it.
            layer->addSubRepresentation(frameAt(x, 200, 80, mediaContent(proxy)));
            x += 150;
        }
        // Saving is what embeds the media. The names and types are therefore checked after it,
        // when each proxy should have moved from memory into the package.
        ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(package), DocumentType,
                                        platform::SaveOperationType::SaveAs, &error))
            << error.localizedDescription().toStdString();
        const auto media = placedMedia(*document->model());
        ASSERT_EQ(media.size(), 3);
        EXPECT_EQ(media[0]->embeddedFileName(), QStringLiteral("photo.png"));
        // The second photo.png meets a name already taken and gets a number before its extension.
        // The red picture was placed first and so keeps the plain name.
        EXPECT_EQ(media[1]->embeddedFileName(), QStringLiteral("photo 2.png"));
        for (const auto &medium : media)
            EXPECT_EQ(medium->type(), VRNMediaProxyEmbeddedType);
        document->close();
    }
    const QString images = package + QStringLiteral("/Contents/Resources/Images/");
    for (const auto &[copy, source] :
         {std::pair{images + QStringLiteral("photo.png"), red},
          std::pair{images + QStringLiteral("photo 2.png"), blue},
          std::pair{package + QStringLiteral("/Contents/Resources/PDFs/flyer.pdf"), pdf}}) {
        QString out;
        // cmp returns 0 only when both files are equal in every byte, so a picture that was
        // decoded and encoded again on saving would be noticed. Its output goes into the message.
        EXPECT_EQ(testsupport::runProgram(QStringLiteral("cmp"), {copy, source}, &out), 0)
            << copy.toStdString() << ": " << out.toStdString();
    }

    // A fresh process opens the package.
    QProcess child;
    // The variable is added to a copy of the current environment. Replacing it altogether would
    // take from the child the settings this process runs with, such as library paths or Qt's
    // platform choice.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(PackageEnvironment, package);
    child.setProcessEnvironment(environment);
    // Starts this same test program again, limited to the one test that reads the package. Nothing
    // kept in this process's memory can help it.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MediaPackage.ReopenedInAnotherProcess")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough: a skipped test or a filter that matches nothing gives 0 as
    // well. Only the summary line with one passed test proves that the package was read.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

// Run by the test above in a process of its own.
TEST(MediaPackage, ReopenedInAnotherProcess)
{
    const QString package = qEnvironmentVariable(PackageEnvironment.toLatin1().constData());
    // In a normal run of all tests the variable is not set and there is no package to open, so the
    // test is skipped rather than failed.
    if (package.isEmpty())
        GTEST_SKIP() << "run by MediaPackage.SavedMediaAreEmbeddedAndReopen";
    coretests::TestDomainScope scope;
    auto document = platform::create<PackageDocument>();
    platform::Error error;
    ASSERT_TRUE(document->initWithContentsOfURL(QUrl::fromLocalFile(package), DocumentType, &error))
        << error.localizedDescription().toStdString();
    const auto media = placedMedia(*document->model());
    // Stops the test here if a medium is lacking, because the lines below use the indexes 0 to 2
    // without asking.
    ASSERT_EQ(media.size(), 3);
    // What the content type handler of placed pictures does when a read
    // model joins its document.
    for (const auto &medium : media)
        medium->hasBeenAddedToDocument(document);
    const QString images = package + QStringLiteral("/Contents/Resources/Images/");
    // Each medium must find its own file again although both were called photo.png once. A mix-up
    // would also show in the sizes, 300 x 150 against 60 x 90, and in the blue pixel.
    EXPECT_EQ(media[0]->data(), testsupport::fileContents(images + QStringLiteral("photo.png")));
    EXPECT_EQ(media[1]->data(), testsupport::fileContents(images + QStringLiteral("photo 2.png")));
    EXPECT_EQ(media[0]->pixelWidth(), 300);
    EXPECT_EQ(media[1]->pixelHeight(), 90);
    EXPECT_EQ(media[0]->createImage().size(), QSize(300, 150));
    EXPECT_EQ(media[1]->createImage().pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(media[2]->mediaUTI(), platform::TypePDF);
    // The file URL of an embedded medium points into the package as it was opened, not to the
    // flyer.pdf it was once made from.
    EXPECT_EQ(media[2]->fileURL(),
              QUrl::fromLocalFile(package + QStringLiteral("/Contents/Resources/PDFs/flyer.pdf")));
    for (const auto &medium : media) {
        EXPECT_EQ(medium->type(), VRNMediaProxyEmbeddedType);
        EXPECT_FALSE(medium->isMissing()) << medium->embeddedFileName().toStdString();
    }
    // The opened model's media are indexed: two pictures and a PDF.
    EXPECT_EQ(document->mediaManager()->mediaEntities().size(), 3);
}

// Copied, a linked medium offers its file (a file manager pastes the file);
// a medium the document holds in memory, or a link that leads nowhere,
// offers none.
TEST(MediaProxy, ALinkWritesItsFileToThePasteboard)
{
    coretests::TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const QString folder = testsupport::temporaryFolder();
    const QString path = writeFileIn(folder, QStringLiteral("linked picture.png"),
                                     testsupport::pngOfColor(6, 3, Qt::red));
    const QString fileURLType = QStringLiteral("public.file-url");
    // The bookmark is made when linkTo is called, so the file has to exist at that moment. For a
    // link that leads nowhere, the file is removed only afterwards.
    const auto linkTo = [&](const QString &file) {
        return decodedProxy(
            {{QStringLiteral("type"), 2},
             {QStringLiteral("mediaUTI"), platform::TypePNG},
             {QStringLiteral("fileName"), QStringLiteral("linked picture.png")},
             {QStringLiteral("bookmarkData"),
              VRNMediaProxy::bookmarkDataForURL(QUrl::fromLocalFile(file), nullptr)}},
            document);
    };
    const auto linked = linkTo(path);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->writableTypesForPasteboard(), QStringList{fileURLType});
    const QByteArray line = linked->pasteboardPropertyListForType(fileURLType).toByteArray();
    // The space in "linked picture.png" tests the encoding: a URL in encoded form carries it as
    // %20, and fromEncoded turns it back. trimmed() takes off the line end, which is checked on
    // its own below.
    EXPECT_EQ(QUrl::fromEncoded(line.trimmed()), QUrl::fromLocalFile(path));
    // The text/uri-list format ends its lines with CR LF, and programs that read the list may
    // count on it.
    EXPECT_TRUE(line.endsWith("\r\n"));
    EXPECT_FALSE(linked->pasteboardPropertyListForType(platform::TypePNG).isValid());

    // Made from the same file, but the proxy holds the bytes in memory and does not link to them.
    // Having come from a file is not enough to offer one.
    const auto inMemory = VRNMediaProxy::proxyWithURL(QUrl::fromLocalFile(path), nullptr);
    ASSERT_NE(inMemory, nullptr);
    EXPECT_TRUE(inMemory->writableTypesForPasteboard().isEmpty());
    EXPECT_FALSE(inMemory->pasteboardPropertyListForType(fileURLType).isValid());

    const QString gone =
        writeFileIn(folder, QStringLiteral("gone.png"), testsupport::pngOfColor(2, 2, Qt::blue));
    const auto dangling = linkTo(gone);
    ASSERT_NE(dangling, nullptr);
    // The file goes away after the proxy was decoded. Whether there is a file to offer must thus
    // be found out when the types are asked for, not remembered from decoding.
    ASSERT_TRUE(QFile::remove(gone));
    EXPECT_TRUE(dangling->writableTypesForPasteboard().isEmpty());
}
