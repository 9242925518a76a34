// The program's temporary files live in a folder of each process's own,
// removed at exit; a later launch removes what ended processes left, and
// never a running process's files.
#include "Foundation/TemporaryFiles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// Run as a second process: makes the folder and a file in it, says where,
// then ends normally or waits to be killed.
void makeFolderAndEnd(bool wait)
{
    const QString folder = processTemporaryFolder();
    QFile file(folder + QStringLiteral("/image-child.pdf"));
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    printf("folder:%s\n", qPrintable(folder));
    fflush(stdout);
    if (wait)
        QThread::sleep(120);
}

} // namespace

TEST(TemporaryFilesHelper, MakesItsFolderAndExits)
{
    if (qEnvironmentVariableIsEmpty("SORVINA_TEMPORARY_FOLDER_EXITS"))
        GTEST_SKIP() << "run by TemporaryFiles tests";
    makeFolderAndEnd(false);
}

TEST(TemporaryFilesHelper, MakesItsFolderAndWaitsToBeKilled)
{
    if (qEnvironmentVariableIsEmpty("SORVINA_TEMPORARY_FOLDER_WAITS"))
        GTEST_SKIP() << "run by TemporaryFiles tests";
    makeFolderAndEnd(true);
}

TEST(TemporaryFiles, EachProcessHasAPrivateFolderThatLeavesWithIt)
{
    const QString folder = processTemporaryFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder).fileName(), QString::number(::getpid()));
    EXPECT_EQ(processTemporaryFolder(), folder);
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(temporaryFileTemplate(QStringLiteral("x-XXXXXX")).startsWith(folder + "/"));

    // A process that exits normally takes its folder with it.
    QString out;
    ASSERT_EQ(testsupport::runTestInSecondProcess(
                  "SORVINA_TEMPORARY_FOLDER_EXITS",
                  QStringLiteral("TemporaryFilesHelper.MakesItsFolderAndExits"), &out),
              0)
        << out.toStdString();
    const qsizetype at = out.indexOf(QStringLiteral("folder:"));
    ASSERT_GE(at, 0) << out.toStdString();
    const QString childFolder = out.mid(at + 7).section(QLatin1Char('\n'), 0, 0).trimmed();
    EXPECT_EQ(QFileInfo(childFolder).absolutePath(), QFileInfo(folder).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(childFolder));
}

TEST(TemporaryFiles, ALaunchRemovesWhatKilledProcessesLeftButNotARunningOnesFiles)
{
    ASSERT_FALSE(processTemporaryFolder().isEmpty());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SORVINA_TEMPORARY_FOLDER_WAITS"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=TemporaryFilesHelper.MakesItsFolderAndWaitsToBeKilled")});
    QString out;
    while (!out.contains(QStringLiteral("folder:")) && child.waitForReadyRead(30000))
        out += QString::fromLocal8Bit(child.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("folder:"));
    ASSERT_GE(at, 0) << out.toStdString();
    const QString folder = out.mid(at + 7).section(QLatin1Char('\n'), 0, 0).trimmed();
    // Still running: its files stay.
    removeTemporaryFilesOfEndedProcesses();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/image-child.pdf")));
    // Killed: its files go at the next launch.
    child.kill();
    child.waitForFinished(30000);
    EXPECT_TRUE(QFileInfo::exists(folder));
    EXPECT_GE(removeTemporaryFilesOfEndedProcesses(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
    // This process's own folder stays.
    EXPECT_TRUE(QFileInfo::exists(processTemporaryFolder()));
}
