/*
 * Checks the file helpers: finding free names for wrappers and URLs, the standard folders,
 * creating folders, and recognising errors for missing files. The name tests are pure table
 * checks, while the folder tests use the real file system below XDG_DATA_HOME and depend on that
 * variable being set beforehand. The wrapper test at the end joins the naming rule to an actual
 * directory wrapper.
 */
#include "Categories/ErrorExtensions.h"
#include "Categories/FileManagerExtensions.h"
#include "Categories/FileWrapperExtensions.h"
#include "Categories/URLExtensions.h"

#include "../Printers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace QORFoundation;

namespace {

// The number goes in front of the last extension and starts at 2, so "archive.tar.gz" becomes
// "archive.tar 2.gz". Names are compared with case, which leaves "photo.jpg" free beside
// "Photo.jpg". A leading dot starts no extension, and an empty name comes back empty even when it
// is taken.
TEST(FileNames, UniqueChildNames)
{
    const struct
    {
        QString preferred;
        QSet<QString> taken;
        QString expected;
    } cases[] = {
        {"photo.jpg", {"photo.jpg", "photo 2.jpg"}, "photo 3.jpg"},
        {"photo.jpg", {"Photo.jpg", "photo.png"}, "photo.jpg"}, // free: kept
        {"Notes", {"Notes"}, "Notes 2"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar 2.gz"},
        {".hidden", {".hidden"}, ".hidden 2"},
        {"", {""}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(uniqueFileWrapperName(c.preferred, c.taken), c.expected)
            << c.preferred.toStdString();
}

// URLs follow another rule than wrapper names: the extension is ignored in the comparison, so
// x.jpg blocks x.png, and the number is added without a space, starting at 1.
TEST(FileNames, UniqueFileURLs)
{
    auto file = [](const char *path) { return QUrl::fromLocalFile(path); };
    const QUrl web("https://example.com/x.png");
    // A URL that is not a local file comes back unchanged, even though it is in the taken set.
    EXPECT_EQ(uniqueURLWithURL(web, {web}), web);
    EXPECT_EQ(uniqueURLWithURL(file("/a/x.png"), {file("/a/x.jpg")}), file("/a/x1.png"));
    EXPECT_EQ(uniqueURLWithURL(file("/a/x.png"), {file("/a/x.jpg"), file("/a/x1.gif")}),
              file("/a/x2.png"));
    // The same name in another folder is no conflict.
    EXPECT_EQ(uniqueURLWithURL(file("/a/x.png"), {file("/b/x.png")}), file("/a/x.png"));
    // A number already at the end is counted up, so "Scan 3" becomes "Scan 4" and not "Scan 31".
    EXPECT_EQ(uniqueURLWithURL(file("/a/Scan 3.tiff"), {file("/a/Scan 3.tiff")}),
              file("/a/Scan 4.tiff"));
}

TEST(FileURLs, NoURLCarriesAnAccessScope)
{
    // No URL carries an access scope here, so every URL stays as it is.
    for (const QUrl &url : {QUrl::fromLocalFile("/tmp/a.pdf"), QUrl("file:///tmp/b.pdf?x=1")}) {
        EXPECT_FALSE(isSecurityScoped(url));
        EXPECT_EQ(strippedSecurityScopedURL(url), url);
    }
}

// The slash at the end matters to code that resolves names against these URLs: QUrl replaces the
// last path segment when the base has no closing slash.
TEST(StandardFolders, AreFolderURLs)
{
    const QUrl support = userApplicationSupportDirectory();
    // The expected path is built from XDG_DATA_HOME as it is set, which must therefore carry no
    // slash at its end.
    EXPECT_EQ(support.toLocalFile(), qEnvironmentVariable("XDG_DATA_HOME") + "/");
    for (const QUrl &url : {documentsDirectory(), usersDirectory(), temporaryFolder()}) {
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        EXPECT_TRUE(url.path().endsWith('/')) << url.toString().toStdString();
    }
    // The users folder is the parent of the home folder. Comparing as QDir keeps the closing slash
    // of the URL out of the result.
    EXPECT_EQ(QDir(usersDirectory().toLocalFile()), QFileInfo(QDir::homePath()).dir());
}

// Walks one error object through success, a repeated call and two failures, so each step also
// depends on what the step before left in it.
TEST(StandardFolders, FindOrCreateMakesTheFolderOnce)
{
    // Starts with an error already set, so the check after the call proves that success clears it.
    platform::Error error(platform::POSIXErrorDomain, 1);
    const QUrl first = findOrCreateDirectory(SearchPathDirectory::ApplicationSupport, UserDomain,
                                             "Sorvina/Templates", &error);
    EXPECT_TRUE(error.isNull());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(QFileInfo(first.toLocalFile()).isDir());
    // The folder exists by now; the second call has to find it, return the same URL and report no
    // error.
    EXPECT_EQ(first, findOrCreateDirectory(SearchPathDirectory::ApplicationSupport, UserDomain,
                                           "Sorvina/Templates", &error));
    EXPECT_TRUE(error.isNull());

    // A file in the way: no folder, an error that names the path.
    const QString blocker = qEnvironmentVariable("XDG_DATA_HOME") + "/blocker";
    // Puts a plain file where the next call needs a folder, so "blocker/inside" cannot be created.
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(findOrCreateDirectory(SearchPathDirectory::ApplicationSupport, UserDomain,
                                      "blocker/inside", &error)
                    .isEmpty());
    // The error was null after the last successful call, so this domain and code come from the
    // blocked creation.
    EXPECT_EQ(error.domain(), platform::POSIXErrorDomain);
    EXPECT_NE(error.code(), 0);

    // No documents folder of the machine.
    EXPECT_TRUE(
        findOrCreateDirectory(SearchPathDirectory::Documents, LocalDomain, {}, &error).isEmpty());
    EXPECT_FALSE(error.isNull());
}

// The code counts together with its domain: 2 means a missing file in the POSIX domain but not in
// the platform domain, and 4 the other way round. In a foreign domain even 2 does not match.
TEST(Errors, FileNotFound)
{
    const struct
    {
        QString domain;
        qint64 code;
        bool notFound;
    } cases[] = {
        {platform::POSIXErrorDomain, 2, true},      {platform::POSIXErrorDomain, 4, false},
        {platform::PlatformErrorDomain, 2, false},  {platform::PlatformErrorDomain, 4, true},
        {platform::PlatformErrorDomain, 260, true}, {"OtherDomain", 2, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isFileNotFoundError(platform::Error(c.domain, c.code)), c.notFound)
            << c.domain.toStdString() << " " << c.code;
}

} // namespace

// Adds wrappers to a directory that already holds "photo.jpg" and "photo 2.jpg", so the first free
// name is "photo 3.jpg".
TEST(FileWrappers, ChildrenGetUniqueNames)
{
    auto directory = platform::FileWrapper::directory();
    directory->addRegularFile("a", "photo.jpg");
    directory->addRegularFile("b", "photo 2.jpg");
    auto child = platform::FileWrapper::regularFile("c", "photo.jpg");
    EXPECT_EQ(addFileWrapperWithUniqueFileName(*directory, child), "photo 3.jpg");
    // The wrapper itself is renamed, not just its entry in the directory, so the caller's object
    // reports the new name.
    EXPECT_EQ(child->preferredFilename(), "photo 3.jpg");
    // Compares pointers: the directory holds the very wrapper that was passed in.
    EXPECT_EQ(directory->childNamed("photo 3.jpg"), child);
    auto notes = platform::FileWrapper::regularFile("n", "Notes");
    EXPECT_EQ(addFileWrapperWithUniqueFileName(*directory, notes), "Notes");
    // "Notes" was free for the first wrapper and is taken now, so the second one is numbered. A
    // name without an extension gets the number at its end.
    auto moreNotes = platform::FileWrapper::regularFile("m", "Notes");
    EXPECT_EQ(addFileWrapperWithUniqueFileName(*directory, moreNotes), "Notes 2");
}
