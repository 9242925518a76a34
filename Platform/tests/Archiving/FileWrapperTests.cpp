#include "Foundation/FileWrapper.h"
#include "Foundation/TypeIdentifier.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using platform::FileWrapper;
using platform::FileWrapperPtr;
using platform::TypeIdentifier;

using testsupport::writeFile;

namespace {

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(FileWrapper, ChildrenGetUniqueNames)
{
    struct Case
    {
        QStringList existing;
        QString added;
        QString expected;
    };
    const std::vector<Case> cases{
        {{}, "photo.jpg", "photo.jpg"},
        {{"photo.jpg"}, "photo.jpg", "photo 2.jpg"},
        {{"photo.jpg", "photo 2.jpg"}, "photo.jpg", "photo 3.jpg"},
        {{"Notes"}, "Notes", "Notes 2"},
        {{"a.tar.gz"}, "a.tar.gz", "a.tar 2.gz"},
        {{".hidden"}, ".hidden", ".hidden 2"},
        {{"photo.JPG"}, "photo.jpg", "photo.jpg"}, // names compare case-sensitively
    };
    for (const Case &c : cases) {
        auto folder = FileWrapper::directory();
        for (const QString &name : c.existing)
            folder->addRegularFile("x", name);
        auto child = FileWrapper::regularFile("new", c.added);
        EXPECT_EQ(folder->addFileWrapper(child), c.expected);
        EXPECT_EQ(child->preferredFilename(), c.expected);
        EXPECT_EQ(folder->childNamed(c.expected), child);
        EXPECT_EQ(folder->fileWrappers().size(), c.existing.size() + 1);
    }

    auto folder = FileWrapper::directory();
    for (const char *bad : {"", "..", "a/b"})
        EXPECT_THROW(folder->addRegularFile("x", bad), platform::AssertionFailure) << bad;
}

TEST(FileWrapper, PackageIsWrittenReadBackAndReplacedWhole)
{
    const QString folder = testsupport::temporaryFolder();
    const QString package = folder + "/Book.sorvina";

    auto resources = FileWrapper::directory({{"content.qdk", FileWrapper::regularFile("archive")},
                                             {"Images", FileWrapper::directory()}});
    auto contents = FileWrapper::directory(
        {{"Resources", resources}, {"PkgInfo", FileWrapper::regularFile("BNDLSvDK")}});
    auto root = FileWrapper::directory({{"Contents", contents}});
    resources->childNamed("Images")->addRegularFile(QByteArray(100000, 'i'), "photo.png");
    platform::Error error;
    ASSERT_TRUE(root->writeToPath(package, &error)) << error.localizedFailureReason().toStdString();
    EXPECT_EQ(fileContents(package + "/Contents/PkgInfo"), "BNDLSvDK");
    EXPECT_EQ(fileContents(package + "/Contents/Resources/Images/photo.png").size(), 100000);
    EXPECT_TRUE(root->matchesContentsOfPath(package));

    // Read back: the structure at once, the contents when asked for.
    FileWrapperPtr read = FileWrapper::readFromPath(package, &error);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isDirectory());
    EXPECT_EQ(read->filename(), "Book.sorvina");
    auto readResources = read->childNamed("Contents")->childNamed("Resources");
    ASSERT_TRUE(readResources);
    EXPECT_EQ(readResources->fileWrappers().keys(), (QStringList{"Images", "content.qdk"}));
    EXPECT_TRUE(read->matchesContentsOfPath(package));

    // Change one file and save over the package: the unread image is carried
    // over from the old package, which is gone afterwards.
    readResources->childNamed("content.qdk")->setRegularFileContents("archive v2");
    readResources->addRegularFile("meta", "metadata.plist");
    ASSERT_TRUE(read->writeToPath(package, &error)) << error.localizedFailureReason().toStdString();
    EXPECT_EQ(fileContents(package + "/Contents/Resources/content.qdk"), "archive v2");
    EXPECT_EQ(fileContents(package + "/Contents/Resources/metadata.plist"), "meta");
    EXPECT_EQ(readResources->childNamed("Images")->childNamed("photo.png")->regularFileContents(),
              QByteArray(100000, 'i'));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Book.sorvina"});
    EXPECT_TRUE(read->matchesContentsOfPath(package));

    // A change made by someone else is noticed.
    writeFile(package + "/Contents/Resources/extra.txt", "x");
    EXPECT_FALSE(read->matchesContentsOfPath(package));
}

TEST(FileWrapper, FailedWritesLeaveTheOldPackage)
{
    const QString folder = testsupport::temporaryFolder();
    const QString package = folder + "/Old.sorvina";
    writeFile(package + "/Contents/PkgInfo", "old");

    // A child under a name that would leave the package is refused.
    EXPECT_THROW(FileWrapper::directory({{"../escape", FileWrapper::regularFile("x")}}),
                 platform::AssertionFailure);

    // A lazily read file that vanished before the save.
    writeFile(folder + "/source/image.png", "img");
    FileWrapperPtr source = FileWrapper::readFromPath(folder + "/source");
    ASSERT_TRUE(source);
    QFile::remove(folder + "/source/image.png");
    platform::Error error;
    EXPECT_FALSE(source->writeToPath(package, &error));
    EXPECT_EQ(error.code(), platform::FileWriteUnknownError);
    EXPECT_EQ(fileContents(package + "/Contents/PkgInfo"), "old");
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Old.sorvina", "source"}));

    EXPECT_FALSE(FileWrapper::readFromPath(folder + "/missing", &error));
    EXPECT_EQ(error.code(), platform::FileNoSuchFileError);
}

TEST(FileWrapper, SymbolicLinksAreNotFollowedIntoAPackage)
{
    const QString folder = testsupport::temporaryFolder();
    writeFile(folder + "/secret.txt", "secret");
    writeFile(folder + "/Pkg.sorvina/inside.txt", "inside");
    ASSERT_TRUE(QFile::link(folder + "/secret.txt", folder + "/Pkg.sorvina/link.txt"));
    FileWrapperPtr read = FileWrapper::readFromPath(folder + "/Pkg.sorvina");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fileWrappers().keys(), QStringList{"inside.txt"});
}

TEST(TypeIdentifier, ConformanceAndLookups)
{
    using namespace platform;
    EXPECT_TRUE(TypeIdentifier::conformsTo(TypePNG, TypeImage));
    EXPECT_TRUE(TypeIdentifier::conformsTo(TypePNG, TypeData));
    EXPECT_TRUE(TypeIdentifier::conformsTo(TypeEncapsulatedPostScript, TypePostScript));
    EXPECT_TRUE(TypeIdentifier::conformsTo(TypeSorvinaDocument, TypePackage));
    EXPECT_TRUE(TypeIdentifier::conformsTo(TypeSorvinaDocument, TypeDirectory));
    EXPECT_TRUE(TypeIdentifier::conformsTo("x.unknown", "x.unknown"));
    EXPECT_FALSE(TypeIdentifier::conformsTo(TypePDF, TypeImage));
    EXPECT_FALSE(TypeIdentifier::conformsTo(TypeImage, TypePNG));

    EXPECT_EQ(TypeIdentifier::identifierForFilenameExtension("JPG"), TypeJPEG);
    EXPECT_EQ(TypeIdentifier::identifierForFilenameExtension("sorvina"), TypeSorvinaDocument);
    EXPECT_EQ(TypeIdentifier::identifierForFilenameExtension("eps", TypeImage), "");
    EXPECT_EQ(TypeIdentifier::identifierForFilenameExtension("nope"), "");
    EXPECT_EQ(TypeIdentifier::identifierForMIMEType("Application/PDF"), TypePDF);
    EXPECT_EQ(TypeIdentifier::preferredFilenameExtension(TypeTIFF), "tif");
    EXPECT_EQ(TypeIdentifier::preferredMIMEType(TypeSVG), "image/svg+xml");

    // Later declarations: first one wins, cycles among parents end.
    EXPECT_TRUE(TypeIdentifier::declare({"org.vrn.test.a", {"org.vrn.test.b"}, {"tsta"}, {}, {}}));
    EXPECT_TRUE(
        TypeIdentifier::declare({"org.vrn.test.b", {"org.vrn.test.a", TypeData}, {}, {}, {}}));
    EXPECT_FALSE(TypeIdentifier::declare({"org.vrn.test.a", {}, {"other"}, {}, {}}));
    EXPECT_TRUE(TypeIdentifier::conformsTo("org.vrn.test.a", TypeData));
    EXPECT_FALSE(TypeIdentifier::conformsTo("org.vrn.test.a", TypeImage));
    EXPECT_EQ(TypeIdentifier::identifierForFilenameExtension("other"), "");

    const QString folder = testsupport::temporaryFolder();
    QDir().mkpath(folder + "/Doc.sorvina");
    QDir().mkpath(folder + "/plain.png"); // a folder named like an image
    writeFile(folder + "/fake.sorvina", "not a package");
    writeFile(folder + "/pic.PNG", "png");
    EXPECT_EQ(TypeIdentifier::identifierForPath(folder + "/Doc.sorvina"), TypeSorvinaDocument);
    EXPECT_EQ(TypeIdentifier::identifierForPath(folder + "/plain.png"), TypeFolder);
    EXPECT_EQ(TypeIdentifier::identifierForPath(folder + "/fake.sorvina"), TypeData);
    EXPECT_EQ(TypeIdentifier::identifierForPath(folder + "/pic.PNG"), TypePNG);
    EXPECT_EQ(TypeIdentifier::identifierForPath(folder + "/none"), "");
}
