/*
 * Checks that property lists survive writing and reading in XML and binary form, by round trip, by
 * exchange with Python's plistlib, through files, and with input built by hand. everyKind supplies
 * the values for the round trip, and sameValue compares results and names the path of the first
 * difference. The binary fault tests assemble their bytes with RawList, whose offsets and trailer
 * can be made to disagree with its objects, and expect an invalid QVariant plus a corrupt-data
 * error. The sharing and nesting tests bound size and depth, because a few bytes can stand for
 * exponentially many paths.
 */
#include "Foundation/PropertyList.h"
#include "Runtime/Error.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPoint>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Error;
using platform::PropertyList;
using platform::PropertyListFormat;
using platform::PropertyListUID;

namespace {

// The text needs its trailing Z: Qt::ISODate takes a string without a zone as local time, and
// toUTC() would then shift it. Milliseconds are added separately, so the strings stay in whole
// seconds.
QDateTime utc(const char *iso, int ms = 0)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC().addMSecs(ms);
}

// One value of every kind, with the edges that encoders get wrong: integer
// width boundaries, negative and unsigned 64-bit integers, non-ASCII and
// astral text, characters XML must escape, empty containers.
QVariantMap everyKind(bool withMilliseconds)
{
    QVariantList integers;
    for (qint64 n : {qint64(0), qint64(1), qint64(-1), qint64(255), qint64(256), qint64(65535),
                     qint64(65536), qint64(4294967295LL), qint64(4294967296LL),
                     std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        integers.append(n);
    // Appended on its own because 2^64 - 1 does not fit the qint64 loop. It is held as a quint64,
    // and sameValue compares types, so a reader must return this one value as unsigned and the
    // others as signed.
    integers.append(std::numeric_limits<quint64>::max());
    // 0.1 and 1/3 have no exact decimal or binary form, so a text format must print enough digits
    // to get the same double back.
    QVariantList reals{0.1,
                       -2.5e300,
                       1.0 / 3.0,
                       0.0,
                       std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()};
    // Since 7 is odd, the first 256 steps of i * 7 modulo 256 give each byte value once, zero
    // included. The length of 300 also needs more than one byte to store.
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes.append(char(i * 7));
    // The dates fall on, before and after 2001-01-01, the epoch of binary dates; the last is 2^31
    // seconds after 1970. Its 250 ms are a quarter second, exact in a double, and are left out for
    // XML, whose dates are written in whole seconds.
    return QVariantMap{
        {"ascii", QString("plain text")},
        {"unicode", QString::fromUtf8("Gr\u00fc\u00dfe \u4e16\u754c \U0001D11E")},
        {"escapes", QString("a & b < c > d \"q\" 'a'\r\n\ttab")},
        {"empty string", QString()},
        {"integers", integers},
        {"reals", reals},
        {"true", true},
        {"false", false},
        {"data", bytes},
        {"empty data", QByteArray()},
        {"dates", QVariantList{utc("2001-01-01T00:00:00Z"), utc("1969-07-20T20:17:40Z"),
                               utc("2038-01-19T03:14:08Z", withMilliseconds ? 250 : 0)}},
        {"empty array", QVariantList()},
        {"empty dict", QVariantMap()},
        {"nested", QVariantList{QVariantMap{{"k", QVariantList{QVariantList{1LL}}}}}},
        {QString::fromUtf8("cl\u00e9 \u00e9"), QString("non-ASCII key")},
    };
}

// Reals compare as numbers, NaN included; everything else as QVariant.
::testing::AssertionResult sameValue(const QVariant &a, const QVariant &b, const QString &path = {})
{
    // Maps and lists are walked by hand rather than compared with ==, so that reals inside them
    // get the rule for reals and a failure can name its path, such as /reals/4.
    if (a.userType() == QMetaType::QVariantMap && b.userType() == QMetaType::QVariantMap) {
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        // QVariantMap keeps its keys sorted, so insertion order has no effect. Equal key lists
        // also mean the loop below finds a partner in mb for each key of ma.
        if (ma.keys() != mb.keys())
            return ::testing::AssertionFailure() << "keys differ at " << path.toStdString();
        for (auto it = ma.cbegin(); it != ma.cend(); ++it) {
            auto r = sameValue(it.value(), mb.value(it.key()), path + "/" + it.key());
            if (!r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.userType() == QMetaType::QVariantList && b.userType() == QMetaType::QVariantList) {
        const QVariantList la = a.toList(), lb = b.toList();
        // Checked before the loop, which indexes lb by positions of la.
        if (la.size() != lb.size())
            return ::testing::AssertionFailure() << "lengths differ at " << path.toStdString();
        for (qsizetype i = 0; i < la.size(); ++i) {
            auto r = sameValue(la[i], lb[i], path + "/" + QString::number(i));
            if (!r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    // Two doubles are settled here alone. Any other pair must have the same type before == is
    // tried, so qint64(1) and quint64(1) differ even though their numbers agree.
    if (a.userType() == QMetaType::Double && b.userType() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        // NaN is unequal to itself and needs its own test. Infinities pass by ==, and so do 0.0
        // and -0.0, which means the sign of zero is not compared.
        if (x == y || (std::isnan(x) && std::isnan(y)))
            return ::testing::AssertionSuccess();
    } else if (a.userType() == b.userType() && a == b) {
        return ::testing::AssertionSuccess();
    }
    // Type names are printed because two values of different type can have the same text.
    return ::testing::AssertionFailure() << "at " << path.toStdString() << ": " << a.typeName()
                                         << " " << a.toString().toStdString() << " vs "
                                         << b.typeName() << " " << b.toString().toStdString();
}

// Carries no state of its own; the parameter is the format that a TEST_P body fetches with
// GetParam().
class PropertyListRoundTrip : public ::testing::TestWithParam<PropertyListFormat>
{
};

} // namespace

TEST_P(PropertyListRoundTrip, EveryKindOfValueComesBackEqual)
{
    const PropertyListFormat format = GetParam();
    // Only the binary format is asked to keep fractions of a second.
    const QVariantMap value = everyKind(format == PropertyListFormat::Binary);
    Error error;
    const QByteArray data = PropertyList::write(value, format, &error);
    ASSERT_FALSE(data.isEmpty()) << error.localizedFailureReason().toStdString();
    // Starts at the enum's zero value. The suite runs once per format and expects a different
    // answer each time, so a reader that left it unset could not pass both runs.
    PropertyListFormat detected{};
    const QVariant back = PropertyList::read(data, &detected, &error);
    ASSERT_TRUE(back.isValid()) << error.localizedFailureReason().toStdString();
    EXPECT_EQ(detected, format);
    EXPECT_TRUE(sameValue(back, value));

    // Writing what was read gives the same bytes: the output is deterministic.
    EXPECT_EQ(PropertyList::write(back, format), data);

    // A top-level value need not be a container.
    for (const QVariant &leaf : {QVariant(QString("alone")), QVariant(qint64(-7)), QVariant(true)})
        EXPECT_TRUE(sameValue(PropertyList::read(PropertyList::write(leaf, format)), leaf));
}

TEST_P(PropertyListRoundTrip, ValuesAPropertyListCannotHoldAreRefused)
{
    const PropertyListFormat format = GetParam();
    // An invalid QVariant and an invalid QDateTime have a type or a slot but no value to store.
    // The last case hides a QPoint two levels down, so the check has to descend into containers.
    QVariantList cases{QVariant(QPoint(1, 2)), QVariant(), QVariant(QDateTime()),
                       QVariantMap{{"deep", QVariantList{QVariant::fromValue(QPoint())}}}};
    // XML property lists have no element for a UID, and XML 1.0 does not permit the control
    // character U+0007 in text, not even as a character reference.
    if (format == PropertyListFormat::XML) {
        cases.append(QVariant::fromValue(PropertyListUID{3}));
        cases.append(QString("bell \a"));
    }
    // write and isValid have to agree on what is refused. The Error is made anew for each value,
    // so a code left by the previous case cannot satisfy the checks.
    for (const QVariant &value : cases) {
        Error error;
        EXPECT_TRUE(PropertyList::write(value, format, &error).isEmpty()) << value.typeName();
        EXPECT_EQ(error.domain(), platform::PlatformErrorDomain);
        EXPECT_EQ(error.code(), platform::PropertyListWriteInvalidError);
        EXPECT_FALSE(PropertyList::isValid(value, format));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTrip,
                         ::testing::Values(PropertyListFormat::XML, PropertyListFormat::Binary),
                         [](const auto &info) {
                             // googletest accepts only letters, digits and underscores in these
                             // names and needs them to be distinct; they end up as the last part
                             // of the test's name.
                             return info.param == PropertyListFormat::XML ? "XML" : "Binary";
                         });

// Python's plistlib is an independent reader and writer of both formats: what
// we write it reads as the same values, and what it writes we read.
namespace {

// Prints the list at argv[1] as JSON, with bytes, dates and UIDs spelled out.
const char *DumpScript = R"(
import plistlib, sys, json, datetime, base64
def norm(v):
    if isinstance(v, dict): return {k: norm(x) for k, x in v.items()}
    if isinstance(v, list): return [norm(x) for x in v]
    if isinstance(v, bytes): return {'data': base64.b64encode(v).decode()}
    if isinstance(v, datetime.datetime): return {'date': v.strftime('%Y-%m-%dT%H:%M:%S')}
    if isinstance(v, plistlib.UID): return {'uid': v.data}
    if isinstance(v, int) and not isinstance(v, bool): return {'int': str(v)}
    return v
with open(sys.argv[1], 'rb') as f:
    print(json.dumps(norm(plistlib.load(f)), sort_keys=True))
)";

} // namespace

TEST(PropertyListInterchange, PythonReadsWhatWeWrite)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // The bytes are given with an explicit length because they begin with a zero, which would
    // otherwise end the literal.
    const QVariantMap value{
        {"text", QString::fromUtf8("\u00e9t\u00e9 \U0001F600 & <tags>")},
        {"numbers",
         QVariantList{qint64(-5), qint64(300), std::numeric_limits<quint64>::max(), 2.5}},
        {"flags", QVariantList{true, false}},
        {"bytes", QByteArray("\x00\x01\xff", 3)},
        {"when", utc("2020-02-29T12:34:56Z")},
        {"empty", QVariantMap()},
    };
    const QString expected = QStringLiteral(
        R"({"bytes": {"data": "AAH/"}, "empty": {}, "flags": [true, false], "numbers": [{"int": "-5"}, {"int": "300"}, {"int": "18446744073709551615"}, 2.5], "text": "\u00e9t\u00e9 \ud83d\ude00 & <tags>", "when": {"date": "2020-02-29T12:34:56"}})");
    for (PropertyListFormat format : {PropertyListFormat::XML, PropertyListFormat::Binary}) {
        const QString path = testsupport::temporaryFolder() + "/python-reads.plist";
        ASSERT_TRUE(PropertyList::writeFile(value, path, format));
        QString out, err;
        ASSERT_EQ(testsupport::runProgram("python3", {"-c", DumpScript, path}, &out, &err), 0)
            << err.toStdString();
        // print ends its output with a newline, which trimmed() removes.
        EXPECT_EQ(out.trimmed(), expected)
            << (format == PropertyListFormat::XML ? "XML" : "binary");
    }
}

TEST(PropertyListInterchange, WeReadWhatPythonWrites)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const QString folder = testsupport::temporaryFolder();
    // Python, not C++, interprets the escapes, as this is a raw string. The UID joins the
    // dictionary after the XML dump because plistlib cannot write one as XML. The 300 distinct
    // integers push the binary list past 256 objects, so one-byte references no longer suffice.
    const char *script = R"(
import plistlib, sys, datetime
v = {'s': 'na\u00efve \U0001F600', 'big': 2**64 - 1, 'neg': -2**63, 'r': -0.5,
     'd': datetime.datetime(1999, 12, 31, 23, 59, 59), 'b': b'\x00bin', 'l': [True, False, []],
     'many': ['same'] * 40 + list(range(300))}
with open(sys.argv[1] + '/p.xml', 'wb') as f: plistlib.dump(v, f, fmt=plistlib.FMT_XML)
v['uid'] = plistlib.UID(70000)
with open(sys.argv[1] + '/p.bin', 'wb') as f: plistlib.dump(v, f, fmt=plistlib.FMT_BINARY)
)";
    QString err;
    ASSERT_EQ(testsupport::runProgram("python3", {"-c", script, folder}, nullptr, &err), 0)
        << err.toStdString();
    // Mirrors 'many' in the script: 40 equal strings, then 0 to 299. The two must be changed
    // together.
    QVariantList many;
    for (int i = 0; i < 40; ++i)
        many.append(QString("same"));
    for (qint64 i = 0; i < 300; ++i)
        many.append(i);
    // The script's datetime has no zone, and plistlib writes it as UTC, hence the Z here. 2^64 - 1
    // must come back as quint64 and -2^63 as qint64 for sameValue to accept them.
    QVariantMap expected{{"s", QString::fromUtf8("na\u00efve \U0001F600")},
                         {"big", std::numeric_limits<quint64>::max()},
                         {"neg", std::numeric_limits<qint64>::min()},
                         {"r", -0.5},
                         {"d", utc("1999-12-31T23:59:59Z")},
                         {"b", QByteArray("\x00"
                                          "bin",
                                          4)},
                         {"l", QVariantList{true, false, QVariantList()}},
                         {"many", many}};
    Error error;
    PropertyListFormat format{};
    QVariant xml = PropertyList::readFile(folder + "/p.xml", &format, &error);
    EXPECT_EQ(format, PropertyListFormat::XML);
    EXPECT_TRUE(sameValue(xml, expected)) << error.localizedFailureReason().toStdString();
    // Added only now, since p.xml was compared without it. The format variable still says XML at
    // this point, so the second read must really set it.
    expected.insert("uid", QVariant::fromValue(PropertyListUID{70000}));
    QVariant binary = PropertyList::readFile(folder + "/p.bin", &format, &error);
    EXPECT_EQ(format, PropertyListFormat::Binary);
    EXPECT_TRUE(sameValue(binary, expected)) << error.localizedFailureReason().toStdString();
}

TEST(PropertyListBinary, EqualLeavesAreStoredOnce)
{
    QVariantList list;
    for (int i = 0; i < 1000; ++i)
        list.append(QVariantMap{{"name", QString("a fairly long shared string value")},
                                {"count", qint64(123456)},
                                {"ratio", 0.75}});
    // With more than 256 objects a reference takes two bytes. A dictionary is then 1 + 6 * 2 = 13
    // bytes, plus two for the outer array's reference and two for its offset, about 17 in all and
    // under the 20 allowed. The 33-character string alone, stored per dictionary, would exceed the
    // limit.
    const QByteArray data = PropertyList::write(list, PropertyListFormat::Binary);
    // Each dictionary costs its marker and six references; the leaves appear once.
    EXPECT_LT(data.size(), 1000 * 20);
    EXPECT_EQ(data.count("a fairly long shared string value"), 1);
    EXPECT_EQ(PropertyList::read(data), QVariant(list));
}

// A list whose every level holds the next level twice: 2^depth paths, depth + 1
// containers.
static QVariant doublingChain(int depth, bool maps)
{
    // Copies of a Qt container share their data until one is changed, so a level costs one new
    // container however many paths run through it. Depth 2 as lists gives [[end, end], [end, end]]
    // with only two lists in memory.
    QVariant next = QString("end");
    for (int i = 0; i < depth; ++i)
        next = maps ? QVariant(QVariantMap{{"a", next}, {"b", next}})
                    : QVariant(QVariantList{next, next});
    return next;
}

TEST(PropertyListBinary, SharedContainersAreWrittenOnce)
{
    for (bool maps : {false, true}) {
        const QVariant chain = doublingChain(40, maps);
        Error error;
        const QByteArray data = PropertyList::write(chain, PropertyListFormat::Binary, &error);
        ASSERT_FALSE(data.isEmpty()) << error.localizedFailureReason().toStdString();
        // Forty maps of two keys take five bytes each, plus an offset of one byte, some 240 bytes
        // in total. The bound leaves room but rules out writing 2^40 paths.
        EXPECT_LT(data.size(), 1000) << maps;
        // What the reader shares is written back shared.
        const QVariant back = PropertyList::read(data);
        ASSERT_TRUE(back.isValid());
        // Sizes are compared, which shows whether sharing was kept without walking the whole tree.
        EXPECT_EQ(PropertyList::write(back, PropertyListFormat::Binary).size(), data.size());
        // Follows the first element only. A full comparison with the original could visit 2^40
        // paths.
        QVariant level = back;
        for (int i = 0; i < 40; ++i) {
            const QVariantList elements = maps ? level.toMap().values() : level.toList();
            ASSERT_EQ(elements.size(), 2);
            level = elements[0];
        }
        EXPECT_EQ(level, QVariant(QString("end")));
    }

    // Sharing does not lift the bound on nesting: a chain reached again
    // deeper down still counts at its full depth.
    QVariant deep = QString("end");
    // deep nests 300 lists and deeper wraps the same data in 300 more. In the pair below deep
    // comes first, so the writer has already met it when it arrives there again through deeper, at
    // a total depth of 601 with the outer list.
    for (int i = 0; i < 300; ++i)
        deep = QVariantList{deep};
    QVariant deeper = deep;
    for (int i = 0; i < 300; ++i)
        deeper = QVariantList{deeper};
    Error error;
    EXPECT_TRUE(PropertyList::write(QVariantList{deep, deeper}, PropertyListFormat::Binary, &error)
                    .isEmpty());
    EXPECT_EQ(error.code(), platform::PropertyListWriteInvalidError);
}

TEST(PropertyListFiles, WritesAtomicallyAndReportsFileErrors)
{
    const QString folder = testsupport::temporaryFolder();
    const QString path = folder + "/settings.plist";
    // The value goes in as an int and is expected back as a qint64, the type the reader uses for
    // signed integers.
    ASSERT_TRUE(PropertyList::writeFile(QVariantMap{{"a", 1}}, path, PropertyListFormat::XML));
    // A value that cannot be written leaves the old file as it was.
    Error error;
    EXPECT_FALSE(PropertyList::writeFile(QVariantMap{{"a", QPoint()}}, path,
                                         PropertyListFormat::XML, &error));
    EXPECT_EQ(PropertyList::readFile(path), QVariant(QVariantMap{{"a", qint64(1)}}));
    // The exact listing also shows that the refused write left no second visible file in the
    // folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"settings.plist"});

    // The Error still holds the write failure from above, so the code checked next shows that the
    // read replaced it.
    EXPECT_FALSE(PropertyList::readFile(folder + "/missing.plist", nullptr, &error).isValid());
    EXPECT_EQ(error.code(), platform::FileNoSuchFileError);
    EXPECT_EQ(error.userInfo().value(platform::FilePathErrorKey).toString(),
              folder + "/missing.plist");

    EXPECT_FALSE(PropertyList::writeFile(QVariantMap(), folder + "/no/such/folder/x.plist",
                                         PropertyListFormat::Binary, &error));
    EXPECT_EQ(error.code(), platform::FileNoSuchFileError);

    // The disk fills up part-way: the old file stays, nothing is left beside
    // it, and the user is told why.
    {
        // The text of 1000 characters is far over 64 bytes, so writing stops part-way. The inner
        // block ends the limit's lifetime before the old file is read and the folder listed.
        // Hidden files are listed too, in case a temporary file has a leading dot.
        const testsupport::FileSizeLimit limit(64);
        EXPECT_FALSE(PropertyList::writeFile(QVariantMap{{"a", QString(1000, 'x')}}, path,
                                             PropertyListFormat::XML, &error));
    }
    // The system's own text for EFBIG, so the cause has to be carried up from the failed write.
    EXPECT_EQ(error.localizedFailureReason(), "File too large.");
    EXPECT_EQ(PropertyList::readFile(path), QVariant(QVariantMap{{"a", qint64(1)}}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.plist"});
}

TEST(PropertyListXML, MalformedDocumentsGiveAnError)
{
    const char *header = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // The integer of twenty nines has as many digits as 2^64 - 1, which is 18446744073709551615,
    // so counting digits would not catch it. The last body is empty: a plist element without a
    // value is an error too.
    const QList<QByteArray> bodies{
        "<dict><key>a</key></dict>",               // key without value
        "<dict><string>x</string></dict>",         // value without key
        "<integer>12abc</integer>",                // not a number
        "<integer>99999999999999999999</integer>", // beyond 64 bits
        "<real>one</real>",
        "<data>@@@</data>", // not base64
        "<date>yesterday</date>",
        "<true>yes</true>",
        "<string><b>x</b></string>", // element inside text
        "<unknown/>",
        "<array><string>a</string>",            // truncated
        "<string>a</string><string>b</string>", // two top values
        "",
    };
    for (const QByteArray &body : bodies) {
        Error error;
        // The body with an open array also goes without the closing plist tag, so that the
        // document simply ends in the middle.
        const QByteArray data = header + body + (body.contains("<array>") ? "" : "</plist>");
        EXPECT_FALSE(PropertyList::read(data, nullptr, &error).isValid()) << body.constData();
        EXPECT_EQ(error.code(), platform::PropertyListReadCorruptError) << body.constData();
        EXPECT_FALSE(error.localizedFailureReason().isEmpty());
    }
    // Input without any plist element, including an empty one and the old brace-style text format,
    // must be reported as corrupt as well.
    for (const QByteArray &data : {QByteArray(), QByteArray("just text"), QByteArray("{a = b;}")}) {
        Error error;
        EXPECT_FALSE(PropertyList::read(data, nullptr, &error).isValid());
        EXPECT_EQ(error.code(), platform::PropertyListReadCorruptError);
    }
    // The arrays are never closed, so the document is invalid at any nesting limit; the reader
    // must return an invalid value instead of exhausting the stack.
    QByteArray deep = header;
    for (int i = 0; i < 600; ++i)
        deep += "<array>";
    EXPECT_FALSE(PropertyList::read(deep).isValid());
}

TEST(PropertyListXML, AcceptsTheSpellingsOtherWritersUse)
{
    // 0x1F is 31, with spaces around it to be ignored. The carriage return is written as a
    // character reference because XML parsers turn a literal one into a line feed. The base64 is
    // split over lines: AAEC gives 00 01 02 and Aw== gives 03.
    const QByteArray data = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a comment -->
<plist version="1.0"><dict>
  <key>hex</key><integer> 0x1F </integer>
  <key>neg</key><integer>-42</integer>
  <key>inf</key><real>-infinity</real>
  <key>exp</key><real>1.5e3</real>
  <key>cr</key><string>a&#13;b&amp;</string>
  <key>data</key><data>
    AAEC
    Aw==
  </data>
</dict></plist>
)";
    Error error;
    // An invalid result becomes an empty map, so a failed read shows up in the expectations below.
    const QVariantMap map = PropertyList::read(data, nullptr, &error).toMap();
    EXPECT_EQ(map.value("hex"), QVariant(qint64(31)));
    EXPECT_EQ(map.value("neg"), QVariant(qint64(-42)));
    EXPECT_EQ(map.value("inf").toDouble(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(map.value("exp").toDouble(), 1500.0);
    EXPECT_EQ(map.value("cr").toString(), QString("a\rb&"));
    EXPECT_EQ(map.value("data").toByteArray(), QByteArray("\x00\x01\x02\x03", 4));
}

// Hand-made binary lists, one fault each.
namespace {

// Holds objects that are already encoded and puts the header, offset table and trailer around
// them. Nothing is checked, which is what lets a test state a size, count or offset that does not
// fit.
struct RawList
{
    QList<QByteArray> objects;
    // Goes into the trailer only. References inside the objects are encoded by hand and must have
    // this width for a list to be sound.
    int refSize;
    // Used twice: as the width of the offset table's entries and as the size the trailer
    // announces.
    int offsetSize;
    // Index of the object that is the list's value, counted from 0.
    quint64 top;
    // Overrides of the trailer's fields when not negative.
    qint64 objectCount;
    // Zero is a real override, so -1 is the value that means computed.
    qint64 tableOffset;
    QList<quint64> offsets; // replaces the computed offsets when not empty

    // Argument order matters to the short brace lists in the tests: objects, reference size,
    // offset size, top, count, table. An earlier field is skipped by passing its default, as in 1,
    // 1, 0, -1, 3, which moves only the table.
    RawList(QList<QByteArray> objects = {}, int refSize = 1, int offsetSize = 1, quint64 top = 0,
            qint64 objectCount = -1, qint64 tableOffset = -1)
        : objects(std::move(objects)), refSize(refSize), offsetSize(offsetSize), top(top),
          objectCount(objectCount), tableOffset(tableOffset)
    {
    }

    QByteArray bytes() const
    {
        QByteArray out("bplist00");
        QList<quint64> computed;
        for (const QByteArray &object : objects) {
            // Must be taken before the object is appended. The first object lands at 8, just after
            // the header.
            computed.append(quint64(out.size()));
            out += object;
        }
        const quint64 table = quint64(out.size());
        for (quint64 offset : offsets.isEmpty() ? computed : offsets)
            out += bigEndian(offset, offsetSize);
        // Begins the 32-byte trailer: six zero bytes, two sizes of one byte, then three 8-byte
        // numbers for the count, the top object and the table's position. Readers find it from the
        // end of the data, so nothing may follow it.
        out += QByteArray(6, '\0');
        out += char(offsetSize);
        out += char(refSize);
        out += bigEndian(objectCount >= 0 ? quint64(objectCount) : quint64(objects.size()), 8);
        out += bigEndian(top, 8);
        out += bigEndian(tableOffset >= 0 ? quint64(tableOffset) : table, 8);
        return out;
    }

    // Fills from the last byte backwards: 258 in two bytes gives 01 02. Higher bits that do not
    // fit are dropped, and size 0 gives no bytes, which the case with offset size 0 relies on.
    static QByteArray bigEndian(quint64 value, int size)
    {
        QByteArray out(size, '\0');
        for (int i = size - 1; i >= 0; --i, value >>= 8)
            out[i] = char(value & 0xFF);
        return out;
    }
};

// The length comes from the text, so zero bytes are kept: "1300" gives two bytes, where a plain C
// literal would stop at the zero.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

TEST(PropertyListBinary, HandMadeListsAreReadAsTheyShouldBe)
{
    // A sound list: an array of a 16-bit integer, a UTF-16 string and a UID.
    RawList sound{{hex("a3010203"), hex("110102"), hex("6200e900e8"), hex("810100")}};
    // The array's three one-byte references name objects 1 to 3. The integer's bytes 01 02 make 1
    // * 256 + 2 = 258, and the UID's 01 00 make 256.
    EXPECT_EQ(PropertyList::read(sound.bytes()),
              QVariant(QVariantList{qint64(258), QString::fromUtf8("\u00e9\u00e8"),
                                    QVariant::fromValue(PropertyListUID{256})}));

    // 64 levels of arrays each holding the next level twice: 2^64 paths, but
    // 65 objects; the reader visits each object once.
    RawList doubling;
    // Object i refers twice to object i + 1, so the last array, object 63, reaches the string
    // appended below as object 64. The objects end at byte 8 + 64 * 3 + 2 = 202, so one-byte
    // offsets are still enough.
    for (int i = 0; i < 64; ++i)
        doubling.objects.append(QByteArray("\xa2", 1) + char(i + 1) + char(i + 1));
    doubling.objects.append(hex("5178"));
    const QVariant value = PropertyList::read(doubling.bytes());
    // Only validity is checked, because comparing the value could mean following 2^64 paths.
    EXPECT_TRUE(value.isValid());
    // Written back, it is as small as it was.
    EXPECT_LT(PropertyList::write(value, PropertyListFormat::Binary).size(),
              2 * doubling.bytes().size());
}

TEST(PropertyListBinary, CorruptListsGiveAnErrorNotACrash)
{
    // The fault text is printed when an expectation fails, as the bytes alone would not identify
    // the case.
    struct Case
    {
        const char *fault;
        RawList list;
    };
    // Array i holds only object i + 1, and object 600 is a plain false. Indexes and offsets both
    // pass 255, so both sizes are set to two bytes.
    RawList deep;
    for (int i = 0; i < 600; ++i) {
        QByteArray level("\xa1", 1);
        level += RawList::bigEndian(quint64(i + 1), 2);
        deep.objects.append(level);
    }
    deep.objects.append(hex("08"));
    deep.refSize = 2;
    deep.offsetSize = 2;

    // Object 0 holds two chains of 300 arrays; the second ends in the first,
    // which the reader has read already: sharing it would nest 600 deep.
    RawList deepThroughSharing;
    deepThroughSharing.refSize = 2;
    deepThroughSharing.offsetSize = 2;
    deepThroughSharing.objects.append(hex("a20001012d"));
    // Object 0 refers to 1 and to 0x012d = 301. Arrays 1 to 300 end in the leaf, object 601, while
    // 301 to 600 lead back to array 1. The second chain is thus 300 arrays long by itself and 600
    // with the first behind it.
    for (int i = 1; i <= 600; ++i) {
        const quint64 next = i == 300 ? 601 : i == 600 ? 1 : quint64(i + 1);
        deepThroughSharing.objects.append(QByteArray("\xa1", 1) + RawList::bigEndian(next, 2));
    }
    deepThroughSharing.objects.append(hex("08"));

    RawList badOffset{{hex("a101"), hex("08")}};
    // Offsets are one byte wide here, so 4000 is stored as its low byte, 160. That is still beyond
    // the end, as the whole list has 11 + 2 + 32 = 45 bytes.
    badOffset.offsets = {8, 4000};
    RawList offsetIntoTable{{hex("a101"), hex("08")}};
    // The objects fill bytes 8 to 10, so 11 is the first byte of the table. It holds the offset 8,
    // which is also the marker for false, so the object would decode if the reader did not keep
    // objects out of the table.
    offsetIntoTable.offsets = {8, 11};

    // The innermost braces are the object list and the numbers after it go to RawList's
    // constructor. {{hex("08")}, 1, 1, 3} thus asks for object 3 of a list that has one. Fields
    // not given stay consistent, so a case fails for the fault it names.
    std::vector<Case> cases{
        {"array containing itself", {{hex("a100")}}},
        {"two arrays containing each other", {{hex("a101"), hex("a100")}}},
        {"dictionary holding itself as a value", {{hex("d10100"), hex("5161")}}},
        {"reference beyond the objects", {{hex("a105")}}},
        {"count of 2^64 - 1", {{hex("af13ffffffffffffffff")}}},
        {"string longer than the data", {{hex("5f127fffffff41")}}},
        {"UTF-16 string of odd length", {{hex("620041")}}},
        {"count that is not an integer", {{hex("5f2300")}}},
        {"integer cut short", {{hex("1300")}}},
        {"integer of 2^5 bytes", {{hex("1500000000")}}},
        {"16-byte integer beyond 64 bits", {{hex("1400000000000000010000000000000000")}}},
        {"real of 2 bytes", {{hex("210000")}}},
        {"date with a NaN", {{hex("33fff8000000000000")}}},
        {"UID of 9 bytes", {{hex("88010203040506070809")}}},
        {"null marker", {{hex("00")}}},
        {"fill marker", {{hex("0f")}}},
        {"unknown type", {{hex("7100")}}},
        {"dictionary key that is a number", {{hex("d10101"), hex("1001")}}},
        {"nesting 600 deep", deep},
        {"nesting 600 deep through a shared array", deepThroughSharing},
        {"object offset beyond the data", badOffset},
        {"object offset inside the offset table", offsetIntoTable},
        {"offset size 0", {{hex("08"), hex("09")}, 1, 0}},
        {"reference size 9", {{hex("08")}, 9, 1}},
        {"top object out of range", {{hex("08")}, 1, 1, 3}},
        {"no objects", {{hex("08")}, 1, 1, 0, 0}},
        {"object count larger than the table", {{hex("08")}, 1, 1, 0, 1000000}},
        {"offset table beyond the data", {{hex("08")}, 1, 1, 0, -1, 99999}},
        {"offset table inside the header", {{hex("08")}, 1, 1, 0, -1, 3}},
    };
    for (const Case &c : cases) {
        Error error;
        EXPECT_FALSE(PropertyList::read(c.list.bytes(), nullptr, &error).isValid()) << c.fault;
        EXPECT_EQ(error.domain(), platform::PlatformErrorDomain) << c.fault;
        EXPECT_EQ(error.code(), platform::PropertyListReadCorruptError) << c.fault;
    }

    // Every truncation of a sound list fails cleanly.
    const QByteArray sound = PropertyList::write(everyKind(true), PropertyListFormat::Binary);
    for (qsizetype length = 0; length < sound.size(); ++length) {
        Error error;
        EXPECT_FALSE(PropertyList::read(sound.left(length), nullptr, &error).isValid()) << length;
        EXPECT_EQ(error.code(), platform::PropertyListReadCorruptError);
    }
}

TEST(PropertyListBinary, ObjectsSharingTheirBytesFailInsteadOfMultiplying)
{
    // An array of N references to objects 1..N whose offsets all point at
    // one array of N references: some 24 kB that would read as N * N
    // elements if each object were read in full.
    constexpr quint32 N = 2000;
    // Built directly rather than with RawList, which stores an object's bytes once per entry in
    // its list, whereas here many offsets share one copy.
    QByteArray data("bplist00");
    const auto bigEndian = [&data](quint64 value, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            data.append(char((value >> shift) & 0xFF));
    };
    // The marker announces a count that follows as a 4-byte integer. Element 0 stands for
    // references 1 to count, any other value is repeated count times. Zero is free for this
    // because no array here needs to refer to object 0, the outer one.
    const auto arrayOf = [&](quint32 count, quint32 element) {
        data.append(char(0xAF));
        data.append(char(0x12));
        bigEndian(count, 4);
        for (quint32 i = 0; i < count; ++i)
            bigEndian(element ? element : i + 1, 4);
    };
    // Object 0 is the outer array, 1 to N are the inner ones and N + 1 is the integer 1 they refer
    // to. Positions are noted before the bytes are appended.
    std::vector<quint32> offsets(N + 2);
    offsets[0] = quint32(data.size());
    arrayOf(N, 0);
    const auto shared = quint32(data.size());
    arrayOf(N, N + 1);
    // The inner arrays have different indexes, so remembering finished objects by index does not
    // save the reader from decoding the same bytes N times, 4,000,000 elements in all.
    for (quint32 i = 1; i <= N; ++i)
        offsets[i] = shared;
    offsets[N + 1] = quint32(data.size());
    data.append(char(0x10));
    data.append(char(1));
    const auto table = quint32(data.size());
    for (quint32 offset : offsets)
        bigEndian(offset, 4);
    data.append(QByteArray(6, '\0'));
    data.append(char(4));
    data.append(char(4));
    // Count, top object and table position, in that order; the table holds N + 2 entries.
    bigEndian(N + 2, 8);
    bigEndian(0, 8);
    bigEndian(table, 8);

    Error error;
    EXPECT_FALSE(PropertyList::read(data, nullptr, &error).isValid());
    EXPECT_EQ(error.code(), platform::PropertyListReadCorruptError);

    // The same bytes with one object per offset read as they should.
    QVariantList inner;
    for (quint32 i = 0; i < N; ++i)
        inner.append(qint64(1));
    // The counterpart that must keep working: one list of N integers used twice by reference, not
    // through overlapping offsets.
    const QVariantList outer{inner, inner};
    const QByteArray written = PropertyList::write(outer, PropertyListFormat::Binary);
    EXPECT_EQ(PropertyList::read(written), QVariant(outer));
}
