/*
 * Exercises documents and their surroundings through public calls: the domain server, the
 * directories of a package, the link between a document and its model, the default styles and the
 * print defaults. Much of the state involved belongs to the whole process or to the user's disk:
 * the server, the default notification center, the default style managers and the styles file.
 * Tests that touch the server, the center or the file therefore compare against a starting value
 * or put things back before they end. Where a test needs finished documents, a TestDomainScope
 * comes first and its makeDocument supplies them with their models.
 */
#include "DocumentTestSupport.h"
#include "TestSupport.h"
#include "ThrownExceptions.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"

#include "Foundation/FileWrapper.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/TypeIdentifier.h"
#include "Runtime/Exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace coretests;

// One server is walked through registration, selection, default and removal in a single sequence,
// so each step depends on the state the earlier ones left. Both registered domains are
// unregistered near the end because the server lives on after the test.
TEST(DocumentDomainServer, RegistersDefaultsAndSelectsDomains)
{
    VRNDocumentDomainServer &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    EXPECT_EQ(VRNDocumentDomainServer::alloc(), nullptr); // one server per process
    EXPECT_EQ(&VRNDocumentDomainServer::sharedDocumentDomainServer(), &server);

    auto first = platform::create<TestDocumentDomain>();
    auto second = platform::create<TestDocumentDomain>(); // same class, same identifier
    // Other domains may already be registered in this process, so the counts below are relative to
    // this number.
    const qint64 before = server.count();
    server.registerDomain(first);
    server.registerDomain(second);
    // Two registrations under one identifier count once, and the lookup returns the first object:
    // a later domain with the same identifier does not displace it.
    EXPECT_EQ(server.count(), before + 1);
    EXPECT_EQ(server.domainWithIdentifier(TestDocumentDomain::Identifier), first);
    // With first selected, the server asks that domain for the new document. The test domain logs
    // its calls, which shows who did the work.
    server.setSelectedDomain(first);
    const KPLDocPtr model = server.defaultDocument(nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->documentDomainIdentifier(), TestDocumentDomain::Identifier);
    EXPECT_TRUE(first->calls.contains(QStringLiteral("defaultDocument")));

    auto other = platform::create<TestDocumentDomain>();
    other->setIdentifier(QStringLiteral("org.vrn.Sorvina.OtherTestDomain"));
    server.setDefaultDomain(other); // registers it too
    EXPECT_EQ(server.domainWithIdentifier(QStringLiteral("org.vrn.Sorvina.OtherTestDomain")),
              other);
    EXPECT_EQ(server.defaultDomainIdentifier(), QStringLiteral("org.vrn.Sorvina.OtherTestDomain"));

    // Selection notifies every time, also for the same domain.
    int notices = 0;
    // The last argument identifies the observer, and removeObserver is given the same address
    // later. The block writes to a local variable, so it has to be removed before the test
    // returns.
    const auto token = platform::NotificationCenter::defaultCenter()->addObserver(
        VRNDocumentDomainServerSelectionDidChangeNotification, nullptr,
        [&](const platform::NotificationPtr &) { ++notices; }, &notices);
    // The domain was already selected further up, so neither call changes anything, yet the
    // counter still goes from 0 to 2.
    server.setSelectedDomain(first);
    server.setSelectedDomain(first);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(server.selectedDomain(), first);
    platform::NotificationCenter::defaultCenter()->removeObserver(&notices);

    // Without a selection the default stands in; without both, nothing does.
    server.unregisterDomain(first);
    // Unregistering the selected domain also drops the selection, and selectedDomain falls back to
    // the default one.
    EXPECT_EQ(server.selectedDomain(), other);
    server.unregisterDomain(other);
    // The default goes the same way when its domain is unregistered. From here selectedDomain has
    // nothing to return and raises an assertion instead of giving null.
    EXPECT_EQ(server.defaultDomain(), nullptr);
    EXPECT_THROW(server.selectedDomain(), platform::AssertionFailure);

    auto nameless = platform::create<TestDocumentDomain>();
    // The identifier is the key under which a domain is found, so one without it must be refused.
    nameless->setIdentifier(QString());
    try {
        server.registerDomain(nameless);
        // Reached when registerDomain returns normally. It records a failure without leaving the
        // test, so the count below is still checked.
        ADD_FAILURE();
    } catch (const platform::Exception &exception) {
        EXPECT_EQ(exception.name(), QStringLiteral("Document domain registration error"));
        EXPECT_EQ(exception.reason(), QStringLiteral("Domain identifier is missing"));
    }
    // Two domains were added and two removed, and the refused one left no trace, so the count is
    // back at its starting value.
    EXPECT_EQ(server.count(), before);
}

TEST(DocumentPackages, DirectoriesOfThePackage)
{
    // Numbers that name no directory give an empty key. QString compares null and empty as equal,
    // so either would pass.
    EXPECT_EQ(VRNDocument::keyForDirectory(0), QString());
    EXPECT_EQ(VRNDocument::keyForDirectory(6), QString());
    EXPECT_EQ(VRNDocument::keyForDirectory(VRNDocumentQuickLookDirectory),
              QStringLiteral("QuickLook"));
    const QUrl package = QUrl::fromLocalFile(QStringLiteral("/tmp/Report.sorvina"));
    // The key of the directory is put under Contents/Resources of the package, and the result ends
    // in a slash, marking it as a folder to which file names can be added.
    EXPECT_EQ(VRNDocument::URLForPackageDirectory(VRNDocumentPDFDirectory, package).toLocalFile(),
              QStringLiteral("/tmp/Report.sorvina/Contents/Resources/PDFs/"));
    // An unknown directory gives an empty URL, not the package's own, so a caller cannot write
    // into the package root by mistake.
    EXPECT_TRUE(VRNDocument::URLForPackageDirectory(9, package).isEmpty());

    auto document = platform::create<VRNDocument>();
    EXPECT_EQ(document->directoryForMediaOfType(platform::TypePNG),
              quint64(VRNDocumentImageDirectory));
    EXPECT_EQ(document->directoryForMediaOfType(platform::TypePDF),
              quint64(VRNDocumentPDFDirectory));
    // Plain text has no directory of its own and yields 0. The URL lookup below accepts the same
    // type and falls back to Images, so the two calls differ for such types.
    EXPECT_EQ(document->directoryForMediaOfType(platform::TypePlainText), 0u);
    // Media of other types go with the images.
    EXPECT_TRUE(document->directoryURLForMediaOfType(platform::TypePlainText, package)
                    .toLocalFile()
                    .endsWith(QStringLiteral("/Contents/Resources/Images/")));

    // Walking a package's file wrappers.
    auto image = platform::FileWrapper::regularFile("png");
    // The tree is built from the inside out because a directory wrapper takes its children when it
    // is made. The finished path is Contents/Resources/Images/a.png.
    auto images = platform::FileWrapper::directory({{QStringLiteral("a.png"), image}});
    auto resources = platform::FileWrapper::directory({{QStringLiteral("Images"), images}});
    auto contents = platform::FileWrapper::directory({{QStringLiteral("Resources"), resources}});
    auto wrapper = platform::FileWrapper::directory({{QStringLiteral("Contents"), contents}});
    EXPECT_EQ(VRNDocument::fileWrapperForPackageDirectory(VRNDocumentImageDirectory, wrapper),
              images);
    // The tree holds no PDFs folder. The lookup returns null and does not create one.
    EXPECT_EQ(VRNDocument::fileWrapperForPackageDirectory(VRNDocumentPDFDirectory, wrapper),
              nullptr);
    // Pointers are compared: the lookup has to hand back the wrapper in the tree itself, not an
    // equal one.
    EXPECT_EQ(
        document->fileWrapperForKey(QStringLiteral("a.png"), VRNDocumentImageDirectory, wrapper),
        image);
    EXPECT_EQ(document->directoryFileWrapperForMediaOfType(platform::TypeJPEG, wrapper), images);
    // A file whose type cannot be told.
    platform::Error error;
    // The address has no file extension to go by. The failure shows in two ways, as an empty URL
    // and as a filled error.
    EXPECT_TRUE(document
                    ->directoryURLForMediaAtURL(QUrl(QStringLiteral("https://example.org/x")),
                                                package, &error)
                    .isEmpty());
    EXPECT_FALSE(error.isNull());
}

TEST(DocumentModelLink, ReplacingTheModelMovesTheDocumentLinksAndTheViewModel)
{
    // Declared first and so destroyed last, after the documents made through it have been
    // released.
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    // This shared pointer keeps the old model alive after the document lets go of it, so its state
    // can still be examined.
    const KPLDocPtr first = document->model();
    const auto firstController = document->documentViewModel();
    const KPLLayerPtr layer = first->layerManager()->layerAtIndex(0);
    // An object of another document stays with it.
    const VRNDocumentPtr other = scope.makeDocument();
    const KPLLayerPtr foreign = other->model()->layerManager()->layerAtIndex(0);
    // Linking files the layer under a key in the first model, but a layer that already belongs to
    // a document keeps that document's model.
    first->linkObject(foreign, QStringLiteral("pasted"));
    EXPECT_EQ(foreign->documentModel(), other->model());

    const KPLDocPtr second = KPLDoc::createForDocumentDomain(TestDocumentDomain::Identifier,
                                                             defaultDocumentSettings(), nullptr);
    // Replacing the model has to cut the old one loose in both directions: it loses its document,
    // and its layers and managers lose their model. The new model's objects are linked in their
    // place.
    document->setModel(second);
    EXPECT_EQ(first->baseDocument(), nullptr);
    EXPECT_EQ(layer->documentModel(), nullptr);
    EXPECT_EQ(first->colorManager()->documentModel(), nullptr);
    // Detaching goes through the old model's linked objects, and this layer is among them. It must
    // keep its link, because its model is the other document's and not the one being replaced.
    EXPECT_EQ(foreign->documentModel(), other->model());
    EXPECT_EQ(second->layerManager()->documentModel(), second);
    // A view model is tied to one model, so the document makes another for the new model and does
    // not redirect the old one.
    EXPECT_NE(document->documentViewModel(), firstController);
    EXPECT_EQ(document->documentViewModel()->document(), second);
    first->unlinkObjectForKey(QStringLiteral("pasted"));

    // Without a model there is no view model.
    document->setModel(nullptr);
    // The view model follows the model, null included, and the second model is detached just as
    // the first was.
    EXPECT_EQ(document->documentViewModel(), nullptr);
    EXPECT_EQ(second->baseDocument(), nullptr);
}

TEST(DocumentModelLink, NotificationObjectsAreMadeOnlyWhenMissing)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    const auto center = document->notificationCenter();
    const auto lazy = document->lazyNotificationCenter();
    // The queue is returned by reference, so its address is kept to tell later whether it is still
    // the same object.
    platform::NotificationQueue *queue = &document->lazyNotificationQueue();
    // The document already has its centers and queue at this point. A repeated call must keep
    // them, since observers registered with a replaced center would hear nothing more.
    document->setupDocumentNotificationCenter();
    EXPECT_EQ(document->notificationCenter(), center);
    EXPECT_EQ(document->lazyNotificationCenter(), lazy);
    EXPECT_EQ(&document->lazyNotificationQueue(), queue);
    // The document posts through a center of its own, apart from the one shared by the process.
    EXPECT_NE(center, platform::NotificationCenter::defaultCenter());
    // Printing is for the application's documents.
    EXPECT_THROW(document->printDocumentWithView(nullptr, {}, false, nullptr), platform::Exception);
}

// Setup called on a worker is handed to the main thread and blocks until it is done there. The
// main thread must therefore keep processing events while the worker waits.
TEST(DocumentModelLink, NotificationObjectsOfADocumentReadOnAWorkerAreMadeOnTheMainThread)
{
    auto document = platform::create<VRNDocument>();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        document->setupDocumentNotificationCenter();
        // Set once the setup call has returned. It is atomic because the main thread polls it
        // while the worker runs.
        done = true;
    });
    // The worker waits until the main thread has made them.
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joining is possible only now. Before the flag was set it would have blocked the main thread,
    // for which the worker was itself waiting, and neither would have gone on.
    reader.join();
    EXPECT_NE(document->notificationCenter(), nullptr);
    EXPECT_NE(document->lazyNotificationCenter(), nullptr);
}

TEST(DocumentModelLink, ClosingWaitsForTheDocumentsOperations)
{
    TestDomainScope scope;
    const VRNDocumentPtr document = scope.makeDocument();
    // The flags are written by the queue's operations and read by the test's thread, hence atomic.
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    document->operationQueue().addOperation([&] {
        started = true;
        // The pause keeps this operation running while close is called, so close really has to
        // wait. It also holds back the second operation, as the test relies on the queue running
        // one at a time.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    std::atomic<bool> ranAfter{false};
    document->operationQueue().addOperation([&] { ranAfter = true; });
    // Closing before the first operation had begun could cancel it as well, and finished would
    // then stay false.
    while (!started.load())
        std::this_thread::yield();
    // The running one is waited for; the waiting one is cancelled.
    document->close();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(ranAfter.load());
}

// Closing a document is a normal outcome: nothing on the way throws, not
// even an exception caught again (the styles stop observing their parts).
TEST(DocumentModelLink, ClosingDocumentsThrowsNothing)
{
    TestDomainScope scope;
    VRNDocumentPtr first = scope.makeDocument();
    VRNDocumentPtr second = scope.makeDocument(defaultDocumentSettings(3));
    ASSERT_TRUE(first && second);
    // Weak pointers watch the models without holding them. That they expire at the end shows that
    // no cycle or leftover observer keeps a closed document's model alive.
    std::weak_ptr<KPLDoc> firstModel = first->model();
    std::weak_ptr<KPLDoc> secondModel = second->model();
    ASSERT_FALSE(firstModel.expired() || secondModel.expired());
    {
        // The count sees what the libraries throw.
        testsupport::ThrownExceptions probe;
        // Proves first that the counter notices an exception that is caught at once. Without this,
        // an empty list at the end could just mean that nothing was being counted.
        try {
            platform::raise(platform::GenericException, QStringLiteral("probe"));
        } catch (const platform::Exception &) {
            // Thrown to be counted.
        }
        ASSERT_EQ(probe.count(), 1);
    }
    // A fresh counter, started after the inner block has ended, so the probe exception is not part
    // of its list.
    testsupport::ThrownExceptions thrown;
    first->close();
    second->close();
    // Closing does not release the test's own pointers. They are dropped here, and the event loop
    // then runs for a moment so that deferred work can let go of the models too.
    first.reset();
    second.reset();
    testsupport::spinEventLoop(20);
    EXPECT_TRUE(firstModel.expired());
    EXPECT_TRUE(secondModel.expired());
    // Comparing the descriptions and not a number makes a failure print what was thrown.
    EXPECT_EQ(thrown.descriptions(), QStringList());
}

TEST(DefaultStyles, SavedAndLoadedThroughTheUsersFile)
{
    platform::Error error;
    // The file is shared by everything that uses the default styles, so the test starts by
    // removing what an earlier run may have left and removes its own at the end.
    const QString path = KPLDoc::defaultStylesPath(&error);
    ASSERT_FALSE(path.isEmpty()) << error.localizedDescription().toStdString();
    QFile::remove(path);
    // No file yet: loading changes nothing.
    EXPECT_TRUE(KPLDoc::loadDefaultStyles(&error));

    // The managers are kept so that later pointer comparisons can tell a replaced manager from an
    // untouched one.
    const auto colors = KPLDefaultStyleManager<KPLColorManager>();
    const qint64 colorCount = colors->countOfStyles();
    const auto textStyles = KPLDefaultStyleManager<KPLTextStyleManager>();
    ASSERT_TRUE(KPLDoc::saveDefaultStyles(&error)) << error.localizedDescription().toStdString();
    ASSERT_TRUE(QFileInfo::exists(path));

    // Loading replaces the defaults by the file's (new objects, equal lists).
    ASSERT_TRUE(KPLDoc::loadDefaultStyles(&error)) << error.localizedDescription().toStdString();
    const auto loadedColors = KPLDefaultStyleManager<KPLColorManager>();
    // The pointers differ because loading installs the decoded managers. The equal count shows
    // that saving and loading kept the list.
    EXPECT_NE(loadedColors, colors);
    EXPECT_EQ(loadedColors->countOfStyles(), colorCount);

    // A file holding only text styles changes only those.
    {
        // Writes by hand what saving would write, a dictionary of managers under the root key, but
        // with a single entry. The missing ColorStyles entry must leave the loaded color manager
        // in place, down to the same pointer.
        VRNKeyedArchiver archiver;
        archiver.encodeDictionary({{QStringLiteral("TextStyles"), platform::toVariant(textStyles)}},
                                  platform::KeyedArchiveRootObjectKey);
        archiver.finishEncoding();
        // Closed by its destructor at the end of the block, which puts the bytes on disk before
        // loading reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(archiver.encodedData());
    }
    ASSERT_TRUE(KPLDoc::loadDefaultStyles(&error));
    EXPECT_EQ(KPLDefaultStyleManager<KPLColorManager>(), loadedColors);
    EXPECT_NE(KPLDefaultStyleManager<KPLTextStyleManager>(), textStyles);

    // A damaged file is an error and changes nothing.
    const auto textBefore = KPLDefaultStyleManager<KPLTextStyleManager>();
    // Two kinds of damage: bytes that start like a binary property list but hold none, and a
    // well-formed archive whose root is a layer manager where a dictionary is expected.
    for (const QByteArray &damaged :
         {QByteArray("bplist00 garbage"), VRNKeyedArchiver::archivedDefaultDataWithRootObject(
                                              platform::create<KPLLayerManager>())}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        // Closed by hand because loading happens while the file object is still in scope, and
        // buffered bytes might not have been written yet.
        file.close();
        platform::Error damagedError;
        EXPECT_FALSE(KPLDoc::loadDefaultStyles(&damagedError));
        // The message has to name the file so that the user can find the one that is damaged.
        EXPECT_TRUE(damagedError.localizedDescription().contains(path))
            << damagedError.localizedDescription().toStdString();
        EXPECT_EQ(KPLDefaultStyleManager<KPLTextStyleManager>(), textBefore);
    }
    // A wrong class under a kind's key.
    {
        // A readable dictionary whose ColorStyles entry holds a text style manager. The class is
        // checked for each kind, and the error names the key concerned.
        VRNKeyedArchiver archiver;
        archiver.encodeDictionary(
            {{QStringLiteral("ColorStyles"), platform::toVariant(textStyles)}},
            platform::KeyedArchiveRootObjectKey);
        archiver.finishEncoding();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(archiver.encodedData());
    }
    platform::Error wrongClass;
    EXPECT_FALSE(KPLDoc::loadDefaultStyles(&wrongClass));
    EXPECT_TRUE(wrongClass.localizedDescription().contains(QStringLiteral("ColorStyles")));
    EXPECT_EQ(KPLDefaultStyleManager<KPLColorManager>(), loadedColors);
    QFile::remove(path);
}

TEST(DefaultStyles, NewDocumentsNeitherWriteNorNeedTheFile)
{
    TestDomainScope scope;
    platform::Error error;
    const QString path = KPLDoc::defaultStylesPath(&error);
    QFile::remove(path);
    // The support folder cannot be written: documents are made all the same.
    const QString folder = QFileInfo(path).absolutePath();
    // The owner may still list and enter the folder but cannot create files in it, so any attempt
    // to save the styles here would fail.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const VRNDocumentPtr document = scope.makeDocument(defaultDocumentSettings(), &error);
    // Write access comes back before the first assertion. A failing ASSERT leaves the test at once
    // and would otherwise leave the folder locked for later tests.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));
    // The styles are there although no file could be read or written.
    EXPECT_NE(document->model()->frameStyleManager(), nullptr);
}

TEST(PrintDefaults, OverwriteMarginsAndTurnMarksOff)
{
    platform::PrintInfo printInfo;
    // These values are set away from the expected defaults, so the checks below show that applying
    // the defaults overwrites existing settings and does not just fill gaps.
    printInfo.setLeftMargin(36);
    printInfo.setValue(true, VRNPrintMarksAttributeName);
    printInfo.setHorizontallyCentered(false);
    KPLDoc::applyDefaultsToPrintInfo(printInfo);
    EXPECT_EQ(printInfo.leftMargin(), 0.0);
    EXPECT_EQ(printInfo.topMargin(), 0.0);
    EXPECT_TRUE(printInfo.isHorizontallyCentered());
    const VRNPrintMarksInfo marks(printInfo);
    EXPECT_FALSE(marks.marksVisible());
    // 63 is binary 111111. The mask keeps these bits although the marks are not visible, so which
    // marks are chosen and whether they show are separate settings.
    EXPECT_EQ(marks.marksMask(), 63u);
    EXPECT_EQ(marks.marksOffset(), 4.0);
    EXPECT_EQ(KPLDocExtensions::printCoverMarksLength(printInfo), 10.0);
    EXPECT_EQ(marks.topBleed(), 0.0);

    platform::Error error;
    const QVariantList line = VRNPrintInfoAttributes::printInfoLineTokenArray(printInfo, &error);
    ASSERT_EQ(line.size(), 5) << error.localizedDescription().toStdString();
    // The five entries alternate between tokens and plain text: document name, "-", page number,
    // "/", number of pages. A -1 marks a text entry, which the loop skips because it holds no
    // token to unpack; those are compared as strings below.
    const qint64 types[] = {VRNPrintInfoLineDocumentName, -1, VRNPrintInfoLinePageNumber, -1,
                            VRNPrintInfoLineNumberOfPages};
    for (int i = 0; i < 5; ++i) {
        if (types[i] < 0)
            continue;
        const auto token = platform::objectFromVariant<VRNPrintInfoLineToken>(line[i]);
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(qint64(token->tokenType()), types[i]);
    }
    EXPECT_EQ(line[1].toString(), QStringLiteral("-"));
    EXPECT_EQ(line[3].toString(), QStringLiteral("/"));
    // A stored line that is no line reads as none, with an error.
    printInfo.setValue(QByteArray("junk"), VRNPrintInfoLineDescriptorData);
    platform::Error junk;
    EXPECT_TRUE(VRNPrintInfoAttributes::printInfoLineTokenArray(printInfo, &junk).isEmpty());
    EXPECT_FALSE(junk.isNull());
}
