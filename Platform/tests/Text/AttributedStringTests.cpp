/*
 * Exercises strings whose character ranges carry attributes. Many tests build or edit a string and
 * read back its runs, the stretches with equal attributes, to check merging, inheritance,
 * enumeration and reported ranges. Others send a string through the keyed archiver and unarchiver,
 * some with the bytes altered in between, and expect either matching content or a null result. The
 * rest cover paragraph and word boundaries, the drawing of attachment cells, the fixing of
 * attributes and the reading of paragraph styles from property lists. Attribute values travel as
 * QVariant, with shared objects wrapped by toVariant and recovered by objectFromVariant.
 */
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/CairoContext.h"
#include "Graphics/Color.h"
#include "Runtime/Exception.h"
#include "Text/Font.h"
#include "Text/FontCache.h"
#include "Text/MutableAttributedString.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttachment.h"
#include "Text/TextShadow.h"

#include "TestPictures.h"
#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The runs of a string as "text:value|text:value" of one attribute, so run
// structure and values are checked at once.
QString runsOf(const AttributedString &string, const QString &name)
{
    QStringList parts;
    qint64 position = 0;
    // Each step jumps to the end of the run found at position, so the loop ends only if every
    // reported range reaches past that position.
    while (position < string.length()) {
        Range effective;
        const QVariant value = string.attribute(name, position, &effective);
        // The text is cut from the run's own start, not from position, so a run reported as
        // starting too early shows up as repeated text. A missing attribute prints as a dash.
        parts << string.string().mid(effective.location, effective.length) + QLatin1Char(':') +
                     (value.isValid() ? value.toString() : QStringLiteral("-"));
        position = effective.max();
    }
    return parts.join(QLatin1Char('|'));
}

const QString Mark = QStringLiteral("mark");

} // namespace

TEST(AttributedString, EditsKeepRunsMergedAndInheritAttributes)
{
    auto text =
        create<MutableAttributedString>(QStringLiteral("abcdef"), AttributeDictionary{{Mark, 1}});
    // Range takes a location and a length, so this marks c and d and splits the one run into
    // three.
    text->addAttribute(Mark, 2, Range(2, 2));
    EXPECT_EQ(runsOf(*text, Mark), "ab:1|cd:2|ef:1");

    struct Case
    {
        Range range;
        const char *insert;
        const char *expected;
    };
    // Each case starts from the runs ab, cd and ef. In the second, d at index 3 gives way to YZ,
    // which takes its mark 2 and joins c. In the last, all six characters go, and the new text
    // takes mark 1 from the a.
    const Case cases[] = {
        {{2, 0}, "X", "abX:1|cd:2|ef:1"},  // inserted text takes the previous character's
        {{3, 1}, "YZ", "ab:1|cYZ:2|ef:1"}, // replacing takes the first replaced one's
        {{0, 0}, "W", "Wab:1|cd:2|ef:1"},  // at 0: the first character's
        {{2, 2}, "", "abef:1"},            // deleting a run merges its neighbours
        {{0, 6}, "new", "new:1"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case keeps the edits from building on one another.
        auto copy = text->mutableCopy();
        copy->replaceCharactersInRange(c.range, QString::fromLatin1(c.insert));
        EXPECT_EQ(runsOf(*copy, Mark), QString::fromLatin1(c.expected)) << c.insert;
    }

    // Setting the middle back to the outer value leaves one run.
    text->addAttribute(Mark, 1, Range(1, 4));
    Range effective;
    // The characters b to e now carry 1 like a and f, so the run found from the middle covers all
    // six.
    text->attributesAtIndex(3, &effective);
    EXPECT_EQ(effective, Range(0, 6));

    // Character indexes go from 0 to 5, so the length itself is refused. The range in the next
    // check would end at 7, past the text.
    EXPECT_THROW(text->attributesAtIndex(6), Exception);
    EXPECT_THROW(text->replaceCharactersInRange(Range(5, 2), QStringLiteral("x")), Exception);
}

TEST(AttributedString, EffectiveAndLongestEffectiveRanges)
{
    auto text = create<MutableAttributedString>(QStringLiteral("0123456789"));
    text->addAttribute(Mark, 1, Range(0, 10));
    text->addAttribute(QStringLiteral("other"), 5, Range(3, 2));
    // Runs: {0,3} {3,2} {5,5}; the mark spans them all.
    Range effective, longest;
    EXPECT_EQ(text->attribute(Mark, 6, &effective).toInt(), 1);
    // Without a limit range the answer is the stored run, even though the mark has the same value
    // on both sides of 5: the other attribute ends there and splits the string.
    EXPECT_EQ(effective, Range(5, 5));
    text->attribute(Mark, 6, &longest, Range(0, 10));
    EXPECT_EQ(longest, Range(0, 10));
    text->attribute(Mark, 6, &longest, Range(2, 5));
    // The limit clips the answer to indexes 2 to 6, although the mark goes on both ways.
    EXPECT_EQ(longest, Range(2, 5));
    text->attributesAtIndex(1, &longest, Range(0, 10));
    // All attributes count here, so the range stops at 3, where the other attribute begins.
    EXPECT_EQ(longest, Range(0, 3));
    // Absent attributes have longest ranges too.
    text->attribute(QStringLiteral("other"), 8, &longest, Range(0, 10));
    // Index 8 lacks the attribute, as do its neighbours back to 5; 3 and 4 have it and end the
    // range.
    EXPECT_EQ(longest, Range(5, 5));
}

TEST(AttributedString, ObjectsCompareByIdentityValuesByValue)
{
    auto first = create<TextAttachment>();
    auto second = create<TextAttachment>();
    auto text = create<MutableAttributedString>(QStringLiteral("xxxx"));
    text->addAttribute(AttachmentAttributeName, toVariant(first), Range(0, 2));
    text->addAttribute(AttachmentAttributeName, toVariant(second), Range(2, 2));
    Range effective;
    text->attributesAtIndex(0, &effective);
    // The two attachments are built alike, yet their runs stay apart, because an object equals
    // only itself.
    EXPECT_EQ(effective, Range(0, 2));
    text->addAttribute(AttachmentAttributeName, toVariant(first), Range(2, 2));
    text->attributesAtIndex(0, &effective);
    // Now both halves hold the same object, so they merge into one run of four.
    EXPECT_EQ(effective, Range(0, 4));

    ParagraphStyle a;
    a.headIndent = 10;
    // A separate copy with equal fields. Styles are compared by value, so setting a on the first
    // character and b on the other three must still give one run.
    ParagraphStyle b = a;
    text->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(a), Range(0, 1));
    text->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(b), Range(1, 3));
    text->attributesAtIndex(0, &effective);
    EXPECT_EQ(effective, Range(0, 4));
}

TEST(AttributedString, EnumerationForwardReverseAndStop)
{
    auto text = create<MutableAttributedString>(QStringLiteral("aabbcc"));
    text->addAttribute(Mark, 1, Range(2, 2));
    text->addAttribute(QStringLiteral("split"), 1, Range(3, 1));
    QList<Range> seen;
    // The scan starts at 1, so the first range is clipped to a single a. The split at 3 does not
    // show: with no option set, neighbouring runs with the same mark are joined.
    text->enumerateAttribute(Mark, Range(1, 5), 0,
                             [&](const QVariant &, const Range &r, bool *) { seen << r; });
    EXPECT_EQ(seen, (QList<Range>{{1, 1}, {2, 2}, {4, 2}}));
    seen.clear();
    text->enumerateAttribute(Mark, Range(0, 6), AttributedStringEnumerationReverse,
                             [&](const QVariant &, const Range &r, bool *stop) {
                                 // Setting stop takes effect after the current call, so the second
                                 // range is still recorded while the leading a's are not visited.
                                 seen << r;
                                 *stop = seen.size() == 2;
                             });
    EXPECT_EQ(seen, (QList<Range>{{4, 2}, {2, 2}}));
    seen.clear();
    text->enumerateAttributes(
        Range(0, 6), AttributedStringEnumerationLongestEffectiveRangeNotRequired,
        [&](const AttributeDictionary &, const Range &r, bool *) { seen << r; });
    // With every run reported as stored, the two b's come apart: index 2 has the mark alone, index
    // 3 has both attributes.
    EXPECT_EQ(seen, (QList<Range>{{0, 2}, {2, 1}, {3, 1}, {4, 2}}));
}

TEST(AttributedString, ParagraphAndWordRanges)
{
    // The first line takes 0 to 6, its CR LF 7 and 8, the word three 9 to 13, the paragraph
    // separator 14 and the last word 15 to 18, which makes 19 characters.
    auto text = create<AttributedString>(QStringLiteral("one two\r\nthree\x2029last"));
    struct Case
    {
        Range in;
        Range out;
    };
    // A paragraph includes its terminator, and CR LF counts as one, so index 8 between the two
    // still gives {0, 9}. The range {3, 8} reaches index 10 and therefore takes in two paragraphs.
    // Position 19, after the last character, belongs to the last one.
    const Case paragraphs[] = {
        {{0, 0}, {0, 9}},  {{4, 3}, {0, 9}},   {{8, 0}, {0, 9}},   {{9, 0}, {9, 6}},
        {{3, 8}, {0, 15}}, {{17, 0}, {15, 4}}, {{19, 0}, {15, 4}},
    };
    for (const Case &c : paragraphs)
        EXPECT_EQ(text->paragraphRangeForRange(c.in), c.out) << c.in.toString().toStdString();

    EXPECT_EQ(text->nextWordFromIndex(0, true), 3);
    EXPECT_EQ(text->nextWordFromIndex(1, true), 3);
    EXPECT_EQ(text->nextWordFromIndex(3, true), 7); // from the space: the end of the next word
    // Going back from inside a word gives its start, here 4. From that start the search moves on
    // to the start of the word before.
    EXPECT_EQ(text->nextWordFromIndex(6, false), 4);
    EXPECT_EQ(text->nextWordFromIndex(4, false), 0);
    // At the end of the text there is nowhere to go, so the index comes back unchanged.
    EXPECT_EQ(text->nextWordFromIndex(19, true), 19);
    EXPECT_EQ(text->doubleClickAtIndex(5), Range(4, 3));
}

TEST(AttributedString, ArchiveRoundTripKeepsRunsAndValues)
{
    auto font = Font::withPostScriptName(QStringLiteral("DejaVuSans"), 14);
    // The font has to be installed where the test runs; otherwise the test stops here.
    ASSERT_TRUE(font);
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    style.tabStops = {TextTab(TextTabType::DecimalTab, 72.5), TextTab(TextTabType::RightTab, 200)};
    style.lineHeightMultiple = 1.2;
    style.baseWritingDirection = WritingDirection::RightToLeft;
    TextShadow shadow;
    shadow.shadowOffset = Size(3, -4);
    shadow.shadowBlurRadius = 5;
    auto attachment = create<TextAttachment>(
        FileWrapper::regularFile(QByteArrayLiteral("data"), QStringLiteral("a.bin")));

    // Thirteen characters, with the attachment character at 6 and the last word from 8 to 12. The
    // ranges below count on these positions.
    auto text = create<MutableAttributedString>(QStringLiteral("Hello \xFFFC w\u00f6rld"));
    text->addAttribute(FontAttributeName, QVariant::fromValue(*font), Range(0, 13));
    text->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(style), Range(0, 13));
    text->addAttribute(ForegroundColorAttributeName, QVariant::fromValue(Color::deviceRGB(1, 0, 0)),
                       Range(0, 5));
    text->addAttribute(ShadowAttributeName, QVariant::fromValue(shadow), Range(8, 5));
    text->addAttribute(AttachmentAttributeName, toVariant(attachment), Range(6, 1));
    // Covers 2 to 10, so it begins inside the coloured part and ends inside the shadowed one. The
    // archive then has to keep runs with partly shared attributes.
    text->addAttribute(UnderlineStyleAttributeName, UnderlineStyleDouble | UnderlineByWord,
                       Range(2, 9));

    const QByteArray data = KeyedArchiver::archivedData(text);
    Error error;
    // The attachment is an object of its own inside the string, so its class is listed as well.
    auto decoded =
        std::dynamic_pointer_cast<MutableAttributedString>(KeyedUnarchiver::unarchivedObject(
            data, {&MutableAttributedString::staticClass(), &TextAttachment::staticClass()},
            &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->string(), text->string());
    // Attachments are new objects; every other value is equal.
    auto decodedAttachment =
        objectFromVariant<TextAttachment>(decoded->attribute(AttachmentAttributeName, 6));
    ASSERT_TRUE(decodedAttachment);
    EXPECT_EQ(decodedAttachment->fileWrapper()->regularFileContents(), QByteArrayLiteral("data"));
    // The decoded attachment is a different object and would not compare equal. Putting the
    // original back lets the comparison judge everything else.
    decoded->addAttribute(AttachmentAttributeName, toVariant(attachment), Range(6, 1));
    EXPECT_TRUE(decoded->isEqualToAttributedString(*text));
}

namespace {
// A cell that keeps a frame colour name and a size of its own.
class FramedCell : public TextAttachmentCell
{
public:
    // This name goes into the archive and must match the one the factory is registered under, or
    // the class is not found again.
    QString cellClassName() const override { return QStringLiteral("FramedCell"); }
    Size cellSize() const override { return size; }
    QVariantMap archivedState() const override
    {
        return {{"colour", colour}, {"width", size.width}, {"height", size.height}};
    }
    bool restoreArchivedState(const QVariantMap &state) override
    {
        // A missing width gives an invalid variant, which does not convert; text that is no number
        // converts to 0 and fails the second check. Nothing is assigned before this point, so a
        // refused state leaves the cell as it was.
        if (!state.value("width").canConvert<double>() || state.value("width").toDouble() <= 0)
            return false;
        colour = state.value("colour").toString();
        size = Size(state.value("width").toDouble(), state.value("height").toDouble());
        return true;
    }
    QString colour;
    Size size;
};
} // namespace

// A cell of a registered class comes back with its state; an unknown class
// or a refused state leaves the attachment with a default cell.
TEST(AttributedString, AttachmentCellsArchiveByRegisteredClass)
{
    // The factory must be registered before a string is decoded, since an archive can name a class
    // but not construct it.
    TextAttachmentCell::registerCellClass("FramedCell",
                                          [] { return std::make_unique<FramedCell>(); });
    // Archives a one-character string whose attachment has a FramedCell, decodes it and returns
    // the new attachment, or null if decoding failed. Callers spoil the cell through the size or
    // the class name.
    auto roundTrip = [](const Size &size, const QString &className) {
        auto attachment = create<TextAttachment>(
            FileWrapper::regularFile(QByteArrayLiteral("x"), QStringLiteral("x.bin")));
        auto cell = std::make_unique<FramedCell>();
        cell->colour = "teal";
        cell->size = size;
        // Ownership passes to the attachment here and the local pointer becomes null, so the cell
        // has to be filled in before.
        attachment->setAttachmentCell(std::move(cell));
        auto text = create<MutableAttributedString>(QString(QChar(AttachmentCharacter)));
        text->addAttribute(AttachmentAttributeName, toVariant(attachment), Range(0, 1));
        QByteArray data = KeyedArchiver::archivedData(text);
        // Renames the class inside the finished bytes. UnknownCel has ten letters like FramedCell,
        // so the length of the data and the position of what follows stay the same.
        if (className != "FramedCell")
            data.replace("FramedCell", className.toLatin1());
        Error error;
        auto decoded =
            std::dynamic_pointer_cast<MutableAttributedString>(KeyedUnarchiver::unarchivedObject(
                data, {&MutableAttributedString::staticClass(), &TextAttachment::staticClass()},
                &error));
        // A fatal assertion cannot be used in a function that returns a value, so this one only
        // records the failure and the code below copes with null.
        EXPECT_TRUE(decoded) << error.localizedDescription().toStdString();
        auto back =
            decoded
                ? objectFromVariant<TextAttachment>(decoded->attribute(AttachmentAttributeName, 0))
                : nullptr;
        EXPECT_TRUE(back && back->fileWrapper());
        return back;
    };
    auto kept = roundTrip(Size(30, 12), "FramedCell");
    ASSERT_TRUE(kept);
    // The attachment keeps ownership, so this pointer is good only while kept lives.
    auto *cell = dynamic_cast<FramedCell *>(kept->attachmentCell());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->colour, "teal");
    EXPECT_EQ(cell->cellSize(), Size(30, 12));
    // The restored cell must point to the new attachment, not to the one that was archived.
    EXPECT_EQ(cell->attachment(), kept.get());

    // A width of -1 makes restoreArchivedState refuse, and the altered name has no factory. In
    // both cases the attachment itself must survive.
    for (auto back :
         {roundTrip(Size(-1, 12), "FramedCell"), roundTrip(Size(30, 12), "UnknownCel")}) {
        ASSERT_TRUE(back);
        // Compares the exact dynamic type. A dynamic_cast to the base class would also accept a
        // FramedCell.
        EXPECT_EQ(typeid(*back->attachmentCell()), typeid(TextAttachmentCell));
    }
}

// The default cell shows a bitmap at its size in points and a PDF file's
// first page at the page's size; any other file takes no room.
TEST(AttributedString, TheDefaultAttachmentCellShowsBitmapsAndPDFPages)
{
    // Fills the whole 200 by 100 page with red, so the centre pixel can be checked.
    const QByteArray content = "1 0 0 rg 0 0 200 100 re f\n";
    // The references 2 0 R, 3 0 R and 4 0 R count on the objects being numbered from 1 in this
    // order.
    const QByteArray redPage = testsupport::pdfWithObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "endstream",
    });
    struct Case
    {
        const char *what;
        QByteArray data;
        Size size;
        QRgb centre; // drawn at the cell's size; 0: nothing drawn
    };
    // The third case needs the PDF header to be found past the start of the data. The damaged file
    // is cut after 40 bytes, before its page object, so there is no page to show.
    const QList<Case> cases = {
        {"PNG", testsupport::pngOfColor(40, 30, Qt::blue), Size(40, 30), qRgb(0, 0, 255)},
        {"PDF", redPage, Size(200, 100), qRgb(255, 0, 0)},
        {"PDF after other bytes", "junk before the header\n" + redPage, Size(200, 100),
         qRgb(255, 0, 0)},
        {"damaged PDF", redPage.left(40), Size(), 0},
        {"text", "plain words", Size(), 0},
    };
    for (const Case &c : cases) {
        auto attachment = create<TextAttachment>(FileWrapper::regularFile(c.data, "file"));
        TextAttachmentCell *cell = attachment->attachmentCell();
        // (A PNG's resolution is stored in whole dots per metre.)
        for (const Size &size : {cell->cellSize(), cell->naturalImageSize()}) {
            // At 72 dots per inch the stored value is 2835 instead of 2834.65, which turns 40
            // pixels into about 39.995 points.
            EXPECT_NEAR(size.width, c.size.width, 0.05) << c.what;
            EXPECT_NEAR(size.height, c.size.height, 0.05) << c.what;
        }
        // A cell without size has no centre pixel to look at, so the drawing part is skipped.
        if (c.size.width <= 0)
            continue;
        // Taken from the expected size: a measured 39.995 would be cut down to 39.
        const int w = int(c.size.width), h = int(c.size.height);
        auto context = CairoContext::forBitmap(w, h);
        cell->drawWithFrame(*context, Rect(0, 0, w, h), 0);
        const QImage drawn = context->image();
        EXPECT_EQ(drawn.pixel(w / 2, h / 2), c.centre) << c.what;
    }
}

TEST(AttributedString, MalformedArchivesFailCleanly)
{
    auto text =
        create<MutableAttributedString>(QStringLiteral("abc"), AttributeDictionary{{Mark, 1}});
    QByteArray data = KeyedArchiver::archivedData(text);
    // Runs longer than the text: the archive's one integer 3 becomes 4.
    auto tampered = [&](const QString &from, const QString &to) {
        QByteArray copy = data;
        copy.replace(from.toUtf8(), to.toUtf8());
        return copy;
    };
    Error error;
    // The untouched archive has to decode first, or the refusal below would prove nothing.
    EXPECT_TRUE(
        KeyedUnarchiver::unarchivedObject(data, {&MutableAttributedString::staticClass()}, &error));
    // The text shrinks to two characters while its attributes were stored for three, so the two no
    // longer agree.
    EXPECT_FALSE(
        KeyedUnarchiver::unarchivedObject(tampered(QStringLiteral("abc"), QStringLiteral("ab")),
                                          {&MutableAttributedString::staticClass()}, &error));
}

// A string whose attribute holds the string itself, directly or through an
// object that holds it, would own itself: the archive fails.
TEST(AttributedString, AttributesOwningTheStringFailTheArchive)
{
    for (const bool throughList : {false, true}) {
        auto text = create<MutableAttributedString>(QStringLiteral("abc"));
        auto holder = create<MutableAttributedString>(QStringLiteral("x"));
        if (throughList) {
            holder->addAttribute(Mark, QVariantList{toVariant(text)}, Range(0, 1));
            // Here the cycle runs from text to holder, through the list and back to text, so
            // looking only at the string's direct values would miss it.
            text->addAttribute(Mark, toVariant(holder), Range(1, 1));
        } else {
            text->addAttribute(Mark, toVariant(text), Range(0, 3));
        }
        const QByteArray data = KeyedArchiver::archivedData(text);
        // The archive is already made. Removing the attributes breaks the cycle, which would
        // otherwise keep the strings alive after the test.
        text->removeAttribute(Mark, Range(0, 3));
        holder->removeAttribute(Mark, Range(0, 1));
        Error error;
        EXPECT_FALSE(KeyedUnarchiver::unarchivedObject(
            data, {&MutableAttributedString::staticClass()}, &error))
            << throughList;
        EXPECT_FALSE(error.isNull()) << throughList;
    }
}

TEST(AttributedString, FixingAttributes)
{
    auto serif = Font::withPostScriptName(QStringLiteral("NimbusRoman-Regular"), 12);
    ASSERT_TRUE(serif);
    const QChar beh(0x0628); // Arabic letter, not in the serif face
    // If the face had this letter, no other font would be needed and the checks below would show
    // nothing.
    ASSERT_FALSE(FontCache::shared().hasCharacter(*serif, beh.unicode()));

    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    // The positions are a and b at 0 and 1, the Arabic letters at 2 and 3, c at 4, the newline at
    // 5, x at 6, the attachment character at 7 and y at 8.
    auto text = create<MutableAttributedString>(
        QStringLiteral("ab") + beh + beh + QStringLiteral("c\nx\xFFFCy"),
        AttributeDictionary{{FontAttributeName, QVariant::fromValue(*serif)}});
    text->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(centred), Range(0, 1));
    // Set too wide on purpose: of x, the attachment character and y, only the middle one may keep
    // the attribute.
    text->addAttribute(AttachmentAttributeName, toVariant(create<TextAttachment>()), Range(6, 3));
    text->fixAttributesInRange(Range(0, text->length()));

    Range effective;
    const Font fallback = text->attribute(FontAttributeName, 2, &effective).value<Font>();
    // Only the two letters the serif face lacks change font. They keep its point size, and the c
    // after them keeps the serif face.
    EXPECT_EQ(effective, Range(2, 2));
    EXPECT_TRUE(FontCache::shared().hasCharacter(fallback, beh.unicode()));
    EXPECT_EQ(fallback.pointSize(), 12);
    EXPECT_EQ(text->attribute(FontAttributeName, 4).value<Font>(), *serif);

    Range paragraph;
    // The longest range is asked for because the font changes at 2 and 4 split the paragraph into
    // several runs.
    text->attribute(ParagraphStyleAttributeName, 0, &paragraph, Range(0, text->length()));
    EXPECT_EQ(paragraph, Range(0, 6)); // the whole first paragraph, its newline included
    EXPECT_FALSE(text->attribute(ParagraphStyleAttributeName, 6).isValid());

    EXPECT_FALSE(text->attribute(AttachmentAttributeName, 6).isValid());
    EXPECT_TRUE(text->attribute(AttachmentAttributeName, 7).isValid());
    EXPECT_FALSE(text->attribute(AttachmentAttributeName, 8).isValid());
}

TEST(AttributedString, ParagraphStylePropertyListsAreChecked)
{
    ParagraphStyle style;
    style.alignment = TextAlignment::Center;
    style.tabStops = {TextTab(TextTabType::CenterTab, 10)};
    bool ok = false;
    // The unaltered list must read back as the same style, so each refusal below comes from the
    // one key that was changed.
    EXPECT_EQ(ParagraphStyle::fromPropertyList(style.toPropertyList(), &ok), style);
    EXPECT_TRUE(ok);
    // The last two entries share a key: one is no list at all, the other a list with a bad
    // element. Infinity is a valid double, so conversion alone would not catch it.
    const std::pair<const char *, QVariant> bad[] = {
        {"alignment", 9},
        {"lineBreakMode", -1},
        {"baseWritingDirection", 2},
        {"minimumLineHeight", -3.0},
        {"hyphenationFactor", 1.5},
        {"lineSpacing", std::numeric_limits<double>::infinity()},
        {"tabStops", QStringLiteral("not a list")},
        {"tabStops", QVariantList{QVariantMap{{QStringLiteral("type"), 7}}}},
    };
    for (const auto &[key, value] : bad) {
        // Starts from the good list each time, and insert replaces the key's old value, so exactly
        // one entry is wrong.
        QVariantMap plist = style.toPropertyList();
        plist.insert(QString::fromLatin1(key), value);
        ParagraphStyle::fromPropertyList(plist, &ok);
        EXPECT_FALSE(ok) << key;
    }
}
