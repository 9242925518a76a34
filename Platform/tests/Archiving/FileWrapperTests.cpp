#include "Foundation/FileWrapper.h"
#include "Foundation/RegularFile.h"
#include "Foundation/ReplacedPackageRemovals.h"
#include "Foundation/TypeIdentifier.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "Runtime/FileWriteError.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// What a folder holds, hidden entries included.
QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The identifier of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Runs one of the DISABLED_ child tests below in a new process of this
// program (optionally through a wrapper such as strace), with the variable
// FILE_WRAPPER_CHILD_DIR set to folder; gives its exit code and output.
int runFileWrapperChild(const QString &test, const QString &folder, const QStringList &wrapper = {},
                        QString *output = nullptr)
{
    qputenv("FILE_WRAPPER_CHILD_DIR", folder.toUtf8());
    QStringList arguments = wrapper;
    arguments << QCoreApplication::applicationFilePath() << "--gtest_also_run_disabled_tests"
              << "--gtest_filter=FileWrapperChild." + test;
    const QString program = arguments.takeFirst();
    QString out, err;
    const int status = testsupport::runProgram(program, arguments, &out, &err, 120000);
    qunsetenv("FILE_WRAPPER_CHILD_DIR");
    if (output)
        *output = out + err;
    return status;
}

// A package of a few files in two folders.
FileWrapperPtr smallPackage(const QByteArray &payload = "payload")
{
    auto images = FileWrapper::directory({{"photo.png", FileWrapper::regularFile(payload)}});
    return FileWrapper::directory(
        {{"Images", images}, {"PkgInfo", FileWrapper::regularFile("BNDLSvDK")}});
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
    platform::waitUntilReplacedPackagesAreRemoved();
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

// Links inside a package are kept by a save as the links they are, never
// followed: what they point at is neither read nor copied. A package that is
// a link to itself fails with a reason that names the loop.
TEST(FileWrapper, SymbolicLinksInsideAPackageAreKeptAsLinks)
{
    const QString folder = testsupport::temporaryFolder();
    writeFile(folder + "/secret.txt", "secret");
    writeFile(folder + "/Pkg.sorvina/inside.txt", "inside");
    ASSERT_TRUE(QFile::link(folder + "/secret.txt", folder + "/Pkg.sorvina/link.txt"));
    ASSERT_EQ(::symlink("self", QFile::encodeName(folder + "/Pkg.sorvina/self").constData()), 0);
    ASSERT_EQ(::symlink("../nowhere", QFile::encodeName(folder + "/Pkg.sorvina/gone").constData()),
              0);
    FileWrapperPtr read = FileWrapper::readFromPath(folder + "/Pkg.sorvina");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fileWrappers().keys(), (QStringList{"gone", "inside.txt", "link.txt", "self"}));
    const FileWrapperPtr link = read->childNamed("link.txt");
    ASSERT_TRUE(link->isSymbolicLink());
    EXPECT_EQ(link->symbolicLinkDestination(), folder + "/secret.txt");
    EXPECT_TRUE(link->regularFileContents().isEmpty());
    EXPECT_EQ(read->childNamed("self")->symbolicLinkDestination(), "self");

    // Saved in place and elsewhere: the same links, pointing where they did.
    for (const QString &target : {folder + "/Pkg.sorvina", folder + "/Copy.sorvina"}) {
        platform::Error error;
        ASSERT_TRUE(read->writeToPath(target, &error))
            << error.localizedFailureReason().toStdString();
        for (const auto &[name, destination] :
             {std::pair{"link.txt", folder + "/secret.txt"}, std::pair{"self", QString("self")},
              std::pair{"gone", QString("../nowhere")}}) {
            char stored[4096];
            const ssize_t length = ::readlink(QFile::encodeName(target + "/" + name).constData(),
                                              stored, sizeof stored);
            ASSERT_GT(length, 0) << name;
            EXPECT_EQ(QFile::decodeName(QByteArray(stored, length)), destination) << name;
        }
        EXPECT_EQ(fileContents(target + "/inside.txt"), "inside");
        EXPECT_TRUE(read->matchesContentsOfPath(target));
    }

    ASSERT_TRUE(QFile::link("Loop.sorvina", folder + "/Loop.sorvina"));
    platform::Error error;
    EXPECT_FALSE(FileWrapper::readFromPath(folder + "/Loop.sorvina", &error));
    EXPECT_TRUE(error.localizedFailureReason().contains("leads back to itself"))
        << error.localizedFailureReason().toStdString();
}

namespace {

ino_t inodeOf(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

} // namespace

// A save writes only the files whose contents were set: every other file,
// read or not, is carried over as a hard link of the old package's file
// (the same inode). Saved elsewhere, files are copies of their own; a file
// changed on disk behind the wrapper's back is written from what was read.
TEST(FileWrapper, ASaveWritesOnlyWhatChangedAndLinksTheRest)
{
    const QString folder = testsupport::temporaryFolder();
    const QString package = folder + "/Book.sorvina";
    auto images = FileWrapper::directory({{"photo.png", FileWrapper::regularFile("photo")},
                                          {"other.png", FileWrapper::regularFile("other")}});
    ASSERT_TRUE(FileWrapper::directory(
                    {{"Images", images}, {"content.qdk", FileWrapper::regularFile("v1")}})
                    ->writeToPath(package));

    FileWrapperPtr read = FileWrapper::readFromPath(package);
    ASSERT_TRUE(read);
    const FileWrapperPtr photo = read->childNamed("Images")->childNamed("photo.png");
    EXPECT_EQ(photo->regularFileContents(), "photo"); // read, not changed
    const QString photoPath = package + "/Images/photo.png";
    const QString otherPath = package + "/Images/other.png";
    const ino_t photoInode = inodeOf(photoPath);
    const ino_t otherInode = inodeOf(otherPath);
    read->childNamed("content.qdk")->setRegularFileContents("v2");
    platform::Error error;
    ASSERT_TRUE(read->writeToPath(package, &error)) << error.localizedFailureReason().toStdString();
    EXPECT_EQ(inodeOf(photoPath), photoInode);
    EXPECT_EQ(inodeOf(otherPath), otherInode);
    EXPECT_EQ(fileContents(package + "/content.qdk"), "v2");

    // What the last save wrote is carried over by the next one too.
    const ino_t archiveInode = inodeOf(package + "/content.qdk");
    ASSERT_TRUE(read->writeToPath(package, &error));
    EXPECT_EQ(inodeOf(package + "/content.qdk"), archiveInode);
    EXPECT_EQ(inodeOf(photoPath), photoInode);
    EXPECT_TRUE(read->matchesContentsOfPath(package));

    // A file moved to another folder of the package, under another name, is
    // still the same file; the wrapper knows the package as it now stands.
    const FileWrapperPtr other = read->childNamed("Images")->childNamed("other.png");
    read->childNamed("Images")->removeFileWrapper(other);
    other->setPreferredFilename("moved.png");
    read->addFileWrapper(other);
    ASSERT_TRUE(read->writeToPath(package, &error));
    EXPECT_EQ(inodeOf(package + "/moved.png"), otherInode);
    EXPECT_FALSE(QFileInfo::exists(otherPath));
    EXPECT_EQ(other->regularFileSize(), 5);
    EXPECT_TRUE(read->matchesContentsOfPath(package));
    platform::waitUntilReplacedPackagesAreRemoved();
    EXPECT_EQ(folderEntries(folder), QStringList{"Book.sorvina"});

    // Elsewhere: copies (or clones), never links to the first document.
    ASSERT_TRUE(read->writeToPath(folder + "/Copy.sorvina", &error));
    EXPECT_NE(inodeOf(folder + "/Copy.sorvina/Images/photo.png"), photoInode);
    EXPECT_EQ(fileContents(folder + "/Copy.sorvina/Images/photo.png"), "photo");
    EXPECT_EQ(fileContents(folder + "/Copy.sorvina/moved.png"), "other");

    // The read picture changed on disk meanwhile: the save keeps what was read.
    writeFile(folder + "/Copy.sorvina/Images/photo.png", "changed behind its back");
    ASSERT_TRUE(read->writeToPath(folder + "/Copy.sorvina", &error));
    EXPECT_EQ(fileContents(folder + "/Copy.sorvina/Images/photo.png"), "photo");
}

// Outside input names files: a FIFO or a device is refused at once, without
// blocking and without a byte read; a size limit refuses a larger file
// before reading it; two files are compared by size first.
TEST(RegularFile, PipesAndDevicesAreRefusedAndReadsAreBounded)
{
    const QString folder = testsupport::temporaryFolder();
    const QString pipe = folder + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &path : {pipe, QStringLiteral("/dev/zero"), folder}) {
        platform::Error error;
        EXPECT_TRUE(platform::readRegularFile(path, 1 << 20, &error).isEmpty())
            << path.toStdString();
        EXPECT_FALSE(error.isNull()) << path.toStdString();
        EXPECT_FALSE(platform::isRegularFileAtPath(path)) << path.toStdString();
        EXPECT_FALSE(platform::regularFilesHaveSameContents(path, path)) << path.toStdString();
    }
    writeFile(folder + "/ten.txt", "0123456789");
    platform::Error error;
    EXPECT_TRUE(platform::readRegularFile(folder + "/ten.txt", 9, &error).isEmpty());
    EXPECT_EQ(error.code(), platform::FileReadTooLargeError);
    EXPECT_EQ(platform::readRegularFile(folder + "/ten.txt", 10), "0123456789");

    writeFile(folder + "/same.txt", "0123456789");
    writeFile(folder + "/other.txt", "0123456780");
    writeFile(folder + "/short.txt", "012345678");
    EXPECT_EQ(platform::regularFilesHaveSameContents(folder + "/ten.txt", folder + "/same.txt"),
              std::optional<bool>(true));
    EXPECT_EQ(platform::regularFilesHaveSameContents(folder + "/ten.txt", folder + "/other.txt"),
              std::optional<bool>(false));
    EXPECT_EQ(platform::regularFilesHaveSameContents(folder + "/ten.txt", folder + "/short.txt"),
              std::optional<bool>(false));

    // A package entry that became a pipe after the package was listed.
    writeFile(folder + "/Pkg.sorvina/content.qdk", "archive");
    FileWrapperPtr read = FileWrapper::readFromPath(folder + "/Pkg.sorvina");
    ASSERT_TRUE(read);
    QFile::remove(folder + "/Pkg.sorvina/content.qdk");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/Pkg.sorvina/content.qdk").constData(), 0600),
              0);
    platform::Error entryError;
    EXPECT_TRUE(read->childNamed("content.qdk")->regularFileContents(&entryError).isEmpty());
    EXPECT_FALSE(entryError.isNull());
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

TEST(FileWrapper, StaleSavesOfTheDocumentAreRemovedAtTheNextSave)
{
    const QString folder = testsupport::temporaryFolder();
    const QString package = folder + "/Kept.sorvina";
    ASSERT_TRUE(smallPackage()->writeToPath(package));
    const QString ended = QString::number(endedProcess());
    const QString own = QString::number(::getpid());
    const QString killed = ".Kept.sorvina.saving-" + ended + "-0000abcd";
    const QString killedFile = ".Kept.sorvina.saving-" + ended + "-0000abd0";
    const QString held = ".Kept.sorvina.saving-" + ended + "-0000abce";
    const QString starting = ".Kept.sorvina.saving-" + own + "-0000abcf";
    const QString otherDocument = ".Other.sorvina.saving-" + ended + "-0000abcd";
    const QString notASave = ".Kept.sorvina.saving-notes";
    const QString asideWithoutDocument = ".Gone.sorvina.saving-" + ended + "-0000abcd.old";
    for (const QString &name : {killed, held, starting, otherDocument, notASave})
        writeFile(folder + "/" + name + "/Images/photo.png", QByteArray(4096, 'p'));
    writeFile(folder + "/" + killedFile, "half a file");
    writeFile(folder + "/" + asideWithoutDocument + "/PkgInfo", "the only copy");

    // A save in progress holds its entry locked.
    const int lock = ::open(QFile::encodeName(folder + "/" + held).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);

    platform::Error error;
    ASSERT_TRUE(smallPackage("second")->writeToPath(package, &error))
        << error.localizedFailureReason().toStdString();
    QStringList expected{"Kept.sorvina", held,     starting,
                         otherDocument,  notASave, asideWithoutDocument};
    expected.sort();
    platform::waitUntilReplacedPackagesAreRemoved();
    EXPECT_EQ(folderEntries(folder), expected);
    // Saving another document leaves the only copy of a document moved aside.
    FileWrapper::removeStaleSaves(folder + "/Gone.sorvina");
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + asideWithoutDocument + "/PkgInfo"));

    // Once the save holding it ends, the next one removes it.
    ::close(lock);
    ASSERT_TRUE(smallPackage("third")->writeToPath(package, &error));
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + held));
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + starting)) << "a save that has just begun";
    EXPECT_EQ(fileContents(package + "/Images/photo.png"), "third");
}

namespace {

// A package of many small files (removing the one it replaces takes a while).
FileWrapperPtr manyFilesPackage(int count)
{
    auto files = FileWrapper::directory();
    for (int i = 0; i < count; ++i)
        files->addRegularFile(QByteArray::number(i), QStringLiteral("%1.txt").arg(i));
    return FileWrapper::directory(
        {{"Files", files}, {"PkgInfo", FileWrapper::regularFile("BNDL")}});
}

// The hidden entries of saves of the document named name in folder.
QStringList savesBeside(const QString &folder, const QString &name)
{
    return QDir(folder).entryList({"." + name + ".saving-*"},
                                  QDir::AllEntries | QDir::Hidden | QDir::System);
}

constexpr int ManyPackageFiles = 3000;

} // namespace

// The package a save replaces is removed after the save has returned: every
// removal that earlier saves started has ended when the next save returns,
// when the caller waits for them, and when the program ends. The new package
// never loses a file to it.
TEST(FileWrapper, TheReplacedPackageIsGoneByTheNextSaveAndWhenWaitedFor)
{
    const QString folder = testsupport::temporaryFolder();
    const QString package = folder + "/Many.sorvina";
    ASSERT_TRUE(manyFilesPackage(ManyPackageFiles)->writeToPath(package));
    platform::Error error;
    const FileWrapperPtr read = FileWrapper::readFromPath(package, &error);
    ASSERT_TRUE(read) << error.localizedFailureReason().toStdString();
    read->childNamed("PkgInfo")->setRegularFileContents("second");
    ASSERT_TRUE(read->writeToPath(package, &error)) << error.localizedFailureReason().toStdString();
    const QStringList pending = savesBeside(folder, "Many.sorvina");
    EXPECT_LE(pending.size(), 1) << pending.join(", ").toStdString();
    read->childNamed("PkgInfo")->setRegularFileContents("third");
    ASSERT_TRUE(read->writeToPath(package, &error)) << error.localizedFailureReason().toStdString();
    for (const QString &name : pending)
        EXPECT_FALSE(savesBeside(folder, "Many.sorvina").contains(name))
            << "left by the save before: " << name.toStdString();

    platform::waitUntilReplacedPackagesAreRemoved();
    EXPECT_EQ(folderEntries(folder), QStringList{"Many.sorvina"});
    EXPECT_EQ(QDir(package + "/Files").count(), uint(ManyPackageFiles + 2));
    EXPECT_EQ(fileContents(package + "/Files/0.txt"), "0");
    EXPECT_EQ(fileContents(package + "/PkgInfo"), "third");
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(package + "/Files/17.txt").constData(), &status), 0);
    EXPECT_EQ(status.st_nlink, 1u) << "the replaced package's link is still there";

    // A program that saves in place and ends leaves nothing beside it.
    QString output;
    EXPECT_EQ(runFileWrapperChild("DISABLED_SaveInPlaceAndEnd", folder, {}, &output), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_EQ(folderEntries(folder), QStringList{"Many.sorvina"});
    EXPECT_EQ(fileContents(package + "/PkgInfo"), "fourth");
    EXPECT_EQ(QDir(package + "/Files").count(), uint(ManyPackageFiles + 2));
}

// Half of the test above: saves the package in place and returns, which
// ends the program.
TEST(FileWrapperChild, DISABLED_SaveInPlaceAndEnd)
{
    const QString folder = qEnvironmentVariable("FILE_WRAPPER_CHILD_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of a file wrapper test";
    platform::Error error;
    const FileWrapperPtr read = FileWrapper::readFromPath(folder + "/Many.sorvina", &error);
    ASSERT_TRUE(read) << error.localizedFailureReason().toStdString();
    read->childNamed("PkgInfo")->setRegularFileContents("fourth");
    ASSERT_TRUE(read->writeToPath(folder + "/Many.sorvina", &error))
        << error.localizedFailureReason().toStdString();
}

// Half of the full-disk test: runs inside a private mount namespace, where
// FILE_WRAPPER_CHILD_DIR is a small file system of its own.
TEST(FileWrapperChild, DISABLED_FullAndReadOnlyDisks)
{
    const QString folder = qEnvironmentVariable("FILE_WRAPPER_CHILD_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of a file wrapper test";
    const QString package = folder + "/Full.sorvina";
    ASSERT_TRUE(smallPackage("old")->writeToPath(package));
    platform::Error error;
    EXPECT_FALSE(smallPackage(QByteArray(1 << 20, 'x'))->writeToPath(package, &error));
    EXPECT_EQ(error.code(), platform::FileWriteOutOfSpaceError);
    EXPECT_EQ(error.localizedDescription(),
              "The file \u201cFull.sorvina\u201d couldn\u2019t be saved.");
    EXPECT_EQ(error.localizedFailureReason(), "There isn\u2019t enough space on the disk.");
    EXPECT_EQ(fileContents(package + "/Images/photo.png"), "old");
    EXPECT_EQ(folderEntries(folder), QStringList{"Full.sorvina"});

    ASSERT_EQ(testsupport::runProgram("mount", {"-o", "remount,ro", folder}), 0);
    EXPECT_FALSE(smallPackage("new")->writeToPath(package, &error));
    EXPECT_EQ(error.code(), platform::FileWriteVolumeReadOnlyError);
    EXPECT_EQ(error.localizedFailureReason(), "The volume is read-only.");
    EXPECT_EQ(fileContents(package + "/Images/photo.png"), "old");
}

TEST(FileWrapper, AFailedSaveSaysWhatTheSystemReportedAndLeavesNothingBehind)
{
    // A full disk and a read-only volume: a small file system mounted in a
    // private namespace of a child process.
    const QString mountPoint = testsupport::temporaryFolder();
    QString output;
    if (!testsupport::haveProgram("unshare") ||
        testsupport::runProgram("unshare", {"-rm", "true"}) != 0) {
        std::printf("unshare -rm is not allowed here: full and read-only disks are not tried\n");
    } else {
        const int status = runFileWrapperChild(
            "DISABLED_FullAndReadOnlyDisks", mountPoint,
            {"unshare", "-rm", "sh", "-c",
             "mount -t tmpfs -o size=256k tmpfs \"$FILE_WRAPPER_CHILD_DIR\" && exec \"$@\"", "sh"},
            &output);
        EXPECT_EQ(status, 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }

    // A name longer than the file system takes.
    const QString folder = testsupport::temporaryFolder();
    platform::Error error;
    EXPECT_FALSE(smallPackage()->writeToPath(folder + "/" + QString(250, 'n'), &error));
    EXPECT_EQ(error.code(), platform::FileWriteInvalidFileNameError);
    EXPECT_EQ(error.localizedFailureReason(), "The file name is too long.");
    EXPECT_TRUE(folderEntries(folder).isEmpty());

    // A folder the user may not write into (the superuser may).
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(smallPackage()->writeToPath(folder + "/Locked.sorvina", &error));
        EXPECT_EQ(error.code(), platform::FileWriteNoPermissionError);
        EXPECT_EQ(error.localizedFailureReason(),
                  "You don\u2019t have permission to write to the folder.");
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    }

    // Every reason the system gives reads as a sentence, never "Unknown error".
    struct Case
    {
        int errnum;
        qint64 code;
        const char *reason;
    };
    for (const Case &c : std::vector<Case>{
             {ENOSPC, platform::FileWriteOutOfSpaceError,
              "There isn\u2019t enough space on the disk."},
             {EDQUOT, platform::FileWriteOutOfSpaceError, "Your disk quota is used up."},
             {EACCES, platform::FileWriteNoPermissionError,
              "You don\u2019t have permission to write to the folder."},
             {EROFS, platform::FileWriteVolumeReadOnlyError, "The volume is read-only."},
             {ENAMETOOLONG, platform::FileWriteInvalidFileNameError, "The file name is too long."},
         }) {
        const platform::Error mapped = platform::fileWriteError("/docs/Book.sorvina", c.errnum);
        EXPECT_EQ(mapped.code(), c.code) << c.reason;
        EXPECT_EQ(mapped.localizedFailureReason(), QString::fromUtf8(c.reason));
        EXPECT_EQ(mapped.localizedDescription(),
                  "The file \u201cBook.sorvina\u201d couldn\u2019t be saved.");
        const auto underlying =
            mapped.userInfo().value(platform::UnderlyingErrorKey).value<platform::Error>();
        EXPECT_EQ(underlying.domain(), platform::POSIXErrorDomain);
        EXPECT_EQ(underlying.code(), c.errnum);
    }
}

// Half of the flushing test: replaces a package, under strace.
TEST(FileWrapperChild, DISABLED_ReplaceAPackage)
{
    const QString folder = qEnvironmentVariable("FILE_WRAPPER_CHILD_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of a file wrapper test";
    ASSERT_TRUE(smallPackage("new")->writeToPath(folder + "/Synced.sorvina"));
}

TEST(FileWrapper, WrittenFilesAndFoldersReachTheDiskBeforeTheSwap)
{
    if (!testsupport::haveProgram("strace") ||
        testsupport::runProgram("strace", {"-o", "/dev/null", "true"}) != 0)
        GTEST_SKIP() << "strace is not installed or may not trace here";
    const QString folder = QDir(testsupport::temporaryFolder()).canonicalPath();
    ASSERT_TRUE(smallPackage("old")->writeToPath(folder + "/Synced.sorvina"));
    const QString trace = folder + "/trace.txt";
    // The leak checker of sanitized builds cannot run under a tracer.
    const QByteArray sanitizerOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS",
            sanitizerOptions + (sanitizerOptions.isEmpty() ? "" : ":") + "detect_leaks=0");
    QString output;
    ASSERT_EQ(runFileWrapperChild("DISABLED_ReplaceAPackage", folder,
                                  {"strace", "-f", "-qq", "-y", "-o", trace, "-e",
                                   "trace=fsync,fdatasync,rename,renameat,renameat2"},
                                  &output),
              0)
        << output.toStdString();
    if (sanitizerOptions.isNull())
        qunsetenv("ASAN_OPTIONS");
    else
        qputenv("ASAN_OPTIONS", sanitizerOptions);
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // The order of the calls on our paths: "sync <path>" and "swap".
    QStringList calls;
    static const QRegularExpression synced(R"(f(?:data)?sync\(\d+<([^>]*)>\)\s+= 0)");
    for (const QString &line : lines) {
        if (!line.contains(folder))
            continue;
        if (const auto match = synced.match(line); match.hasMatch())
            calls << "sync " +
                         QString(match.captured(1))
                             .replace(QRegularExpression(R"(\.Synced\.sorvina\.saving-[0-9a-f-]+)"),
                                      "<fresh>");
        else if (line.contains("rename") && line.contains(QRegularExpression(R"(\)\s+= 0)")))
            calls << "swap";
    }
    const qsizetype swap = calls.indexOf("swap");
    ASSERT_GE(swap, 0) << calls.join('\n').toStdString();
    const QStringList before = calls.mid(0, swap);
    for (const char *path : {"<fresh>/Images/photo.png", "<fresh>/Images", "<fresh>/PkgInfo"})
        EXPECT_TRUE(before.contains(QString("sync ") + folder + "/" + path))
            << path << "\n"
            << calls.join('\n').toStdString();
    EXPECT_TRUE(before.contains("sync " + folder + "/<fresh>")) << calls.join('\n').toStdString();
    EXPECT_TRUE(calls.mid(swap).contains("sync " + folder)) << calls.join('\n').toStdString();
}
