/*
 * Checks the text storage itself: what it shows against what it stores, how edits carry attributes
 * and notify observers, and how it copies, archives and imports text. Archives of older versions
 * and damaged ones are made by a small writer class that encodes strings and runs under the
 * storage's class name, so the real decoder reads data that the storage would not write itself.
 * Tests that need a document take it from the shared fixture, while the others work on storages
 * without an owner. Where sample fields or generator styles are involved, the shared generator
 * state is reset first.
 */
#include "TextStorageFixtures.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "Foundation/KeyedArchiver.h"
#include "Runtime/Exception.h"
#include "Text/RTFReader.h"

#include "TestSupport.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextShadow.h"
#include "Text/TextTab.h"

#include "FoundationExtensions/AttributedStringAdditions.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::AttributeDictionary;
using platform::Range;

namespace {

// Writes a storage as an older program did (or a damaged one): the given
// characters and runs and, when set, a version.
class StorageWriter : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(StorageWriter, platform::Object)
    QString text;
    // Two parallel lists: entry i of the lengths belongs to entry i of the attributes. Nothing
    // here checks that the lengths add up to the text, which is how a damaged archive can be
    // written.
    QVariantList runLengths;
    QVariantList runAttributes;
    // Left empty, no version key is written at all, which differs from writing a zero.
    std::optional<qint64> version;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override
    {
        // The keys are the ones the storage's decoder looks up, so they have to agree with it.
        coder.encodeString(text, QStringLiteral("string"));
        coder.encodeArray(runLengths, QStringLiteral("runLengths"));
        coder.encodeArray(runAttributes, QStringLiteral("runAttributes"));
        if (version)
            coder.encodeInt64(*version, QStringLiteral("version"));
    }
    // The writer is never read back as itself; its archives are decoded as storages.
    bool initWithCoder(platform::KeyedUnarchiver &) override { return false; }
};

} // namespace

// Defined outside the unnamed namespace, which is closed before this line and opened again after
// it.
PLATFORM_DEFINE_CLASS(StorageWriter, [](platform::Class &) {})

namespace {

// Mapping the class name before encoding makes the archive name VRNTextStorage where the writer
// was, so unarchiving creates a storage from the writer's values.
QByteArray writtenAsStorage(const std::shared_ptr<StorageWriter> &writer)
{
    VRNKeyedArchiver archiver;
    archiver.setClassName(QStringLiteral("VRNTextStorage"), StorageWriter::staticClass());
    archiver.encodeDefaultRootObject(writer);
    return archiver.encodedData();
}

// Keeps the number of callouts and the mask of the last one, which is enough to tell whether edits
// were gathered or reported singly.
class CountingObserver : public VRNTextStorageObserver
{
public:
    int callouts = 0;
    unsigned lastMask = 0;
    void textStorageDidChange(VRNTextStorage &, unsigned mask, const Range &, qint64) override
    {
        ++callouts;
        lastMask = mask;
    }
};

// Display values and stored values are read side by side from the same index. The scale and the
// override colour belong to the first alone; if they leaked into the runs, they would be saved
// with the text.
TEST(TextStorage, DisplayReadsOverrideColoursAndScaleShadowsWithoutTouchingTheRuns)
{
    platform::TextShadow shadow;
    shadow.shadowOffset = {3, -4};
    shadow.shadowBlurRadius = 5;
    const auto black = QVariant::fromValue(platform::Color::deviceRGB(0, 0, 0));
    auto storage = VRNTextStorage::textStorageWithAttributedString(platform::AttributedString(
        QStringLiteral("shadowed"), {{platform::ShadowAttributeName, QVariant::fromValue(shadow)},
                                     {platform::ForegroundColorAttributeName, black}}));
    // A factor of 2 turns the offset 3, -4 into 6, -8 and the blur radius 5 into 10.
    storage->setScaleFactor(2.0);
    auto red = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr);
    storage->setOverrideColor(red);

    const AttributeDictionary shown = storage->attributesAtIndex(1, nullptr);
    const auto scaled = shown.value(platform::ShadowAttributeName).value<platform::TextShadow>();
    EXPECT_EQ(scaled.shadowOffset.width, 6);
    EXPECT_EQ(scaled.shadowOffset.height, -8);
    EXPECT_EQ(scaled.shadowBlurRadius, 10);
    // Just the foreground colour was set, yet all four names answer the override colour, so
    // underlines, strikethrough and strokes match the text.
    for (const QString &name :
         {platform::ForegroundColorAttributeName, platform::StrikethroughColorAttributeName,
          platform::StrokeColorAttributeName, platform::UnderlineColorAttributeName})
        EXPECT_EQ(shown.value(name).value<platform::Color>(), red->NSColorObject())
            << name.toStdString();
    // The stored run still has the black and the unscaled shadow.
    const AttributeDictionary stored = storage->realAttributesAtIndex(1, nullptr);
    EXPECT_EQ(stored.value(platform::ForegroundColorAttributeName), black);
    EXPECT_EQ(stored.value(platform::ShadowAttributeName).value<platform::TextShadow>(), shadow);

    // At the end nothing is read and nothing throws.
    EXPECT_TRUE(storage->realAttributesAtIndex(storage->length(), nullptr).isEmpty());
    EXPECT_FALSE(storage->realAttribute(platform::FontAttributeName, storage->length()).isValid());
}

TEST(TextStorage, EditsCarryTheParagraphStyleAndGlyphReplacementsAppend)
{
    auto paragraph = KPLObject::createForDocument<KPLTextParagraphStyle>(nullptr);
    auto storage = VRNTextStorage::textStorageWithAttributedString(
        platform::AttributedString(QStringLiteral("one\ntwo")));
    // Covers "one" and its line break, the first paragraph.
    storage->setParagraphStyle(paragraph, Range(0, 4));
    const QVariant representation = storage->realAttribute(KPLTextParagraphStyleAttributeName, 1);
    // Exchanges the "n" for "NEW", a string with no attributes of its own. The three new
    // characters at 1 to 3 take the representation of the paragraph they land in, and it is the
    // same object, not a new one.
    storage->replaceCharactersInRange(Range(1, 1),
                                      platform::AttributedString(QStringLiteral("NEW")));
    for (qint64 index = 1; index < 4; ++index)
        EXPECT_EQ(storage->realAttribute(KPLTextParagraphStyleAttributeName, index),
                  representation);

    auto replacement = platform::create<platform::Object>();
    // The text has nine characters, so 1000 is far past its end. The replacement is appended there
    // behind a "#" that stands in for it and carries the object as an attribute.
    storage->insertKPLGlyphReplacement(replacement, 1000);
    EXPECT_EQ(storage->string().back(), QChar(u'#'));
    EXPECT_EQ(platform::objectFromVariant(
                  storage->realAttribute(KPLGlyphReplacementAttributeName, storage->length() - 1)),
              replacement);
}

TEST(TextStorage, QueriesAroundRangesAndParagraphs)
{
    auto storage = VRNTextStorage::textStorageWithAttributedString(
        platform::AttributedString(QStringLiteral("first line\nsecond line\nlast")));
    Range relative;
    // Five characters of context on each side of {2, 3} would start before the text, so the start
    // is cut to 0, and the end is 5 + 5 = 10. The relative range gives the asked range's place in
    // the answer.
    EXPECT_EQ(storage->stringAround(Range(2, 3), 5, &relative), QStringLiteral("first line"));
    EXPECT_EQ(relative, Range(2, 3));
    // A location past the end counts as the end and gives the last paragraph: 11 characters for
    // the first line and 12 for the second put "last" at 23.
    EXPECT_EQ(storage->paragraphRangeForRange(Range(1000, 0)), Range(23, 4));
    // In an empty storage a range that lies outside it gives {0, 0}.
    EXPECT_EQ(VRNTextStorage::textStorage()->paragraphRangeForRange(Range(3, 1)), Range(0, 0));

    storage->addAttribute(platform::LinkAttributeName, QStringLiteral("x"), Range(0, 1));
    // Index 3 has no link. With true the linked range elsewhere in the text is answered, with
    // false nothing is found.
    EXPECT_EQ(storage->rangeForAttribute(platform::LinkAttributeName, 3, true), Range(0, 1));
    EXPECT_EQ(storage->rangeForAttribute(platform::LinkAttributeName, 3, false).location,
              Range::NotFound);
}

// An edit on its own is processed at once and heard once. Edits between beginEditing and
// endEditing are gathered, and nested pairs count as one: the inner endEditing is silent, the
// outer one reports.
TEST(TextStorage, ObserversHearEachProcessedEditOnce)
{
    auto storage = VRNTextStorage::textStorageWithAttributedString(
        platform::AttributedString(QStringLiteral("abc")));
    CountingObserver observer;
    storage->registerObserver(&observer);
    storage->appendString(QStringLiteral("d"));
    EXPECT_EQ(observer.callouts, 1);
    storage->beginEditing();
    storage->appendString(QStringLiteral("e"));
    storage->addAttribute(platform::KernAttributeName, 1.0, Range(0, 2));
    storage->beginEditing();
    storage->appendString(QStringLiteral("f"));
    storage->endEditing();
    EXPECT_EQ(observer.callouts, 1);
    storage->endEditing();
    EXPECT_EQ(observer.callouts, 2);
    // The group held both character and attribute edits, and the mask has two bits set to say so.
    EXPECT_EQ(observer.lastMask, 3u);
    // The observer is registered by address and lives on the stack, so it is taken off before it
    // goes. The append after it shows that it hears nothing more.
    storage->unregisterObserver(&observer);
    storage->appendString(QStringLiteral("g"));
    EXPECT_EQ(observer.callouts, 2);
}

TEST(TextStorage, CopiesAndArchivesAreIndependentOfTheStorage)
{
    storagetests::generator() = {};
    auto owned = storagetests::ownedStorage(QStringLiteral("styled text"));
    const auto style = KPLObject::createForDocument<KPLTextStyle>(owned.document->model());
    // The style and the kerning cover the same six characters, so the kerning becomes a local
    // deviation from the style. The decoded storage is checked for that hint at the end.
    owned.storage->setTextStyle(style, Range(0, 6));
    owned.storage->addAttribute(platform::KernAttributeName, 2.0, Range(0, 6));
    owned.storage->setLocaleIdentifier(QStringLiteral("de_DE"));
    owned.storage->setEncoding(VRNTextStorageRTFEncoding);

    const auto copy = owned.storage->copyStorage();
    // The copy belongs to no content, whatever the owner of the original.
    EXPECT_EQ(copy->owner(), nullptr);
    EXPECT_EQ(copy->string(), owned.storage->string());
    EXPECT_EQ(copy->encoding(), VRNTextStorageRTFEncoding);
    const auto mine = platform::objectFromVariant<KPLGenericStyleRepresentation>(
        owned.storage->realAttribute(KPLTextStyleAttributeName, 0));
    const auto theirs = platform::objectFromVariant<KPLGenericStyleRepresentation>(
        copy->realAttribute(KPLTextStyleAttributeName, 0));
    ASSERT_NE(theirs, nullptr);
    // Copy and original share the style but not the representation. A representation names the
    // storage that uses it, so a shared one would tie the copy to the original.
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(theirs->style(), style);
    EXPECT_EQ(theirs->user(), copy.get());
    // The copy's representation starts without hints, although the kerning was added locally in
    // the original. The decoded storage below differs in this: it brings its hint along.
    EXPECT_TRUE(theirs->overrideHints().isEmpty());

    const QString path = testsupport::saveTemporary(storagetests::archive(owned.storage),
                                                    QStringLiteral("storage.archive"));
    // The archive is read by a separate property list reader too, which shows the written version
    // without relying on the decoder under test.
    EXPECT_EQ(testsupport::plistlibEval(path, QStringLiteral("root['version']")),
              QStringLiteral("5"));
    const auto decoded = std::dynamic_pointer_cast<VRNTextStorage>(
        storagetests::unarchive(storagetests::archive(owned.storage), owned.document));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->string(), owned.storage->string());
    EXPECT_EQ(decoded->localeIdentifier(), QStringLiteral("de_DE"));
    EXPECT_EQ(decoded->encoding(), VRNTextStorageRTFEncoding);
    EXPECT_EQ(decoded->realAttribute(platform::KernAttributeName, 3).toDouble(), 2.0);
    const auto decodedRepresentation = platform::objectFromVariant<KPLGenericStyleRepresentation>(
        decoded->realAttribute(KPLTextStyleAttributeName, 0));
    ASSERT_NE(decodedRepresentation, nullptr);
    // Decoding has to point the representation to the new storage as its user, just as copying
    // does.
    EXPECT_EQ(decodedRepresentation->user(), decoded.get());
    EXPECT_EQ(decodedRepresentation->overrideHints(), QStringList{platform::KernAttributeName});
}

// The same text and runs are written as versions 3, 4 and 5, so a difference in the outcome comes
// from the version alone.
TEST(TextStorage, OlderArchivesDecodeAndTheirPageNumbersAreRepaired)
{
    storagetests::generator() = {};
    auto owned = storagetests::ownedStorage(QString());
    const auto model = owned.document->model();
    const auto style = KPLObject::createForDocument<KPLTextStyle>(model);
    style->setFontPointSize(12);
    auto representation = KPLTextStyleRepresentation::representationWithStyle(style, nullptr);
    // Size 40 contradicts the style's 12 on purpose; the size that survives tells which of the two
    // the decoder preferred.
    const auto bigFont = QVariant::fromValue(*style->font()->withSize(40));
    auto attachment = platform::create<VRNTextAttachment>();

    for (qint64 version : {3, 4, 5}) {
        auto writer = std::make_shared<StorageWriter>();
        writer->text = QStringLiteral("Page \uFFFC?? text");
        writer->runLengths = {5, 1, 2, 5};
        writer->runAttributes = {
            QVariantMap{{KPLTextStyleAttributeName, platform::toVariant(representation)},
                        {platform::FontAttributeName, bigFont}},
            QVariantMap{{VRNAttachmentAttributeName, platform::toVariant(attachment)}},
            QVariantMap{}, QVariantMap{}};
        writer->version = version;
        platform::Error error;
        const auto storage = std::dynamic_pointer_cast<VRNTextStorage>(
            storagetests::unarchive(writtenAsStorage(writer), owned.document, &error));
        ASSERT_NE(storage, nullptr)
            << version << " " << error.localizedFailureReason().toStdString();
        const double size = storage->realAttribute(platform::FontAttributeName, 0)
                                .value<platform::Font>()
                                .pointSize();
        // Version 3 runs take their style's values; later ones keep their own.
        EXPECT_EQ(size, version == 3 ? 12 : 40) << version;
        const auto field = std::dynamic_pointer_cast<VRNTextFieldAttachment>(
            VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), 5));
        if (version <= 4) {
            ASSERT_NE(field, nullptr) << version;
            // The attachment character and four question marks: the placeholder of two is replaced
            // by one of four, which makes the text two characters longer.
            EXPECT_EQ(field->length(), 5);
            EXPECT_EQ(storage->string(), QStringLiteral("Page \uFFFC???? text"));
            EXPECT_EQ(field->attachmentHandlerClassName(),
                      QStringLiteral("VRNPageNumberTextGenerator"));
            for (qint64 index = 6; index < 10; ++index)
                EXPECT_TRUE(storage->realAttribute(VRNTextFieldAttributeName, index).isValid());
        } else {
            // In version 5 the same characters are ordinary text and stay untouched.
            EXPECT_EQ(storage->string(), QStringLiteral("Page \uFFFC?? text"));
        }
    }
}

// Damage falls into two groups. Data that cannot be made consistent must give null together with
// an error, and odd but usable data must load and then work without endless loops.
TEST(TextStorage, DamagedArchivesFailWithAnErrorOrLoadSafely)
{
    auto owned = storagetests::ownedStorage(QString());
    auto attachment = platform::create<VRNTextAttachment>();
    platform::ParagraphStyle manyTabs;
    for (int i = 0; i < 100000; ++i)
        manyTabs.tabStops.append(platform::TextTab(platform::TextTabType::LeftTab, i));
    platform::ParagraphStyle nanHeight;
    nanHeight.minimumLineHeight = std::nan("");

    // The loads flag says which of the two outcomes is expected. The run lengths and attributes go
    // to the writer unchanged.
    struct Case
    {
        const char *name;
        QString text;
        QVariantList lengths;
        QVariantList attributes;
        bool loads;
    };
    // The first case claims 10 characters for a text of 3. In the second the attachment character
    // is itself marked as field content, so a search for the surrounding field meets its own
    // start. The third is valid but has 100,000 tab stops.
    const Case cases[] = {
        {"run past the end", QStringLiteral("abc"), {10}, {QVariantMap{}}, false},
        {"field nested in itself",
         QStringLiteral("\uFFFCab"),
         {1, 2},
         {QVariantMap{{VRNAttachmentAttributeName, platform::toVariant(attachment)},
                      {VRNTextFieldAttributeName, VRNNullValue()}},
          QVariantMap{{VRNTextFieldAttributeName, VRNNullValue()}}},
         true},
        {"many tab stops",
         QStringLiteral("tabs"),
         {4},
         {QVariantMap{{platform::ParagraphStyleAttributeName, QVariant::fromValue(manyTabs)}}},
         true},
    };
    for (const Case &c : cases) {
        auto writer = std::make_shared<StorageWriter>();
        writer->text = c.text;
        writer->runLengths = c.lengths;
        writer->runAttributes = c.attributes;
        writer->version = 5;
        platform::Error error;
        const auto storage = std::dynamic_pointer_cast<VRNTextStorage>(
            storagetests::unarchive(writtenAsStorage(writer), owned.document, &error));
        EXPECT_EQ(storage != nullptr, c.loads) << c.name;
        if (!storage) {
            // A refused archive has to say why, and there is no storage to walk, so the loop goes
            // on with the next case.
            EXPECT_FALSE(error.isNull()) << c.name;
            continue;
        }
        // Walking fields, selections and edits over what loaded ends.
        for (qint64 index = 0; index < storage->length(); ++index) {
            // The answers aren't compared with anything; what counts is that each call returns for
            // every index of the text.
            storage->leadingTextFieldAttachmentForCharIndex(index, nullptr);
            storage->selectionRangeForProposedRange(Range(index, 0), Range(0, 0));
        }
        // Replacing field contents and appending run over the same damaged structure, so editing
        // has to end as well as reading.
        storage->replaceContentsOfTextFieldAt(0, QStringLiteral("x"));
        storage->appendString(QStringLiteral("!"));
    }

    // A NaN line height is refused.
    auto nanWriter = std::make_shared<StorageWriter>();
    nanWriter->text = QStringLiteral("nan");
    nanWriter->runLengths = {3};
    nanWriter->runAttributes = {
        QVariantMap{{platform::ParagraphStyleAttributeName, QVariant::fromValue(nanHeight)}}};
    nanWriter->version = 5;
    platform::Error nanError;
    const auto nanStorage = std::dynamic_pointer_cast<VRNTextStorage>(
        storagetests::unarchive(writtenAsStorage(nanWriter), owned.document, &nanError));
    EXPECT_EQ(nanStorage, nullptr);
    EXPECT_FALSE(nanError.isNull());

    // An attachment whose values hold its own storage would own it.
    auto storage = VRNTextStorage::textStorageWithAttributedString(
        platform::AttributedString(QStringLiteral("x")));
    auto owning = platform::create<VRNTextAttachment>();
    // The storage's text holds the attachment and the attachment's values hold the storage, so
    // each keeps the other alive.
    owning->attributeDictionary().insert(QStringLiteral("storage"), platform::toVariant(storage));
    storage->insertAttributedString(*VRNSorvinaCore::attributedStringWithHandledAttachment(owning),
                                    0);
    platform::Error cycleError;
    // Encoding has to come before the dictionary is cleared, since the archive must contain the
    // circle.
    const QByteArray cycleData = storagetests::archive(storage);
    // Breaks the circle in memory so that both objects can be freed; the encoded data still has
    // it.
    owning->attributeDictionary().clear();
    EXPECT_EQ(storagetests::unarchive(cycleData, owned.document, &cycleError), nullptr);
    EXPECT_FALSE(cycleError.isNull());
}

} // namespace

namespace {

// Writes each sample to a file, reads it back by URL, and checks the text along with the encoding
// the storage reports. That encoding may be found from the bytes or chosen by the caller.
TEST(TextStorage, ImportReadsRichTextAndPlainTextInItsEncoding)
{
    const QString folder = testsupport::temporaryFolder();
    struct Case
    {
        const char *name;
        QByteArray bytes;
        quint64 encoding;
        bool ignoreRichText;
        QString text;
        quint64 reported;
    };
    // The bytes fc df aren't valid UTF-8, so "latin1" must fall back to another encoding, while
    // "chosen latin1" is told which one. The UTF-16 sample gives its size of 6 because its zero
    // bytes would otherwise end the string early. "rtf as text" keeps its markup because rich text
    // is ignored.
    const Case cases[] = {
        {"rtf", "{\\rtf1\\ansi {\\b bold} plain}", VRNTextStorageNoEncoding, false,
         QStringLiteral("bold plain"), VRNTextStorageRTFEncoding},
        {"rtf as text", "{\\rtf1 x}", VRNTextStorageNoEncoding, true, QStringLiteral("{\\rtf1 x}"),
         4},
        {"utf8", "gr\xc3\xbc\xc3\x9f", VRNTextStorageNoEncoding, false, QStringLiteral("grüß"), 4},
        {"latin1", "gr\xfc\xdf", VRNTextStorageNoEncoding, false, QStringLiteral("grüß"), 5},
        {"utf16", QByteArray("\xff\xfeh\0i\0", 6), VRNTextStorageNoEncoding, false,
         QStringLiteral("hi"), 10},
        {"chosen latin1", "gr\xfc\xdf", 5, false, QStringLiteral("grüß"), 5},
    };
    for (const Case &c : cases) {
        // The file is named after its case and has no extension to go by, so the format has to
        // come from the contents.
        const QString path = folder + QStringLiteral("/") + QString::fromLatin1(c.name);
        testsupport::writeFile(path, c.bytes);
        platform::Error error;
        const auto storage = VRNTextStorage::textStorageWithContentsOfURL(
            QUrl::fromLocalFile(path), c.encoding, c.ignoreRichText, &error);
        ASSERT_NE(storage, nullptr)
            << c.name << " " << error.localizedFailureReason().toStdString();
        EXPECT_EQ(storage->string(), c.text) << c.name;
        EXPECT_EQ(storage->encoding(), c.reported) << c.name;
        EXPECT_EQ(storage->owner(), nullptr);
    }
    // Reads the "rtf" file that the loop above has written. In "bold plain" index 0 is in the bold
    // word and 6 in the plain one, so their fonts must differ.
    const auto bold = VRNTextStorage::textStorageWithContentsOfURL(
        QUrl::fromLocalFile(folder + QStringLiteral("/rtf")), VRNTextStorageNoEncoding, false,
        nullptr);
    EXPECT_NE(bold->realAttribute(platform::FontAttributeName, 0),
              bold->realAttribute(platform::FontAttributeName, 6));

    // A file that doesn't exist gives null and an error, not an empty storage.
    platform::Error missing;
    EXPECT_EQ(VRNTextStorage::textStorageWithContentsOfURL(
                  QUrl::fromLocalFile(folder + QStringLiteral("/none")), VRNTextStorageNoEncoding,
                  false, &missing),
              nullptr);
    EXPECT_FALSE(missing.isNull());

    // RTF nested 200,000 groups deep is refused with the limit named, not
    // imported as an empty text.
    const QString deep = folder + QStringLiteral("/deep.rtf");
    // The braces balance, so depth is the one thing wrong with this file.
    testsupport::writeFile(deep, "{\\rtf1 " + QByteArray(200000, '{') + "lost" +
                                     QByteArray(200000, '}') + "}");
    platform::Error tooDeep;
    EXPECT_EQ(VRNTextStorage::textStorageWithContentsOfURL(
                  QUrl::fromLocalFile(deep), VRNTextStorageNoEncoding, false, &tooDeep),
              nullptr);
    // The limit is taken from the reader's constant, so the test follows if that number changes.
    EXPECT_TRUE(tooDeep.localizedDescription().contains(
        QString::number(platform::RTFReader::MaximumGroupDepth)))
        << tooDeep.localizedDescription().toStdString();
}

} // namespace

namespace {

// Three ways to a name: the storage's own attributes have a title, an unknown name comes back as
// it is, and a platform attribute such as the font gets the same answer as from VRNAppKit.
TEST(TextStorage, AttributeNamesReadAsPeopleReadThem)
{
    EXPECT_EQ(VRNTextStorage::humanReadableAttributeNameForName(VRNTextFieldAttributeName, {}),
              QStringLiteral("Text Field"));
    EXPECT_EQ(VRNTextStorage::humanReadableAttributeNameForName(QStringLiteral("Unknown"), {}),
              QStringLiteral("Unknown"));
    EXPECT_EQ(VRNTextStorage::humanReadableAttributeNameForName(platform::FontAttributeName, {}),
              VRNAppKit::humanReadableAttributeNameForName(platform::FontAttributeName, {}));
}

} // namespace

namespace {

TEST(TextStorage, OlderArchivesLoseMeaninglessAttachmentsAndSplitSharedOnes)
{
    storagetests::generator() = {};
    auto owned = storagetests::ownedStorage(QString());
    auto lonely = platform::create<VRNTextAttachment>();
    auto shared = platform::create<VRNTextAttachment>();
    auto writer = std::make_shared<StorageWriter>();
    writer->text = QStringLiteral("a\uFFFCb \uFFFC?? \uFFFC??");
    writer->runLengths = {1, 1, 2, 1, 3, 1, 2};
    writer->runAttributes = {
        QVariantMap{}, QVariantMap{{VRNAttachmentAttributeName, platform::toVariant(lonely)}},
        QVariantMap{}, QVariantMap{{VRNAttachmentAttributeName, platform::toVariant(shared)}},
        QVariantMap{}, QVariantMap{{VRNAttachmentAttributeName, platform::toVariant(shared)}},
        QVariantMap{}};
    writer->version = 4;
    const auto storage = std::dynamic_pointer_cast<VRNTextStorage>(
        storagetests::unarchive(writtenAsStorage(writer), owned.document));
    ASSERT_NE(storage, nullptr);
    // The attachment without a placeholder is gone; the shared one became two
    // page-number fields.
    EXPECT_EQ(storage->string(), QStringLiteral("ab \uFFFC???? \uFFFC????"));
    // With the lonely character gone, the first field starts at 3. Its five characters and a space
    // put the second at 9.
    const auto first = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), 3);
    const auto second = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), 9);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each field needs an attachment of its own, because the attachment stores the length and
    // place of one field. A shared object could not describe both.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->length(), 5);
    EXPECT_EQ(second->length(), 5);
}

TEST(TextStorage, AttachmentsAnswerForTheirHandlers)
{
    storagetests::generator() = {};
    auto owned = storagetests::ownedStorage(QStringLiteral("x"));
    const auto model = owned.document->model();
    const auto style = storagetests::generatorStyle(model);

    // A text-field marking among the defaults is dropped.
    const auto field = VRNTextFieldAttachment::textFieldWithReplacementStyle(
        style, 0, owned.storage.get(), 0, model,
        {{VRNTextFieldAttributeName, VRNNullValue()}, {platform::KernAttributeName, 1.0}});
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->string(), QStringLiteral("\uFFFC12"));
    EXPECT_TRUE(field->attribute(platform::KernAttributeName, 0).isValid());
    EXPECT_FALSE(field->attribute(VRNTextFieldAttributeName, 0).isValid());
    owned.storage->insertAttributedString(*field, 0);
    owned.storage->fixReferencesInRange(Range(0, 3));

    // One more attachment of no handler after it.
    auto orphan = platform::create<VRNTextAttachment>();
    // A plain attachment style without a handler class, so the attachment finds no handler and
    // isn't editable.
    auto orphanStyle = KPLObject::createForDocument<KPLTextAttachmentStyle>(model);
    orphan->setStyle(orphanStyle);
    owned.storage->appendAttributedString(
        *VRNSorvinaCore::attributedStringWithHandledAttachment(orphan));
    EXPECT_FALSE(orphan->isEditable());
    const auto &text = owned.storage->contents();
    const Range all(0, text.length());
    // Without the filter both attachments are counted; with it just the field's, since the orphan
    // has no handler.
    EXPECT_EQ(VRNSorvinaCore::handledAttachmentsInRange(text, all, false).size(), 2);
    EXPECT_EQ(VRNSorvinaCore::handledAttachmentsInRange(text, all, true).size(), 1);

    const auto *handler = VRNSorvinaCore::handledAttachmentAtIndex(text, 0)->attachmentHandler();
    ASSERT_NE(handler, nullptr);
    // The last argument decides whether the start index itself may match. With true the field at 0
    // is found; with false the search goes on behind it and meets only the orphan, which has
    // another handler or none.
    EXPECT_EQ(VRNSorvinaCore::findNextTextAttachmentOfHandler(text, handler, 0, true), 0);
    EXPECT_EQ(VRNSorvinaCore::findNextTextAttachmentOfHandler(text, handler, 0, false),
              Range::NotFound);

    // The orphan's own style passed twice is accepted, but the generator's style as the second
    // argument is refused.
    EXPECT_TRUE(orphan->shouldReplaceStyle(orphanStyle.get(), orphanStyle.get()));
    EXPECT_FALSE(orphan->shouldReplaceStyle(orphanStyle.get(), style.get()));
}

} // namespace
