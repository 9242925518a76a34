/*
 * Tests two formatters: one turns amounts of information into short text with a unit, the other
 * converts between typed locations and URLs. The first group runs in a fixture that fixes the
 * default locale, since separators in the expected text depend on it. It goes from the default
 * scaling to the switches, the locale, translated words and an archive round trip. The URL cases
 * use tables for reading and single checks for writing.
 */
#include "Formatters/QORURLFormatter.h"
#include "Formatters/QORUnitOfInformationFormatter.h"

#include "../Printers.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

using Unit = QORUnitOfInformationFormatter::Unit;

// Gives each test a new formatter under US English and puts the previous default locale back
// afterwards, so a test may change the locale freely.
class UnitOfInformationFormatter : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before setDefault(), as a default-constructed QLocale takes the current
        // default.
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        formatter = platform::create<QORUnitOfInformationFormatter>();
    }
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    std::shared_ptr<QORUnitOfInformationFormatter> formatter;

private:
    QLocale m_savedLocale;
};

// Amounts are given in bits and shown in bytes: 8000 bits are 1000 bytes, too few for KB. The step
// to KB is taken at 1024 bytes exactly, but the step to MB only above 1,048,576. The unit word
// does not change for a count of one.
TEST_F(UnitOfInformationFormatter, DefaultsScaleBy1024AndShowDecimalNames)
{
    const struct
    {
        double bits;
        const char *expected;
    } cases[] = {
        {8000, "1,000 bytes"},
        {8192, "1 KB"},
        {200000 * 8.0, "195.31 KB"},
        {1048576 * 8.0, "1,024 KB"}, // a count equal to a factor keeps the smaller prefix
        {1048577 * 8.0, "1 MB"},
        {0, "0 bytes"},
        {8, "1 bytes"},
        {1.5 * 1099511627776 * 8, "1.5 TB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatter->stringFromNumberOfBits(c.bits), c.expected) << c.bits;

    // The unit says what is being counted: 4096 words of 32 bits are 16,384 bytes, hence 16 KB.
    EXPECT_EQ(formatter->stringFromNumber(1572864, Unit::Byte), "1.5 MB");
    EXPECT_EQ(formatter->stringFromNumber(3, Unit::Byte), "3 bytes");
    EXPECT_EQ(formatter->stringFromNumber(4096, Unit::Word32), "16 KB");
    // The last argument is the prefix the number is given in, here mega. 1.9 is cut to 1, and 1 MB
    // is 1,048,576 bytes, which shows as 1,024 KB by the rule for exact factors.
    EXPECT_EQ(formatter->stringFromNumber(QVariant(1.9), Unit::Byte, 1),
              "1,024 KB"); // integer part
    // Object values are taken as bits, so 8192 gives 1 KB. A string is refused with null text even
    // if it holds digits.
    EXPECT_EQ(formatter->stringForObjectValue(QVariant(8192)), "1 KB");
    EXPECT_TRUE(formatter->stringForObjectValue(QVariant("8192")).isNull());
    // A unit outside the known ones gives null text.
    EXPECT_TRUE(formatter->stringFromNumber(1, 9).isNull());
    // The native form is neither scaled nor grouped.
    EXPECT_EQ(formatter->nativeStringFromNumber(123456), "123456 bytes");
}

// One switch picks bits or bytes, one the names shown, and one the factor used for scaling; they
// are changed here step by step on the same formatter.
TEST_F(UnitOfInformationFormatter, SwitchesChooseFactorsAndNamesIndependently)
{
    formatter->setDisplaysInTermsOfBytes(false);
    EXPECT_EQ(formatter->stringFromNumberOfBits(2048), "2 kbit");
    EXPECT_EQ(formatter->stringFromNumberOfBits(1000), "1,000 bits");

    formatter->setDisplaysInTermsOfBytes(true);
    // Changes the names only. The factor is 1024 by default already, so 3 times 1,073,741,824
    // bytes are 3 GiB.
    formatter->setUsesIECBinaryPrefixesForDisplay(true);
    EXPECT_EQ(formatter->stringFromNumberOfBits(3.0 * 1073741824 * 8), "3 GiB");

    // From here on the factor is 1000, so 1500 bytes are 1.5 KB.
    formatter->setUsesIECBinaryPrefixesForCalculation(false);
    formatter->setUsesIECBinaryPrefixesForDisplay(false);
    EXPECT_EQ(formatter->stringFromNumber(1500, Unit::Byte), "1.5 KB");
    EXPECT_EQ(formatter->stringFromNumber(2500000, Unit::Byte), "2.5 MB");
    // Prefixes count from 0 for kilo, so prefix 5 stands for 1000 to the sixth power.
    EXPECT_EQ(formatter->scaleFactorForPrefix(5), 1e18);
    // With factor 1000 the border of mega is 1,000,000; a value has to exceed it to leave prefix
    // 0.
    EXPECT_EQ(formatter->prefixForInteger(1000001), 1);
    EXPECT_EQ(formatter->prefixForInteger(1000000), 0);
}

TEST_F(UnitOfInformationFormatter, NumbersFollowTheLocale)
{
    // The formatter was created under US English, so this shows that it follows a later change of
    // the default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatter->stringFromNumber(200000, Unit::Byte), "195,31 KB");
    EXPECT_EQ(formatter->stringFromNumber(1000, Unit::Byte), "1.000 bytes");
}

// Places a string table in a temporary tree and lets SORVINA_TREE point to it. The format string
// swaps the arguments: %1$@ is the number and %2$@ the unit word.
TEST_F(UnitOfInformationFormatter, WordsAndFormatComeFromTheStringTable)
{
    const QString tree = testsupport::temporaryFolder();
    QDir(tree).mkpath("Resources");
    QFile table(tree + "/Resources/QORUnitOfInformationFormatter.strings");
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("\"KB\" = \"Ko\";\n\"bytes\" = \"octets\";\n"
                "\"Unit of Information Format String\" = \"[%2$@] %1$@\";\n");
    // Closing writes out the buffered text before the formatter reads the table.
    table.close();
    // qgetenv() gives a null array for an unset variable and an empty one for an empty value, so
    // the restore below can tell them apart. Between here and there stand EXPECT checks only,
    // which do not leave the test early.
    const QByteArray savedTree = qgetenv("SORVINA_TREE");
    qputenv("SORVINA_TREE", tree.toUtf8());
    EXPECT_EQ(formatter->stringFromNumberOfBits(8192), "[Ko] 1");
    EXPECT_EQ(formatter->stringFromNumberOfBits(80), "[octets] 10");
    EXPECT_EQ(formatter->stringFromNumberOfBits(8 * 1048577), "[MB] 1"); // untranslated
    if (savedTree.isNull())
        qunsetenv("SORVINA_TREE");
    else
        qputenv("SORVINA_TREE", savedTree);
}

// Sets values that differ from the defaults, so a setting lost in the archive would show. The
// factor switch keeps its default and is checked too.
TEST_F(UnitOfInformationFormatter, ArchivingKeepsSwitchesAndNumberFormatter)
{
    formatter->setDisplaysInTermsOfBytes(false);
    formatter->setUsesIECBinaryPrefixesForDisplay(true);
    formatter->numberFormatter().maximumFractionDigits = 1;
    formatter->numberFormatter().roundingIncrement = 0.1;
    formatter->numberFormatter().locale = QLocale(QLocale::French, QLocale::France);
    // The amount is 1.2345 Mibit; one decimal and the French comma make it "1,2 Mibit". The text
    // is kept to compare with that of the copy.
    const QString before = formatter->stringFromNumberOfBits(1.2345 * 1024 * 1024);

    platform::Error error;
    const auto copy = std::dynamic_pointer_cast<QORUnitOfInformationFormatter>(
        platform::KeyedUnarchiver::unarchivedObject(
            platform::KeyedArchiver::archivedData(formatter),
            {&QORUnitOfInformationFormatter::staticClass()}, &error));
    // The cast gives null if unarchiving fails or yields another class, so the test has to stop
    // before the copy is used.
    ASSERT_TRUE(copy) << error.localizedDescription().toStdString();
    EXPECT_FALSE(copy->displaysInTermsOfBytes());
    EXPECT_TRUE(copy->usesIECBinaryPrefixesForCalculation());
    EXPECT_TRUE(copy->usesIECBinaryPrefixesForDisplay());
    EXPECT_EQ(copy->numberFormatter(), formatter->numberFormatter());
    EXPECT_EQ(copy->stringFromNumberOfBits(1.2345 * 1024 * 1024), before);
    EXPECT_EQ(before, "1,2 Mibit");
}

// One text to read, with the result, the object and the error message it has to give.
struct LocationCase
{
    QString text;
    bool valid;
    // Expected even when the text is refused: the ftp and mailto rows are invalid but still hand
    // back the parsed URL.
    QVariant object;
    QString error;
};

TEST(URLFormatter, ReadsLocations)
{
    auto formatter = platform::create<QORURLFormatter>();
    // A bare host name gets http in front, an absolute path becomes a file URL, and a relative
    // path stays a string with its dots resolved: "../a/./b/../c" drops "." and "b/..", leaving
    // "../a/c". Empty text is valid and gives no object.
    const LocationCase cases[] = {
        {"", true, QVariant(), ""},
        {"www.example.com", true, QUrl("http://www.example.com"), ""},
        {"https://example.com/a?b=1", true, QUrl("https://example.com/a?b=1"), ""},
        {"word", false, QVariant(), "Invalid URL"},
        {"ftp://ftp.example.com/pub", false, QUrl("ftp://ftp.example.com/pub"),
         "URL protocol must be http, https, file, ssh"},
        {"/tmp/a file", true, QUrl::fromLocalFile("/tmp/a file"), ""},
        {"../a/./b/../c", true, QString("../a/c"), ""},
        {"file:///tmp/x", true, QUrl("file:///tmp/x"), ""},
        {"mailto:someone", false, QUrl("mailto:someone"), "Invalid URL"},
        {"http://exa mple.com", false, QVariant(), "Invalid URL"},
    };
    for (const LocationCase &c : cases) {
        // Filled with a leftover value, so the rows expecting an empty QVariant prove that the
        // formatter overwrites it.
        QVariant object = QStringLiteral("stale");
        QString error;
        EXPECT_EQ(formatter->getObjectValue(&object, c.text, &error), c.valid)
            << c.text.toStdString();
        EXPECT_EQ(object, c.object) << c.text.toStdString();
        EXPECT_EQ(error, c.error) << c.text.toStdString();
    }

    // Without a list of schemes ftp is accepted. The call also shows that the object pointer may
    // be null and the error left out.
    formatter->setAllowedSchemes(std::nullopt);
    EXPECT_TRUE(formatter->getObjectValue(nullptr, "ftp://ftp.example.com/pub"));
}

// Local file URLs are written as plain paths and other URLs in full. A string passes through
// unchanged, and a value of another type, such as 42, gives empty text.
TEST(URLFormatter, WritesLocations)
{
    auto formatter = platform::create<QORURLFormatter>();
    EXPECT_EQ(formatter->stringForObjectValue(QUrl::fromLocalFile("/tmp/x y")), "/tmp/x y");
    EXPECT_EQ(formatter->stringForObjectValue(QUrl("https://example.com/p")),
              "https://example.com/p");
    EXPECT_EQ(formatter->stringForObjectValue(QString("as typed")), "as typed");
    EXPECT_EQ(formatter->stringForObjectValue(42), "");
}

} // namespace
