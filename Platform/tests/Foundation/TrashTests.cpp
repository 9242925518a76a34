#include "Foundation/Trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A data home that does not exist yet (a fresh account) still gets the item
// into its trash, never into the current folder.
TEST(Trash, AnItemGoesToTheTrashOfADataHomeNotYetMade)
{
    QTemporaryDir root, work;
    ASSERT_TRUE(root.isValid() && work.isValid());
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    const QString savedCurrent = QDir::currentPath();
    const QString dataHome = root.filePath(QStringLiteral("not/yet/made"));
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    QDir::setCurrent(work.path());

    const QString folder = root.filePath(QStringLiteral("Brochure"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/page.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    QString trashed;
    const bool moved = platform::moveItemToTrash(folder, &trashed);

    QDir::setCurrent(savedCurrent);
    qputenv("XDG_DATA_HOME", savedDataHome);
    ASSERT_TRUE(moved);
    EXPECT_FALSE(QFile::exists(folder));
    EXPECT_TRUE(trashed.startsWith(dataHome + QStringLiteral("/Trash/files/")))
        << trashed.toStdString();
    EXPECT_TRUE(QFile::exists(trashed + QStringLiteral("/page.txt")));
    EXPECT_TRUE(QDir(work.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot))
        << "nothing lands in the current folder";
    // Something that is not there cannot be trashed.
    EXPECT_FALSE(platform::moveItemToTrash(root.filePath(QStringLiteral("missing"))));
}

} // namespace
