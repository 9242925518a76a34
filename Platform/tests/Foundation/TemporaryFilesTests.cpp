// The program's temporary files live in a folder of each process's own,
// removed at exit; a later launch removes what ended processes left, and
// never a running process's files.
#include "Foundation/TemporaryFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

QString folderOf(pid_t pid)
{
    return QFileInfo(processTemporaryFolder()).absolutePath() + QLatin1Char('/') +
           QString::number(pid);
}

// A child process that makes its folder and a file in it, tells the parent
// through the pipe, waits for a byte on the other pipe and then ends the
// way asked: cleanly (exit) or as if killed (_exit).
pid_t childWithFolder(int ready[2], int go[2], bool clean)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const QString folder = processTemporaryFolder();
        QFile file(folder + QStringLiteral("/image-child.pdf"));
        const bool made = !folder.isEmpty() && file.open(QIODevice::WriteOnly);
        file.close();
        const char answer = made ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        char byte;
        (void)!::read(go[0], &byte, 1);
        if (clean)
            std::exit(0);
        ::_exit(0);
    }
    char answer = 0;
    EXPECT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    return child;
}

} // namespace

TEST(TemporaryFiles, EachProcessHasAPrivateFolderThatLeavesWithIt)
{
    const QString folder = processTemporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(folder, folderOf(::getpid()));
    EXPECT_EQ(processTemporaryFolder(), folder);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(temporaryFileTemplate(QStringLiteral("x-XXXXXX")).startsWith(folder + "/"));

    // A process that exits normally takes its folder with it.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = childWithFolder(ready, go, true);
    EXPECT_TRUE(QFileInfo::exists(folderOf(child)));
    (void)!::write(go[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_FALSE(QFileInfo::exists(folderOf(child)));
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
}

TEST(TemporaryFiles, ALaunchRemovesWhatKilledProcessesLeftButNotARunningOnesFiles)
{
    ASSERT_FALSE(processTemporaryFolder().isEmpty());
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = childWithFolder(ready, go, false);
    const QString folder = folderOf(child);
    // Still running: its files stay.
    removeTemporaryFilesOfEndedProcesses();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/image-child.pdf")));
    // Ended without clearing up (as when killed): they go at the next launch.
    (void)!::write(go[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_GE(removeTemporaryFilesOfEndedProcesses(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
    // This process's own folder stays.
    EXPECT_TRUE(QFileInfo::exists(processTemporaryFolder()));
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        ::close(fd);
}
