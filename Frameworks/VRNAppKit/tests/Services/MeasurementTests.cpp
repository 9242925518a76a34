/*
 * Checks unit conversion, the names and abbreviations of units, and the shared measurement centre
 * that keeps a chosen unit for each app unit type. The conversion functions are tested by value
 * alone. The centre stores its choices in the standard user defaults and announces changes by
 * notification, so its tests first bring it to a known state or remember the old unit. The last
 * test reads the chosen unit from a second thread.
 */
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "Foundation/Notification.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

// One row of the table below. The units are plain numbers, so a row can also hold a value such as
// 7 that stands for no unit.
struct Conversion
{
    VRNUnitType from;
    VRNUnitType to;
    double value;
    double expected;
};

class ConversionTest : public ::testing::TestWithParam<Conversion>
{
};

TEST_P(ConversionTest, ConvertsThroughPoints)
{
    const Conversion c = GetParam();
    // The tolerance covers the rounding of going through points: 1 inch is 72 points, which is
    // 2.54 cm again after a division and a multiplication.
    EXPECT_NEAR(VRNConvertFloatUnit(c.from, c.to, c.value), c.expected, 1e-9)
        << c.from << " -> " << c.to << " of " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Units, ConversionTest,
    ::testing::Values(Conversion{VRNUnitPointType, VRNUnitInchType, 72, 1},
                      Conversion{VRNUnitInchType, VRNUnitCentimeterType, 1, 2.54},
                      Conversion{VRNUnitMeterType, VRNUnitPointType, 1, 2834.645669291339},
                      Conversion{VRNUnitMillimeterType, VRNUnitInchType, 25.4, 1},
                      Conversion{VRNUnitCentimeterType, VRNUnitMillimeterType, 3, 30},
                      // The number type is never converted.
                      Conversion{VRNUnitNumberType, VRNUnitPointType, 10, 10},
                      Conversion{VRNUnitPointType, VRNUnitNumberType, 10, 10},
                      // An undefined source is taken as points, an undefined target gives 0.
                      Conversion{VRNUnitPointType, 7, 10, 0},
                      Conversion{7, VRNUnitPointType, 10, 10}, Conversion{7, 9, 0, 0},
                      Conversion{VRNUnitInchType, VRNUnitMeterType, 0, 0}));

TEST(MeasurementLibTest, ZeroIsPositiveZeroAndGeometryConvertsEachComponent)
{
    // Negative zero compares equal to zero, so the sign bit has to be examined. Without this rule
    // a formatted value could read "-0".
    const double z = VRNConvertFloatUnit(VRNUnitMillimeterType, VRNUnitInchType, -0.0);
    EXPECT_FALSE(std::signbit(z));

    // Position and size are both divided by 72: 72 and 144 become 1 and 2, and the width 36
    // becomes 0.5.
    const platform::Rect r =
        VRNConvertNSRectUnit(VRNUnitPointType, VRNUnitInchType,
                             platform::Rect(platform::Point(72, 144), platform::Size(36, 0)));
    EXPECT_DOUBLE_EQ(r.origin.x, 1);
    EXPECT_DOUBLE_EQ(r.origin.y, 2);
    EXPECT_DOUBLE_EQ(r.size.width, 0.5);
    EXPECT_DOUBLE_EQ(r.size.height, 0);
}

TEST(MeasurementLibTest, FormatterMultipliersAreSinglePrecisionFactors)
{
    // The factor is 2.54 / 72 rounded to single precision and then widened, so it differs from the
    // double quotient after about eight digits. The comparison is exact on purpose: computing the
    // factor in double precision would change formatted values.
    EXPECT_EQ(VRNMultiplierForUnit(VRNUnitCentimeterType), 0.035277776420116425);
    EXPECT_NE(VRNMultiplierForUnit(VRNUnitCentimeterType), 2.54 / 72);
    EXPECT_EQ(VRNMultiplierForUnit(VRNUnitMeterType), 0.00035277777351439);
    EXPECT_EQ(VRNMultiplierForUnit(VRNUnitMillimeterType), 0.35277777910232544);
    EXPECT_EQ(VRNMultiplierForUnit(VRNUnitInchType), 0.013888888992369175);
    EXPECT_EQ(VRNMultiplierForUnit(VRNUnitNumberType), 1.0);
    // An unknown unit gets the same neutral factor as the number type.
    EXPECT_EQ(VRNMultiplierForUnit(42), 1.0);
}

TEST(MeasurementLibTest, NamesIdentifiersAndUnitList)
{
    EXPECT_EQ(VRNUnitTypeAsString(VRNUnitNumberType), "VRNUnitNumberType");
    EXPECT_EQ(VRNUnitTypeAsString(VRNUnitMillimeterType), "VRNUnitMillimeterType");
    // The valid types run from 0 to 4, so 5 is the first value without a name. The result is a
    // null string.
    EXPECT_TRUE(VRNUnitTypeAsString(5).isNull());
    EXPECT_TRUE(VRNUnitName(VRNUnitNumberType).isNull());
    EXPECT_TRUE(VRNUnitShortcutName(VRNUnitNumberType).isNull());
    EXPECT_TRUE(VRNUnitName(5).isNull());
    // Every length unit has a distinct, translated abbreviation.
    QStringList shortcuts;
    for (VRNUnitType unit : unittypes) {
        const QString shortcut = VRNUnitShortcutName(unit);
        // A missing translation would return the lookup key itself, which starts with this prefix.
        EXPECT_FALSE(shortcut.startsWith("VRNMeasurementLib")) << "untranslated " << unit;
        EXPECT_FALSE(VRNUnitName(unit).startsWith("VRNMeasurementLib")) << "untranslated " << unit;
        // Abbreviations must differ, because the shortcut search works back from the abbreviation
        // to the unit.
        EXPECT_FALSE(shortcuts.contains(shortcut));
        shortcuts << shortcut;
    }
    const QVariantList types = VRNArrayOfUnitTypes();
    ASSERT_EQ(types.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(types[i].toULongLong(), qulonglong(i));
}

TEST(MeasurementLibTest, ShortcutSearch)
{
    // The abbreviations are fetched and not written out, so the test holds in whatever language is
    // active.
    const QString cm = VRNUnitShortcutName(VRNUnitCentimeterType);
    const QString mm = VRNUnitShortcutName(VRNUnitMillimeterType);
    // 99 is no valid unit, so it shows whether the search wrote to the place it was given.
    VRNUnitType unit = 99;
    EXPECT_TRUE(searchForShortcutName(QStringLiteral("12,5 ") + cm, &unit));
    EXPECT_EQ(unit, VRNUnitCentimeterType);
    unit = 99;
    EXPECT_FALSE(searchForShortcutName(QStringLiteral("12,5"), &unit));
    // Two different abbreviations in one text are ambiguous, and the search fails instead of
    // picking the first.
    EXPECT_FALSE(searchForShortcutName(QStringLiteral("1 %1 2 %2").arg(cm, mm), &unit));
    EXPECT_EQ(unit, 99u) << "a failed search must leave the place alone";
}

// Records the app unit change notifications.
class AppUnitRecorder
{
public:
    AppUnitRecorder()
    {
        // The closure holds a pointer to this recorder, so the destructor must remove the observer
        // through the token.
        token = platform::NotificationCenter::defaultCenter()->addObserver(
            VRNAppUnitDidChangeNotification, nullptr, [this](const platform::NotificationPtr &n) {
                changes << n->userInfo().value(VRNAppUnitTypeKey).toLongLong();
            });
    }
    ~AppUnitRecorder() { platform::NotificationCenter::defaultCenter()->removeObserver(token); }
    QList<qint64> changes;
    platform::NotificationCenter::ObserverToken token;
};

TEST(MeasurementCenterTest, PostsOneNotificationPerChangedChoiceInOrder)
{
    const auto center = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    ASSERT_EQ(center, VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter());
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    // The page unit is set before the recorder exists. Setting the same unit again below is then
    // no change, whatever was stored earlier.
    center->setMeasurementUnitType(VRNUnitInchType, VRNAppPageUnit);
    EXPECT_EQ(center->measurementUnitTypeForAppUnitType(VRNAppPageUnit), VRNUnitInchType);

    AppUnitRecorder recorder;
    center->setMeasurementUnitType(VRNUnitInchType, VRNAppPageUnit);
    defaults->setInteger(17, QStringLiteral("SomethingElse"));
    EXPECT_TRUE(recorder.changes.isEmpty()) << "same value or unrelated key";

    // A change of the defaults that finds font and line both changed posts
    // two notifications, font first.
    auto other = platform::create<platform::UserDefaults>(QStringLiteral("org.vrn.tests.units"));
    const auto unitOf = [&](qint64 appUnit) {
        return qint64(center->measurementUnitTypeForAppUnitType(appUnit));
    };
    // Page and text ruler repeat the current units, while font and line are one higher. Exactly
    // two of the four differ, so two notifications are due.
    other->registerDefaults({{VRNAPPPageUnitMeasurementTypeKey, unitOf(VRNAppPageUnit)},
                             {VRNAPPFontUnitMeasurementTypeKey, unitOf(VRNAppFontUnit) + 1},
                             {VRNAPPLineUnitMeasurementTypeKey, unitOf(VRNAppLineUnit) + 1},
                             {VRNAPPTextRulerUnitMeasurementTypeKey, unitOf(VRNAppTextRulerUnit)}});
    // The handler is called directly with the other defaults as the notification's object, and the
    // centre compares the values it finds there with the ones it knew.
    center->handleUserDefaultsDidChange(platform::Notification::notificationWithName(
        platform::UserDefaultsDidChangeNotification, other));
    EXPECT_EQ(recorder.changes, (QList<qint64>{VRNAppFontUnit, VRNAppLineUnit}));
    // Brings the centre back in step with the standard defaults after it has seen the made-up
    // ones. The recorder was checked before this, so notifications from here do not matter.
    center->handleUserDefaultsDidChange(platform::Notification::notificationWithName(
        platform::UserDefaultsDidChangeNotification, defaults));

    // Out-of-range app unit types neither read nor write the defaults.
    EXPECT_EQ(center->measurementUnitTypeForAppUnitType(4), VRNUnitPointType);
    const QVariantMap before = defaults->dictionaryRepresentation();
    center->setMeasurementUnitType(VRNUnitInchType, 4);
    EXPECT_EQ(defaults->dictionaryRepresentation(), before);
}

TEST(MeasurementCenterTest, RulerUnitsUseRoundedFactorsAndTheirCycles)
{
    // Called for its effect; the result is dropped, and the ruler units are then read through
    // static functions.
    VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    const auto units = VRNApplicationMeasurementCenter::registeredRulerUnits();
    ASSERT_GE(units.size(), 5);
    const auto mm = VRNApplicationMeasurementCenter::rulerUnitNamed("VRNUnitMillimeterType");
    ASSERT_TRUE(mm);
    // The exact factor would be 72 / 25.4, about 2.83465. The ruler uses 2.835, so it does not
    // agree to the last digit with VRNConvertFloatUnit.
    EXPECT_EQ(mm->pointsPerUnit, 2.835);
    EXPECT_EQ(mm->stepUpCycle, QList<float>{5.0f});
    EXPECT_EQ(mm->stepDownCycle, (QList<float>{0.5f, 0.2f}));
    EXPECT_EQ(mm->abbreviation, VRNUnitShortcutName(VRNUnitMillimeterType));
    const auto pt = VRNApplicationMeasurementCenter::rulerUnitNamed("VRNUnitPointType");
    ASSERT_TRUE(pt);
    EXPECT_EQ(pt->stepUpCycle, QList<float>{10.0f});
    EXPECT_EQ(pt->stepDownCycle, QList<float>{0.5f});
}

} // namespace

// The shared centre installs itself as the unit source, and since it only
// reads the user defaults it answers on other threads too: drawing on a
// worker (an export) shows the user's units, not the headless points.
TEST(MeasurementCenterTest, TheSharedCentreIsTheUnitSourceOnEveryThread)
{
    const auto center = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    // Remembered because the choice is written to the shared defaults; the last line of the test
    // puts it back.
    const VRNUnitType before = center->measurementUnitTypeForAppUnitType(VRNAppLineUnit);
    center->setMeasurementUnitType(VRNUnitCentimeterType, VRNAppLineUnit);
    EXPECT_EQ(VRNMeasurementUnitSource::current(), center);
    EXPECT_EQ(VRNMeasurementUnitSource::unitForAppUnitType(VRNAppLineUnit), VRNUnitCentimeterType);
    // The worker stores its findings in these locals and the checks stay on the test's thread.
    // They may be read only after the join, which also orders the writes before the reads.
    std::shared_ptr<const VRNMeasurementUnitSource> onWorker;
    VRNUnitType unitOnWorker = VRNUnitPointType;
    std::thread worker([&] {
        onWorker = VRNMeasurementUnitSource::current();
        unitOnWorker = VRNMeasurementUnitSource::unitForAppUnitType(VRNAppLineUnit);
    });
    worker.join();
    EXPECT_EQ(onWorker, center);
    EXPECT_EQ(unitOnWorker, VRNUnitCentimeterType);
    center->setMeasurementUnitType(before, VRNAppLineUnit);
}
