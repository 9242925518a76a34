/*
 * Checks how numbers become text and typed text becomes numbers again, for each style with its
 * suffix, scaling and limits. Every test gets a new formatter from the fixture, made after the
 * default locale is set to US English, because the expected texts are written with a decimal
 * point. Settings made within a test stay on that formatter, so the order of the setter calls
 * matters for the lines after them.
 */
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNNumberField/VRNNumberFormatter.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

class NumberFormatterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        formatter = platform::create<VRNNumberFormatter>();
    }
    // The default locale is process-wide; without this, later tests would run with US English.
    void TearDown() override { QLocale::setDefault(previous); }
    QLocale previous;
    std::shared_ptr<VRNNumberFormatter> formatter;
};

TEST_F(NumberFormatterTest, NormalisedMillimetresShowPointsInTheUnit)
{
    const QString mm = VRNUnitShortcutName(VRNUnitMillimeterType);
    formatter->setUnitType(VRNUnitMillimeterType);
    formatter->setNumberStyle(VRNNumberFormatter::DecimalUnitStyle);
    // The multiplier turns points into the shown unit: 72 points are one inch, hence 25.4 mm.
    // Reading divides by it again.
    formatter->setMultiplier(VRNMultiplierForUnit(VRNUnitMillimeterType));
    formatter->setMaximumFractionDigits(2);
    EXPECT_EQ(formatter->stringForValue(72), "25.4" + mm);
    EXPECT_EQ(formatter->stringForValue(1e-9), "0" + mm) << "no negative zero, no stray digits";

    // Typed with or without the unit, back into points.
    for (const QString &typed : {"25.4" + mm, "25.4 " + mm, QStringLiteral("25.4")}) {
        // Reset on each pass, so a result left from the previous text cannot satisfy the check.
        double value = 0;
        ASSERT_TRUE(formatter->getValueForString(typed, &value)) << qPrintable(typed);
        EXPECT_NEAR(value, 72, 1e-5) << qPrintable(typed);
    }
}

TEST_F(NumberFormatterTest, SuffixesFollowTheStyle)
{
    formatter->setNumberStyle(VRNNumberFormatter::DecimalUnitStyle);
    EXPECT_EQ(formatter->stringForValue(12.5), "12.5") << "unit 255 has no suffix";

    formatter->setNumberStyle(VRNNumberFormatter::PercentStyle);
    EXPECT_EQ(formatter->stringForValue(0.01), "1%");

    formatter->setNumberStyle(VRNNumberFormatter::DegreeStyle);
    // The factor of 100 from the percent style does not carry over: -45 stays -45.
    EXPECT_EQ(formatter->stringForValue(-45), "-45\u00B0");

    formatter->setNumberStyle(VRNNumberFormatter::ResolutionStyle);
    formatter->setMinimumFractionDigits(2);
    formatter->setMaximumFractionDigits(2);
    EXPECT_EQ(formatter->stringForValue(300), "300.00 dpi");
    EXPECT_EQ(formatter->stringForValue(-1), "-1.00") << "the sign is on the positive side only";

    formatter->setNumberStyle(VRNNumberFormatter::SpellOutStyle);
    // The two fraction digits demanded above have no effect on spelled-out numbers.
    EXPECT_EQ(formatter->stringForValue(1042), "one thousand forty-two");
    EXPECT_EQ(formatter->stringForValue(-300), "minus three hundred");

    // The unknown style is stored and read back, yet formatting goes on with the last valid one,
    // spelling out.
    formatter->setNumberStyle(42);
    EXPECT_EQ(formatter->numberStyle(), 42u);
    EXPECT_EQ(formatter->stringForValue(-300), "minus three hundred")
        << "styles above 7 change nothing";
}

TEST_F(NumberFormatterTest, ReadingTypedText)
{
    // Starting at -1 shows that blank text really writes a result: 0 without limits, and the
    // minimum once one is set.
    double value = -1;
    EXPECT_TRUE(formatter->getValueForString("  ", &value));
    EXPECT_EQ(value, 0);
    formatter->setMinimum(1.0);
    formatter->setMaximum(10.0);
    EXPECT_TRUE(formatter->getValueForString("", &value));
    EXPECT_EQ(value, 1);

    QString error;
    value = 5;
    EXPECT_FALSE(formatter->getValueForString("11", &value, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(formatter->getValueForString("abc", &value, &error));
    // NaN compares false with both limits, so a plain below-or-above check would let it pass.
    EXPECT_FALSE(formatter->getValueForString("nan", &value, &error));
    EXPECT_EQ(value, 5) << "a refused text leaves the value alone";

    formatter->setNumberStyle(VRNNumberFormatter::PercentStyle);
    // Reading undoes the percent factor, giving 2.5, which lies within the 1 to 10 set above,
    // while 250 would not.
    EXPECT_TRUE(formatter->getValueForString("250%", &value));
    EXPECT_DOUBLE_EQ(value, 2.5);
}

} // namespace
