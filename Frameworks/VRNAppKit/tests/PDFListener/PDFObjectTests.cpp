/*
 * Exercises PDF objects from two sides: built and edited in memory through static creators, and
 * read out of PDF bytes by a listener. Bytes go through runThroughListener into a collecting
 * delegate, so a written form can be compared with the form read back. Two parameterised suites
 * cover the creators and the failing calls, the latter checked through both the exception and the
 * captured log. The closing test takes a drawn file, compares the listener's objects with qpdf's,
 * then has a second delegate edit them and lets qpdf judge the rewritten file.
 */
#include "ListenerTestSupport.h"

#include "PDF/VRNPDFObject/VRNPDFObject.h"
#include "VRNPDFCreationListener/VRNPDFCreationListener.h"
#include "VRNPDFCreationListener/VRNPDFCreationListenerDelegate.h"

#include "Graphics/Image.h"
#include "LogCapture.h"
#include "PDF/PDFByteSink.h"
#include "PDF/PDFFlateSink.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <functional>

using namespace listenertest;
using PDFObjectPtr = VRNPDFObject::ObjectPtr;
using platform::Rect;

namespace {

// Collects the indirect objects a listener reads.
class Collector : public VRNPDFCreationListenerDelegate
{
public:
    // Filled in callback order while the listener runs; readObjects looks at it only after the run
    // has ended.
    std::vector<PDFObjectPtr> objects;
    PDFObjectPtr creationListenerRenderedObject(VRNPDFCreationListener &,
                                                const PDFObjectPtr &o) override
    {
        objects.push_back(o);
        // Null offers no replacement object, unlike the Editor delegate further down, which
        // returns an edited copy.
        return nullptr;
    }
};

std::vector<PDFObjectPtr> readObjects(const QByteArray &pdf)
{
    auto collector = std::make_shared<Collector>();
    runThroughListener(pdf, {}, collector);
    return collector->objects;
}

// The first content object of "1 0 obj <bytes> endobj" as the listener reads it.
PDFObjectPtr parse(const QByteArray &bytes)
{
    // The wrapper is a bare indirect object without header, cross-reference table or trailer:
    // "true" becomes "1 0 obj\ntrue\nendobj\n".
    const auto objects = readObjects("1 0 obj\n" + bytes + "\nendobj\n");
    // Bytes that break the wrapper can yield no object or several. Both cases become null, which a
    // caller has to check before it dereferences the result.
    if (objects.size() != 1)
        return nullptr;
    // No type is named, so the same search serves names, numbers, arrays and dictionaries alike.
    return objects[0]->findNextObjectOfType(std::nullopt, 0);
}

// Log lines written while `action` runs.
QStringList logOf(const std::function<void()> &action)
{
    testsupport::LogCapture logCapture;
    action();
    // The lines are copied out while the capture still exists; it ends with this function, so
    // nothing logged later gets into the result.
    const QStringList lines = logCapture.lines();
    return lines;
}

} // namespace

struct CreatorCase
{
    // Becomes the last part of the test's name, so it has to be unique within the suite and may
    // hold only letters, digits and underscores.
    const char *label;
    // A function rather than a finished object, so that the object is made inside the running test
    // and not while the suite is being registered.
    std::function<PDFObjectPtr()> make;
    QByteArray bytes;
    VRNPDFObjectType type;
};

class Creators : public testing::TestWithParam<CreatorCase>
{
};

TEST_P(Creators, WriteTheirBytes)
{
    const PDFObjectPtr object = GetParam().make();
    EXPECT_EQ(object->data(), GetParam().bytes);
    EXPECT_EQ(object->type(), GetParam().type);
    // What the listener reads back from those bytes is the same object.
    if (object->type() != VRNObjectTypeStream) {
        // A stream is left out because its bytes are only the part from "stream" to "endstream";
        // in a PDF file a dictionary has to come before that, so the bytes do not stand alone as
        // an object.
        PDFObjectPtr reread = parse(object->data());
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->data(), object->data());
    }
}

// Some expected bytes need a word. 4294967296 is 2 to the 32nd, one more than 32 bits can hold, so
// a narrowing on the way would show. Reals carry six decimals, so 0.5 becomes 0.500000. In the
// escaped name the space, slash and parentheses turn into # and two hex digits, and é becomes its
// two UTF-8 bytes, #C3#A9. The rectangle's four numbers come out in the order given, with nothing
// added up.
INSTANTIATE_TEST_SUITE_P(
    PDFObject, Creators,
    testing::Values(
        CreatorCase{"null", [] { return VRNPDFObject::nullObject(); }, "null", VRNObjectTypeNull},
        CreatorCase{"true", [] { return VRNPDFObject::booleanObjectWithBool(true); }, "true",
                    VRNObjectTypeBoolean},
        CreatorCase{"negative", [] { return VRNPDFObject::integerObjectWithInteger(-3); }, "-3",
                    VRNObjectTypeInteger},
        CreatorCase{"unsigned",
                    [] { return VRNPDFObject::integerObjectWithUnsignedLong(4294967296ul); },
                    "4294967296", VRNObjectTypeInteger},
        CreatorCase{"half", [] { return VRNPDFObject::realObjectWithFloat(0.5); }, "0.500000",
                    VRNObjectTypeReal},
        CreatorCase{"name", [] { return VRNPDFObject::nameObjectWithName(QStringLiteral("Type")); },
                    "/Type", VRNObjectTypeName},
        CreatorCase{
            "escapedName",
            [] { return VRNPDFObject::nameObjectWithName(QStringLiteral("A B/(C)\u00e9")); },
            "/A#20B#2F#28C#29#C3#A9", VRNObjectTypeName},
        CreatorCase{"dictionary", [] { return VRNPDFObject::dictionaryObject(); }, "<< >>",
                    VRNObjectTypeDictionary},
        CreatorCase{"array", [] { return VRNPDFObject::arrayObject(); }, "[]", VRNObjectTypeArray},
        CreatorCase{"rect",
                    [] { return VRNPDFObject::arrayObjectWithRealRect(Rect(1, 2, 30.25, 40)); },
                    "[1.000000 2.000000 30.250000 40.000000]", VRNObjectTypeArray},
        CreatorCase{"stream", [] { return VRNPDFObject::streamObjectWithData("abc"); },
                    "stream\r\nabc\r\nendstream\r\n", VRNObjectTypeStream}),
    [](const testing::TestParamInfo<CreatorCase> &info) { return std::string(info.param.label); });

TEST(PDFObject, ArrayMembersGetOneSpaceBetweenThem)
{
    auto array = VRNPDFObject::arrayObject();
    array->addObjectToArray(VRNPDFObject::nameObjectWithName(QStringLiteral("x")));
    // The first member follows the bracket directly; a space comes only before the second, giving
    // "[/x 7]".
    EXPECT_EQ(array->data(), "[/x]");
    array->addObjectToArray(VRNPDFObject::integerObjectWithInteger(7));
    EXPECT_EQ(array->data(), "[/x 7]");
    // As a list value the name loses its slash, and the integer compares equal to the double 7.0.
    EXPECT_EQ(array->arrayRepresentation(), (QVariantList{QStringLiteral("x"), 7.0}));
}

TEST(PDFObject, DictionaryEditorsMoveReplaceAndRemoveEntries)
{
    // Makes a fresh key object for each call, so no two entries share one.
    auto name = [](const char *n) { return VRNPDFObject::nameObjectWithName(QLatin1String(n)); };
    auto dictionary = VRNPDFObject::dictionaryObject();
    dictionary->setObject(VRNPDFObject::integerObjectWithInteger(1), name("A"));
    dictionary->setObject(VRNPDFObject::booleanObjectWithBool(true), name("B"));
    EXPECT_EQ(dictionary->data(), "<< /A 1 /B true >>");
    // Setting a key that exists drops the old entry and appends the new one, so a key never stands
    // twice: "/A 1 /B true" turns into "/B true /A 2".
    dictionary->setObject(VRNPDFObject::integerObjectWithInteger(2), name("A"));
    EXPECT_EQ(dictionary->data(), "<< /B true /A 2 >>") << "a set entry moves to the end";
    dictionary->setObject(VRNPDFObject::nullObject(), name("B"));
    EXPECT_EQ(dictionary->data(), "<< /A 2 >>") << "null removes";
    // The null set above has already taken B out, so there is nothing to remove and the call
    // reports false.
    EXPECT_FALSE(dictionary->removeObjectForKey(*name("B")));
    EXPECT_EQ(dictionary->objectForNameKey(QStringLiteral("A"))->data(), "2");
    EXPECT_EQ(dictionary->objectForNameKey(QStringLiteral("Z")), nullptr);

    // Entries read from a file, written without white space between tokens.
    PDFObjectPtr parsed = parse("<</Type/Page/Gone null/Kids[1 0 R 2 0 R]/N 3>>");
    ASSERT_TRUE(parsed);
    const QVariantMap map = parsed->dictionaryRepresentation();
    EXPECT_EQ(map.value(QStringLiteral("Type")), QStringLiteral("Page"));
    EXPECT_FALSE(map.contains(QStringLiteral("Gone"))) << "null values have no entry";
    // The six tokens inside the brackets fold into two references, each given as one string.
    EXPECT_EQ(map.value(QStringLiteral("Kids")).toList(),
              (QVariantList{QStringLiteral("1 0 R"), QStringLiteral("2 0 R")}));
    // The key was absent from the map because its value is null, yet its bytes are still in the
    // dictionary. Removal therefore finds it and reports true.
    EXPECT_TRUE(parsed->removeObjectForKey(*name("Gone")));
    parsed->setObject(VRNPDFObject::realObjectWithFloat(0.5), name("Type"));
    // Editing leaves the untouched entries byte for byte as they were read, without spaces. Only
    // the new entry, appended at the end, has the spacing of the creators.
    EXPECT_EQ(parsed->data(), "<</Kids[1 0 R 2 0 R]/N 3/Type 0.500000 >>");
    // The edited bytes read back as the same dictionary.
    EXPECT_EQ(parse(parsed->data())->dictionaryRepresentation(),
              parsed->dictionaryRepresentation());
}

TEST(PDFObject, CopiesAndReferences)
{
    // An indirect object is put together in order: start bytes, children, then the closing bytes.
    // The object number checked below comes from the start bytes "4 0 obj".
    PDFObjectPtr indirect = VRNPDFObject::objectWithType(VRNObjectTypeIndirectObject, "4 0 obj\n");
    indirect->addSubObject(VRNPDFObject::dictionaryObject());
    indirect->addSubObject(QByteArray("\n"));
    indirect->closeWithData("endobj");
    // An indirect object keeps its frame and number, and only the contents give way to null. A
    // direct object, as in the next check, becomes a plain null.
    EXPECT_EQ(indirect->nullCopy()->data(), "4 0 obj\nnull\r\nendobj");
    EXPECT_EQ(VRNPDFObject::realObjectWithFloat(1)->nullCopy()->data(), "null");
    EXPECT_EQ(indirect->objectNumber(), 4);

    PDFObjectPtr copy = indirect->deepCopy();
    EXPECT_TRUE(copy->isEqual(*indirect));
    // X does not exist yet, so setting it to null has to pass without harm. The integer set next
    // is what makes the copy differ from its source.
    copy->firstDictionaryObject()->setObject(VRNPDFObject::nullObject(),
                                             VRNPDFObject::nameObjectWithName(QStringLiteral("X")));
    copy->firstDictionaryObject()->setObject(VRNPDFObject::integerObjectWithInteger(1),
                                             VRNPDFObject::nameObjectWithName(QStringLiteral("X")));
    EXPECT_FALSE(copy->isEqual(*indirect)) << "the copy's children are its own";
    // The source still has its empty dictionary, which shows that the edit went to a child of the
    // copy alone.
    EXPECT_EQ(indirect->data(), "4 0 obj\n<< >>\nendobj");

    auto reference = VRNPDFObject::objectWithType(VRNObjectTypeReference, "12 0 R");
    EXPECT_EQ(reference->objectNumber(), 12);
    EXPECT_EQ(reference->generationNumber(), 0);
    EXPECT_TRUE(parse("true")->booleanRepresentation());
    EXPECT_FALSE(parse("false")->booleanRepresentation());
}

// One call that has to throw. The three texts are compared whole, so spelling and punctuation
// count, and the log line may differ from the exception's name: the boolean case logs "bool" and
// throws "boolean".
struct FailureCase
{
    const char *label;
    std::function<void()> call;
    const char *logLine;
    const char *name;
    const char *reason;
};

class Failures : public testing::TestWithParam<FailureCase>
{
};

TEST_P(Failures, LogAndThrow)
{
    const FailureCase &c = GetParam();
    QString name, reason;
    // The exception is caught inside the action, so logOf returns normally and hands over its
    // lines. If nothing is thrown, both strings stay empty and the checks below fail.
    const QStringList lines = logOf([&] {
        try {
            c.call();
        } catch (const platform::Exception &e) {
            name = e.name();
            reason = e.reason();
        }
    });
    EXPECT_EQ(name, QString::fromLatin1(c.name));
    EXPECT_EQ(reason, QString::fromLatin1(c.reason));
    // The list has exactly one element, so a second log line fails the test as well.
    EXPECT_EQ(lines, QStringList{QString::fromLatin1(c.logLine)});
}

namespace {
// Stands in wherever a case needs an object of the wrong type, and also as a harmless value to
// set.
PDFObjectPtr integer()
{
    return VRNPDFObject::integerObjectWithInteger(1);
}
// The closing bytes follow the startxref keyword directly, with no number between them. The object
// is a real trailer, so startXRef gets past the type and fails on the missing value.
PDFObjectPtr trailerWithoutOffset()
{
    auto trailer = VRNPDFObject::objectWithType(VRNObjectTypeTrailer, "trailer\n");
    trailer->addSubObject(VRNPDFObject::objectWithType(VRNObjectTypeStartXRef, "startxref"));
    trailer->closeWithData("%%EOF");
    return trailer;
}
} // namespace

// Most cases call a method on an object of the wrong type. The two "broken" cases and startXRef
// use the right type with content that cannot be used, and so reach the later checks.
INSTANTIATE_TEST_SUITE_P(
    PDFObject, Failures,
    testing::Values(
        FailureCase{"dictionary", [] { integer()->dictionaryRepresentation(); },
                    "Cannot create dictionary representation.",
                    "Cannot create dictionary representation.", "PDF object is not a dictionary"},
        FailureCase{"boolean", [] { integer()->booleanRepresentation(); },
                    "Cannot create bool representation.", "Cannot create boolean representation.",
                    "PDF object is not a boolean"},
        FailureCase{"number", [] { VRNPDFObject::nullObject()->doubleRepresentation(); },
                    "Cannot create number representation.", "Cannot create number representation.",
                    "PDF object is not a real or integer value"},
        FailureCase{"needle", [] { integer()->streamContainsNeedle("a", 1, false); },
                    "streamContainsNeedle:Cannot find needle in stream.",
                    "Cannot find needle in stream.", "PDF object is not a stream"},
        FailureCase{"setObject",
                    [] {
                        integer()->setObject(integer(),
                                             VRNPDFObject::nameObjectWithName(QStringLiteral("K")));
                    },
                    "Cannot add value for key:/K.", "Cannot add value for key.",
                    "PDF object is not a dictionary"},
        FailureCase{"brokenDictionary",
                    [] {
                        // Both brackets are passed as start bytes and closeWithData is not called.
                        // The type matches, yet the object counts as broken, which gives a
                        // different error than the setObject case.
                        VRNPDFObject::objectWithType(VRNObjectTypeDictionary, "<<>>")
                            ->setObject(integer(),
                                        VRNPDFObject::nameObjectWithName(QStringLiteral("K")));
                    },
                    "Canot add value for key:/K", "Canot add value for key.",
                    "Dictionary object is broken!"},
        FailureCase{
            "brokenReference",
            [] { VRNPDFObject::objectWithType(VRNObjectTypeReference, "12 0")->objectNumber(); },
            "Cannot get object number. Broken.", "Cannot get object number.",
            "Start sequence of indirect object is broken"},
        FailureCase{"startXRef", [] { trailerWithoutOffset()->startXRef(); },
                    "Cannot get value for startxref. Missing.", "Cannot get value for startxref.",
                    "startxref value is missing"},
        FailureCase{"setStartXRef", [] { integer()->setStartXRef(5); },
                    "setStartXRef:Cannot get value for startxref. No trailer.",
                    "Cannot get value for startxref.", "PDF object is not a trailer"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.label); });

TEST(PDFObject, InflatesStreamsInGrowingBuffers)
{
    // One mebibyte, filled with a pattern that repeats every 251 bytes. It compresses to a small
    // fraction of that, so the output is far larger than the input suggests.
    QByteArray large(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7919) % 251);
    // Six bytes replace six, so the size stays the same. The pattern cannot hold this word by
    // itself, as neighbouring bytes always differ and "needle" has two equal ones in a row.
    large.replace(700000, 6, "needle");
    auto stream = VRNPDFObject::streamObjectWithData(platform::PDFFlateSink::compress(large));
    EXPECT_EQ(stream->uncompressedStreamRepresentation(), large);
    EXPECT_TRUE(stream->streamContainsNeedle("needle", 6, false));
    EXPECT_TRUE(stream->streamContainsNeedle("needle", 6, true));
    // The byte after the word, at 700006, is 215 while "s" is 115, so a match of the first six
    // bytes must not count as a hit.
    EXPECT_FALSE(stream->streamContainsNeedle("needles", 7, true));

    // Inflates to 16384001 bytes, more than the object is willing to unpack. The call logs two
    // lines and returns a null array instead of a shortened result.
    auto tooLarge = VRNPDFObject::streamObjectWithData(
        platform::PDFFlateSink::compress(QByteArray(16384001, 'x')));
    // Starts with a value that is not null, so the null check below proves that the call itself
    // returned null.
    QByteArray result = "unchanged";
    EXPECT_EQ(logOf([&] { result = tooLarge->uncompressedStreamRepresentation(); }),
              (QStringList{QStringLiteral("Uncompress error (capacity)."),
                           QStringLiteral("uncompress error. not enough capacity to unflate")}));
    EXPECT_TRUE(result.isNull());

    const QByteArray compressed = platform::PDFFlateSink::compress(large);
    // The first input fails at its header; the second begins as valid data and breaks off halfway.
    for (const QByteArray &bad : {QByteArray("not zlib"), compressed.left(compressed.size() / 2)}) {
        auto damaged = VRNPDFObject::streamObjectWithData(bad);
        const QStringList lines =
            logOf([&] { result = damaged->uncompressedStreamRepresentation(); });
        EXPECT_TRUE(result.isNull());
        // Stops the test here if the count is wrong, because the next line reads the first
        // element.
        ASSERT_EQ(lines.size(), 1);
        // Only the beginning is compared, so the error code that follows may differ between the
        // two inputs.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("uncompress error. error code:")));
    }
}

// Objects our own writer produced, read by the listener, against qpdf's
// reading of the same file.
TEST(PDFObject, ReadsAndRewritesObjectsOfRealPDFs)
{
    // Plain fills, transparency, a blend mode, a separation colour and a half-transparent image
    // give the file objects of several kinds to read.
    const QByteArray pdf = writePDF([](platform::PDFContext &c) {
        c.setFillColor(platform::Color(platform::ColorSpace::sRGB(), {0.2, 0.6, 0.9}));
        c.fillRect(Rect(10, 10, 40, 40));
        c.setAlpha(0.5);
        c.setBlendMode(platform::BlendMode::Multiply);
        c.setFillColor(platform::Color::separation(
            platform::ColorSpace::separation(
                QStringLiteral("Gold"), platform::ColorSpace::deviceCMYK(), {0, 0.2, 0.8, 0.1}),
            0.7));
        c.fillRect(Rect(60, 10, 40, 40));
        QImage pixels(8, 8, QImage::Format_ARGB32);
        pixels.fill(QColor(10, 200, 30, 128));
        c.drawImage(Rect(110, 10, 40, 20), platform::Image::fromQImage(pixels));
    });
    const QVariantMap reference = qpdfObjects(save(pdf, QStringLiteral("objects.pdf")));
    ASSERT_FALSE(reference.isEmpty());
    const auto objects = readObjects(pdf);
    ASSERT_FALSE(objects.empty());
    QByteArray joined;
    for (const PDFObjectPtr &object : objects) {
        joined += object->data();
        // Built in the form of qpdf's keys, for example "obj:4 0 R", to find the same object in
        // its output.
        const QString key = QStringLiteral("obj:%1 %2 R")
                                .arg(object->objectNumber())
                                .arg(object->generationNumber());
        ASSERT_TRUE(reference.contains(key)) << key.toStdString();
        const QVariantMap theirs = reference.value(key).toMap();
        const PDFObjectPtr copy = object->deepCopy();
        EXPECT_TRUE(copy->isEqual(*object));
        EXPECT_EQ(copy->data(), object->data());

        const PDFObjectPtr dictionary = object->firstDictionaryObject();
        // qpdf puts a stream's dictionary under "stream" and "dict", and any other object directly
        // under "value". A value that is not a dictionary turns into an empty map.
        QVariantMap theirDictionary =
            theirs.contains(QStringLiteral("stream"))
                ? theirs[QStringLiteral("stream")].toMap()[QStringLiteral("dict")].toMap()
                : theirs[QStringLiteral("value")].toMap();
        if (!dictionary) {
            EXPECT_TRUE(theirDictionary.isEmpty()) << key.toStdString();
            continue;
        }
        QStringList ours = dictionary->dictionaryRepresentation().keys();
        // Our keys have no slash and qpdf's do. Both lists come from sorted maps, and one common
        // prefix keeps the order, so they can be compared directly.
        for (QString &k : ours)
            k.prepend(QLatin1Char('/'));
        EXPECT_EQ(ours, theirDictionary.keys()) << key.toStdString();
        if (const PDFObjectPtr stream = object->firstStreamObject()) {
            // The size equals /Length, so these are the stored bytes, before any inflating and
            // without the keywords and line ends around them.
            EXPECT_EQ(stream->streamRepresentation().size(),
                      theirDictionary.value(QStringLiteral("/Length")).toInt())
                << key.toStdString();
        }
    }
    EXPECT_EQ(objects.size(), size_t(reference.size() - 1)) << "every object but the trailer";

    // Edited copies of every dictionary object, written as an update, read
    // back in qpdf with the new key.
    class Editor : public VRNPDFCreationListenerDelegate
    {
    public:
        PDFObjectPtr creationListenerRenderedObject(VRNPDFCreationListener &,
                                                    const PDFObjectPtr &object) override
        {
            if (!object->firstDictionaryObject())
                return nullptr;
            // The change is made to a copy, so the object handed in by the listener stays as it
            // was read.
            PDFObjectPtr copy = object->deepCopy();
            copy->firstDictionaryObject()->setObject(
                VRNPDFObject::integerObjectWithInteger(42),
                VRNPDFObject::nameObjectWithName(QStringLiteral("Checked")));
            return copy;
        }
    };
    const QString edited =
        save(runThroughListener(pdf, {}, std::make_shared<Editor>()), QStringLiteral("edited.pdf"));
    QString report;
    EXPECT_TRUE(qpdfCheck(edited, &report)) << report.toStdString();
    int checked = 0;
    const QVariantMap after = qpdfObjects(edited);
    for (auto it = after.begin(); it != after.end(); ++it) {
        const QVariantMap value = it.value().toMap();
        const QVariantMap dictionary =
            value.contains(QStringLiteral("stream"))
                ? value[QStringLiteral("stream")].toMap()[QStringLiteral("dict")].toMap()
                : value[QStringLiteral("value")].toMap();
        // A missing key reads as 0 and adds nothing, so entries that were not edited, such as the
        // trailer, do not count.
        checked += dictionary.value(QStringLiteral("/Checked")).toInt() == 42;
    }
    // The expected number comes from the objects read before the edit, using the same condition by
    // which Editor decides whether to return a copy.
    EXPECT_EQ(checked, std::count_if(objects.begin(), objects.end(), [](const PDFObjectPtr &o) {
                  return o->firstDictionaryObject() != nullptr;
              }));
}
