// The plug-in list registers classes for the life of the process, so each
// scenario runs in a fresh process of this program: the outer test starts the
// program again with the scenario's filter, a fixture tree as the program's
// folder and the scenario switch set; the scenario makes its checks there.

#include "Foundation/Bundle.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Interface/Alert.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInList.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const char *scenarioSwitch = "SORVINA_PLUGIN_SCENARIO";

bool inScenario()
{
    return qEnvironmentVariableIsSet(scenarioSwitch);
}

int appCounter(const char *className, const char *what)
{
    const QByteArray key = QByteArray("fixture.") + className + "." + what;
    return QCoreApplication::instance()->property(key.constData()).toInt();
}

void runScenario(const QString &scenario, const QString &tree)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(scenarioSwitch, "1");
    env.insert("SORVINA_TREE", QStringLiteral(SORVINA_BINARY_DIR "/testfixtures/") + tree);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=PlugInScenario.") + scenario});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Records alerts instead of showing them.
struct AlertRecorder
{
    AlertRecorder()
    {
        previous = platform::Alert::setModalHandler([this](const platform::Alert &alert) {
            messages << alert.messageText();
            informative << alert.informativeText();
            return platform::FirstButtonReturn;
        });
    }
    ~AlertRecorder() { platform::Alert::setModalHandler(previous); }
    QStringList messages;
    QStringList informative;
    platform::Alert::ModalHandler previous;
};

} // namespace

#define SCENARIO_ONLY()                                                                            \
    if (!inScenario())                                                                             \
    GTEST_SKIP() << "runs in its own process, started by PlugInList tests"

TEST(PlugInScenario, DefaultLaunch)
{
    SCENARIO_ONLY();
    VRNErrorTracker::addTrackerToThread(QThread::currentThread());
    AlertRecorder alerts;
    testsupport::LogCapture logCapture;

    auto list = VRNPlugInList::sharedPlugInList();

    // Registered: Alpha, Beta, Ghost, Zeta. Passed over: the refusing class, the
    // mismatched one (with the alert), the copy of Alpha in System; rejected
    // with an error: the bundle without localized info and the broken module.
    EXPECT_EQ(list->count(), 4);
    EXPECT_TRUE(list->getInfoByClassName("FixtureAlpha"));
    EXPECT_TRUE(list->getInfoByClassName("FixtureZeta"));
    EXPECT_FALSE(list->getInfoByClassName("FixtureRefuser"));
    EXPECT_FALSE(list->getInfoByClassName("FixtureNoInfo"));
    EXPECT_EQ(list->getInfoByClassName("FixtureAlpha")->objectForKey("VRNPlugInName").toString(),
              "Alpha Tools");

    ASSERT_EQ(alerts.messages.size(), 1);
    EXPECT_EQ(alerts.messages[0], "Internal Error");
    EXPECT_EQ(alerts.informative[0], "plug-in class name does not match principal class "
                                     "name:(class name:FixtureMismatch, principal class "
                                     "name:FixtureDeclared");

    // With no enabled list, exactly the always-loaded plug-ins are loaded, and
    // each of them is told once that loading finished.
    EXPECT_TRUE(list->getInfoByClassName("FixtureAlpha")->instantiated());
    EXPECT_TRUE(list->getInfoByClassName("FixtureZeta")->instantiated());
    EXPECT_FALSE(list->getInfoByClassName("FixtureBeta")->instantiated());
    EXPECT_FALSE(list->getInfoByClassName("FixtureGhost")->instantiated());
    EXPECT_EQ(appCounter("FixtureAlpha", "didFinish"), 1);
    EXPECT_EQ(appCounter("FixtureZeta", "didFinish"), 1);

    // The rejected bundles were recorded with the error tracker.
    testsupport::spinEventLoop();
    const QStringList logged = logCapture.lines();
    const QString log = logged.join('\n');
    EXPECT_TRUE(log.contains("Number of errors tacked:2\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Could not read localized info dictionary of bundle."));
    EXPECT_TRUE(log.contains("Broken.plugin rejected"));

    EXPECT_EQ(list->plugInWithBundleIdentifier("org.vrn.test.Alpha"),
              list->getInfoByClassName("FixtureAlpha")->plugInInstance());
    EXPECT_EQ(list->plugInWithBundleIdentifier("org.vrn.test.Beta"), nullptr);
    EXPECT_EQ(list->plugInWithBundleIdentifier("org.vrn.test.Nobody"), nullptr);
}

TEST(PlugInScenario, EnabledListAndPreferences)
{
    SCENARIO_ONLY();
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(QVariantList{"FixtureBeta", "FixtureUnknown"}, VRNPlugInListDefaultsKey);
    auto list = VRNPlugInList::sharedPlugInList();

    // A name in the enabled list that no plug-in brings is ignored.
    EXPECT_TRUE(list->getInfoByClassName("FixtureBeta")->instantiated());
    EXPECT_EQ(appCounter("FixtureBeta", "didFinish"), 1);

    // Loading again makes no second instance; the enabled list holds a name once.
    EXPECT_TRUE(list->allocPlugInAddToPref("FixtureGhost"));
    EXPECT_TRUE(list->allocPlugInAddToPref("FixtureGhost"));
    EXPECT_TRUE(list->allocPlugIn("FixtureBeta"));
    EXPECT_EQ(appCounter("FixtureBeta", "instances"), 1);
    EXPECT_EQ(appCounter("FixtureGhost", "instances"), 1);
    QStringList stored = defaults->objectForKey(VRNPlugInListDefaultsKey).toStringList();
    EXPECT_EQ(stored.count("FixtureGhost"), 1);

    EXPECT_TRUE(list->deallocPlugInRemFromPref("FixtureGhost"));
    EXPECT_FALSE(list->getInfoByClassName("FixtureGhost")->instantiated());
    stored = defaults->objectForKey(VRNPlugInListDefaultsKey).toStringList();
    EXPECT_FALSE(stored.contains("FixtureGhost"));

    // Sorted by plug-in name whatever the key; mask 1 hides the hidden one.
    EXPECT_EQ(list->classNameArraySortedBy("VRNPlugInVersion", 0),
              QStringList({"FixtureAlpha", "FixtureBeta", "FixtureGhost", "FixtureZeta"}));
    EXPECT_EQ(list->classNameArraySortedBy(VRNPlugInInfo::defaultInfoKey(), 1),
              QStringList({"FixtureAlpha", "FixtureBeta", "FixtureZeta"}));
}

TEST(PlugInScenario, LoadFailureEndsTheScan)
{
    SCENARIO_ONLY();
    AlertRecorder alerts;
    auto list = platform::create<VRNPlugInList>(); // init scans
    EXPECT_TRUE(list->getInfoByClassName("FixtureFirst")->instantiated());
    EXPECT_FALSE(list->getInfoByClassName("FixtureSecond")->instantiated());
    EXPECT_FALSE(list->getInfoByClassName("FixtureThird")->instantiated());
    EXPECT_EQ(appCounter("FixtureFirst", "didFinish"), 0);
    EXPECT_EQ(alerts.messages.size(), 1);
    EXPECT_FALSE(list->scanForPlugIns()) << "the failing plug-in still fails";

    // A class that cannot be found is named in the alert.
    EXPECT_FALSE(list->allocPlugIn("NoSuchPlugIn"));
    EXPECT_EQ(alerts.messages.last(), "Could not determine plugIn class NoSuchPlugIn.");
    EXPECT_THROW(list->getInfoByClassName(QString()), platform::AssertionFailure);
}

TEST(PlugInList, DefaultLaunch)
{
    runScenario("DefaultLaunch", "Normal");
}
TEST(PlugInList, EnabledListAndPreferences)
{
    runScenario("EnabledListAndPreferences", "Normal");
}
TEST(PlugInList, LoadFailureEndsTheScan)
{
    runScenario("LoadFailureEndsTheScan", "Failing");
}

TEST(PlugInInfo, InstanceKeepsInstantiatedInStep)
{
    auto info = platform::create<VRNPlugInInfo>();
    auto first = platform::create<platform::Object>();
    auto second = platform::create<platform::Object>();
    info->setPlugInInstance(nullptr);
    EXPECT_FALSE(info->instantiated());
    info->setPlugInInstance(first);
    info->setPlugInInstance(second);
    EXPECT_TRUE(info->instantiated());
    EXPECT_EQ(info->plugInInstance(), first) << "the first instance stays";
    info->setPlugInInstance(nullptr);
    EXPECT_FALSE(info->instantiated());
    EXPECT_EQ(info->plugInInstance(), nullptr);
}
