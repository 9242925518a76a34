// Rich Text Format: what the writer makes is read by an independent reader
// (unrtf, to HTML) with the same text and formatting; hand-written RTF read
// back; the writer and reader agree on everything they share; damaged input is
// read without harm.

#include "Foundation/FileWrapper.h"
#include "Graphics/Color.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "Text/Font.h"
#include "Text/FontManager.h"
#include "Text/MutableAttributedString.h"
#include "Text/ParagraphStyle.h"
#include "Text/RTFReader.h"
#include "Text/RTFWriter.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"

#include "TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// The regular or bold face of a family with the given slant, as the font
// manager lists it.
Font face(const QString &family, bool bold, bool italic, double size)
{
    // Weight 9 stands for bold and 5 for regular. Condensed, narrow and expanded faces are passed
    // over because they can share the weight and slant asked for, and the first match wins.
    for (const FontMember &member : FontManager::availableMembersOfFontFamily(family)) {
        const bool isItalic = member.traits & ItalicFontMask;
        if (member.weight == (bold ? 9 : 5) && isItalic == italic &&
            !(member.traits & (CondensedFontMask | NarrowFontMask | ExpandedFontMask)))
            if (auto font = Font::withPostScriptName(member.postScriptName, size))
                return *font;
    }
    // Marks the test as failed but lets it go on with a default font, so a missing font family
    // shows up here by name as well as in later comparisons.
    ADD_FAILURE() << "no face " << family.toStdString() << " bold " << bold << " italic " << italic;
    return Font();
}

// The formatting of one character in a form that both sides can be reduced to: the HTML's tags and
// the attributed string's attributes. Sizes are whole points.
struct Look
{
    bool bold = false;
    bool italic = false;
    int size = 12;
    QString color; // "#rrggbb"
    friend bool operator==(const Look &, const Look &) = default;
};

// GoogleTest prints mismatched values with this, for example "bold 18pt #0000ff".
std::ostream &operator<<(std::ostream &out, const Look &look)
{
    return out << (look.bold ? "bold " : "") << (look.italic ? "italic " : "") << look.size << "pt "
               << look.color.toStdString();
}

QString hexColor(const QVariant &value)
{
    // Components run from 0 to 1 and are rounded, not cut off: 0.5 gives 127.5, then 128, written
    // "80". Padding to two digits keeps 0 as "00".
    const RGBA rgba = value.value<Color>().toRGBA();
    return QStringLiteral("#%1%2%3")
        .arg(int(std::lround(rgba.red * 255)), 2, 16, QChar(u'0'))
        .arg(int(std::lround(rgba.green * 255)), 2, 16, QChar(u'0'))
        .arg(int(std::lround(rgba.blue * 255)), 2, 16, QChar(u'0'));
}

bool hasTrait(const Font &font, std::uint32_t mask)
{
    // The font is looked up by its PostScript name among its family's members. A weight of 8 or
    // more counts as bold even when the member's traits lack the bold flag; a font that is not
    // listed has no traits.
    for (const FontMember &member : FontManager::availableMembersOfFontFamily(font.familyName()))
        if (member.postScriptName == font.postScriptName())
            return (member.traits | (member.weight >= 8 ? std::uint32_t(BoldFontMask) : 0u)) & mask;
    return false;
}

// Reads unrtf's HTML: the text of the body (<br> as a line end) and, per
// character, what the tags around it say.
void readUnrtfHTML(const QString &html, QString *text, QList<Look> *looks)
{
    // HTML's font size steps in points. A step missing here is read as -1, which equals no
    // expected size and so fails the comparison instead of passing as the default.
    static const QMap<int, int> htmlSizes = {{1, 8}, {2, 10}, {3, 12}, {4, 14}, {5, 18}, {6, 24}};
    const qsizetype body = html.indexOf(QStringLiteral("<body>"));
    // A fatal assertion only returns from this function, which is why the results go out through
    // pointers. The caller must still compare the text before it uses the looks.
    ASSERT_GE(body, 0);
    // One tag still open. An unset member means that the tag says nothing about that property.
    struct Open
    {
        QString name;
        std::optional<bool> bold, italic;
        std::optional<int> size;
        std::optional<QString> color;
    };
    QList<Open> stack;
    // Goes from the outermost tag to the innermost, so that a nested size or colour replaces the
    // outer one, while bold and italic add up. With no tags open the result is plain 12 pt with an
    // empty colour.
    auto current = [&] {
        Look look;
        for (const Open &open : stack) {
            if (open.bold)
                look.bold = true;
            if (open.italic)
                look.italic = true;
            if (open.size)
                look.size = *open.size;
            if (open.color)
                look.color = *open.color;
        }
        return look;
    };
    // The anchor works because the pattern is matched against a view that begins at the current
    // position; without it a tag further on would match.
    static const QRegularExpression tagPattern(QStringLiteral("^<(/?)([a-zA-Z0-9]+)([^>]*)>"));
    static const QRegularExpression attribute(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    // Starts behind the six characters of "<body>". The loop header does not advance i, so each
    // path through the body has to.
    for (qsizetype i = body + 6; i < html.size();) {
        if (html[i] == u'<') {
            const auto match = tagPattern.match(QStringView(html).mid(i));
            // A "<" that opens no tag is dropped by itself, and what follows it is read as text.
            if (!match.hasMatch()) {
                ++i;
                continue;
            }
            const QString name = match.captured(2).toLower();
            if (name == u"body" && match.captured(1) == u"/")
                break;
            // Adds one character and one look. Every branch that adds text does the same, which
            // keeps looks[i] the formatting of the character at i.
            if (name == u"br") {
                *text += u'\n';
                looks->append(current());
            } else if (match.captured(1) == u"/") {
                // Closes the innermost open tag of that name, which need not be the last one
                // opened, so overlapping tags leave each other's formatting alone. A closing tag
                // without a partner changes nothing.
                for (qsizetype k = stack.size() - 1; k >= 0; --k)
                    if (stack[k].name == name) {
                        stack.remove(k);
                        break;
                    }
            } else {
                Open open{name, {}, {}, {}, {}};
                if (name == u"b")
                    open.bold = true;
                if (name == u"i")
                    open.italic = true;
                auto attributes = attribute.globalMatch(match.captured(3));
                // Sizes come in two forms: a size attribute holding an HTML step, or a style such
                // as "font-size:11pt", where skipping 10 characters and chopping the 2 of the unit
                // leaves 11.
                while (attributes.hasNext()) {
                    const auto a = attributes.next();
                    if (a.captured(1) == u"size")
                        open.size = htmlSizes.value(a.captured(2).toInt(), -1);
                    else if (a.captured(1) == u"color")
                        open.color = a.captured(2).toLower();
                    else if (a.captured(1) == u"style" && a.captured(2).startsWith(u"font-size:"))
                        open.size = a.captured(2).mid(10).chopped(2).toInt();
                }
                // Tags that carry no formatting are kept as well, so that the stack mirrors the
                // nesting and their closing tags find them.
                stack.append(open);
            }
            i += match.capturedLength(0);
        } else if (html[i] == u'&') {
            const qsizetype end = html.indexOf(u';', i);
            ASSERT_GT(end, i);
            // Leaves the decoding of named and numeric entities to Qt. One entity can give two
            // UTF-16 units, and each of them gets its own look.
            QTextDocument entity;
            entity.setHtml(html.mid(i, end - i + 1));
            for (QChar c : entity.toPlainText()) {
                *text += c;
                looks->append(current());
            }
            i = end + 1;
        } else {
            // Line breaks in the HTML source are layout only; those of the text arrive as <br>.
            if (html[i] != u'\n') {
                *text += html[i];
                looks->append(current());
            }
            ++i;
        }
    }
}

MutableAttributedStringPtr readRTF(const QByteArray &rtf)
{
    Error error;
    auto text = RTFReader::read(rtf, &error);
    EXPECT_TRUE(text) << error.localizedDescription().toStdString();
    // The failure is already recorded, so an empty string is returned to let callers dereference
    // the result without a check.
    return text ? text : create<MutableAttributedString>();
}

ParagraphStyle paragraphStyleAt(const AttributedString &text, qint64 index)
{
    // Where the attribute is missing, the variant converts to a default ParagraphStyle, so "no
    // style" and "default style" look the same to callers.
    return text.attribute(ParagraphStyleAttributeName, index).value<ParagraphStyle>();
}

Font fontAt(const AttributedString &text, qint64 index)
{
    return text.attribute(FontAttributeName, index).value<Font>();
}

} // namespace

TEST(RTFWriter, UnrtfReadsTheSameTextAndFormatting)
{
    if (!testsupport::haveProgram("unrtf"))
        GTEST_SKIP() << "unrtf is not installed";
    auto text = create<MutableAttributedString>();
    struct Piece
    {
        QString text;
        QString family;
        bool bold, italic;
        int size;
        Color color;
    };
    const Color black = Color::deviceRGB(0, 0, 0);
    const Color red = Color::deviceRGB(1, 0, 0);
    const Color blue = Color::deviceRGB(0, 0, 1);
    const Color olive = Color::deviceRGB(0.5, 0.5, 0);
    // Neighbouring pieces differ in one property or in several, so formatting that leaks over a
    // boundary is noticed. Braces and the backslash have to be escaped by the writer. Sizes 9 and
    // 11 have no HTML step, so they can only be recovered from a font-size style.
    const Piece pieces[] = {
        {"Plain text, ", "DejaVu Sans", false, false, 12, black},
        {"bold", "DejaVu Sans", true, false, 12, black},
        {" and ", "DejaVu Sans", false, false, 12, black},
        {"italic", "DejaVu Serif", false, true, 12, red},
        {", both at 18\n", "DejaVu Serif", true, true, 18, blue},
        {"Café “quoted” for 5 €: {braces} \\ back", "DejaVu Sans", false, false, 11, olive},
        {"slash\n", "DejaVu Sans", false, true, 24, black},
        {"Last line", "DejaVu Serif", true, false, 9, red},
    };
    for (const Piece &piece : pieces) {
        text->appendAttributedString(AttributedString(
            piece.text, {{FontAttributeName, QVariant::fromValue(face(piece.family, piece.bold,
                                                                      piece.italic, piece.size))},
                         {ForegroundColorAttributeName, QVariant::fromValue(piece.color)}}));
    }

    const QString path = testsupport::temporaryFolder() + "/written.rtf";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RTFWriter::write(*text, Range(0, text->length())));
    // Closing flushes the buffered bytes before the other program opens the file.
    file.close();
    QString html;
    QString errors;
    ASSERT_EQ(testsupport::runProgram("unrtf", {"--html", path}, &html, &errors), 0)
        << errors.toStdString();

    QString readText;
    QList<Look> looks;
    readUnrtfHTML(html, &readText, &looks);
    // unrtf ends the document with a line end of its own.
    while (readText.endsWith(u'\n') && readText.size() > text->length()) {
        // Text and looks are shortened together to stay in step. The length test in the loop keeps
        // it from eating line ends that belong to the text itself.
        readText.chop(1);
        looks.removeLast();
    }
    // Has to be fatal: the loop below indexes looks by positions in the original text, which is
    // only valid when both texts are equal.
    ASSERT_EQ(readText.toStdString(), text->string().toStdString()) << html.toStdString();
    for (qint64 i = 0; i < text->length(); ++i) {
        // The look of a line end depends only on where the <br> falls among the tags, which says
        // nothing about visible formatting.
        if (text->string()[i] == u'\n')
            continue;
        const Font font = fontAt(*text, i);
        Look expected;
        // Taken from the font actually stored in the text rather than from the piece, so the
        // comparison rests on the face that was written.
        expected.bold = hasTrait(font, BoldFontMask);
        expected.italic = hasTrait(font, ItalicFontMask);
        expected.size = int(font.pointSize());
        expected.color = hexColor(text->attribute(ForegroundColorAttributeName, i));
        EXPECT_EQ(looks[i], expected)
            << "character " << i << " '" << QString(text->string()[i]).toStdString() << "'";
    }
}

TEST(RTFReader, HandWrittenDocuments)
{
    // Groups keep their formatting to themselves; the font and colour tables
    // come in both of their forms.
    auto text = readRTF("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 DejaVu Serif;}"
                        "\\f1\\fswiss DejaVu Sans;}"
                        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
                        "\\f0\\fs20 plain {\\b bold {\\i both} \\cf1 red}\\cf2  blue\\par\n"
                        "\\f1\\fs30 sans\\par}");
    // A single space after a control word only ends that word. That is why "\cf2  blue" has two:
    // the second is the space in the text.
    ASSERT_EQ(text->string(), "plain bold both red blue\nsans\n");
    struct Expect
    {
        qint64 index;
        const char *family;
        double size;
        bool bold, italic;
        const char *color; // "" for none
    };
    // Each index is the first character of a run: "bold" starts at 6, "both" at 11, "red" at 16,
    // "blue" at 20 and "sans" at 25. \fs counts half points, so 20 and 30 give 10 and 15. At 20
    // bold has ended with its group; at 25 the blue still holds because \cf2 was set outside any
    // inner group.
    const Expect expects[] = {
        {0, "DejaVu Serif", 10, false, false, ""},
        {6, "DejaVu Serif", 10, true, false, ""},
        {11, "DejaVu Serif", 10, true, true, ""},
        {16, "DejaVu Serif", 10, true, false, "#ff0000"},
        {20, "DejaVu Serif", 10, false, false, "#0000ff"},
        {25, "DejaVu Sans", 15, false, false, "#0000ff"},
    };
    for (const Expect &e : expects) {
        const Font font = fontAt(*text, e.index);
        EXPECT_EQ(font.familyName(), e.family) << e.index;
        EXPECT_EQ(font.pointSize(), e.size) << e.index;
        EXPECT_EQ(hasTrait(font, BoldFontMask), e.bold) << e.index;
        EXPECT_EQ(hasTrait(font, ItalicFontMask), e.italic) << e.index;
        const QVariant color = text->attribute(ForegroundColorAttributeName, e.index);
        // A missing colour gives a null QString, which compares equal to the "" of the table.
        EXPECT_EQ(color.isValid() ? hexColor(color) : QString(), e.color) << e.index;
    }

    // Escapes: hexadecimal bytes in the document's and the font's code page,
    // \u with its fallback characters skipped (\uc), the reserved characters,
    // and the named characters.
    struct Case
    {
        const char *rtf;
        const char *text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", "café €"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", "Аб"},
        {"{\\rtf1\\ansi{\\fonttbl\\f1\\fnil\\fcharset238 X;}\\f1 \\'b9}", "ą"},
        // An attachment character without its attachment is left out.
        {"{\\rtf1\\ansi \\u8364?\\uc2\\u8364??x\\uc0\\u-4 y}", "€€xy"},
        {"{\\rtf1\\ansi \\u55357?\\u56832?}", "😀"},
        {"{\\rtf1\\ansi a\\\\b\\{c\\}d\\~e\\emdash\\ldblquote q\\rdblquote\\tab t\\line l}",
         "a\\b{c}d\u00A0e—“q”\tt\u2028l"},
        // Unknown and ignorable destinations, the info group, pictures, binary
        // data and field instructions are skipped; a field's result is text.
        {"{\\rtf1\\ansi{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}"
         "{\\*\\unknowndestination hidden{\\b more}}{\\*\\generator G;}"
         "a{\\pict\\pngblip 89504e47}b\\bin3 {}}c{\\field{\\*\\fldinst HYPERLINK \"x\"}"
         "{\\fldrslt link}}\\unknownword d}",
         "abclinkd"},
        // Not closed, a broken escape at the end: read as far as it goes.
        {"{\\rtf1\\ansi {\\b open", "open"},
        {"{\\rtf1\\ansi ab\\'4", "ab"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readRTF(c.rtf)->string().toStdString(), std::string(c.text)) << c.rtf;

    // Paragraph formatting: properties in force at the end of a paragraph are
    // its own; \pard starts afresh.
    text = readRTF("{\\rtf1\\ansi\\pard\\qc\\li720\\fi-360\\ri360\\sb240\\sa120\\sl360\\slmult1"
                   "\\tqr\\tx2880\\tx4320 centred\\par\\pard\\qj\\sl-280 exact\\par\\pard "
                   "\\ul under\\ulnone \\uldb double\\ulnone \\strike gone\\strike0\\par}");
    // Lengths in RTF are twentieths of a point: \li720 is 36. \fi is relative to that, so -360
    // puts the first line at 36 - 18 = 18. \ri becomes a negative tail indent. With \slmult1, \sl
    // counts 240 to a line: 360 / 240 = 1.5. \tqr applies only to the next \tx, so the stop at 144
    // is a right tab and the one at 216 a left tab.
    ParagraphStyle first = paragraphStyleAt(*text, 0);
    EXPECT_EQ(first.alignment, TextAlignment::Center);
    EXPECT_EQ(first.headIndent, 36);
    EXPECT_EQ(first.firstLineHeadIndent, 18);
    EXPECT_EQ(first.tailIndent, -18);
    EXPECT_EQ(first.paragraphSpacingBefore, 12);
    EXPECT_EQ(first.paragraphSpacing, 6);
    EXPECT_EQ(first.lineHeightMultiple, 1.5);
    EXPECT_EQ(first.tabStops, QList<TextTab>({TextTab(TextTabType::RightTab, 144),
                                              TextTab(TextTabType::LeftTab, 216)}));
    // "centred" and its line end fill 0 to 7, so 9 lies in "exact". A negative \sl is an exact
    // height: 280 / 20 = 14 as both minimum and maximum. The tab stops are back at their defaults
    // because of \pard.
    ParagraphStyle second = paragraphStyleAt(*text, 9);
    EXPECT_EQ(second.alignment, TextAlignment::Justified);
    EXPECT_EQ(second.minimumLineHeight, 14);
    EXPECT_EQ(second.maximumLineHeight, 14);
    EXPECT_EQ(second.tabStops, ParagraphStyle::defaultTabStops());
    EXPECT_EQ(paragraphStyleAt(*text, 16), ParagraphStyle());
    // The spaces between these words only end control words, so the text runs on as
    // "underdoublegone"; searching for each word avoids counting positions.
    const qint64 under = text->string().indexOf("under");
    const qint64 twice = text->string().indexOf("double");
    const qint64 gone = text->string().indexOf("gone");
    EXPECT_EQ(text->attribute(UnderlineStyleAttributeName, under).toInt(), UnderlineStyleSingle);
    EXPECT_EQ(text->attribute(UnderlineStyleAttributeName, twice).toInt(), UnderlineStyleDouble);
    EXPECT_FALSE(text->attribute(UnderlineStyleAttributeName, gone).isValid());
    EXPECT_EQ(text->attribute(StrikethroughStyleAttributeName, gone).toInt(), UnderlineStyleSingle);
}

// A hyperlink field shows its result text, which carries the field's
// address as its link; text around it and a field that names no address
// carry none.
TEST(RTFReader, HyperlinkFieldsBecomeLinks)
{
    // Covers a quoted address containing a space, an unquoted one inside a further group, a field
    // that is not a hyperlink, and a hyperlink whose argument is not accepted as an address. The
    // last two still have to show their result text.
    const QByteArray rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0 See "
        "{\\field{\\*\\fldinst HYPERLINK \"https://www.example.org/a b\"}"
        "{\\fldrslt the site}} and "
        "{\\field{\\*\\fldinst{HYPERLINK https://www.example.org/two}}{\\fldrslt two}}"
        "{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}"
        "{\\field{\\*\\fldinst HYPERLINK \"not a url\"}{\\fldrslt none}}.}";
    Error error;
    const auto text = RTFReader::read(rtf, &error);
    ASSERT_TRUE(text) << error.localizedDescription().toStdString();
    EXPECT_EQ(text->string(), "See the site and two3none.");
    // Looks only at the first character of the first occurrence of the word. A missing attribute
    // converts to an empty QUrl, which is what the checks for no link rely on.
    const auto linkAt = [&](const QString &word) {
        return text->attribute(LinkAttributeName, text->string().indexOf(word)).toUrl();
    };
    EXPECT_EQ(linkAt("the site"), QUrl("https://www.example.org/a b"));
    // A position inside the result text, to show that the link does not cover its first character
    // only.
    EXPECT_EQ(linkAt("site"), QUrl("https://www.example.org/a b"));
    EXPECT_EQ(linkAt("two"), QUrl("https://www.example.org/two"));
    EXPECT_TRUE(linkAt("See").isEmpty());
    EXPECT_TRUE(linkAt(" and").isEmpty());
    EXPECT_TRUE(linkAt("3").isEmpty());
    EXPECT_TRUE(linkAt("none").isEmpty());
}

TEST(RTFReader, WhatIsNotRTF)
{
    // Nothing at all, text without the RTF header, and a header cut short. Each must give a null
    // result with the error set, not an empty string.
    for (const QByteArray &data : {QByteArray(), QByteArray("plain text"), QByteArray("{\\rt")}) {
        Error error;
        EXPECT_FALSE(RTFReader::read(data, &error));
        EXPECT_EQ(error.code(), FileReadCorruptFileError);
    }
}

TEST(RTFReader, GroupsNestedBeyondTheLimitAreRefusedNamingIt)
{
    // The document's group and the groups inside it, as deep as given.
    const auto nested = [](int depth) {
        // The document's own group counts as the first level, hence depth - 1 inner braces: a
        // depth of 3 gives "{\rtf1 before{{inside}}after}".
        return "{\\rtf1 before" + QByteArray(depth - 1, '{') + "inside" +
               QByteArray(depth - 1, '}') + "after}";
    };
    Error error;
    auto atLimit = RTFReader::read(nested(RTFReader::MaximumGroupDepth), &error);
    // The limit itself is still allowed, and the text after the inner groups must be read too.
    ASSERT_TRUE(atLimit) << error.localizedDescription().toStdString();
    EXPECT_EQ(atLimit->string().toStdString(), "beforeinsideafter");

    // One level past the limit pins down the boundary; 200000 shows that far deeper nesting ends
    // in the same orderly refusal.
    for (int depth : {RTFReader::MaximumGroupDepth + 1, 200000}) {
        // Adds the depth to any failure message from this round.
        SCOPED_TRACE(depth);
        Error refused;
        EXPECT_FALSE(RTFReader::read(nested(depth), &refused));
        EXPECT_EQ(refused.code(), FileReadCorruptFileError);
        EXPECT_TRUE(
            refused.localizedDescription().contains(QString::number(RTFReader::MaximumGroupDepth)))
            << refused.localizedDescription().toStdString();
    }
    // A file whose whole text lies that deep is no empty text.
    QByteArray onlyDeep =
        "{\\rtf1" + QByteArray(200000, '{') + "text" + QByteArray(200000, '}') + "}";
    Error deepError;
    EXPECT_FALSE(RTFReader::read(onlyDeep, &deepError));
    EXPECT_FALSE(deepError.localizedDescription().isEmpty());
}

TEST(RTFReader, DamagedInputIsReadWithoutHarm)
{
    // Numbers out of every range, a binary block longer than the data.
    EXPECT_EQ(readRTF("{\\rtf1 \\fs99999999999999999\\li-99999999999 \\u-99999999?a"
                      "\\sl2147483647\\tx99999999999 b\\bin99999999999 cd}")
                  ->length(),
              3);

    // Mutations of a valid document: whatever they read as, they read.
    const QByteArray valid =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fnil\\fcharset0 DejaVu Sans;}"
        "{\\colortbl;\\red255\\green0\\blue0;}\\pard\\qc\\li720\\tx720 \\f0\\fs24\\cf1 Hello "
        "{\\b bold \\'e9\\u8364?}{\\*\\x y}\\par}";
    // A fixed seed produces the same mutations on every run, so a failing round can be reproduced.
    QRandomGenerator random(20261212);
    // Mostly characters with a meaning in RTF, so that edits tend to alter groups, escapes and
    // numbers rather than plain text.
    const QByteArray alphabet = "{}\\;'0123456789abcdefuxp*- ";
    for (int round = 0; round < 2000; ++round) {
        QByteArray data = valid;
        const int edits = 1 + random.bounded(8);
        for (int e = 0; e < edits; ++e) {
            // bounded() excludes its upper end, so the index is valid as long as data is not
            // empty. That holds: eight edits remove at most 32 bytes, and the document is well
            // over 100 long.
            const int at = random.bounded(int(data.size()));
            switch (random.bounded(3)) {
            case 0:
                data[at] = alphabet[random.bounded(int(alphabet.size()))];
                break;
            case 1:
                data.insert(at, alphabet[random.bounded(int(alphabet.size()))]);
                break;
            default:
                // Removes one to four bytes; near the end QByteArray removes only what is there.
                data.remove(at, 1 + random.bounded(4));
            }
        }
        Error error;
        auto text = RTFReader::read(data, &error);
        // A refusal is as good as a result here. Text that was read may not be longer than its
        // source, which would show characters being made up or repeated.
        if (text) {
            EXPECT_LE(text->length(), data.size());
        }
    }
}

TEST(RTFWriter, ReaderGetsBackWhatTheWriterWrote)
{
    auto text = create<MutableAttributedString>();
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    centred.headIndent = 36;
    // Further in than the other lines, which gives a positive first-line offset of 18; the
    // hand-written document above has the negative one.
    centred.firstLineHeadIndent = 54;
    centred.tailIndent = -12;
    centred.paragraphSpacingBefore = 6;
    centred.paragraphSpacing = 3;
    // A multiple that RTF can hold exactly: 1.25 x 240 = 300. Values that need rounding would not
    // compare equal after the round trip.
    centred.lineHeightMultiple = 1.25;
    // One stop of each of four types, so that none can fall back to a left tab unnoticed.
    centred.tabStops = {TextTab(TextTabType::LeftTab, 36), TextTab(TextTabType::RightTab, 200),
                        TextTab(TextTabType::CenterTab, 250),
                        TextTab(TextTabType::DecimalTab, 300)};
    ParagraphStyle exact;
    exact.alignment = TextAlignment::Right;
    // Equal minimum and maximum describe an exact line height, while the justified style below
    // sets only a minimum. The reader has to tell the two apart.
    exact.minimumLineHeight = exact.maximumLineHeight = 15;
    ParagraphStyle justified;
    justified.alignment = TextAlignment::Justified;
    justified.minimumLineHeight = 20;

    const Font sans = face("DejaVu Sans", false, false, 12);
    // Half a point is the finest step RTF has for font sizes: 13.5 is written as 27.
    const Font serifBold = face("DejaVu Serif", true, false, 13.5);
    text->appendAttributedString(AttributedString(
        "First\tparagraph\n", {{FontAttributeName, QVariant::fromValue(sans)},
                               {ParagraphStyleAttributeName, QVariant::fromValue(centred)}}));
    text->appendAttributedString(AttributedString(
        "Underlined ",
        {{FontAttributeName, QVariant::fromValue(serifBold)},
         {UnderlineStyleAttributeName, int(UnderlineStyleSingle | UnderlinePatternDash)},
         {ParagraphStyleAttributeName, QVariant::fromValue(exact)}}));
    text->appendAttributedString(AttributedString(
        "struck on green\n",
        {{FontAttributeName, QVariant::fromValue(sans)},
         {StrikethroughStyleAttributeName, int(UnderlineStyleDouble)},
         {BackgroundColorAttributeName, QVariant::fromValue(Color::deviceRGB(0, 1, 0))},
         {ParagraphStyleAttributeName, QVariant::fromValue(exact)}}));
    // None of these letters fit in ASCII, so they only survive as escapes. The line separator must
    // not come back as a paragraph end, and as the text ends without a line end, the reader must
    // not add one.
    text->appendAttributedString(
        AttributedString("Ελληνικά, 日本語, line\u2028break",
                         {{FontAttributeName, QVariant::fromValue(sans)},
                          {ParagraphStyleAttributeName, QVariant::fromValue(justified)}}));

    const QByteArray rtf = RTFWriter::write(*text, Range(0, text->length()));
    // Together the two bounds reject NUL, 0x7F and any byte with the high bit set, whether char is
    // signed or not.
    for (char c : rtf)
        ASSERT_TRUE(c > 0 && c < 0x7F) << "RTF is written in ASCII";
    auto read = readRTF(rtf);
    // Fatal, because the loop below compares both texts index by index.
    ASSERT_EQ(read->string(), text->string());
    for (qint64 i = 0; i < text->length(); ++i) {
        const Font written = fontAt(*text, i);
        const Font back = fontAt(*read, i);
        EXPECT_EQ(back.familyName(), written.familyName()) << i;
        EXPECT_EQ(back.pointSize(), written.pointSize()) << i;
        // Pins down the exact face; family and size alone would also match with bold lost.
        EXPECT_EQ(back.postScriptName(), written.postScriptName()) << i;
        // Attributes absent on both sides compare equal as invalid variants, so this also catches
        // an underline or strikethrough that spreads to its neighbours.
        for (const QString &name : {UnderlineStyleAttributeName, StrikethroughStyleAttributeName})
            EXPECT_EQ(read->attribute(name, i), text->attribute(name, i)) << i;
        const QVariant background = text->attribute(BackgroundColorAttributeName, i);
        EXPECT_EQ(read->attribute(BackgroundColorAttributeName, i).isValid(), background.isValid());
        if (background.isValid()) {
            // Compared as rounded hex digits, since the components pass through whole numbers in
            // the file.
            EXPECT_EQ(hexColor(read->attribute(BackgroundColorAttributeName, i)), "#00ff00");
        }
        EXPECT_EQ(paragraphStyleAt(*read, i), paragraphStyleAt(*text, i)) << i;
    }

    // A part of the text; a range outside it is refused.
    EXPECT_EQ(readRTF(RTFWriter::write(*text, Range(6, 9)))->string(), "paragraph");
    // A Range is a start and a length: (6, 9) above is exactly "paragraph", while this one runs
    // five characters past the end. It has to throw, not be cut to fit.
    EXPECT_THROW(RTFWriter::write(*text, Range(5, text->length())), Exception);
}

TEST(RTFWriter, AttachmentsTravelInRTFDFolders)
{
    const QByteArray png =
        QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwA"
                               "EhQGAhKmMIQAAAABJRU5ErkJggg==");
    auto first = create<TextAttachment>(FileWrapper::regularFile(png, "dot.png"));
    // Same file name as the first but other contents, so a clash of names would lose one of them.
    auto second = create<TextAttachment>(FileWrapper::regularFile("other", "dot.png"));
    // U+FFFC holds an attachment's place in the text, here at 1, 3 and 5. The attribute on that
    // one character says which attachment it is.
    auto text = create<MutableAttributedString>("a\uFFFCb\uFFFCc\uFFFC");
    text->addAttribute(AttachmentAttributeName, toVariant(first), Range(1, 1));
    text->addAttribute(AttachmentAttributeName, toVariant(second), Range(3, 1));
    // The first attachment a second time: it must share its file with position 1 instead of adding
    // a third.
    text->addAttribute(AttachmentAttributeName, toVariant(first), Range(5, 1));

    FileWrapperPtr folder = RTFWriter::writeRTFD(*text, Range(0, text->length()));
    // One file per attachment, under names made unique; the attachments keep
    // their own wrappers.
    EXPECT_EQ(folder->fileWrappers().keys(), QStringList({"TXT.rtf", "dot 2.png", "dot.png"}));
    EXPECT_EQ(first->fileWrapper()->preferredFilename(), "dot.png");

    const QString path = testsupport::temporaryFolder() + "/text.rtfd";
    Error error;
    // Goes through the disk, so that what is read back comes from files and not from wrappers
    // still in memory.
    ASSERT_TRUE(folder->writeToPath(path, &error)) << error.localizedDescription().toStdString();
    auto read = RTFReader::readRTFD(FileWrapper::readFromPath(path), &error);
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    ASSERT_EQ(read->string(), text->string());
    auto readFirst = objectFromVariant<TextAttachment>(read->attribute(AttachmentAttributeName, 1));
    auto readSecond =
        objectFromVariant<TextAttachment>(read->attribute(AttachmentAttributeName, 3));
    // Fatal, since both pointers are dereferenced next.
    ASSERT_TRUE(readFirst && readSecond);
    EXPECT_EQ(readFirst->fileWrapper()->regularFileContents(), png);
    EXPECT_EQ(readSecond->fileWrapper()->regularFileContents(), "other");
    // Compares the objects, not their contents: two places that name the same file have to come
    // back as one shared attachment.
    EXPECT_EQ(objectFromVariant<TextAttachment>(read->attribute(AttachmentAttributeName, 5)),
              readFirst);

    // Plain RTF has nowhere to keep the files: the attachment characters go.
    EXPECT_EQ(readRTF(RTFWriter::write(*text, Range(0, text->length())))->string(), "abc");
    // A folder without its text is refused.
    EXPECT_FALSE(RTFReader::readRTFD(FileWrapper::directory(), &error));
}
