/*
 * Builds documents through the real document controller, saves them as packages and checks both
 * the files on disk and what a second opening makes of them. The usual path is newDocument,
 * savedPackage, a change to the files, then openPackage; packageListing, taken before and after,
 * shows whether an opening wrote anything. Further tests damage packages, turn them into the older
 * layout, kill a save half way, open many at once and mix autosaves with placed pictures. The
 * controller, the user defaults and the domain server are shared by the process, and tests that
 * need a fresh process or a memory limit run themselves in a second one.
 */
#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "DocumentSystem/MyDocumentLoader/MyDocumentLoader.h"
#include "DocumentSystem/VRNMediaProxyLegacySupport/VRNMediaProxyLegacySupport.h"
#include "HandMadePNG.h"
#include "LogCapture.h"
#include "ProcessReads.h"
#include "SanitizedWaits.h"
#include "SorvinaApplication/SorvinaApplication.h"
#include "TestSupport.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"
#include "MediaSystem/KPLMediaFrameTypeHandler/KPLMediaFrameTypeHandler.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextChecker/VRNTextChecker.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "VRNSorvinaAppKit.h"
#include "VRNSorvinaCore.h"
#include "Views/VRNDocThumbnailView/VRNDocThumbnailView.h"

#include "AppKitExtensions/ErrorExtensions.h"
#include "Foundation/FileWrapper.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/PropertyList.h"
#include "Foundation/RegularFile.h"
#include "Foundation/ReplacedPackageRemovals.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Geometry/BezierPath.h"
#include "Interface/Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QThread>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <zlib.h>

namespace {

// Makes the one controller the tests share, at the first call. The static local runs its
// initializer once, in the order shown: the application class is initialized, the shared
// application is made, and then the controller.
std::shared_ptr<SorvinaDocumentController> packageController()
{
    static const auto controller = [] {
        SorvinaApplication::initialize();
        platform::Application::sharedApplication();
        return SorvinaDocumentController::makeShared();
    }();
    return controller;
}

// Makes an untitled document with the given number of pages. The number travels through the user's
// document defaults, where it stays after the call until the next call sets it again. On failure
// the test is marked failed and null comes back, so callers assert the result before using it.
std::shared_ptr<MyDocument> newDocument(quint64 pages = 2)
{
    const auto controller = packageController(); // registers the defaults
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    // Takes the whole dictionary and changes one entry, so that the other document defaults, such
    // as the print settings, are written back as they were.
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(KPLDefaultDocPageNumber, pages);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    platform::Error error;
    // Null stands for two failures, a document that could not be made and one of another class;
    // the error text in the check below tells them apart.
    const auto document = std::dynamic_pointer_cast<MyDocument>(
        controller->makeUntitledDocumentOfType(SorvinaDocumentType, &error));
    EXPECT_NE(document, nullptr) << error.localizedDescription().toStdString();
    return document;
}

// Saves the document under the name in the temporary folder and returns the path. As a SaveAs it
// also makes that path the document's own file. A failed save is recorded but does not stop the
// test, so the path comes back in that case too.
QString savedPackage(const std::shared_ptr<MyDocument> &document, const QString &name)
{
    const QString path = testsupport::temporaryFolder() + QLatin1Char('/') + name;
    platform::Error error;
    EXPECT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                    platform::SaveOperationType::SaveAs, &error))
        << error.localizedDescription().toStdString();
    return path;
}

// Opens the path as a document, not as a template, and returns null with the error filled in when
// the opening fails.
std::shared_ptr<MyDocument> openPackage(const QString &path, platform::Error *error)
{
    return std::dynamic_pointer_cast<MyDocument>(packageController()->makeDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), SorvinaDocumentType, error));
}

// Every entry of a package, relative to it, with its size for files.
QStringList packageListing(const QString &path)
{
    // Besides the size, each file line carries the modification time in milliseconds, so two equal
    // listings mean that no file was added, removed or rewritten in between. Folders end in a
    // slash and carry no time.
    QStringList entries;
    // Hidden entries are listed too, so a temporary file left behind under a dotted name would
    // show up as a difference.
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QDir(path).relativeFilePath(info.filePath()) +
                       (info.isDir() ? QStringLiteral("/")
                                     : QStringLiteral(" %1 %2")
                                           .arg(info.size())
                                           .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    // A directory iterator promises no order, and without sorting two listings of the same package
    // might differ.
    entries.sort();
    return entries;
}

// Archives the model as a save does, giving bytes that can be compared. Equal bytes stand for
// equal models, which spares the tests a comparison field by field.
QByteArray modelArchive(const std::shared_ptr<MyDocument> &document)
{
    return VRNKeyedArchiver::archivedDataWithRootObject(document->model(), document);
}

// A second domain, as a plug-in adds one.
class PackageTestDomain : public VRNDefaultDocumentDomain
{
    // Differs from the default domain in its identifier alone; all other behaviour is inherited.
    // The test that uses it registers it and takes it out again.
    PLATFORM_OBJECT(PackageTestDomain, VRNDefaultDocumentDomain)
public:
    QString docDomainIdentifier() const override { return QStringLiteral("org.vrn.PackageTests"); }
};

} // namespace

PLATFORM_DEFINE_CLASS(PackageTestDomain, [](platform::Class &) {})

TEST(DocumentPackage, ANewDocumentIsSavedAsThePackageAndReadBackAsItWas)
{
    // Three pages, not the helper's default of two, so that the page count read back at the end
    // must come from this document.
    const auto document = newDocument(3);
    ASSERT_NE(document, nullptr);
    document->model()->layerManager()->layerAtIndex(0)->setName(QStringLiteral("Pictures"));
    // A word the user told the spell checker to ignore.
    VRNTextChecker::ignoreWordInSpellDocumentWithTag(QStringLiteral("Wrod"),
                                                     document->model()->documentTag());
    const QString path = savedPackage(document, QStringLiteral("Brochure.sorvina"));

    // In the sorted order of packageListing. Both media folders are expected although the document
    // holds no picture: a save creates them empty.
    QStringList expected{"Contents/",
                         "Contents/Info.plist",
                         "Contents/PkgInfo",
                         "Contents/QuickLook/",
                         "Contents/QuickLook/Preview.jpg",
                         "Contents/QuickLook/Thumbnail.jpg",
                         "Contents/Resources/",
                         "Contents/Resources/Images/",
                         "Contents/Resources/PDFs/",
                         "Contents/Resources/content.qdk",
                         "Contents/Resources/metadata.plist"};
    QStringList names;
    // Cuts each line at its first space to drop size and time, so "Contents/PkgInfo 8 ..." becomes
    // "Contents/PkgInfo". This works because no entry in this package has a space in its name.
    for (const QString &entry : packageListing(path))
        names << entry.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(testsupport::fileContents(path + "/Contents/PkgInfo"), QByteArray("BNDLSvDK"));
    // The first sheet at 72 and 144 dots per inch.
    const QImage thumbnail(path + "/Contents/QuickLook/Thumbnail.jpg");
    const QImage preview(path + "/Contents/QuickLook/Preview.jpg");
    ASSERT_FALSE(thumbnail.isNull());
    // Each image covers the whole sheet, rounded up to whole pixels at its
    // own resolution, so an A4 sheet (595.28 points wide) gives 596 and 1191.
    EXPECT_LE(std::abs(preview.width() - thumbnail.width() * 2), 1);
    // The two images are rounded separately, so they may miss the factor of two by a pixel. For A4
    // the widths are 596 and 1191, and twice 596 is 1192; the heights are 842 and 1684, which fit
    // exactly.
    EXPECT_LE(std::abs(preview.height() - thumbnail.height() * 2), 1);
    // Independent readers: the property lists and the archive.
    EXPECT_EQ(
        testsupport::plistlibEval(path + "/Contents/Info.plist",
                                  "plist['CFBundleVersion'], plist['CFBundleShortVersionString']"),
        QStringLiteral("2 2.0.0"));
    // The four results are printed with spaces between them. The repr makes the empty text visible
    // as two quotes, and the date is tested for presence because its value changes with each save.
    EXPECT_EQ(
        testsupport::plistlibEval(path + "/Contents/Resources/metadata.plist",
                                  "plist['org.vrn.sorvina.DocDomainIdentifier'], "
                                  "repr(plist['kMDItemTextContent']), plist['kMDItemCreator'], "
                                  "'kMDItemContentModificationDate' in plist"),
        QStringLiteral("vrn.org/Sorvina/DefaultDocumentDomain '' Sorvina True"));
    EXPECT_EQ(testsupport::plistlibEval(path + "/Contents/Resources/content.qdk",
                                        "plist['$top']['root'] is not None, classname(root)"),
              QStringLiteral("True KPLDoc"));

    platform::Error error;
    const auto reopened = openPackage(path, &error);
    ASSERT_NE(reopened, nullptr) << error.localizedDescription().toStdString();
    // Read models settle values a new one leaves open (a page layer's blend
    // mode), so the canonical form is that of a model read back: saving and
    // reading it again changes nothing.
    const auto again = openPackage(savedPackage(reopened, QStringLiteral("Again.sorvina")), &error);
    ASSERT_NE(again, nullptr) << error.localizedDescription().toStdString();
    EXPECT_EQ(modelArchive(again), modelArchive(reopened));
    // The attributes are not among the values that reading settles, so they can be compared with
    // the document that was never saved and read.
    EXPECT_EQ(reopened->model()->attributes(), document->model()->attributes());
    EXPECT_EQ(reopened->model()->layerManager()->layerAtIndex(0)->name(),
              QStringLiteral("Pictures"));
    EXPECT_EQ(std::static_pointer_cast<KPLPageLayoutManager>(reopened->model()->layoutPageManager())
                  ->countOfPageRepresentations(),
              3);
    EXPECT_EQ(reopened->model()->documentDomainIdentifier(),
              VRNDefaultDocumentDomain::identifier());
    EXPECT_EQ(reopened->model()->ignoredWords(), QStringList{QStringLiteral("Wrod")});
    // The word is asked for under the tag of the reopened model. The list in the model and the
    // spell checker's own knowledge are two things, and reading has to fill both.
    EXPECT_TRUE(VRNTextChecker::isWordIgnoredInSpellDocumentWithTag(
        QStringLiteral("Wrod"), reopened->model()->documentTag()));
    // Reading settles some values and hands words to the spell checker; none of that may count as
    // an edit of the user's.
    EXPECT_FALSE(reopened->isDocumentEdited());
}

// Plants entries the program did not write into a saved package, opens it, changes the model and
// saves in place. The archive must show the change while everything else keeps its bytes.
TEST(DocumentPackage, ASecondSaveRenewsTheArchiveAndKeepsWhatItDoesNotKnow)
{
    const QString path = savedPackage(newDocument(), QStringLiteral("Kept.sorvina"));
    // Planted before the opening, so the document meets them as part of its package. The photo
    // lies in the Images folder without any medium of the document naming it, and has to stay all
    // the same.
    testsupport::writeFile(path + "/Contents/Foreign.txt", "foreign");
    testsupport::writeFile(path + "/Contents/Resources/Images/photo.jpg", "jpeg bytes");
    testsupport::writeFile(path + "/Contents/Resources/extra.bin", "extra");
    // The bytes of the two small files are kept, since a save in place must leave them as they
    // were instead of writing them again.
    const QByteArray pkgInfo = testsupport::fileContents(path + "/Contents/PkgInfo");
    const QByteArray info = testsupport::fileContents(path + "/Contents/Info.plist");

    platform::Error error;
    const auto document = openPackage(path, &error);
    ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
    // A second layer, with its containers on every spread.
    platform::IndexSet at;
    // Index 1 puts the new layer directly after the one layer a new document starts with.
    at.add(1);
    document->model()->documentLayerManager()->insertDocumentLayers(
        {KPLDocumentLayer::documentLayerForDocument(document->model(), QStringLiteral("Text"))},
        at);
    ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                    platform::SaveOperationType::Save, &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(testsupport::fileContents(path + "/Contents/Foreign.txt"), QByteArray("foreign"));
    EXPECT_EQ(testsupport::fileContents(path + "/Contents/Resources/Images/photo.jpg"),
              QByteArray("jpeg bytes"));
    EXPECT_EQ(testsupport::fileContents(path + "/Contents/Resources/extra.bin"),
              QByteArray("extra"));
    EXPECT_EQ(testsupport::fileContents(path + "/Contents/PkgInfo"), pkgInfo);
    EXPECT_EQ(testsupport::fileContents(path + "/Contents/Info.plist"), info);
    const auto reopened = openPackage(path, &error);
    ASSERT_NE(reopened, nullptr) << error.localizedDescription().toStdString();
    // Compared with the document in memory and not with a fixed number, so the check holds
    // whatever number of layers a new document has.
    EXPECT_EQ(reopened->model()->layerManager()->countOfLayers(),
              document->model()->layerManager()->countOfLayers());
}

// Shows that the layout is upgraded by saving and not by opening: a package stripped of the newer
// entries stays untouched until the user saves it.
TEST(DocumentPackage, AnOlderPackageOpensWithoutBeingWrittenAndGainsTheNewLayoutWhenSaved)
{
    const QString path = savedPackage(newDocument(), QStringLiteral("Old.sorvina"));
    // The older layout: no PkgInfo, no Info.plist, no media folders.
    QFile::remove(path + "/Contents/PkgInfo");
    QFile::remove(path + "/Contents/Info.plist");
    QDir(path + "/Contents/Resources/Images").removeRecursively();
    QDir(path + "/Contents/Resources/PDFs").removeRecursively();
    // Taken after the removals, so it describes the older layout that the opening has to leave
    // alone.
    const QStringList before = packageListing(path);

    platform::Error error;
    const auto document = openPackage(path, &error);
    ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
    EXPECT_EQ(packageListing(path), before); // reading wrote nothing
    ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                    platform::SaveOperationType::Save, &error));
    for (const char *entry : {"/Contents/PkgInfo", "/Contents/Info.plist",
                              "/Contents/Resources/Images", "/Contents/Resources/PDFs"})
        EXPECT_TRUE(QFileInfo::exists(path + entry)) << entry;
}

// Runs one routine over a table of damages: copy a good package, damage the copy, open it, and
// compare the error. Every case must end in the same domain and code, so that the user sees one
// kind of message whatever part is broken.
TEST(DocumentPackage, DamagedAndHostilePackagesFailWithTheCorruptFileError)
{
    const QString good = savedPackage(newDocument(), QStringLiteral("Good.sorvina"));
    const QString outside = testsupport::temporaryFolder() + "/outside.qdk";
    QFile::copy(good + "/Contents/Resources/content.qdk", outside);
    // A well-formed keyed archive whose root is a layer. It gets past the archive reader and must
    // be caught by the check of the root's class.
    const QString layerArchive = testsupport::temporaryFolder() + "/layer.qdk";
    {
        const auto document = newDocument();
        testsupport::writeFile(layerArchive,
                               VRNKeyedArchiver::archivedDataWithRootObject(
                                   document->model()->layerManager()->layerAtIndex(0), document));
    }
    // A document whose second layer has no containers on the spreads.
    const QString layerless = testsupport::temporaryFolder() + "/layerless.qdk";
    {
        const auto document = newDocument();
        // Adds the layer to the layer manager alone. Inserting it through the document layer
        // manager, as the second-save test does, would also give each spread a container, and the
        // archive would then be sound.
        document->model()->layerManager()->addLayer(platform::create<KPLLayer>());
        testsupport::writeFile(
            layerless, VRNKeyedArchiver::archivedDataWithRootObject(document->model(), document));
    }
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> damage;
        // What the error's reason names, when it is checked.
        const char *reason = nullptr;
    };
    // Each damage function gets the path of its own copy. Those that capture by reference use the
    // archives prepared above, which live until the loop is over.
    const Case cases[] = {
        {"no Contents", [](const QString &p) { QDir(p + "/Contents").removeRecursively(); }},
        {"no Resources",
         [](const QString &p) { QDir(p + "/Contents/Resources").removeRecursively(); }},
        {"no archive",
         [](const QString &p) { QFile::remove(p + "/Contents/Resources/content.qdk"); }},
        {"an archive that is no property list",
         [](const QString &p) {
             testsupport::writeFile(p + "/Contents/Resources/content.qdk", "not a property list");
         }},
        {"an empty archive",
         [](const QString &p) {
             testsupport::writeFile(p + "/Contents/Resources/content.qdk", "");
         }},
        {"a root that is no document",
         [&](const QString &p) {
             // QFile::copy does not overwrite an existing file, so without this removal the good
             // archive would stay and the package would open.
             QFile::remove(p + "/Contents/Resources/content.qdk");
             QFile::copy(layerArchive, p + "/Contents/Resources/content.qdk");
         }},
        {"an archive linked from outside the package",
         [&](const QString &p) {
             QFile::remove(p + "/Contents/Resources/content.qdk");
             // The target is a copy of a good archive, so nothing but the link out of the package
             // can make this case fail.
             QFile::link(outside, p + "/Contents/Resources/content.qdk");
         }},
        {"a layer without containers",
         [&](const QString &p) {
             QFile::remove(p + "/Contents/Resources/content.qdk");
             QFile::copy(layerless, p + "/Contents/Resources/content.qdk");
         },
         "has no container for layer index 1"},
    };
    int index = 0;
    for (const Case &c : cases) {
        const QString path =
            testsupport::temporaryFolder() + QStringLiteral("/Bad%1.sorvina").arg(++index);
        QDir().mkpath(path);
        // The "/." copies what is inside the good package into the folder just made; without it
        // the package would land one level deeper, as a folder within the folder.
        testsupport::runProgram("cp", {"-R", good + "/.", path});
        c.damage(path);
        // Taken after the damage, so that the comparison at the end of the loop sees the work of
        // the opening alone.
        const QStringList before = packageListing(path);
        platform::Error error;
        EXPECT_EQ(openPackage(path, &error), nullptr) << c.name;
        EXPECT_EQ(error.domain(), platform::PlatformErrorDomain) << c.name;
        EXPECT_EQ(error.code(), platform::FileReadCorruptFileError) << c.name;
        // The alert names the package (several may be opened at once) and
        // says below what was found wrong.
        EXPECT_TRUE(error.localizedDescription().contains(QFileInfo(path).fileName()))
            << c.name << ": " << error.localizedDescription().toStdString();
        EXPECT_FALSE(error.localizedFailureReason().isEmpty()) << c.name;
        // The last case alone gives a text to look for; in the others the member keeps its null
        // default, and any reason that is not empty will do.
        if (c.reason) {
            EXPECT_TRUE(error.localizedFailureReason().contains(QLatin1String(c.reason)))
                << c.name << ": " << error.localizedFailureReason().toStdString();
        }
        EXPECT_EQ(packageListing(path), before) << c.name; // nothing written
    }
}

// Opens a document of a second domain twice: once while the domain is registered and once after it
// was taken out. The domain server is shared by the process, so the test moves the selection back
// to the default before each opening.
TEST(DocumentPackage, TheDomainOfAReadDocumentBecomesTheSelectionAndAnUnknownOneFails)
{
    VRNDocumentDomainServer &server = VRNDocumentDomainServer::sharedDocumentDomainServer();
    const auto other = platform::create<PackageTestDomain>();
    server.registerDomain(other);
    const auto document = newDocument();
    ASSERT_NE(document, nullptr);
    document->model()->setDocumentDomainIdentifier(other->docDomainIdentifier());
    const QString path = savedPackage(document, QStringLiteral("Other.sorvina"));

    // Puts the selection on the default first. Otherwise the check below could pass because the
    // other domain happened to be selected already.
    server.setSelectedDomain(server.defaultDomain());
    platform::Error error;
    ASSERT_NE(openPackage(path, &error), nullptr) << error.localizedDescription().toStdString();
    EXPECT_EQ(server.selectedDomainIdentifier(), other->docDomainIdentifier());

    // Without the plug-in that adds the domain the document cannot open, and
    // the user's selection stays as it was.
    server.setSelectedDomain(server.defaultDomain());
    server.unregisterDomain(other);
    // Emptied so that the checks below read what this opening reports and nothing from before.
    error = {};
    EXPECT_EQ(openPackage(path, &error), nullptr);
    // The error belongs to the document's own domain, not to the platform's corrupt-file error:
    // the package is in order, but its domain is unknown. Since the code is 0, the domain is what
    // identifies the error.
    EXPECT_EQ(error.domain(), SorvinaDocumentErrorDomain);
    EXPECT_EQ(error.code(), 0);
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("org.vrn.PackageTests")));
    EXPECT_EQ(server.selectedDomainIdentifier(), VRNDefaultDocumentDomain::identifier());
}

// Takes the model away from a document that was saved once. The next save has nothing to archive,
// so it must report an error and leave the package on disk alone.
TEST(DocumentPackage, ASaveWithoutAModelFailsAndKeepsTheOldPackage)
{
    const auto document = newDocument();
    ASSERT_NE(document, nullptr);
    const QString path = savedPackage(document, QStringLiteral("Kept2.sorvina"));
    const QByteArray archive = testsupport::fileContents(path + "/Contents/Resources/content.qdk");
    document->setModel(nullptr);
    platform::Error error;
    EXPECT_FALSE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                     platform::SaveOperationType::Save, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(testsupport::fileContents(path + "/Contents/Resources/content.qdk"), archive);
    // Equal archive bytes say nothing about the other files, so the package is also opened once
    // more as a whole.
    EXPECT_NE(openPackage(path, &error), nullptr);
}

// Adds documents to the user's template folder and checks the file names chosen there, that the
// source document keeps its own file, and that a template holds the same model as the document it
// was made from.
TEST(DocumentPackage, TemplatesTakeFreeNamesInTheUsersTemplatesFolder)
{
    const auto document = newDocument();
    ASSERT_NE(document, nullptr);
    const QString own = savedPackage(document, QStringLiteral("Flyer.sorvina"));
    const QString folder = QDir::cleanPath(VRNDocumentTemplateManager::sharedInstance()
                                               ->customTemplateDirectoryURL(nullptr)
                                               .toLocalFile());
    ASSERT_FALSE(folder.isEmpty());
    // Templates left in the folder from before would take the first free names and shift the
    // numbers expected below.
    for (const QString &name : QDir(folder).entryList({"Flyer*", "Poster*"}))
        QDir(folder + "/" + name).removeRecursively();

    // Adding the same document three times gives the plain name first and then numbers that start
    // at 2, with a space in front.
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        platform::Error error;
        const QUrl made = document->addToTemplates(&error);
        ASSERT_FALSE(made.isEmpty()) << error.localizedDescription().toStdString();
        names << QFileInfo(made.toLocalFile()).fileName();
    }
    EXPECT_EQ(names, (QStringList{"Flyer.sorvinatemplate", "Flyer 2.sorvinatemplate",
                                  "Flyer 3.sorvinatemplate"}));
    // The document keeps its own file, and its package in memory is its own.
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(own));
    EXPECT_TRUE(document->documentFileWrapper()->matchesContentsOfPath(own));
    platform::Error error;
    // Opened here directly and not through openPackage, which would pass the document type in
    // place of the template type.
    const auto opened =
        std::dynamic_pointer_cast<MyDocument>(packageController()->makeDocumentWithContentsOfURL(
            QUrl::fromLocalFile(folder + "/Flyer 2.sorvinatemplate"), SorvinaTemplateType, &error));
    ASSERT_NE(opened, nullptr) << error.localizedDescription().toStdString();
    const auto ownReopened = openPackage(own, &error);
    ASSERT_NE(ownReopened, nullptr);
    // The same model, but for the search metadata of the save that wrote it.
    for (const auto &read : {opened, ownReopened})
        read->model()->setDocumentMetadataAttributes({});
    EXPECT_EQ(modelArchive(opened), modelArchive(ownReopened));

    // Any entry of the name is taken, also a plain file; a name with a
    // separator stays in the folder.
    testsupport::writeFile(folder + "/Poster.sorvinatemplate", "a plain file");
    // Its first free name is "Poster 2": the plain file holds the name "Poster.sorvinatemplate"
    // even though it is no template.
    const auto poster = newDocument();
    poster->setDisplayName(QStringLiteral("Poster"));
    EXPECT_EQ(QFileInfo(poster->addToTemplates(nullptr).toLocalFile()).fileName(),
              QStringLiteral("Poster 2.sorvinatemplate"));
    EXPECT_EQ(testsupport::fileContents(folder + "/Poster.sorvinatemplate"),
              QByteArray("a plain file"));
    // A slash taken as it stands would point into a subfolder named Poster. It is replaced by a
    // hyphen, so "Poster/A4" becomes "Poster-A4" in the folder itself.
    poster->setDisplayName(QStringLiteral("Poster/A4"));
    const QString slashed = poster->addToTemplates(nullptr).toLocalFile();
    EXPECT_EQ(QFileInfo(slashed).absolutePath(), folder);
    EXPECT_EQ(QFileInfo(slashed).fileName(), QStringLiteral("Poster-A4.sorvinatemplate"));

    error = {};
    // No free name can be found in a folder that does not exist: the answer is an empty string,
    // and the error says why.
    EXPECT_TRUE(MyDocument::uniqueTemplateFileName(QUrl::fromLocalFile(folder + "/missing"),
                                                   QStringLiteral("A.sorvinatemplate"), &error)
                    .isEmpty());
    EXPECT_FALSE(error.isNull());
}

namespace {

// A text frame on the document's first page holding the text; with a
// frame to follow, it joins that frame's chain (and so its storage).
std::shared_ptr<KPLContentRepresentation>
addSearchTextFrame(const std::shared_ptr<MyDocument> &document, const QString &text,
                   const std::shared_ptr<KPLContentRepresentation> &follows = nullptr)
{
    const auto pages =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    // The container layer of the first page that belongs to the first document layer; the helpers
    // that place pictures put their frames there too.
    const auto layer = pages->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationsOfDocumentLayers()
                           .first();
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy({150, 100});
    // The rectangle is laid around its own origin, 200 by 50, and the prefix above moves it to its
    // place. The frame is therefore centred on the point given to the prefix.
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-100, -25, 200, 50})),
        prefix, document->model());
    auto content =
        KPLContent::contentOfContentType(document->model()->contentTypeForKey(KPLTextContentType));
    auto representation =
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get());
    // The frame gets its content representation before it joins the layer, so it is complete by
    // the time the page holds it.
    frame->setContentRepresentation(representation);
    layer->addSubRepresentation(frame);
    if (follows) {
        // Position 1 comes right after the first frame of the chain. The text argument is not used
        // on this path, because a chained frame shows the text of the storage it joins; writing to
        // it would replace the text of the first frame.
        follows->contentPipe()->insertContentRepresentation(representation, 1);
        return representation;
    }
    const auto storage =
        KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(content.get());
    // The range covers all that the storage holds at this moment, so the text replaces any former
    // content and is not added to it.
    storage->replaceCharactersInRange(platform::Range(0, storage->length()),
                                      platform::AttributedString(text, {}));
    return representation;
}

} // namespace

// Writes two storages, one of them shown by two frames, and reads the search text from the saved
// metadata with an independent reader. Each storage adds its text and a space, so "a" and "b" give
// 'a b ', and the chained frame adds nothing.
TEST(DocumentPackage, TheSearchMetadataHoldsTheTextOfEveryStorageOnce)
{
    const auto document = newDocument(1);
    ASSERT_NE(document, nullptr);
    const auto first = addSearchTextFrame(document, QStringLiteral("a"));
    addSearchTextFrame(document, QStringLiteral("b"));
    // A frame the first one's text flows on into adds no second copy.
    addSearchTextFrame(document, QString(), first);
    const QString path = savedPackage(document, QStringLiteral("Searchable.sorvina"));
    EXPECT_EQ(testsupport::plistlibEval(path + "/Contents/Resources/metadata.plist",
                                        "repr(plist['kMDItemTextContent'])"),
              QStringLiteral("'a b '"));

    // The text is taken anew at each save.
    const auto storage =
        KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(first->content().get());
    // Changes the first storage only. The second save must give 'Hello b ': new text for the first
    // storage, the old text for the second.
    storage->replaceCharactersInRange(platform::Range(0, storage->length()),
                                      platform::AttributedString(QStringLiteral("Hello"), {}));
    platform::Error error;
    ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                    platform::SaveOperationType::Save, &error))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(testsupport::plistlibEval(path + "/Contents/Resources/metadata.plist",
                                        "repr(plist['kMDItemTextContent'])"),
              QStringLiteral("'Hello b '"));
}

// A field showing the file's save date shows the date of the latest save
// once the save is done, without the document becoming edited.
TEST(DocumentPackage, ASaveDateFieldShowsTheNewDateAfterASave)
{
    const auto document = newDocument(1);
    ASSERT_NE(document, nullptr);
    const auto frame = addSearchTextFrame(document, QStringLiteral("Saved "));
    const auto storage =
        KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(frame->content().get());
    // Not used by any later line but held until the end of the test, so that the text has a layout
    // manager while the field is made and updated.
    const auto manager =
        KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(*frame->contentPipe());
    const QString path = savedPackage(document, QStringLiteral("Dated.sorvina"));
    // The file as an older save left it; a field made now shows that date.
    const QDateTime older(QDate(2023, 11, 20), QTime(14, 0));
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second sets the
    // modification time in whole seconds. That makes the date comparable without a rest of
    // milliseconds.
    const timespec times[2] = {{0, UTIME_OMIT}, {older.toSecsSinceEpoch(), 0}};
    // The path is the package folder, so the time is set on the folder itself. The saved date read
    // further down comes from the same place.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    // The field goes behind the existing text: "Saved " has six characters, so it stands at index
    // 6. The index stays valid later because nothing in front of it changes.
    const qint64 index = storage->length();
    const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("VRNDateTextGenerator"), VRNDateTextGenerator::SaveDate, storage.get(),
        index, document->model(), storage->attributesAtIndex(0, nullptr), nullptr);
    ASSERT_TRUE(field);
    storage->insertAttributedString(*field, index);
    // Run right after the insertion and over the length of the field only, so that the attachment
    // is tied to the storage it now lies in.
    storage->fixReferencesInRange(platform::Range(index, field->length()));
    // Reads the date the field holds, not the text it shows. With no attachment at the index the
    // answer is an invalid date, which equals neither of the two dates compared with it.
    const auto fieldDate = [&] {
        const auto attachment = VRNSorvinaCore::handledAttachmentAtIndex(*storage, index);
        return attachment
                   ? attachment->attributeDictionary().value(QStringLiteral("_date")).toDateTime()
                   : QDateTime();
    };
    ASSERT_EQ(fieldDate(), older);
    const QString shownBefore = storage->string();

    platform::Error error;
    ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                    platform::SaveOperationType::Save, &error))
        << error.localizedDescription().toStdString();
    const QDateTime saved = QFileInfo(path).lastModified();
    // A guard for the wait below: if the save had not renewed the folder's time, the field would
    // hold the right date without ever being updated.
    ASSERT_GT(saved, older);
    // The field is brought up to date after the save has returned, through the event loop, so the
    // test lets the loop run until the date appears.
    EXPECT_TRUE(testsupport::spinUntil([&] { return fieldDate() == saved; }))
        << fieldDate().toString(Qt::ISODateWithMs).toStdString();
    EXPECT_NE(storage->string(), shownBefore);
    EXPECT_FALSE(document->isDocumentEdited());
    (void)manager;
}

// An autosave writes a copy of the edited document into the autosave
// folder in the background; the document's file and its package in memory
// stay as last saved, and saving removes the copy.
TEST(DocumentPackage, AnAutosaveWritesACopyBesideAndLeavesTheFileAsSaved)
{
    const auto document = newDocument(1);
    ASSERT_NE(document, nullptr);
    const auto frame = addSearchTextFrame(document, QStringLiteral("saved"));
    const QString path = savedPackage(document, QStringLiteral("Autosaved.sorvina"));
    const auto storage =
        KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(frame->content().get());
    storage->replaceCharactersInRange(platform::Range(0, storage->length()),
                                      platform::AttributedString(QStringLiteral("edited"), {}));
    // Marks the document as edited, which an autosave is there to keep. The same mark is checked
    // again after the autosave.
    document->updateChangeCount(platform::DocumentChangeType::Done);
    platform::Error error;
    // Returns before the copy is on disk. From here the background work goes on, and the lines
    // below wait for it before they read the copy.
    ASSERT_TRUE(document->autosaveDocument(&error)) << error.localizedDescription().toStdString();
    const QString copy = document->autosavedContentsFileURL().toLocalFile();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir(platform::Document::autosaveFolder()).path());
    // The package in memory still matches the saved file, so the autosave has not put its own
    // state in place of what the next save starts from.
    EXPECT_TRUE(document->documentFileWrapper()->matchesContentsOfPath(path));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return QFile::exists(copy + "/Contents/Resources/content.qdk"); }, 20000));
    // The archive being there does not mean that the other files are. The metadata is read next,
    // so the whole operation has to be finished first.
    document->operationQueue().waitUntilAllOperationsAreFinished();
    const auto textOf = [](const QString &package) {
        return testsupport::plistlibEval(package + "/Contents/Resources/metadata.plist",
                                         "repr(plist['kMDItemTextContent'])");
    };
    EXPECT_EQ(textOf(copy), QStringLiteral("'edited '"));
    EXPECT_EQ(textOf(path), QStringLiteral("'saved '"));
    // The copy is a complete package, not a mere archive: it opens by itself in the way a recovery
    // needs.
    const auto restored = openPackage(copy, &error);
    ASSERT_NE(restored, nullptr) << error.localizedDescription().toStdString();
    // Writing a copy is not saving, so the edited mark has to survive the autosave.
    EXPECT_TRUE(document->isDocumentEdited());

    ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                    platform::SaveOperationType::Save, &error))
        << error.localizedDescription().toStdString();
    // The copy is removed after the save has returned, so the event loop gets a moment before the
    // test looks for it.
    testsupport::spinEventLoop(100);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(textOf(path), QStringLiteral("'edited '"));
}

// The child of the next test: saves one document over and over, each time
// under a new first-layer name, until it is killed.
TEST(DocumentPackage, SavesUntilKilledWhenAskedByTheKillTest)
{
    // In a normal run the variable is not set and the test skips itself. Without this the endless
    // loop below would hang the whole program.
    const QString path = qEnvironmentVariable("SORVINA_SAVE_LOOP_PACKAGE");
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    // The 400 pages make each save long, so a kill at a random moment has a good chance of falling
    // into the middle of one.
    const auto document = newDocument(400);
    ASSERT_NE(document, nullptr);
    const auto layer = document->model()->layerManager()->layerAtIndex(0);
    for (int round = 1;; ++round) {
        // The round number is stored in the document itself, which lets the parent tell which save
        // the package on disk comes from.
        layer->setName(QStringLiteral("v%1").arg(round));
        platform::Error error;
        ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                        platform::SaveOperationType::SaveAs, &error))
            << error.localizedDescription().toStdString();
        // Printed after the save has returned, so a number seen by the parent stands for a
        // finished save. The flush matters because output to a pipe is buffered, and a kill would
        // lose the line.
        std::printf("SAVED %d\n", round);
        std::fflush(stdout);
    }
}

// A process killed at any moment of a save leaves a package that opens as
// the document before or after that save, never a mix.
TEST(DocumentPackage, AKilledSaveLeavesTheOldOrTheNewDocument)
{
    // The same path serves all twenty kills. Each new child therefore saves over whatever the
    // previous kill left behind, unfinished remains included.
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Killed.sorvina");
    // A fixed seed repeats the same sequence of delays in each run, though where the kill falls
    // within a save still depends on the speed of the machine.
    std::mt19937 random(20261213);
    int lastSeen = 0;
    for (int kill = 0; kill < 20; ++kill) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SORVINA_SAVE_LOOP_PACKAGE", path);
        child.setProcessEnvironment(environment);
        // The child is this very test program, limited by the filter to the one test that saves in
        // a loop.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=DocumentPackage.SavesUntilKilledWhenAskedByTheKillTest"});
        ASSERT_TRUE(child.waitForStarted());
        // Let it finish a first save, then kill it somewhere in a later one.
        QByteArray output;
        // Ends at the first finished save, so that a package exists. The look at the child's state
        // ends the wait as well when the child stops before it has saved.
        while (!output.contains("SAVED") && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            output += child.readAllStandardOutput();
        }
        QThread::msleep(std::uniform_int_distribution<int>(0, 400)(random));
        child.kill();
        child.waitForFinished();
        // Collects what the child still wrote between the last read and the kill. Without it,
        // saves made during the delay would be missed and the round on disk would seem too new.
        output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("SAVED"))
            << output.toStdString() << child.readAllStandardError().toStdString();
        // Takes the number after the last "SAVED ", which is six characters long, up to the end of
        // its line: "SAVED 1", "SAVED 2" gives 2.
        const int lastSaved = QString::fromUtf8(output.mid(output.lastIndexOf("SAVED ") + 6))
                                  .section(QLatin1Char('\n'), 0, 0)
                                  .toInt();
        platform::Error error;
        const auto opened = openPackage(path, &error);
        ASSERT_NE(opened, nullptr)
            << "after kill " << kill << ": " << error.localizedDescription().toStdString();
        // The layer is called "v" and the round, so "v7" gives 7. A name that is no number would
        // give 0.
        const int round = opened->model()->layerManager()->layerAtIndex(0)->name().mid(1).toInt();
        // The last save reported, or the one after it that was under way.
        EXPECT_TRUE(round == lastSaved || round == lastSaved + 1)
            << "after kill " << kill << ": round " << round << ", last saved " << lastSaved;
        lastSeen = round;
    }
    // Both numbers are 0 when they cannot be read, and two zeros would pass the comparison in the
    // loop. A real round is at least 1.
    EXPECT_GT(lastSeen, 0);
}

// Opening shows its progress: the last page text carries the number of pages
// read, and the progress ends with the open, whatever its outcome.
TEST(DocumentPackage, OpeningReportsThePagesReadAndEndsItsProgressInEveryOutcome)
{
    const auto made = newDocument(40);
    ASSERT_NE(made, nullptr);
    // Counts the layout pages and the master pages together, because the progress text counts
    // both; the 40 asked for would not be the number shown.
    qint64 pages = 0;
    for (const auto &sequence :
         {made->model()->layoutPageManager(), made->model()->masterPageManager()})
        pages +=
            std::static_pointer_cast<KPLPageLayoutManager>(sequence)->countOfPageRepresentations();
    const QString path = savedPackage(made, QStringLiteral("Forty.sorvina"));
    const QString broken = testsupport::temporaryFolder() + QStringLiteral("/Broken.sorvina");
    // Has a Contents folder but no Resources, so the opening fails after it has begun.
    QDir().mkpath(broken + "/Contents");

    const auto controller = packageController();
    // The same path comes twice on purpose: the first time it is read, the second time the
    // controller finds the document already open. The broken package is the third outcome.
    for (const QString &file : {path, path, broken}) {
        QORProgressPtr progress;
        bool finished = false;
        platform::DocumentPtr opened;
        bool wasOpen = false;
        controller->openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(file), false,
            [&](const platform::DocumentPtr &document, bool alreadyOpen, const platform::Error &) {
                // The progress has ended before the caller hears of the outcome.
                EXPECT_EQ(VRNSorvinaDocumentController::currentProgress(), nullptr);
                opened = document;
                wasOpen = alreadyOpen;
                finished = true;
            });
        // The progress is made when the open begins, on the main thread.
        progress = VRNSorvinaDocumentController::currentProgress();
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                // A second chance to catch the progress, for an opening that sets it only once the
                // event loop runs. Holding it here keeps its last text readable after the
                // controller has let go of it.
                if (!progress)
                    progress = VRNSorvinaDocumentController::currentProgress();
                return finished;
            },
            20000));
        EXPECT_EQ(VRNSorvinaDocumentController::currentProgress(), nullptr);
        if (file == broken) {
            EXPECT_EQ(opened, nullptr);
        } else if (!wasOpen) {
            // Checked only when the package was really read; a document that was already open has
            // no pages to report.
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->fileURL(), QUrl::fromLocalFile(path));
            ASSERT_NE(progress, nullptr);
            EXPECT_TRUE(progress->isIndeterminate());
            EXPECT_FALSE(progress->isCancellable());
            // The last text names every page read.
            EXPECT_EQ(progress->localizedDescription(),
                      QStringLiteral("Reading page %1…").arg(pages));
        } else {
            EXPECT_NE(opened, nullptr); // the second time: the open document
        }
    }
    // The document was left open for the second round, so it is taken out of the shared controller
    // here and does not count as open in later tests.
    controller->removeDocument(controller->documentForURL(QUrl::fromLocalFile(path)));
}

// What the program never reads cannot hurt it: a huge Info.plist and a
// PkgInfo with a NUL byte are only looked at for being there.
TEST(DocumentPackage, OddPackageEntriesItDoesNotReadLeaveTheDocumentOpening)
{
    const QString path = savedPackage(newDocument(), QStringLiteral("Odd.sorvina"));
    {
        QFile info(path + "/Contents/Info.plist");
        ASSERT_TRUE(info.open(QIODevice::ReadWrite));
        // Sets the length to 100 MB without writing data. The existing bytes stay at the front and
        // the rest reads as zeros, so the file is no longer a proper property list.
        ASSERT_TRUE(info.resize(100 * 1024 * 1024)); // sparse: no time spent writing
    }
    // The length is given because the text has a NUL in its middle; without it the array would end
    // after "BNDL".
    testsupport::writeFile(path + "/Contents/PkgInfo", QByteArray("BNDL\0SvD", 8));
    const QStringList before = packageListing(path);
    platform::Error error;
    EXPECT_NE(openPackage(path, &error), nullptr) << error.localizedDescription().toStdString();
    EXPECT_EQ(packageListing(path), before);
}

// ---- Installed as a desktop program

namespace {

// Every program, library and plug-in under root finds the libraries it needs
// relative to itself, through run path entries that all begin with $ORIGIN:
// never an empty entry (the loader takes it as the working directory of
// whoever starts the program), never a path of the build.
void expectRunPathsRelativeToThemselves(const QString &root)
{
    int binaries = 0;
    // Links are left out, so a library reached through several names is examined once, and the
    // count at the end is one of real files.
    QDirIterator files(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        // Compares the first four bytes with the mark of an ELF file. The literal is in two parts
        // because a hex escape takes every hex digit that follows: written in one piece, the E
        // would become part of the number.
        if (!file.open(QIODevice::ReadOnly) || file.read(4) != QByteArray("\x7f"
                                                                          "ELF"))
            continue;
        ++binaries;
        QString headers;
        ASSERT_EQ(testsupport::runProgram(QStringLiteral("objdump"), {"-p", path}, &headers), 0)
            << path.toStdString();
        bool named = false;
        // The listing sets its columns with runs of blanks; simplified() reduces them to single
        // ones, so the tag is field 0 and the path list is field 1. Either tag counts, the newer
        // RUNPATH or the older RPATH.
        for (const QString &line : headers.split('\n')) {
            const QStringList fields = line.simplified().split(' ');
            if (fields.size() < 2 || (fields[0] != "RUNPATH" && fields[0] != "RPATH"))
                continue;
            named = true;
            // The split keeps empty parts, and the check relies on that: "$ORIGIN/../lib:" gives
            // "$ORIGIN/../lib" and an empty entry, and the empty one fails.
            for (const QString &entry : fields[1].split(':'))
                EXPECT_TRUE(entry.startsWith(QLatin1String("$ORIGIN")))
                    << path.toStdString() << " has run path " << fields[1].toStdString();
        }
        // A binary without any run path would have its libraries looked for in the system's
        // places, so a missing entry is a failure as well as a wrong one.
        EXPECT_TRUE(named) << path.toStdString() << " has no run path";
    }
    // The four programs, the frameworks, the modules and the plug-ins.
    EXPECT_GE(binaries, 15) << root.toStdString();
}

} // namespace

TEST(Install, TheRunnableTreeLoadsNothingFromTheWorkingDirectory)
{
    if (!testsupport::haveProgram("objdump"))
        GTEST_SKIP() << "objdump is not installed";
    expectRunPathsRelativeToThemselves(QStringLiteral(SORVINA_BINARY_DIR) + "/Sorvina");
}

// cmake --install into a fresh prefix: the runnable tree with its start
// link, the desktop entry (valid by desktop-file-validate), the MIME types
// of documents and templates with their icons, and a thumbnailer entry whose
// command turns a saved document's thumbnail into a PNG; the installed
// program finds its libraries and plug-ins in the installed tree.
TEST(Install, APrefixGetsTheProgramItsDesktopEntryTypesIconsAndThumbnailer)
{
    if (!testsupport::haveProgram("cmake"))
        GTEST_SKIP() << "needs cmake";
    // The prefix is a temporary folder, so the installation does not touch the system, and the
    // paths written into the installed files can be compared with it.
    const QString prefix = testsupport::temporaryFolder() + "/prefix";
    QString out, err;
    ASSERT_EQ(testsupport::runProgram("cmake",
                                      {"--install", SORVINA_BINARY_DIR, "--prefix", prefix}, &out,
                                      &err, 240000),
              0)
        << (out + err).toStdString();
    for (const char *file :
         {"/bin/sorvina", "/lib/sorvina/Info.plist", "/lib/sorvina/bin/Sorvina",
          "/lib/sorvina/bin/sorvina-thumbnailer", "/lib/sorvina/lib/libPlatform.so",
          "/lib/sorvina/PlugIns/StandardLayoutView.plugin/StandardLayoutView.so",
          "/lib/sorvina/PlugIns/StandardLayoutView.plugin/Info.plist",
          "/share/applications/org.vrn.sorvina.desktop", "/share/mime/packages/org.vrn.sorvina.xml",
          "/share/icons/hicolor/scalable/apps/org.vrn.sorvina.svg",
          "/share/icons/hicolor/scalable/mimetypes/application-x-sorvina-document.svg",
          "/share/icons/hicolor/scalable/mimetypes/application-x-sorvina-template.svg",
          "/share/thumbnailers/sorvina.thumbnailer"})
        EXPECT_TRUE(QFileInfo::exists(prefix + file)) << file;
    const QString entry = QString::fromUtf8(
        testsupport::fileContents(prefix + "/share/applications/org.vrn.sorvina.desktop"));
    // The command holds the full path below the prefix, in quotes, and %F, by which a desktop
    // passes several files in one start.
    EXPECT_TRUE(entry.contains("Exec=\"" + prefix + "/lib/sorvina/bin/Sorvina\" %F"))
        << qPrintable(entry);
    EXPECT_TRUE(
        entry.contains("MimeType=application/x-sorvina-document;application/x-sorvina-template;"));
    if (testsupport::haveProgram("desktop-file-validate")) {
        QString report;
        // Both output streams go into the same report, so a mere warning shows up there and fails
        // the second check even when the program returns 0.
        EXPECT_EQ(testsupport::runProgram("desktop-file-validate",
                                          {prefix + "/share/applications/org.vrn.sorvina.desktop"},
                                          &report, &report),
                  0)
            << report.toStdString();
        EXPECT_TRUE(report.trimmed().isEmpty()) << report.toStdString();
    }
    // The MIME database under the prefix knows both types.
    if (testsupport::haveProgram("update-mime-database")) {
        EXPECT_TRUE(QFileInfo::exists(prefix + "/share/mime/application/x-sorvina-document.xml"));
        EXPECT_TRUE(QFileInfo::exists(prefix + "/share/mime/application/x-sorvina-template.xml"));
    }

    // The thumbnailer entry's command, as a file manager runs it.
    const auto document = newDocument(2);
    ASSERT_NE(document, nullptr);
    const QString package = savedPackage(document, QStringLiteral("Flyer.sorvina"));
    const QString thumbnailer = QString::fromUtf8(
        testsupport::fileContents(prefix + "/share/thumbnailers/sorvina.thumbnailer"));
    // The line break in front keeps the search from stopping at a key that merely ends in Exec,
    // such as TryExec. The six characters of the search text are skipped below to reach the
    // command.
    const qsizetype execAt = thumbnailer.indexOf("\nExec=");
    ASSERT_GE(execAt, 0) << qPrintable(thumbnailer);
    const QString png = testsupport::temporaryFolder() + "/thumbnail.png";
    QStringList command = thumbnailer.mid(execAt + 6).section('\n', 0, 0).split(' ');
    // Fills in the placeholders as a file manager would: %s is the size in pixels, %i the input
    // path and %o the output file. Other words stay as they are.
    for (QString &word : command)
        word = word == "%s" ? "128" : word == "%i" ? package : word == "%o" ? png : word;
    const QString program = command.takeFirst();
    ASSERT_EQ(testsupport::runProgram(program, command, &out, &err), 0)
        << (out + err).toStdString();
    EXPECT_TRUE(testsupport::fileContents(png).startsWith("\x89PNG"));
    const QImage thumbnail(png);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 128);
    const QImage original(package + "/Contents/QuickLook/Thumbnail.jpg");
    ASSERT_FALSE(original.isNull());
    // Compares the proportions, since scaling rounds to whole pixels. An A4 sheet of 596 by 842
    // has 0.708; scaled to a height of 128 it is 91 wide, which gives 0.711.
    EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(),
                double(original.width()) / original.height(), 0.03);
    // A package without a thumbnail is an error, and nothing is written.
    QFile::remove(png);
    // The temporary folder stands in for a package that has no thumbnail. The earlier PNG was
    // removed first, so a file found afterwards could only come from this failed run.
    EXPECT_NE(testsupport::runProgram(program, {"-s", "128", testsupport::temporaryFolder(), png}),
              0);
    EXPECT_FALSE(QFileInfo::exists(png));

    // The installed program starts from the link and loads its plug-ins from
    // the installed tree.
    QProcess program2;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Taken out so that a setting made for the test run does not reach the installed program. The
    // offscreen platform below lets Qt start without a display.
    env.remove("SORVINA_TREE");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program2.setProcessEnvironment(env);
    program2.start(prefix + "/bin/sorvina", {});
    ASSERT_TRUE(program2.waitForStarted());
    QString output;
    // Waits until the line about the plug-ins appears in the error output, in up to 600 steps of
    // at most 100 ms, which is about a minute. The program does not end by itself and is killed
    // afterwards.
    for (int i = 0; i < 600 && !output.contains("Loaded plug-ins"); ++i) {
        program2.waitForReadyRead(100);
        output += QString::fromUtf8(program2.readAllStandardError());
    }
    program2.kill();
    program2.waitForFinished();
    EXPECT_TRUE(output.contains("VRNStandardLayoutViewPlugIn")) << output.toStdString();
    EXPECT_TRUE(output.contains("AlbarindPlugIn")) << output.toStdString();
    if (testsupport::haveProgram("objdump"))
        expectRunPathsRelativeToThemselves(prefix + "/lib/sorvina");
    QString libraries;
    testsupport::runProgram("ldd", {prefix + "/lib/sorvina/bin/Sorvina"}, &libraries);
    // The loader may show the library by way of bin/../lib, as the run path is written, or with
    // the path resolved. Both name the same file in the installed tree.
    EXPECT_TRUE(libraries.contains(prefix + "/lib/sorvina/bin/../lib/libPlatform.so") ||
                libraries.contains(prefix + "/lib/sorvina/lib/libPlatform.so"))
        << libraries.toStdString();
}

// ---- Placed images of older packages

namespace {

// Gives a picture of 40 by 20 pixels, encoded in the format, with the left half red and the right
// half white. Its sides differ, so a quarter turn shows in the size: 20 by 40 instead of 40 by 20.
QByteArray encodedImage(const char *format, QImageIOHandler::Transformations transformation)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            image.setPixel(x, y, qRgb(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Hands the turn to the writer beside the pixels, which stay as drawn above when the format
    // can carry an orientation.
    writer.setTransformation(transformation);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// A JPEG file with an EXIF segment whose orientation turns it by 90 degrees
// (Qt's writer puts none in).
QByteArray jpegTurnedBy90()
{
    const QByteArray plain = encodedImage("jpeg", QImageIOHandler::TransformationNone);
    // The length of 36 is given because the literal contains NUL bytes, at the first of which the
    // array would otherwise end.
    const QByteArray exif("\xff\xe1\x00\x22"
                          "Exif\0\0"
                          "MM\0*\0\0\0\x08"
                          "\0\x01"
                          "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
                          "\0\0\0\0",
                          36);
    // A JPEG file begins with a two-byte start marker. The segment goes right behind it and moves
    // the rest along without changing it.
    return plain.left(2) + exif + plain.mid(2);
}

// Asks the reader for the orientation the data carries, without decoding the picture. Data without
// an orientation gives TransformationNone.
QImageIOHandler::Transformations transformationOf(const QByteArray &bytes)
{
    // QBuffer wants a pointer that is not const. The buffer is opened for reading only, so the
    // caller's bytes are not changed, and no copy is made.
    QBuffer buffer(const_cast<QByteArray *>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.transformation();
}

// The image of the first frame of the document's first layer that shows a
// content.
std::shared_ptr<VRNMediaProxy> placedMedium(const std::shared_ptr<MyDocument> &document)
{
    const auto pages =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    const auto layer = pages->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationsOfDocumentLayers()
                           .first();
    // The first frame with a content decides the result, even when that content is no medium; then
    // the cast fails and null is returned. Frames without a content are passed over.
    for (const auto &sub : layer->subRepresentations())
        if (const auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(sub))
            if (frame->contentRepresentation()) {
                const auto content = frame->contentRepresentation()->content();
                const auto handler =
                    dynamic_cast<KPLMediaFrameTypeHandler *>(content->contentTypeHandler());
                return handler ? handler->mediaProxyOfContent(content.get()) : nullptr;
            }
    return nullptr;
}

// A saved one-page document with one image frame showing the file.
QString packageWithPlacedImage(const QString &imagePath, const QString &name)
{
    const auto document = newDocument(1);
    const auto pages =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    const auto layer = pages->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationsOfDocumentLayers()
                           .first();
    auto content =
        KPLContent::contentOfContentType(document->model()->contentTypeForKey(KPLImageContentType));
    // Set by the callback and read right after the call, so the helper counts on the reading being
    // finished when contentReadDataAtURL returns.
    bool placed = false;
    content->contentTypeHandler()->contentReadDataAtURL(
        content.get(), QUrl::fromLocalFile(imagePath), {},
        [&](bool success, const platform::Error &) { placed = success; });
    EXPECT_TRUE(placed);
    auto frame = platform::create<KPLShapeRepresentation>();
    // 100 by 50 has the same proportions as the 40 by 20 picture of encodedImage.
    frame->initWithBounds({0, 0, 100, 50}, nullptr, nullptr);
    layer->addSubRepresentation(frame);
    frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    const QString path = savedPackage(document, name);
    // Callers work on the package alone, and many of them change its files, so the document that
    // wrote it is closed first.
    document->close();
    return path;
}

// Turns a saved package into one of the older layout: no PkgInfo or
// Info.plist, its medium archived as a legacy image object with the fields,
// and the Images folder holding just the files given.
void makeLegacyPackage(const QString &path, const QVariantMap &imageFields,
                       const QMap<QString, QByteArray> &imageFiles)
{
    QFile::remove(path + "/Contents/PkgInfo");
    QFile::remove(path + "/Contents/Info.plist");
    const QString archivePath = path + "/Contents/Resources/content.qdk";
    // A keyed archive is a property list whose "$objects" array holds all objects. They refer to
    // each other by UID, which is the index in that array, so the rewriting below must not move
    // any entry.
    QVariantMap top = platform::PropertyList::read(testsupport::fileContents(archivePath)).toMap();
    QVariantList objects = top.value("$objects").toList();
    // Stays at -1 until the description of the medium class is found. Its index is what each
    // medium names as its class.
    qsizetype proxyClass = -1;
    for (qsizetype i = 0; i < objects.size(); ++i)
        if (objects[i].toMap().value("$classname").toString() == "VRNMediaProxy")
            proxyClass = i;
    ASSERT_GE(proxyClass, 0);
    // The description of the legacy class is appended at the end, where it shifts no index; its
    // own index is therefore the new size less one.
    objects.append(QVariantMap{{"$classname", QString("VRNImage")},
                               {"$classes", QVariantList{QString("VRNImage")}}});
    const auto legacyClass =
        QVariant::fromValue(platform::PropertyListUID{quint64(objects.size() - 1)});
    int replaced = 0;
    for (QVariant &entry : objects) {
        const QVariantMap fields = entry.toMap();
        // An entry is a medium when its class UID is the index found above. Entries that are no
        // dictionary give an empty map here and bring no class of their own.
        if (fields.value("$class").value<platform::PropertyListUID>().value ==
            quint64(proxyClass)) {
            QVariantMap legacy = imageFields;
            legacy.insert("$class", legacyClass);
            // The legacy object takes the same place in the array, so the content that referred to
            // the medium now refers to it without being changed itself.
            entry = legacy;
            ++replaced;
        }
    }
    // The package was made with one picture, so exactly one object has to change. With none
    // replaced, the tests would quietly open the newer layout.
    ASSERT_EQ(replaced, 1);
    top.insert("$objects", objects);
    testsupport::writeFile(
        archivePath, platform::PropertyList::write(top, platform::PropertyListFormat::Binary));
    // Removes the picture that the saving wrote, too. What an opening finds in the folder
    // afterwards comes from the files given and from nothing else.
    QDir(path + "/Contents/Resources/Images").removeRecursively();
    QDir().mkpath(path + "/Contents/Resources/Images");
    for (auto it = imageFiles.cbegin(); it != imageFiles.cend(); ++it)
        testsupport::writeFile(path + "/Contents/Resources/Images/" + it.key(), it.value());
}

} // namespace

// Strips the orientation from a JPEG and a TIFF in memory and checks that the data keeps its
// length and the picture its stored size. A second call must find nothing, which shows that the
// first one removed the entry completely.
TEST(LegacyImages, OrientationTagsLeaveJPEGAndTIFFDataWithoutReencoding)
{
    for (const char *format : {"jpeg", "tiff"}) {
        SCOPED_TRACE(format);
        QByteArray data = qstrcmp(format, "jpeg") == 0
                              ? jpegTurnedBy90()
                              : encodedImage(format, QImageIOHandler::TransformationRotate90);
        // A guard on the test data: if the picture were not turned to begin with, the checks after
        // the removal would prove nothing.
        ASSERT_EQ(transformationOf(data), QImageIOHandler::TransformationRotate90);
        const QByteArray before = data;
        EXPECT_TRUE(VRNMediaProxyLegacySupport::removeOrientation(data));
        // An unchanged length shows that the entry was overwritten where it lay, and that nothing
        // was cut out or encoded anew.
        EXPECT_EQ(data.size(), before.size());
        EXPECT_EQ(transformationOf(data), QImageIOHandler::TransformationNone);
        // The pixels are the ones stored before, shown unturned.
        QImageReader stripped(new QBuffer(&data));
        stripped.device()->open(QIODevice::ReadOnly);
        // With this set the reader applies any orientation that is left, and the size would then
        // come out as 20 by 40.
        stripped.setAutoTransform(true);
        EXPECT_EQ(stripped.read().size(), QSize(40, 20));
        // The reader does not own a device that was handed to it, so the test deletes the buffer
        // it created.
        delete stripped.device();
        EXPECT_FALSE(VRNMediaProxyLegacySupport::removeOrientation(data)); // nothing left
    }
    QByteArray png = encodedImage("png", QImageIOHandler::TransformationNone);
    EXPECT_FALSE(VRNMediaProxyLegacySupport::removeOrientation(png));
    // Damaged directories end the walk without reading outside the data.
    QByteArray truncated = jpegTurnedBy90().left(40);
    // The first 40 bytes hold the start marker, the whole 36-byte segment and two bytes more, so
    // the walk meets the end of the data soon after the directory. The result is not checked: the
    // call has to return.
    VRNMediaProxyLegacySupport::removeOrientation(truncated);
    QByteArray looping("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\x08", 26);
    // The orientation is still found and removed here. The walk must then stop, although the data
    // leads it on to a directory it has already seen.
    EXPECT_TRUE(VRNMediaProxyLegacySupport::removeOrientation(looping));
}

namespace {

// A PNG chunk with its length and checksum.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // Builds the chunk in the order PNG prescribes: length, type, data, checksum. The length
    // counts the data only, so a chunk is 12 bytes longer than what it carries.
    QByteArray chunk;
    const quint32 length = quint32(data.size());
    // Shifts of 24, 16, 8 and 0 write the highest byte first, as PNG stores its numbers on any
    // machine.
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char(length >> shift));
    chunk.append(type, 4);
    chunk.append(data);
    // The checksum covers type and data but not the length, so it starts four bytes in and runs
    // over four bytes more than the data.
    const quint32 crc = quint32(
        crc32(0, reinterpret_cast<const Bytef *>(chunk.constData() + 4), uInt(data.size() + 4)));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char(crc >> shift));
    return chunk;
}

// Whether every chunk of the PNG carries the right checksum.
bool pngChecksumsHold(const QByteArray &png)
{
    // Skips the eight bytes of the PNG signature and then walks from chunk to chunk. The smallest
    // chunk has 12 bytes: length, type and checksum of four bytes each.
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        // Each byte goes through uchar first. Where char is signed, a byte above 127 would
        // otherwise turn negative and spoil the upper bits of the sum.
        const quint32 length = quint32(uchar(png[at])) << 24 | quint32(uchar(png[at + 1])) << 16 |
                               quint32(uchar(png[at + 2])) << 8 | uchar(png[at + 3]);
        // Checked before the checksum is read, since a length that is too large would lead past
        // the end of the data.
        if (at + 12 + qsizetype(length) > png.size())
            return false;
        // The stored checksum lies behind the length, the type and the data, that is, at 8 plus
        // the length from the start of the chunk.
        const quint32 stored = quint32(uchar(png[at + 8 + length])) << 24 |
                               quint32(uchar(png[at + 9 + length])) << 16 |
                               quint32(uchar(png[at + 10 + length])) << 8 |
                               uchar(png[at + 11 + length]);
        const auto crc = quint32(
            crc32(0, reinterpret_cast<const Bytef *>(png.constData() + at + 4), uInt(length + 4)));
        if (crc != stored)
            return false;
        at += 12 + qsizetype(length);
    }
    // The walk has to end exactly at the end of the data. A rest too short to be a chunk ends the
    // loop early and gives false.
    return at == png.size();
}

} // namespace

// A PNG turned by its EXIF chunk and by XMP properties, and a JPEG whose XMP
// packet turns it: the orientation goes from each without moving a byte of
// anything else, and every PNG chunk keeps a right checksum.
TEST(LegacyImages, OrientationLeavesPNGAndXMPPackets)
{
    const QByteArray exif("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    const QByteArray xmp(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description "
        "tiff:Orientation=\"6\" xmp:Rating='3'><tiff:Orientation>6</tiff:Orientation>"
        "<exif:PixelXDimension>40</exif:PixelXDimension></rdf:Description></rdf:RDF>"
        "</x:xmpmeta>");
    const QByteArray plain = encodedImage("png", QImageIOHandler::TransformationNone);
    // The type stands four bytes behind the start of its chunk, after the length, so going back
    // four bytes gives the place where a new chunk can be inserted.
    const qsizetype idat = plain.indexOf("IDAT") - 4;
    ASSERT_GT(idat, 8);
    // Both chunks go in front of the picture data. The EXIF data and the XMP packet each carry the
    // orientation, and the packet carries it twice, as an attribute and as an element.
    QByteArray png = plain.left(idat) + pngChunk("eXIf", exif) +
                     pngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 23) + xmp) +
                     plain.mid(idat);
    ASSERT_TRUE(pngChecksumsHold(png));
    const QByteArray before = png;
    EXPECT_TRUE(VRNMediaProxyLegacySupport::removeOrientation(png));
    EXPECT_EQ(png.size(), before.size());
    // The chunks keep their lengths but not their contents, so their checksums have to be computed
    // anew; otherwise readers would reject them.
    EXPECT_TRUE(pngChecksumsHold(png));
    EXPECT_FALSE(png.contains("Orientation"));
    // What else the packet says stays.
    EXPECT_TRUE(png.contains("xmp:Rating='3'"));
    EXPECT_TRUE(png.contains("<exif:PixelXDimension>40</exif:PixelXDimension>"));
    EXPECT_EQ(QImage::fromData(png).size(), QSize(40, 20));
    EXPECT_FALSE(VRNMediaProxyLegacySupport::removeOrientation(png));

    // A JPEG's XMP packet (its own APP1 segment).
    QByteArray jpeg = encodedImage("jpeg", QImageIOHandler::TransformationNone);
    // The length of 29 takes in the NUL that ends the identifier in front of the packet, which a
    // plain conversion of the literal would leave out.
    const QByteArray packet = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + xmp;
    QByteArray segment("\xFF\xE1", 2);
    // The length field of a JPEG segment counts its own two bytes as well as the packet, hence the
    // 2 added, and it is written with the high byte first.
    segment.append(char((packet.size() + 2) >> 8)).append(char((packet.size() + 2) & 0xff));
    jpeg.insert(2, segment + packet);
    const qsizetype jpegSize = jpeg.size();
    EXPECT_TRUE(VRNMediaProxyLegacySupport::removeOrientation(jpeg));
    EXPECT_EQ(jpeg.size(), jpegSize);
    EXPECT_FALSE(jpeg.contains("Orientation"));
    EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(40, 20));

    // A damaged chunk length ends the walk inside the data.
    QByteArray damaged = before;
    // This is the first byte of the length of the inserted EXIF chunk. With 0x7f there the chunk
    // claims about two gigabytes, far more than the data holds. The call merely has to come back.
    damaged[idat] = char(0x7f);
    VRNMediaProxyLegacySupport::removeOrientation(damaged);
}

TEST(LegacyImages, FileTypesAndPropertyRemoval)
{
    using Type = VRNBitmapImageFileType;
    // The last two rows are types without a bitmap file type of their own here, PDF and an unknown
    // one; both come out as TIFF.
    const std::pair<QString, Type> types[] = {
        {"public.jpeg", Type::JPEG},       {"public.png", Type::PNG},
        {"public.tiff", Type::TIFF},       {"com.microsoft.bmp", Type::BMP},
        {"com.compuserve.gif", Type::GIF}, {"public.jpeg-2000", Type::JPEG2000},
        {"com.adobe.pdf", Type::TIFF},     {"org.example.unknown", Type::TIFF},
    };
    for (const auto &[type, expected] : types)
        EXPECT_EQ(VRNMediaProxyLegacySupport::bitmapImageFileTypeForUTI(type), expected)
            << type.toStdString();

    const QVariantMap properties{
        {"Orientation", 6},
        {"PixelWidth", 40},
        {"{TIFF}", QVariantMap{{"Orientation", 6}, {"Make", QString("Camera")}}},
        {"{IPTC}", QVariantMap{{"Nested", QVariantMap{{"Orientation", 1}}}}}};
    // The key goes at every depth, two levels down as well. A dictionary that loses its last entry
    // stays as an empty one: "Nested" is still there.
    const QVariantMap expected{{"PixelWidth", 40},
                               {"{TIFF}", QVariantMap{{"Make", QString("Camera")}}},
                               {"{IPTC}", QVariantMap{{"Nested", QVariantMap{}}}}};
    EXPECT_EQ(VRNMediaProxyLegacySupport::propertiesByRemovingKeys({"Orientation"}, properties),
              expected);
}

// Follows one older package through its life: opened with the turned photo, saved in place, and
// opened again. The old file must stay as it was until the save, and the stripped picture must
// then come back unchanged.
TEST(LegacyImages, AnOlderPackageGetsItsPicturesAsMediaWithoutAnythingWrittenUntilSaved)
{
    const QString source = testsupport::saveTemporary(
        encodedImage("png", QImageIOHandler::TransformationNone), QStringLiteral("placed.png"));
    const QByteArray turned = jpegTurnedBy90();
    const QString path = packageWithPlacedImage(source, QStringLiteral("LegacyPicture.sorvina"));
    // The legacy object names its picture by file name alone, and that file is put into the Images
    // folder with its orientation still in it.
    makeLegacyPackage(path, {{"_resourceDataFileName", QString("photo.jpeg")}},
                      {{"photo.jpeg", turned}});
    const QStringList before = packageListing(path);

    platform::Error error;
    auto document = openPackage(path, &error);
    ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
    EXPECT_EQ(packageListing(path), before); // reading wrote nothing
    EXPECT_EQ(testsupport::fileContents(path + "/Contents/Resources/Images/photo.jpeg"), turned);
    const auto medium = placedMedium(document);
    ASSERT_NE(medium, nullptr);
    // The medium does not keep the old name: "photo.jpeg" becomes "photo.jpg" in memory, while the
    // file on disk still has the old one.
    EXPECT_EQ(medium->embeddedFileName(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(medium->mediaUTI(), platform::TypeJPEG);
    EXPECT_EQ(transformationOf(medium->data()), QImageIOHandler::TransformationNone);

    ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                    platform::SaveOperationType::Save, &error))
        << error.localizedDescription().toStdString();
    document->close();
    // The save writes the picture under the new name and drops the old file; the two do not lie
    // side by side.
    EXPECT_EQ(QDir(path + "/Contents/Resources/Images").entryList(QDir::Files),
              QStringList{"photo.jpg"});
    const QByteArray saved =
        testsupport::fileContents(path + "/Contents/Resources/Images/photo.jpg");
    // The same number of bytes as the turned original: the picture was stripped in place, not
    // compressed a second time.
    EXPECT_EQ(saved.size(), turned.size());
    EXPECT_EQ(transformationOf(saved), QImageIOHandler::TransformationNone);
    EXPECT_TRUE(QFileInfo::exists(path + "/Contents/Info.plist"));

    document = openPackage(path, &error);
    ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
    ASSERT_NE(placedMedium(document), nullptr);
    // The saved package holds a normal medium now, so this opening gives the bytes of the file as
    // they are.
    EXPECT_EQ(placedMedium(document)->data(), saved);
    document->close();
}

// A table of legacy image objects whose picture comes from the archive, from a file, or from
// nowhere. A missing or unusable picture still lets the document open, with an empty medium; a
// PICT picture makes the opening fail with an error of its own.
TEST(LegacyImages, ArchivedDataMissingFilesHostileNamesAndPICTPictures)
{
    const QString source = testsupport::saveTemporary(
        encodedImage("png", QImageIOHandler::TransformationNone), QStringLiteral("source.png"));
    const QString secret = testsupport::temporaryFolder() + QStringLiteral("/secret.png");
    // A sound picture outside any package. It would show in the document if the reader followed
    // the absolute path, so an empty medium proves that it did not.
    testsupport::writeFile(secret, encodedImage("png", QImageIOHandler::TransformationNone));
    QByteArray pict(512 + 14, '\0');
    // Overwrites four of the zero bytes, so the data keeps its 526 bytes. The literal macro takes
    // the length from the array, which keeps the leading NUL.
    pict.replace(512 + 10, 4, QByteArrayLiteral("\x00\x11\x02\xff"));
    const QByteArray tiff = encodedImage("tiff", QImageIOHandler::TransformationNone);

    struct Case
    {
        const char *name;
        QVariantMap fields;
        QMap<QString, QByteArray> files;
        // When false, the opening itself must fail, and the field after it has no meaning.
        bool opens;
        bool missing; // the picture is an empty medium
    };
    const Case cases[] = {
        {"embedded data", {{"_cgImage", tiff}}, {}, true, false},
        {"missing file", {{"_resourceDataFileName", QString("gone.jpg")}}, {}, true, true},
        {"unreadable file",
         {{"_resourceDataFileName", QString("noise.jpg")}},
         {{"noise.jpg", QByteArray("not a picture")}},
         true,
         true},
        {"parent path",
         {{"_resourceDataFileName", QString("../../../secret.png")}},
         {},
         true,
         true},
        {"absolute path", {{"_resourceDataFileName", secret}}, {}, true, true},
        {"PICT picture",
         {{"_resourceDataFileName", QString("old.pict")}},
         {{"old.pict", pict}},
         false,
         false},
    };
    int index = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString path =
            packageWithPlacedImage(source, QStringLiteral("LegacyCase%1.sorvina").arg(++index));
        makeLegacyPackage(path, test.fields, test.files);
        const QStringList before = packageListing(path);
        platform::Error error;
        const auto document = openPackage(path, &error);
        // Stands before the branch on purpose: a refused package has to be left as untouched as
        // one that opens.
        EXPECT_EQ(packageListing(path), before);
        if (!test.opens) {
            EXPECT_EQ(document, nullptr);
            // The framework's own error comes through to the caller and is not turned into the
            // general corrupt-file error, so the user can learn that the picture format is the
            // cause.
            EXPECT_EQ(error.domain(), VRNAppKit::VRNAppKitErrorDomain);
            EXPECT_EQ(error.code(), VRNAppKit::VRNAppKitUnsupportedPICTError);
            EXPECT_FALSE(error.localizedDescription().isEmpty());
            continue;
        }
        ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
        const auto medium = placedMedium(document);
        if (test.missing) {
            // The frame is left without a picture.
            EXPECT_TRUE(!medium || medium->data().isEmpty());
            document->close();
            continue;
        }
        ASSERT_NE(medium, nullptr);
        {
            // Archived data without a name: a TIFF medium named by a new UUID.
            EXPECT_EQ(medium->data(), tiff);
            EXPECT_EQ(medium->mediaUTI(), platform::TypeTIFF);
            const QFileInfo name(medium->embeddedFileName());
            // A UUID written with its hyphens has 36 characters: 32 hex digits and 4 hyphens.
            EXPECT_EQ(name.completeBaseName().size(), 36);
            EXPECT_EQ(name.suffix(),
                      platform::TypeIdentifier::preferredFilenameExtension(platform::TypeTIFF));
        }
        document->close();
    }
}

// A page whose guide layer is of another kind (found by the fuzzer): the
// document opens, draws what it has, and saves with its previews.
namespace {

// A package around the document archive the package fuzzer kept as a seed.
QString packageOfFuzzSeed(const char *seed, const QString &packageName)
{
    // Takes the seed from the source tree, so the test and the fuzzer share one file. Only the
    // archive is put into the package; it has neither PkgInfo nor Info.plist nor media folders.
    QFile found(QStringLiteral(SORVINA_SOURCE_DIR "/fuzz/seeds/fuzz_document_package/") +
                QLatin1String(seed));
    EXPECT_TRUE(found.open(QIODevice::ReadOnly)) << seed;
    const QString path = testsupport::temporaryFolder() + "/" + packageName;
    QDir().mkpath(path + "/Contents/Resources");
    testsupport::writeFile(path + "/Contents/Resources/content.qdk", found.readAll());
    return path;
}

} // namespace

TEST(DocumentPackage, APageWithAGuideLayerOfAnotherKindOpensAndSaves)
{
    // The seed opens although one of its layers is of an unexpected kind. Saving is tested as well
    // because it draws the sheet for the previews and so passes over that layer once more.
    const QString path =
        packageOfFuzzSeed("guide-layer-of-another-kind", QStringLiteral("OddLayer.sorvina"));
    platform::Error error;
    const auto document = openPackage(path, &error);
    ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
    const QString copy = testsupport::temporaryFolder() + QStringLiteral("/OddLayerCopy.sorvina");
    EXPECT_TRUE(document->saveToURL(QUrl::fromLocalFile(copy), SorvinaDocumentType,
                                    platform::SaveOperationType::SaveAs, &error))
        << error.localizedDescription().toStdString();
    EXPECT_FALSE(QImage(copy + "/Contents/QuickLook/Thumbnail.jpg").isNull());
    document->close();
}

// A document whose objects own each other through their named links (found
// by the fuzzer) is refused with an error, rather than opened as a cycle of
// objects that closing it would never free.
TEST(DocumentPackage, ADocumentWhoseObjectsOwnEachOtherIsRefused)
{
    const QString path =
        packageOfFuzzSeed("named-links-owning-each-other", QStringLiteral("Owners.sorvina"));
    platform::Error error;
    EXPECT_EQ(openPackage(path, &error), nullptr);
    // The text is checked and not just the failure, since a seed that had become unreadable for
    // some other reason would also give null.
    EXPECT_TRUE(error.localizedFailureReason().contains(QStringLiteral("would own itself")))
        << error.localizedFailureReason().toStdString();
}

// ---- Documents from elsewhere

namespace {

// The medium of a package's one picture, read again after the comparisons
// with its source file have answered.
quint64 settledWarnings(const std::shared_ptr<VRNMediaProxy> &medium)
{
    // The copy is looked for once the open is over, compared on a worker,
    // and the answer is taken in on the main thread.
    testsupport::spinEventLoop(50);
    // Stands between the two runs of the event loop: the first one lets the comparison start, and
    // the second one takes in its answer. Without the first there might be nothing to wait for
    // yet.
    VRNMediaProxy::waitForSourceComparisons();
    testsupport::spinEventLoop(50);
    return medium->mediaWarnings();
}

} // namespace

// A placed picture's reference to the file it came from is outside input: a
// document whose reference names a pipe, a device or a folder opens with the
// picture of its own copy and a warning, and nothing there is opened or
// read. A regular file is compared later, off the opening, and a changed one
// is marked.
TEST(DocumentPackage, AReferenceToAPipeOrADeviceIsNeverReadWhenTheDocumentOpens)
{
    const QString folder = testsupport::temporaryFolder() + QStringLiteral("/references");
    const QByteArray picture = encodedImage("png", QImageIOHandler::TransformationNone);
    const QString source = folder + QStringLiteral("/photo.png");
    testsupport::writeFile(source, picture);
    // Placed while the source is still a regular file, so the package has its own copy and a
    // reference to the path. The cases below then put something else at that path.
    const QString path = packageWithPlacedImage(source, QStringLiteral("Referenced.sorvina"));
    // The encoded name is used by the system calls and by the watching thread, so it has to
    // outlive each round of the loop.
    const QByteArray name = QFile::encodeName(source);
    struct Case
    {
        const char *what;
        std::function<void()> make;
        bool regular;
        quint64 warnings;
    };
    // The pipe would block a reader, and the device would feed it without end. The changed picture
    // is the old bytes and 100 more, so the two copies differ in length as well as in content.
    const Case cases[] = {
        {"a pipe", [&] { ::mkfifo(name.constData(), 0600); }, false, 0},
        {"a device", [&] { ::symlink("/dev/zero", name.constData()); }, false, 0},
        {"a folder", [&] { QDir().mkpath(source); }, false, 0},
        {"a changed picture",
         [&] { testsupport::writeFile(source, picture + QByteArray(100, 'x')); }, true,
         VRNMediaWarningSourceChanged},
        {"the same picture", [&] { testsupport::writeFile(source, picture); }, true, 0},
    };
    for (const Case &c : cases) {
        // What the previous case left may be a folder or a single entry. The first call removes
        // the folder, the second one a file, a pipe or a link.
        QDir(source).removeRecursively();
        QFile::remove(source);
        c.make();
        // Watches the pipe: a reader that opened it (or waits in opening it)
        // is told and let go at once.
        std::atomic<bool> done{false};
        std::atomic<bool> pipeOpened{false};
        // What is neither file, folder nor link can only be the pipe here. In the other cases the
        // thread ends at once.
        const bool pipe = QFileInfo(source).isFile() == false &&
                          QFileInfo(source).isDir() == false && !QFileInfo(source).isSymLink();
        std::thread watch([&] {
            while (pipe && !done) {
                // Opening a pipe for writing without blocking fails as long as nobody has it open
                // for reading. Success therefore means that the program opened it, and closing the
                // writer again lets a waiting reader see the end.
                const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    pipeOpened = true;
                    ::close(writer);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        testsupport::LogCapture log;
        // Taken just before the opening, so the difference measures the opening and the
        // comparison. A reader of the endless device would be found by the amount.
        const qint64 readBefore = testsupport::bytesReadByProcess();
        platform::Error error;
        const auto document = openPackage(path, &error);
        const auto medium = document ? placedMedium(document) : nullptr;
        const quint64 warnings = medium ? settledWarnings(medium) : 0;
        const qint64 read = testsupport::bytesReadByProcess() - readBefore;
        // The thread is stopped and joined before the first assertion. An assertion leaves the
        // function, and destroying a thread that was not joined would end the whole program.
        done = true;
        watch.join();
        ASSERT_NE(document, nullptr)
            << c.what << ": " << error.localizedDescription().toStdString();
        EXPECT_FALSE(pipeOpened) << c.what;
        // 16 << 20 is 16 MiB, ample for the small package but soon passed by a read of the device.
        EXPECT_LT(read, 16 << 20) << c.what;
        ASSERT_NE(medium, nullptr) << c.what;
        EXPECT_FALSE(medium->isMissing()) << c.what;
        EXPECT_EQ(medium->data(), picture) << c.what;
        EXPECT_EQ(warnings, c.warnings) << c.what;
        // A pipe, a device or a folder gives exactly one line in the log, and a regular file gives
        // none, whether it has changed or not.
        EXPECT_EQ(log.count(QStringLiteral("not a regular file")), c.regular ? 0 : 1)
            << c.what << ": " << log.lines().join('\n').toStdString();
        document->close();
    }
    QFile::remove(source);
}

// An archive larger than the stated limit is refused from its size: the
// read fails with the too-large error, naming the setting, and its contents
// are never read.
TEST(DocumentPackage, AnArchiveAboveTheLimitIsRefusedBeforeItIsRead)
{
    const QString path = savedPackage(newDocument(), QStringLiteral("Huge.sorvina"));
    {
        QFile archive(path + "/Contents/Resources/content.qdk");
        ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
        // One byte above the limit, the smallest size that must be refused. Being sparse, the file
        // takes hardly any room on disk.
        ASSERT_TRUE(archive.resize(MyDocumentLoader::DefaultMaximumArchiveSize + 1)); // sparse
    }
    const QStringList before = packageListing(path);
    const qint64 readBefore = testsupport::bytesReadByProcess();
    platform::Error error;
    EXPECT_EQ(openPackage(path, &error), nullptr);
    // Reading the archive would go far beyond these 16 MiB, so the small difference shows that its
    // size alone led to the refusal.
    EXPECT_LT(testsupport::bytesReadByProcess() - readBefore, 16 << 20);
    EXPECT_EQ(error.code(), platform::FileReadTooLargeError);
    EXPECT_TRUE(error.localizedFailureReason().contains(SorvinaMaximumDocumentArchiveSizeKey))
        << error.localizedFailureReason().toStdString();
    EXPECT_EQ(packageListing(path), before);

    // The limit is the user's setting.
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    // 2 GiB is 2147483648, one more than a signed 32-bit number holds. The cast comes before the
    // shift so that the value is formed in 64 bits.
    defaults->setObject(qint64(2) << 30, SorvinaMaximumDocumentArchiveSizeKey);
    EXPECT_EQ(MyDocumentLoader::maximumArchiveSize(), qint64(2) << 30);
    defaults->removeObjectForKey(SorvinaMaximumDocumentArchiveSizeKey);
    // Without a setting of the user's the built-in limit applies again, which also leaves the
    // shared defaults clean for later tests.
    EXPECT_EQ(MyDocumentLoader::maximumArchiveSize(), MyDocumentLoader::DefaultMaximumArchiveSize);
}

// A save after a small change writes the archive anew and carries the
// picture over as it lies in the package, even after it was read (the same
// file, not a rewritten copy).
TEST(DocumentPackage, ASaveAfterASmallChangeDoesNotRewriteThePictures)
{
    const QString source = testsupport::saveTemporary(
        encodedImage("png", QImageIOHandler::TransformationNone), QStringLiteral("kept.png"));
    const QString path = packageWithPlacedImage(source, QStringLiteral("Kept.sorvina"));
    const QStringList pictures = QDir(path + "/Contents/Resources/Images").entryList(QDir::Files);
    ASSERT_EQ(pictures.size(), 1);
    const QString picture = path + "/Contents/Resources/Images/" + pictures.first();
    // Identifies the file itself and not its content: a rewritten copy would have the same bytes
    // but another inode. A missing file gives 0, which does not match the number taken before.
    const auto inode = [](const QString &file) {
        struct stat status;
        return ::stat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_ino : 0;
    };
    const ino_t before = inode(picture);
    const QByteArray archive = testsupport::fileContents(path + "/Contents/Resources/content.qdk");

    platform::Error error;
    const auto document = openPackage(path, &error);
    ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
    ASSERT_NE(placedMedium(document), nullptr);
    EXPECT_FALSE(placedMedium(document)->data().isEmpty()); // the picture was read
    // Two saves, because the second one starts from the package that the first one left in memory;
    // a picture carried over once might still be rewritten the next time.
    for (const char *layer : {"Renamed", "Renamed again"}) {
        document->model()->layerManager()->layerAtIndex(0)->setName(QString::fromLatin1(layer));
        ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                        platform::SaveOperationType::Save, &error))
            << error.localizedDescription().toStdString();
        EXPECT_EQ(inode(picture), before) << layer;
    }
    // Shows that the saves did write something. Otherwise an unchanged inode could simply mean
    // that nothing was saved.
    EXPECT_NE(testsupport::fileContents(path + "/Contents/Resources/content.qdk"), archive);
    document->close();
}

// Closing a document that shows pictures logs nothing.
TEST(DocumentPackage, ClosingADocumentWithPicturesLogsNothing)
{
    const QString source = testsupport::saveTemporary(
        encodedImage("png", QImageIOHandler::TransformationNone), QStringLiteral("closed.png"));
    const QString path = packageWithPlacedImage(source, QStringLiteral("Closed.sorvina"));
    // Starts after the package was made, so that messages from making it are not counted.
    testsupport::LogCapture log;
    {
        platform::Error error;
        auto document = openPackage(path, &error);
        ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
        ASSERT_NE(placedMedium(document), nullptr);
        document->close();
        // Lets go of the last reference held here before the event loop runs, so that whatever is
        // logged while the document is destroyed, or deferred to the loop, still falls into the
        // capture.
        document.reset();
        testsupport::spinEventLoop(0);
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// ---- Several documents opened at once

namespace {

// Opens every package the variable names (separated by newlines) at once,
// as a file manager's "Open With" does, and waits until each is open with
// its window, or until the time is up.
void openAllAtOnce(const QStringList &paths)
{
    const auto controller = packageController();
    // Counts every answer, failed ones too, so one bad package does not keep the wait below from
    // ending. The failures are gathered and reported together.
    int finished = 0;
    QStringList failures;
    // Starts all openings without waiting in between; that is what makes them overlap.
    for (const QString &path : paths)
        controller->openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(path), true,
            [&finished, &failures, path](const platform::DocumentPtr &document, bool,
                                         const platform::Error &error) {
                ++finished;
                if (!document)
                    failures << path + QStringLiteral(": ") + error.localizedDescription();
            });
    // The callbacks write into local variables by reference, so the function stays here until all
    // have answered. The two minutes are scaled for slower builds.
    ASSERT_TRUE(testsupport::spinUntil([&] { return finished == paths.size(); },
                                       testsupport::scaledWait(120000)))
        << finished << " of " << paths.size() << " opened";
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    for (const QString &path : paths) {
        const auto document = controller->documentForURL(QUrl::fromLocalFile(path));
        ASSERT_NE(document, nullptr) << path.toStdString();
        EXPECT_FALSE(document->windowControllers().empty()) << path.toStdString();
    }
    // A loop of its own, so that all documents are open at the same time while their windows are
    // checked.
    for (const QString &path : paths)
        if (const auto document = controller->documentForURL(QUrl::fromLocalFile(path)))
            document->close();
    testsupport::spinEventLoop(0);
}

} // namespace

// Documents read on workers at the same time, each with its pictures and
// pages, all open, whatever their number; a second process does the
// opening, so that one that hangs fails the test instead of stopping it.
TEST(DocumentPackage, SeveralDocumentsOpenedAtOnceAllOpen)
{
    // The test plays two parts. With the variable set it is the second process and opens the
    // packages; without it, it makes the packages and starts that process.
    if (!qEnvironmentVariableIsEmpty("SORVINA_OPEN_AT_ONCE_TEST")) {
        openAllAtOnce(qEnvironmentVariable("SORVINA_OPEN_AT_ONCE_PATHS")
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts));
        return;
    }
    // Two kinds of document: a picture on a page, and several empty pages.
    const QString picture = testsupport::saveTemporary(
        encodedImage("png", QImageIOHandler::TransformationNone), QStringLiteral("shared.png"));
    const QStringList sources{packageWithPlacedImage(picture, QStringLiteral("Picture.sorvina")),
                              savedPackage(newDocument(8), QStringLiteral("Pages.sorvina"))};
    // A single document is the plain case, and 20 is well beyond what the smaller rounds ask of
    // the workers.
    for (const int count : {1, 3, 12, 20}) {
        SCOPED_TRACE(count);
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = testsupport::temporaryFolder() +
                                 QStringLiteral("/Together %1 of %2.sorvina").arg(i).arg(count);
            // Even numbers copy the package with the picture and odd ones the package with the
            // pages, so a round of 12 has six of each. Each copy has its own path and opens as a
            // document of its own.
            ASSERT_EQ(testsupport::runProgram("cp", {"-R", sources.at(i % 2), path}), 0);
            paths << path;
        }
        // Set in this process and inherited by the second one, which splits the list at the line
        // breaks again.
        qputenv("SORVINA_OPEN_AT_ONCE_PATHS", paths.join(QLatin1Char('\n')).toUtf8());
        QString out, err;
        const int code = testsupport::runTestInSecondProcess(
            "SORVINA_OPEN_AT_ONCE_TEST",
            QStringLiteral("DocumentPackage.SeveralDocumentsOpenedAtOnceAllOpen"), &out, &err,
            testsupport::scaledWait(240000));
        EXPECT_EQ(code, 0) << out.toStdString() << err.toStdString();
        // A run whose filter matches no test can also end with 0, so the summary has to say that
        // one test did pass.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
    }
    qunsetenv("SORVINA_OPEN_AT_ONCE_PATHS");
}

// Symbolic links inside a package survive a save as the links they are; a
// package that is a link to itself fails with a reason that names the loop.
TEST(DocumentPackage, LinksInsideAPackageAreKeptAndALoopIsNamed)
{
    const QString path = savedPackage(newDocument(), QStringLiteral("Linked.sorvina"));
    // The target is relative to the folder of the link: from Contents/Resources, "../PkgInfo"
    // leads to Contents/PkgInfo, which is inside the package.
    ASSERT_TRUE(QFile::link(QStringLiteral("../PkgInfo"), path + "/Contents/Resources/Notes"));
    platform::Error error;
    const auto document = openPackage(path, &error);
    ASSERT_NE(document, nullptr) << error.localizedDescription().toStdString();
    ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                    platform::SaveOperationType::Save, &error))
        << error.localizedDescription().toStdString();
    document->close();
    const QFileInfo link(path + "/Contents/Resources/Notes");
    // A save that followed the link would leave a plain file with the same content here, so the
    // kind of entry is checked before its target.
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), QFileInfo(path + "/Contents/PkgInfo").absoluteFilePath());

    const QString loop = testsupport::temporaryFolder() + QStringLiteral("/Loop.sorvina");
    // The link names its own path as its target, so following it would never arrive at a folder.
    ASSERT_TRUE(QFile::link(loop, loop));
    EXPECT_EQ(openPackage(loop, &error), nullptr);
    EXPECT_TRUE(error.localizedFailureReason().contains(QStringLiteral("leads back to itself")))
        << error.localizedDescription().toStdString() << " / "
        << error.localizedFailureReason().toStdString();
}

// A picture of 16,000 × 16,000 pixels (256 megapixels, a few megabytes as
// a PNG file) is placed, saved with the pictures of the first sheet, and
// opened again by a process that may use 2 GB of address space: nothing
// decodes it whole (that alone would take 1 GB, and used to take 4 GB).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool addressSpaceCanBeLimited = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// GCC announces its sanitizers by macros, Clang through __has_feature. The question stands in an
// inner condition because a compiler without __has_feature could not even parse it.
constexpr bool addressSpaceCanBeLimited = false;
#else
constexpr bool addressSpaceCanBeLimited = true;
#endif
#else
constexpr bool addressSpaceCanBeLimited = true;
#endif

// Runs its real part in a second process, because the limit on the address space holds for a whole
// process and would stay in force for the tests after it.
TEST(LargePictures, ALargePictureIsPlacedSavedAndOpenedAgainWithinTwoGigabytes)
{
    if (!addressSpaceCanBeLimited)
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    if (qEnvironmentVariableIsEmpty("SORVINA_LARGE_PICTURE_TEST")) {
        QString out, err;
        const int code = testsupport::runTestInSecondProcess(
            "SORVINA_LARGE_PICTURE_TEST",
            QStringLiteral(
                "LargePictures.ALargePictureIsPlacedSavedAndOpenedAgainWithinTwoGigabytes"),
            &out, &err, 300000);
        EXPECT_EQ(code, 0) << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        return;
    }
    const QString picture = testsupport::temporaryFolder() + "/Large picture.png";
    testsupport::writeFile(picture,
                           testsupport::handMadePNG(16000, 16000, [](quint32 x, quint32 y) {
                               // A chessboard of squares with 500 pixels a side: pixel 0,0 is 40,
                               // pixel 500,0 is 200 and pixel 500,500 is 40 again.
                               return quint8(((x / 500 + y / 500) % 2) ? 200 : 40);
                           }));
    packageController();
    // The first number is the limit in force and the second its ceiling, both 2 GiB. With the
    // ceiling lowered too, an ordinary process cannot raise the limit again.
    rlimit limit{2048ull * 1024 * 1024, 2048ull * 1024 * 1024};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);

    const QString path = packageWithPlacedImage(picture, "Large.sorvina");
    // The package holds the bytes of the file as they were, under the same name, so placing the
    // picture did not encode it anew.
    EXPECT_EQ(testsupport::fileContents(path + "/Contents/Resources/Images/Large picture.png"),
              testsupport::fileContents(picture));
    // The frame's corner of the picture shows in the sheet's picture.
    const QImage thumbnail(path + "/Contents/QuickLook/Preview.jpg");
    EXPECT_FALSE(thumbnail.isNull());

    platform::Error error;
    const auto reopened = openPackage(path, &error);
    ASSERT_TRUE(reopened) << error.localizedDescription().toStdString();
    const auto medium = placedMedium(reopened);
    ASSERT_TRUE(medium);
    EXPECT_EQ(medium->pixelWidth(), 16000);
    EXPECT_EQ(medium->pixelHeight(), 16000);
    // The picture is square, so its thumbnail fills the full 128 pixels on both sides.
    EXPECT_EQ(medium->thumbnail().size(), QSize(128, 128));
    reopened->close();
}

// ---- Pictures placed around autosaves

namespace {

// A picture of one colour that fills the frames of the table below.
QByteArray solidPicture(QRgb colour)
{
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(colour);
    // 72 dots per inch: a pixel to a point.
    image.setDotsPerMeterX(2835);
    // An inch is 0.0254 metres, so 72 dots per inch are 2834.6 dots per metre, rounded to 2835.
    // The 100 by 50 pixels thus cover a frame of 100 by 50 points.
    image.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

// Places the file in a new frame of 100 × 50 points on the first page (its
// place from the page's middle), the frames three in a row, as the import
// does: the file becomes a medium of the document's image content.
void placePictureFile(const std::shared_ptr<MyDocument> &document, const QString &path, int slot)
{
    const auto pages =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    const auto layer = pages->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationsOfDocumentLayers()
                           .first();
    auto content =
        KPLContent::contentOfContentType(document->model()->contentTypeForKey(KPLImageContentType));
    // Written by the callback and asserted right below, so the reading has to be over when the
    // call returns. A failed assertion leaves this helper but not the test that called it.
    bool placed = false;
    content->contentTypeHandler()->contentReadDataAtURL(
        content.get(), QUrl::fromLocalFile(path), {},
        [&](bool success, const platform::Error &) { placed = success; });
    ASSERT_TRUE(placed) << path.toStdString();
    auto prefix = VRNTransformPrefix::prefix();
    // The slot gives the column by its remainder and the row by its quotient. Slot 4 is column 1,
    // row 1, at -30, -170. Steps of 120 and 80 leave gaps between frames of 100 by 50, so no
    // picture covers another.
    prefix->translateRelativeBy({-150.0 + 120 * (slot % 3), -250.0 + 80 * (slot / 3)});
    auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-50, -25, 100, 50})),
        prefix, document->model());
    frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
    layer->addSubRepresentation(frame);
    // The frame went straight into the layer, so the change is counted here, which marks the
    // document as edited.
    document->updateChangeCount(platform::DocumentChangeType::Done);
}

// How many pixels of the document's first sheet, drawn as the package's
// preview is, show each colour.
QMap<QRgb, int> drawnColours(const std::shared_ptr<MyDocument> &document,
                             const QList<QRgb> &colours)
{
    const auto sheet = VRNOffscreenDocumentView::createForDocument<VRNDocThumbnailView>(*document);
    EXPECT_TRUE(sheet && sheet->impose());
    QMap<QRgb, int> counts;
    // With no view there is nothing to draw. The empty map makes every colour count as 0, and the
    // failed check above has already been recorded.
    if (!sheet)
        return counts;
    // At 72 dots per inch a pixel is a point, so a picture that fills its frame of 100 by 50
    // points counts for about 5000 pixels.
    const QImage image = QImage::fromData(sheet->thumbnailImageDataWithFormat("PNG", 72, false))
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(image.isNull());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Each channel may be off by up to 11, which leaves room for small changes in drawing.
            // The colours of the test lie much further apart than that in at least one channel, so
            // a pixel counts for one colour at most.
            for (const QRgb colour : colours)
                if (std::abs(qRed(pixel) - qRed(colour)) < 12 &&
                    std::abs(qGreen(pixel) - qGreen(colour)) < 12 &&
                    std::abs(qBlue(pixel) - qBlue(colour)) < 12)
                    ++counts[colour];
        }
    return counts;
}

} // namespace

// Pictures placed before and after autosaves, some with the same bytes as
// another, saved in place, saved under another name or reverted to the
// last save: once the original files are gone, the reopened document still
// draws every picture its last save held.
TEST(DocumentPackage, EveryPlacedPictureIsSavedWhateverAutosavesCameBefore)
{
    // The two red files have the same colour and are made in the same way, so their bytes are the
    // same under different names. The rows that speak of the same bytes depend on this.
    const QMap<QString, QRgb> colourOfFile{{"red.png", qRgb(220, 30, 30)},
                                           {"green.png", qRgb(30, 200, 60)},
                                           {"blue.png", qRgb(40, 60, 220)},
                                           {"red again.png", qRgb(220, 30, 30)}};
    struct Row
    {
        const char *name;
        // The steps run in order. "save" and "revert" use the path of the latest "saveAs", so one
        // has to come before them in the row.
        QStringList steps; // "saveAs", "place <file>", "autosave", "save", "revert"
    };
    const QList<Row> rows{
        {"placed before an autosave, then saved",
         {"saveAs", "place red.png", "place green.png", "autosave", "save"}},
        {"placed before and after autosaves",
         {"saveAs", "place red.png", "autosave", "place green.png", "autosave", "place blue.png",
          "save"}},
        {"autosaved twice without a change between",
         {"saveAs", "place red.png", "autosave", "autosave", "save", "place green.png", "autosave",
          "save"}},
        {"the same bytes in a second file after a save",
         {"saveAs", "place red.png", "save", "place red again.png", "save"}},
        {"the same bytes in a second file around an autosave",
         {"saveAs", "place red.png", "autosave", "place red again.png", "save"}},
        {"the same file placed again after a save and an autosave",
         {"saveAs", "place red.png", "save", "autosave", "place red.png", "autosave", "save"}},
        {"saved under another name after an autosave",
         {"saveAs", "place red.png", "place green.png", "autosave", "saveAs"}},
        {"a new document autosaved, then saved",
         {"place red.png", "autosave", "place green.png", "saveAs"}},
        {"reverted, then placed again",
         {"saveAs", "place red.png", "save", "place green.png", "revert", "place blue.png",
          "save"}},
        {"reverted after an autosave, then placed again",
         {"saveAs", "place red.png", "save", "place green.png", "autosave", "revert",
          "place blue.png", "autosave", "save"}},
    };
    int rowNumber = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString originals = testsupport::temporaryFolder() + "/originals";
        // Made anew for each row, because a row ends by moving the folder with the original files
        // away.
        QDir().mkpath(originals);
        for (auto it = colourOfFile.cbegin(); it != colourOfFile.cend(); ++it)
            testsupport::writeFile(originals + QLatin1Char('/') + it.key(),
                                   solidPicture(it.value()));
        testsupport::LogCapture log;
        auto document = newDocument(1);
        ASSERT_NE(document, nullptr);
        // Passing through a set drops the second red. With it listed twice, every red pixel would
        // be counted double.
        const QList<QRgb> palette = QSet<QRgb>(colourOfFile.cbegin(), colourOfFile.cend()).values();
        // The pictures as each save saw them drawn, and as the last one did.
        QList<QRgb> placed, saved;
        QMap<QRgb, int> drawnWhenSaved;
        QString path;
        int saveNumber = 0;
        platform::Error error;
        for (const QString &step : row.steps) {
            SCOPED_TRACE(step.toStdString());
            if (step == "saveAs" || step == "save") {
                if (step == "saveAs")
                    path =
                        testsupport::temporaryFolder() +
                        QStringLiteral("/Row %1 save %2.sorvina").arg(rowNumber).arg(++saveNumber);
                // Drawn from the document in memory just before it is saved. This is the measure
                // for what the reopened package must show.
                drawnWhenSaved = drawnColours(document, palette);
                ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path), SorvinaDocumentType,
                                                step == "save"
                                                    ? platform::SaveOperationType::Save
                                                    : platform::SaveOperationType::SaveAs,
                                                &error))
                    << error.localizedDescription().toStdString();
                // Taken over once the save has succeeded, so the list names the pictures the
                // package on disk should hold.
                saved = placed;
            } else if (step == "autosave") {
                // Counts one more change, so that there is something to autosave even when two
                // autosave steps follow each other directly.
                document->updateChangeCount(platform::DocumentChangeType::Done);
                ASSERT_TRUE(document->autosaveDocument(&error))
                    << error.localizedDescription().toStdString();
                // The autosave writes in the background. The step waits for it and lets the event
                // loop take in the result, so that the steps run one after the other.
                document->operationQueue().waitUntilAllOperationsAreFinished();
                testsupport::spinEventLoop(0);
            } else if (step == "revert") {
                ASSERT_TRUE(document->revertToContentsOfURL(QUrl::fromLocalFile(path),
                                                            SorvinaDocumentType, &error))
                    << error.localizedDescription().toStdString();
                // The document is back at its last save, so pictures placed since then are
                // forgotten here too. The next one then takes the slot that became free.
                placed = saved;
            } else {
                // Drops the six characters of "place ", so that "place red again.png" gives "red
                // again.png". A file name may contain spaces because the rest is not split.
                const QString file = step.mid(QStringLiteral("place ").size());
                placePictureFile(document, originals + QLatin1Char('/') + file, int(placed.size()));
                placed.append(colourOfFile.value(file));
            }
        }
        document->close();
        document.reset();
        // Removing a replaced package can go on after the save has returned. Waiting for it means
        // the opening below finds only what the saves left for good.
        platform::waitUntilReplacedPackagesAreRemoved();
        // With the originals out of reach, a picture drawn from here on must come from the package
        // and cannot be fetched through its reference.
        ASSERT_TRUE(QDir().rename(originals, originals + " moved away"));

        const auto reopened = openPackage(path, &error);
        ASSERT_NE(reopened, nullptr) << error.localizedDescription().toStdString();
        const QMap<QRgb, int> drawn = drawnColours(reopened, palette);
        for (const QRgb colour : saved) {
            // Without this guard a colour that was never drawn would pass, since 0 is not less
            // than nine tenths of 0.
            ASSERT_GT(drawnWhenSaved.value(colour), 0) << std::hex << colour;
            // A tenth may be lost at the edges. Two red pictures give about 10000 pixels and need
            // 9000, so one of them missing, which leaves 5000, is noticed although the colour is
            // still there.
            EXPECT_GE(drawn.value(colour), drawnWhenSaved.value(colour) * 9 / 10)
                << "colour " << std::hex << colour << std::dec << " of " << saved.size()
                << " pictures; images: "
                << QDir(path + "/Contents/Resources/Images")
                       .entryList(QDir::Files)
                       .join(", ")
                       .toStdString();
        }
        reopened->close();
        EXPECT_EQ(log.count(QStringLiteral("cannot get file wrapper")), 0)
            << log.lines().join('\n').toStdString();
        ++rowNumber;
    }
}
