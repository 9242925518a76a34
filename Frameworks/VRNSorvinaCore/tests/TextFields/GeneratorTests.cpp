/*
 * Tests the text fields that generators write into a text storage: page numbers, dates and chapter
 * numbers. A fixture builds a document, a content and a storage; a field goes in as one attachment
 * character followed by the text its generator made, and the tests read that text back from behind
 * the attachment. Dates and chapter numbers are changed through updateTextFieldAt, which takes
 * attributes such as _date, _number and _restart and rewrites the field. Chapter fields also
 * depend on the field before them, so a change to one can renumber those that follow. The last
 * test sends a storage through the keyed archiver and back.
 */
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNChapterNumberTextGenerator/VRNChapterNumberTextGenerator.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"

#include "Documents/Document.h"
#include "Text/AttributedString.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Range;

namespace {

// A document and a text storage owned by a content of its model.
struct FieldText
{
    // Declared first so that it is destroyed last: the document, the content and the storage are
    // released while the test domain still exists.
    std::unique_ptr<coretests::TestDomainScope> scope;
    VRNDocumentPtr document;
    // Holds the content that the storage was given as its owner, for as long as the fixture lives.
    KPLObjectPtr owner;
    VRNTextStoragePtr storage;

    explicit FieldText(const QString &text) : scope(std::make_unique<coretests::TestDomainScope>())
    {
        document = scope->makeDocument();
        auto content = platform::create<KPLContent>();
        // The content gets its model before it becomes the storage's owner, so the storage is not
        // given an owner that has no document yet.
        content->setDocumentModel(document->model());
        owner = content;
        storage = VRNTextStorage::textStorageWithAttributedString(platform::AttributedString(text));
        storage->setOwner(content);
    }
    KPLObjectPtr model() const { return document->model(); }

    // Makes a field of the generator named and inserts it at index; the
    // adjust block may change the attachment before it is inserted.
    VRNTextAttachmentPtr insert(const QString &generator, qint64 subType, qint64 index,
                                const std::function<void(VRNTextAttachment &)> &adjust = {},
                                platform::Error *error = nullptr)
    {
        // The result is an attributed string with the attachment at position 0 and the generated
        // text behind it. It is empty when the generator is refused; the function then returns
        // before it touches the storage.
        const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
            generator, subType, storage.get(), index, model(), {}, error);
        if (!field)
            return nullptr;
        const auto attachment = VRNSorvinaCore::handledAttachmentAtIndex(*field, 0);
        if (adjust)
            adjust(*attachment);
        // The order matters: the adjust block has already run, so attributes it set, such as
        // _number, are in place when the field enters the text and its references are fixed.
        storage->insertAttributedString(*field, index);
        storage->fixReferencesInRange(Range(index, field->length()));
        return attachment;
    }
    // A field's length counts its attachment character, so the text starts one further on and is
    // one shorter. A field showing "2.3" has length 4, and three characters are read from index +
    // 1. The field must still be in the storage.
    QString fieldText(const VRNTextAttachmentPtr &field) const
    {
        const qint64 index =
            VRNSorvinaCore::characterIndexOfHandledAttachment(*storage, field.get());
        return storage->stringFromRange(Range(index + 1, field->length() - 1));
    }
};

const QString PageNumbers = QStringLiteral("VRNPageNumberTextGenerator");
const QString Dates = QStringLiteral("VRNDateTextGenerator");
const QString Chapters = QStringLiteral("VRNChapterNumberTextGenerator");

// Builds a number with one value for each level, so {2, 3} reads 2.3. The minimum of 1 is set as a
// property of the number, apart from its values.
VRNMultiLevelNumberPtr levels(const QList<std::uint64_t> &values)
{
    auto number = VRNMultiLevelNumber::withNumberArray(values);
    number->setMinValue(1);
    return number;
}

// Gives a null string when the attachment carries no number, so a test then fails on the
// comparison instead of following a null pointer.
QString numberText(const VRNTextAttachmentPtr &field)
{
    auto number = VRNChapterNumberTextGenerator::numberOf(*field);
    return number ? number->description() : QString();
}

} // namespace

TEST(TextGenerators, AreFoundByClassNameOnly)
{
    // The text is 5 characters long, so index 5, used by the refused insertions below, is a valid
    // place at its end. A refusal there is due to the generator and not to the index.
    FieldText text(QStringLiteral("Page "));
    struct Case
    {
        QString className;
        QString identifier;
        bool editable;
    };
    const QList<Case> cases = {
        {PageNumbers, "org.vrn.sorvina.attachmentHandler.pageNumber", false},
        {Dates, "org.vrn.sorvina.attachmentHandler.date", true},
        {Chapters, "org.vrn.sorvina.attachmentHandler.chapterNumber", true},
    };
    for (const Case &c : cases) {
        // The generator is reached by the runtime name of its class; the class side is the object
        // that answers for the class as a whole.
        const platform::Class *cls = platform::Class::named(c.className);
        ASSERT_TRUE(cls) << c.className.toStdString();
        auto *generator = cls->classSide<VRNTextGenerator>();
        ASSERT_TRUE(generator);
        EXPECT_EQ(generator->identifier(), c.identifier);
        auto style =
            KPLTextReplacementStyleManager::createStyleOfGenerator(c.className, text.model());
        ASSERT_TRUE(style);
        EXPECT_EQ(
            std::static_pointer_cast<KPLTextAttachmentStyle>(style)->attachmentHandlerClassName(),
            c.className);
        // Asked without an attachment, so the answer can only depend on the generator: page
        // numbers are not editable, dates and chapter numbers are.
        EXPECT_EQ(generator->isAttachmentEditable(nullptr), c.editable);
    }
    // The shared handler and the class side must be one object, since handlers are compared by
    // address.
    EXPECT_EQ(VRNDateTextGenerator::sharedHandler().get(),
              platform::Class::named(Dates)->classSide<VRNTextGenerator>());

    // A class that is no generator makes no field and leaves the text alone.
    platform::Error error;
    EXPECT_FALSE(text.insert(QStringLiteral("VRNNoSuchTextGenerator"), 1, 5, {}, &error));
    // The second way to fail: this class exists but is no generator, while the name before it
    // belongs to no class.
    EXPECT_FALSE(text.insert(QStringLiteral("KPLContent"), 1, 5, {}, &error));
    EXPECT_EQ(text.storage->string(), QStringLiteral("Page "));
}

TEST(TextGenerators, PageNumberFieldsHoldPlaceholders)
{
    FieldText text(QStringLiteral("Page  of "));
    // The fields go in from the back to the front, at 9, 5 and 0, so that an insertion does not
    // shift the places still to be used.
    const auto count = text.insert(PageNumbers, VRNPageNumberTextGenerator::PageCount, 9);
    const auto page = text.insert(PageNumbers, VRNPageNumberTextGenerator::PageNumber, 5);
    // Subtype 7 gets the same placeholder as a page number; the page count has one of its own.
    const auto other = text.insert(PageNumbers, 7, 0);
    ASSERT_TRUE(count && page && other);
    EXPECT_EQ(text.storage->string(), QStringLiteral("\uFFFC????Page \uFFFC???? of \uFFFC?#?#"));
    // One attachment character and four placeholder characters.
    EXPECT_EQ(count->length(), 5);
    // The stale entry shows that the call clears the map: the answer is true, yet there are no
    // attributes to change. The field stands at 10 because the five characters put in at 0 moved
    // it on from 5.
    QVariantMap changes{{QStringLiteral("stale"), 1}};
    EXPECT_TRUE(page->needsUpdateForTextStorage(text.storage.get(), 10, &changes));
    EXPECT_TRUE(changes.isEmpty());
}

TEST(TextGenerators, DatesFollowThePatternAndTheLocaleOfTheText)
{
    // A fixed moment keeps the expected strings constant. March is spelled differently in the
    // three languages, and the one-digit day tells d (5) from dd (05).
    const QDateTime march(QDate(2024, 3, 5), QTime(9, 30));
    struct Case
    {
        QString pattern, locale, expected;
    };
    const QList<Case> cases = {
        {"yyyy-MM-dd", "en_US", "2024-03-05"}, {"d MMMM y", "en_US", "5 March 2024"},
        {"d MMMM y", "de_DE", "5 März 2024"},  {"d MMMM y", "fr_FR", "5 mars 2024"},
        {"HH:mm", "en_US", "09:30"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VRNDateTextGenerator::formatDate(march, c.pattern, c.locale), c.expected)
            << c.pattern.toStdString() << " " << c.locale.toStdString();
    EXPECT_FALSE(VRNDateTextGenerator::defaultPattern().isEmpty());
    // The pattern of a named locale can be compared exactly; the one asked without a locale is
    // just required to hold something.
    EXPECT_EQ(VRNDateTextGenerator::defaultPattern(QStringLiteral("de_DE")),
              QStringLiteral("dd.MM.y"));

    // A time stamp keeps its moment and is written in the storage's locale.
    FieldText text(QStringLiteral("Printed "));
    // Set before the field is made, since the field takes its language from the storage and not
    // from an argument.
    text.storage->setLocaleIdentifier(QStringLiteral("de_DE"));
    const auto stamp = text.insert(Dates, VRNDateTextGenerator::TimeStamp, 8);
    ASSERT_TRUE(stamp);
    const auto style = stamp->style();
    // A new date style is named after its own pattern.
    EXPECT_EQ(style->name(),
              style->styleAttributeForName(VRNDateTextCalendarFormatAttributeName).toString());
    style->setStyleAttribute(VRNDateTextCalendarFormatAttributeName, QStringLiteral("d MMMM y"));
    // Changing the style does not rewrite the text by itself here; this update stores the date
    // under _date and writes the text with the pattern set above.
    text.storage->updateTextFieldAt(8, {{QStringLiteral("_date"), march}}, text.model());
    EXPECT_EQ(text.fieldText(stamp), QStringLiteral("5 März 2024"));
    QVariantMap changes;
    // The stored date is long past, but a time stamp does not follow the clock, so nothing is due.
    EXPECT_FALSE(stamp->needsUpdateForTextStorage(text.storage.get(), 8, &changes));
    EXPECT_EQ(VRNDateTextGenerator::sharedHandler()->menuTitleForStyle(style).isEmpty(), false);

    // An empty pattern writes the medium date; its menu title says why.
    style->setStyleAttribute(VRNDateTextCalendarFormatAttributeName, QStringLiteral(""));
    // An empty map keeps the stored _date, so the text is still that of 5 March and only the
    // pattern has changed.
    text.storage->updateTextFieldAt(8, {}, text.model());
    EXPECT_EQ(text.fieldText(stamp),
              VRNDateTextGenerator::formatDate(march, VRNDateTextGenerator::defaultPattern(),
                                               QStringLiteral("de_DE")));
    EXPECT_EQ(VRNDateTextGenerator::sharedHandler()->menuTitleForStyle(style),
              QStringLiteral("format error - no chars in format string"));
}

TEST(TextGenerators, APatternThatIsRefusedLeavesAnEmptyField)
{
    const QDateTime now = QDateTime::currentDateTime();
    // An unclosed quote and letter runs that are not accepted give a null string for the whole
    // pattern, even where its first part, such as yyyy, could have been written.
    for (const char *pattern : {"yyyy 'open", "yyyy-MM-dd IIII", "ppp"})
        EXPECT_TRUE(VRNDateTextGenerator::formatDate(now, QString::fromLatin1(pattern),
                                                     QStringLiteral("en_US"))
                        .isNull())
            << pattern;
    // Text in single quotes is copied as it stands, and a doubled quote inside it stands for one
    // apostrophe, so 'o''clock' gives o'clock. HH pads the hour 3 to 03.
    EXPECT_EQ(VRNDateTextGenerator::formatDate(QDateTime(QDate(2024, 1, 2), QTime(3, 4)),
                                               QStringLiteral("'at' HH 'o''clock'"),
                                               QStringLiteral("en_US")),
              QStringLiteral("at 03 o'clock"));
    FieldText text(QStringLiteral("Date: "));
    const auto field = text.insert(Dates, VRNDateTextGenerator::CurrentDate, 6);
    ASSERT_TRUE(field);
    // The pattern is broken after the field was made, so it is the update, not the creation, that
    // meets the refusal.
    field->style()->setStyleAttribute(VRNDateTextCalendarFormatAttributeName,
                                      QStringLiteral("yyyy 'open"));
    text.storage->updateTextFieldAt(6, {}, text.model());
    EXPECT_EQ(text.storage->string(), QStringLiteral("Date: \uFFFC"));
    // Just the attachment character is left. The field itself stays in the text and can be written
    // again later.
    EXPECT_EQ(field->length(), 1);
}

TEST(TextGenerators, FileDatesOfTheDocument)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Brochure.sorvina"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // A moment on the full minute, so that a file system keeping coarse times still gives back an
    // equal value.
    const QDateTime saved(QDate(2023, 11, 20), QTime(14, 0));
    ASSERT_TRUE(QFile(path).open(QIODevice::ReadWrite));
    {
        // setFileTime needs an open file. The block closes the file again before its date is read.
        QFile touch(path);
        ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touch.setFileTime(saved, QFileDevice::FileModificationTime));
    }

    FieldText text(QStringLiteral("Saved "));
    auto generator = VRNDateTextGenerator::sharedHandler();
    // One second early, to leave room for rounding when a date of "now" is compared with it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    // Without a file every date is now.
    platform::Error error;
    EXPECT_GE(generator->dateForPrivateType(VRNDateTextGenerator::SaveDate, text.model(), &error),
              before);
    EXPECT_TRUE(error.isNull());

    text.document->setFileURL(QUrl::fromLocalFile(path));
    EXPECT_EQ(generator->dateForPrivateType(VRNDateTextGenerator::SaveDate, text.model(), &error),
              saved);
    // A file system without birth times gives no error: the date is then now.
    const QDateTime created =
        generator->dateForPrivateType(VRNDateTextGenerator::CreationDate, text.model(), &error);
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(created == QFileInfo(path).birthTime() || created >= before);

    const auto field = text.insert(Dates, VRNDateTextGenerator::SaveDate, 6);
    ASSERT_TRUE(field);
    // The file's date is copied into the field under _date. That copy is what later checks compare
    // with the file.
    EXPECT_EQ(field->attributeDictionary().value(QStringLiteral("_date")).toDateTime(), saved);
    QVariantMap changes;
    // File and field agree, so no update is due. After the file's time is moved on by a day, the
    // same question answers true and hands back the new date in the map.
    EXPECT_FALSE(field->needsUpdateForTextStorage(text.storage.get(), 6, &changes));
    const QDateTime resaved = saved.addDays(1);
    {
        QFile touch(path);
        ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touch.setFileTime(resaved, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(field->needsUpdateForTextStorage(text.storage.get(), 6, &changes));
    EXPECT_EQ(changes.value(QStringLiteral("_date")).toDateTime(), resaved);

    // A file that is gone cannot be read: no field is made.
    QFile::remove(path);
    // Cleared so that an error found afterwards must come from the next call.
    error = {};
    EXPECT_FALSE(text.insert(Dates, VRNDateTextGenerator::CreationDate, 0, {}, &error));
    EXPECT_FALSE(error.isNull());
    // The text still has its six characters and the first field; the refused insertion at 0 added
    // nothing.
    EXPECT_EQ(text.storage->length(), field->length() + 6);
}

TEST(TextGenerators, ChapterNumbersFollowThePreviousField)
{
    FieldText text(QStringLiteral("ABCDE"));
    // With no chapter field before it, this one starts the sequence at 1.
    const auto first = text.insert(Chapters, 0, 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(numberText(first), QStringLiteral("1"));
    EXPECT_TRUE(VRNChapterNumberTextGenerator::startsSequence(*first));
    EXPECT_EQ(text.fieldText(first), QStringLiteral("1"));

    // The number is an object, so it travels inside a variant. Two values make a number of two
    // levels.
    text.storage->updateTextFieldAt(
        1, {{QStringLiteral("_number"), platform::toVariant(levels({2, 3}))}}, text.model());
    EXPECT_EQ(text.fieldText(first), QStringLiteral("2.3"));

    // After 2.3 a field of level 1 is 2.4.
    const qint64 end = text.storage->length();
    const auto second = text.insert(Chapters, 0, end);
    ASSERT_TRUE(second);
    // Nobody set this number: a new field takes the depth of the field before it and raises the
    // last level by one.
    EXPECT_EQ(numberText(second), QStringLiteral("2.4"));
    EXPECT_EQ(text.fieldText(second), QStringLiteral("2.4"));
    EXPECT_FALSE(VRNChapterNumberTextGenerator::startsSequence(*second));

    // A field of level 0 put between them is 3, and the one after follows.
    const qint64 between =
        VRNSorvinaCore::characterIndexOfHandledAttachment(*text.storage, second.get());
    const auto third = text.insert(Chapters, 0, between, [](VRNTextAttachment &field) {
        // The value 1 does not show up in the result; its single level does. After 2.3 a number of
        // one level becomes 3, from 2 + 1.
        field.attributeDictionary().insert(QStringLiteral("_number"),
                                           platform::toVariant(levels({1})));
    });
    ASSERT_TRUE(third);
    EXPECT_EQ(numberText(third), QStringLiteral("3"));
    EXPECT_EQ(text.fieldText(third), QStringLiteral("3"));
    // The test did not touch this field. It keeps its two levels, so behind the new 3 it begins
    // again at 3.1.
    EXPECT_EQ(numberText(second), QStringLiteral("3.1"));
    EXPECT_EQ(text.fieldText(second), QStringLiteral("3.1"));
}

TEST(TextGenerators, RenumberingStopsAtTheStartOfASequence)
{
    FieldText text(QStringLiteral("abc"));
    const auto first = text.insert(Chapters, 0, 0);
    const auto second = text.insert(Chapters, 0, text.storage->length());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(numberText(second), QStringLiteral("2"));
    const qint64 secondIndex =
        VRNSorvinaCore::characterIndexOfHandledAttachment(*text.storage, second.get());
    // With _restart the field takes the number it is given, 7, instead of following the 1 before
    // it.
    text.storage->updateTextFieldAt(secondIndex,
                                    {{QStringLiteral("_restart"), true},
                                     {QStringLiteral("_number"), platform::toVariant(levels({7}))}},
                                    text.model());
    const auto third = text.insert(Chapters, 0, text.storage->length());
    EXPECT_EQ(numberText(third), QStringLiteral("8"));

    // Renumbering from the first field stops at the restart: 7 and 8 stay.
    text.storage->updateTextFieldAt(
        0, {{QStringLiteral("_number"), platform::toVariant(levels({4}))}}, text.model());
    EXPECT_EQ(text.fieldText(first), QStringLiteral("4"));
    EXPECT_EQ(numberText(second), QStringLiteral("7"));
    EXPECT_EQ(numberText(third), QStringLiteral("8"));

    // Removing the first field makes the next one start the sequence, with
    // its number kept.
    text.storage->replaceCharactersInRange(Range(0, first->length()), QString());
    // The range removed was the whole field, attachment and digits, so no chapter field is left
    // before this one.
    EXPECT_TRUE(VRNChapterNumberTextGenerator::startsSequence(*second));
    EXPECT_EQ(numberText(second), QStringLiteral("7"));
}

TEST(TextGenerators, FieldsSurviveTheArchiveAndUnknownGeneratorsLoadSafely)
{
    FieldText text(QStringLiteral("Chapter  on "));
    // Index 8 lies between the two spaces of the text.
    const auto chapter = text.insert(Chapters, 0, 8);
    ASSERT_TRUE(chapter);
    text.storage->updateTextFieldAt(
        8, {{QStringLiteral("_number"), platform::toVariant(levels({4, 2}))}}, text.model());
    // Taken after the update above, because writing 4.2 lengthens the text: 8 + 4 + 4 characters
    // put the date at 16.
    const qint64 dateIndex = text.storage->length();
    const auto stamp = text.insert(Dates, VRNDateTextGenerator::TimeStamp, dateIndex);
    ASSERT_TRUE(stamp);
    // A pattern of just the year, with a fixed date, gives text that does not depend on when the
    // test runs.
    stamp->style()->setStyleAttribute(VRNDateTextCalendarFormatAttributeName,
                                      QStringLiteral("yyyy"));
    text.storage->updateTextFieldAt(
        dateIndex, {{QStringLiteral("_date"), QDateTime(QDate(2021, 6, 1), QTime(8, 0))}},
        text.model());
    const QString written = text.storage->string();
    EXPECT_EQ(written, QStringLiteral("Chapter \uFFFC4.2 on \uFFFC2021"));

    VRNKeyedArchiver archiver;
    archiver.encodeDefaultRootObject(text.storage);
    const QByteArray data = archiver.encodedData();
    platform::Error error;
    const auto decoded = std::dynamic_pointer_cast<VRNTextStorage>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, text.document, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->string(), written);
    const auto decodedChapter = VRNSorvinaCore::handledAttachmentAtIndex(*decoded, 8);
    ASSERT_TRUE(decodedChapter);
    // Both sides are pointers to the protocol type, so the addresses compared belong to the same
    // part of the object.
    EXPECT_EQ(decodedChapter->attachmentHandler(),
              static_cast<VRNTextAttachmentHandlerProtocol *>(
                  VRNChapterNumberTextGenerator::sharedHandler().get()));
    EXPECT_EQ(numberText(decodedChapter), QStringLiteral("4.2"));

    // A document naming a generator class this program does not have loads
    // with its text as written, and the field makes no text of its own.
    QByteArray damaged = data;
    // The new name is as long as the old one, so lengths and offsets stored in the archive still
    // fit.
    damaged.replace("VRNChapterNumberTextGenerator", "VRNChapterNumberTextGeneratoX");
    // Makes sure that the name was found in the bytes; otherwise the rest would test an unchanged
    // archive.
    ASSERT_NE(damaged, data);
    platform::Error damagedError;
    const auto loaded = std::dynamic_pointer_cast<VRNTextStorage>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(damaged, text.document, &damagedError));
    // Two outcomes are accepted: a storage with its text intact and no handler on the field, or no
    // storage and an error that says so.
    if (loaded) {
        EXPECT_EQ(loaded->string(), written);
        const auto unknown = VRNSorvinaCore::handledAttachmentAtIndex(*loaded, 8);
        ASSERT_TRUE(unknown);
        EXPECT_EQ(unknown->attachmentHandler(), nullptr);
    } else {
        EXPECT_FALSE(damagedError.isNull());
    }
    // Reading archives must not reach back into the storage they were made from.
    EXPECT_EQ(text.storage->string(), written);
}
