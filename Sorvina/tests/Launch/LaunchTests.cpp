#include "TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

// The program starts from its runnable tree, loads every plug-in it ships
// through the plug-in list, and ends cleanly.
TEST(Launch, LoadsTheShippedPlugInsAndEnds)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("SORVINA_TREE"); // the program finds its tree from its own location
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SORVINA_TREE_DIR "/bin/Sorvina"), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString output = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    for (const char *plugIn : {"VRNStandardLayoutViewPlugIn", "VRNStockShapeListsPlugIn",
                               "StockStrokeStylesPlugIn", "VRNHyphenatorPlugIn", "AlbarindPlugIn"})
        EXPECT_TRUE(output.contains(plugIn)) << plugIn << " not loaded:\n" << output.toStdString();
    EXPECT_FALSE(output.contains("Number of errors tacked")) << output.toStdString();
}
