/*
 * Checks that settings survive from one instance to the next through a property list file, and how
 * they convert, announce changes and fall back. The fixture points XDG_CONFIG_HOME at a temporary
 * folder before the test body creates any instance, and puts the old value back afterwards. Most
 * round trips set values, call synchronize and read them through a new instance with the same
 * domain name. The shared standard instance outlives a single test, so its test resets it at both
 * ends.
 */
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Runtime/Error.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointF>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Each test gets a configuration folder of its own.
struct DefaultsFixture : ::testing::Test
{
    // Member initialisers run before the constructor's body, so this reads the variable before it
    // is overwritten.
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    QString config = testsupport::temporaryFolder() + "/config";

    DefaultsFixture() { qputenv("XDG_CONFIG_HOME", config.toUtf8()); }
    ~DefaultsFixture() override { qputenv("XDG_CONFIG_HOME", savedConfig); }
};

} // namespace

TEST_F(DefaultsFixture, PersistedValuesReloadInAFreshInstanceOverTheRegisteredOnes)
{
    // Whole seconds in UTC, because the dates of an XML property list carry no fractions and the
    // value is compared for equality after the reload.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    {
        // This instance goes away at the end of the block, so what the next one returns must have
        // come from the file.
        auto defaults = create<UserDefaults>("org.vrn.test.defaults");
        // Registered values are only a fallback: Zoom reads 100 until 150 is set over it, and
        // Units, which is never set, does not reach the file.
        defaults->registerDefaults({{"Zoom", 100}, {"Units", "mm"}, {"Plugins", QVariantList()}});
        EXPECT_EQ(defaults->integerForKey("Zoom"), 100);
        defaults->setInteger(150, "Zoom");
        defaults->setObject(QVariantList{"A", "B"}, "Plugins");
        defaults->setObject(QVariantMap{{"x", 1.5}, {"when", when}}, "Window");
        defaults->setBool(true, "Snap");
        // The length is given because the data begins with a zero byte, where a plain C string
        // would end.
        defaults->setObject(QByteArray("\x00\x01", 2), "Blob");
        Error error;
        ASSERT_TRUE(defaults->synchronize(&error)) << error.localizedDescription().toStdString();
        EXPECT_EQ(defaults->filePath(), config + "/Sorvina/org.vrn.test.defaults.plist");
    }
    auto fresh = create<UserDefaults>("org.vrn.test.defaults");
    EXPECT_EQ(fresh->integerForKey("Zoom"), 150);
    EXPECT_EQ(fresh->stringForKey("Units"), QString()); // registered values are not stored
    EXPECT_EQ(fresh->stringArrayForKey("Plugins"), QStringList({"A", "B"}));
    EXPECT_DOUBLE_EQ(fresh->dictionaryForKey("Window").value("x").toDouble(), 1.5);
    EXPECT_EQ(fresh->dictionaryForKey("Window").value("when").toDateTime(), when);
    EXPECT_TRUE(fresh->boolForKey("Snap"));
    EXPECT_EQ(fresh->dataForKey("Blob"), QByteArray("\x00\x01", 2));

    // Removal drops the stored 150 only, which lets a registered value be seen again.
    fresh->removeObjectForKey("Zoom");
    fresh->registerDefaults({{"Zoom", 100}});
    EXPECT_EQ(fresh->integerForKey("Zoom"), 100); // the registered value shows again
    ASSERT_TRUE(fresh->synchronize());
    // This instance registers nothing, so an invalid value proves that the removal reached the
    // file.
    EXPECT_FALSE(create<UserDefaults>("org.vrn.test.defaults")->objectForKey("Zoom").isValid());
}

TEST_F(DefaultsFixture, TheFileIsAPropertyListThatOtherReadersUnderstand)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    auto defaults = create<UserDefaults>("org.vrn.test.python");
    // The accented letter needs the right encoding, and the ampersand and angle brackets must be
    // escaped in XML.
    defaults->setObject(QVariantMap{{"name", QString::fromUtf8("Caf\xC3\xA9 & <tags>")}}, "Dict");
    defaults->setDouble(0.25, "Ratio");
    ASSERT_TRUE(defaults->synchronize());
    QString err;
    EXPECT_EQ(testsupport::plistlibEval(defaults->filePath(),
                                        "plist['Dict']['name'] + '|' + str(plist['Ratio'])", &err),
              QString::fromUtf8("Caf\xC3\xA9 & <tags>|0.25"))
        << err.toStdString();
}

struct TypedCase
{
    QVariant stored;
    bool asBool;
    qint64 asInteger;
    double asDouble;
    QString asString;
};

// Each row runs as a test of its own, with its own configuration folder.
class TypedGetters : public DefaultsFixture, public ::testing::WithParamInterface<TypedCase>
{
};

TEST_P(TypedGetters, ConvertAsDocumented)
{
    auto defaults = create<UserDefaults>("org.vrn.test.typed");
    defaults->setObject(GetParam().stored, "k");
    EXPECT_EQ(defaults->boolForKey("k"), GetParam().asBool);
    EXPECT_EQ(defaults->integerForKey("k"), GetParam().asInteger);
    EXPECT_DOUBLE_EQ(defaults->doubleForKey("k"), GetParam().asDouble);
    EXPECT_EQ(defaults->stringForKey("k"), GetParam().asString);
}

// Numbers lose their fraction as integers: 2.75 gives 2 and "3.5" gives 3. As booleans the strings
// "YES" and "17" are true but "3.5" is false, though its double is not zero. A stored boolean has
// no string form, and a list gives the zero value from all four getters.
INSTANTIATE_TEST_SUITE_P(Values, TypedGetters,
                         ::testing::Values(TypedCase{QVariant(qint64(42)), true, 42, 42.0, "42"},
                                           TypedCase{QVariant(0), false, 0, 0.0, "0"},
                                           TypedCase{QVariant(2.75), true, 2, 2.75, "2.75"},
                                           TypedCase{QVariant(true), true, 1, 1.0, QString()},
                                           TypedCase{QVariant("YES"), true, 0, 0.0, "YES"},
                                           TypedCase{QVariant("17"), true, 17, 17.0, "17"},
                                           TypedCase{QVariant("3.5"), false, 3, 3.5, "3.5"},
                                           TypedCase{QVariant("no"), false, 0, 0.0, "no"},
                                           TypedCase{QVariant(QVariantList{1}), false, 0, 0.0,
                                                     QString()}));

TEST_F(DefaultsFixture, ChangesAreAnnouncedAndBadValuesRefused)
{
    auto defaults = create<UserDefaults>("org.vrn.test.notify");
    int notified = 0;
    auto token = NotificationCenter::defaultCenter()->addObserver(
        UserDefaultsDidChangeNotification, defaults, [&](const NotificationPtr &) { ++notified; });
    defaults->setInteger(1, "a");
    defaults->setInteger(1, "a"); // no change
    defaults->removeObjectForKey("a");
    defaults->removeObjectForKey("a"); // nothing to remove
    const testsupport::LogCapture quiet;
    // A point is not a property list type. The observer is still attached here, so the count of 2,
    // from the first set and the first removal, also shows that a refused value is not announced.
    defaults->setObject(QVariant::fromValue(QPointF(1, 2)), "bad");
    NotificationCenter::defaultCenter()->removeObserver(token);
    EXPECT_EQ(notified, 2);
    EXPECT_FALSE(defaults->objectForKey("bad").isValid());
}

TEST_F(DefaultsFixture, AnUnreadableFileCountsAsEmptyAndIsReplacedOnWrite)
{
    // QFile does not create missing folders, so the parent has to exist before the file is opened.
    QDir().mkpath(config + "/Sorvina");
    QFile file(config + "/Sorvina/org.vrn.test.broken.plist");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off after a key, with no value and no closing tags. Nothing of such a file
    // is kept, not even the key.
    file.write("<?xml version=\"1.0\"?><plist><dict><key>a</key>");
    file.close();
    const testsupport::LogCapture quiet;
    auto defaults = create<UserDefaults>("org.vrn.test.broken");
    EXPECT_TRUE(defaults->persistentDomain().isEmpty());
    defaults->setString("ok", "a");
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(create<UserDefaults>("org.vrn.test.broken")->stringForKey("a"), "ok");
}

TEST_F(DefaultsFixture, TheStandardDefaultsUseTheMainBundleIdentifier)
{
    // Drops a shared instance that earlier code may have left, so that the next call makes one
    // under this test's folder.
    UserDefaults::resetStandardUserDefaults();
    auto standard = UserDefaults::standardUserDefaults();
    EXPECT_EQ(standard->domainName(), "org.vrn.sorvina");
    standard->setString("value", "StandardKey");
    UserDefaults::resetStandardUserDefaults(); // writes what is pending
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey("StandardKey"), "value");
    // Runs before the fixture restores the variable, so no shared instance tied to the temporary
    // folder carries over into later tests.
    UserDefaults::resetStandardUserDefaults();
}
