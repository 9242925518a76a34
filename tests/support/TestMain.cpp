#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and application-support files of a test run never touch the
    // user's own folders.
    QTemporaryDir home;
    if (!qEnvironmentVariableIsSet("SORVINA_KEEP_XDG")) {
        qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
        qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    }
    if (!qEnvironmentVariableIsSet("SORVINA_TREE"))
        qputenv("SORVINA_TREE", SORVINA_TREE_DIR);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorvina");
    return RUN_ALL_TESTS();
}
