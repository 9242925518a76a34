/*
 * Turns a range of an attributed string into RTF bytes, or into an RTFD folder that also holds the
 * attached files. The range is split into attribute runs, each run is resolved to a flat character
 * format while the font and colour lists fill up, and then the text is walked to build a body of
 * paragraph words, format changes and escaped characters. The header is put together last, because
 * its tables come from those lists and the body refers to their entries by index. When there is a
 * folder, attachments met on the walk are copied into it.
 */
#include "RTFWriter.h"

#include "Font.h"
#include "FontManager.h"
#include "ParagraphStyle.h"
#include "TextAttachment.h"
#include "TextAttributes.h"

#include "Graphics/Color.h"
#include "Runtime/Exception.h"

#include <QHash>

#include <cmath>
#include <optional>

namespace platform {

namespace {

// Written for runs without a font.
const QString defaultFamily = QStringLiteral("Helvetica");
constexpr double defaultPointSize = 12;

// RTF parameters are whole numbers, so the value is rounded, halves away from zero. The clamp
// comes first because rounding a value too large for the integer type has no defined result.
QByteArray number(double value)
{
    return QByteArray::number(qint64(std::llround(std::clamp(value, -2e9, 2e9))));
}

// A twip is a twentieth of a point: 36 points give 720.
QByteArray twips(double points)
{
    return number(points * 20);
}

// Plain text of a table entry or of the body: ASCII, with the characters RTF
// reserves escaped and everything else as \u with a "?" for older readers.
void appendEscaped(QByteArray &out, QChar c)
{
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
        out += '\\';
        out += char(u);
    } else if (u >= 0x20 && u < 0x7F) {
        out += char(u);
    } else if (u == 0x00A0) {
        out += "\\~";
    } else if (u >= 0x80) {
        // The fallback as a hexadecimal escape: some readers take a "?"
        // together with the letters after it as one thing to skip.
        out += "\\u" + QByteArray::number(qint16(u)) + "\\'3f";
    }
}

// The attributes of one run, reduced to what RTF can say, so that neighbouring runs can be
// compared field by field. The colours are indices into the colour table, where 0 means no colour
// of its own.
struct CharacterFormat
{
    QString family;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    int underline = UnderlineStyleNone;
    int strikethrough = UnderlineStyleNone;
    int foreground = 0;
    int background = 0;
};

QByteArray underlineWord(int style)
{
    if (style == UnderlineStyleNone)
        return "\\ulnone";
    if (style & UnderlineByWord)
        return "\\ulw";
    switch (style & 0x0F00) {
    case UnderlinePatternDot:
        return "\\uld";
    case UnderlinePatternDash:
        return "\\uldash";
    case UnderlinePatternDashDot:
        return "\\uldashd";
    case UnderlinePatternDashDotDot:
        return "\\uldashdd";
    default:
        break;
    }
    switch (style & 0xFF) {
    case UnderlineStyleDouble:
        return "\\uldb";
    case UnderlineStyleThick:
        return "\\ulth";
    default:
        return "\\ul";
    }
}

// Good for one run() only, since the tables and attachment names gather in its members. It keeps a
// reference to the string, which must outlive it.
class Writer
{
public:
    Writer(const AttributedString &string, const Range &range, const FileWrapperPtr &folder)
        : m_string(string), m_range(range), m_folder(folder)
    {
    }
    QByteArray run();

private:
    struct RunInfo
    {
        Range range;
        AttributeDictionary attributes;
    };

    CharacterFormat formatOf(const AttributeDictionary &attributes);
    int colorIndex(const QVariant &value);
    bool traitsOf(const Font &font, std::uint32_t mask);
    void writeParagraphStyle(QByteArray &out, const ParagraphStyle &style);
    QByteArray characterChanges(const CharacterFormat &from, const CharacterFormat &to, bool first);
    QString attachmentName(const QVariant &value);

    const AttributedString &m_string;
    Range m_range;
    FileWrapperPtr m_folder;
    // The position in this list is the font number that \f uses, so entries are only appended,
    // never moved.
    QStringList m_families;
    // The entry at position i is colour i + 1 in the document.
    QList<RGBA> m_colors;
    // Trait bits by PostScript name, so that a family's members are listed once per font and not
    // once per run.
    QHash<QString, std::uint32_t> m_traits;
    // Keyed by the attachment object, so an attachment that occurs several times in the text is
    // stored as one file.
    QHash<const void *, QString> m_attachmentNames;
};

// The traits come from the family member with the same PostScript name. A weight of 8 or more
// counts as bold even if the member lacks the bold bit. A font not found among its family's
// members is cached with no traits, so it is written as neither bold nor italic.
bool Writer::traitsOf(const Font &font, std::uint32_t mask)
{
    auto found = m_traits.constFind(font.postScriptName());
    if (found == m_traits.cend()) {
        std::uint32_t traits = 0;
        for (const FontMember &member :
             FontManager::availableMembersOfFontFamily(font.familyName()))
            if (member.postScriptName == font.postScriptName())
                traits = member.traits | (member.weight >= 8 ? std::uint32_t(BoldFontMask) : 0u);
        found = m_traits.insert(font.postScriptName(), traits);
    }
    return found.value() & mask;
}

// Gives the 1-based table index of the colour and appends it when it is new; a value that is no
// colour, or a colour without a colour space, gives 0. Alpha is dropped. Channels are clamped to
// 0...1 so that the table holds 0 to 255.
int Writer::colorIndex(const QVariant &value)
{
    if (!value.canConvert<Color>())
        return 0;
    const Color color = value.value<Color>();
    if (!color.colorSpace())
        return 0;
    const RGBA rgba = color.toRGBA();
    auto channel = [](double c) { return std::clamp(c, 0.0, 1.0); };
    const RGBA key{channel(rgba.red), channel(rgba.green), channel(rgba.blue), 1.0};
    // Equal colours by their 8-bit components share one entry.
    for (qsizetype i = 0; i < m_colors.size(); ++i)
        if (std::lround(m_colors[i].red * 255) == std::lround(key.red * 255) &&
            std::lround(m_colors[i].green * 255) == std::lround(key.green * 255) &&
            std::lround(m_colors[i].blue * 255) == std::lround(key.blue * 255))
            return int(i) + 1;
    m_colors.append(key);
    return int(m_colors.size());
}

// Also registers the run's family and colours, so it must run before characterChanges() looks up
// the family's index and before run() writes the tables.
CharacterFormat Writer::formatOf(const AttributeDictionary &attributes)
{
    CharacterFormat format;
    const QVariant fontValue = attributes.value(FontAttributeName);
    if (fontValue.canConvert<Font>() && fontValue.value<Font>().isValid()) {
        const Font font = fontValue.value<Font>();
        format.family = font.familyName();
        // RTF counts font sizes in half points: 12 points give 24, and 12.25 points round to 25.
        format.halfPoints = int(std::clamp<qint64>(std::llround(font.pointSize() * 2), 1, 3276));
        format.bold = traitsOf(font, BoldFontMask);
        format.italic = traitsOf(font, ItalicFontMask);
    } else {
        format.family = defaultFamily;
        format.halfPoints = int(defaultPointSize * 2);
    }
    if (!m_families.contains(format.family))
        m_families.append(format.family);
    format.underline = attributes.value(UnderlineStyleAttributeName).toInt();
    format.strikethrough = attributes.value(StrikethroughStyleAttributeName).toInt();
    format.foreground = colorIndex(attributes.value(ForegroundColorAttributeName));
    format.background = colorIndex(attributes.value(BackgroundColorAttributeName));
    return format;
}

// Writes only what differs from the previous run, as RTF formatting stays in force until changed.
// With first set, from is ignored and font, size, bold, italic and foreground are stated outright.
QByteArray Writer::characterChanges(const CharacterFormat &from, const CharacterFormat &to,
                                    bool first)
{
    QByteArray out;
    if (first || from.family != to.family)
        out += "\\f" + QByteArray::number(m_families.indexOf(to.family));
    if (first || from.halfPoints != to.halfPoints)
        out += "\\fs" + QByteArray::number(to.halfPoints);
    if (first || from.bold != to.bold)
        out += to.bold ? "\\b" : "\\b0";
    if (first || from.italic != to.italic)
        out += to.italic ? "\\i" : "\\i0";
    // What is off at the start of the document needs no word.
    if (first ? to.underline != UnderlineStyleNone : from.underline != to.underline)
        out += underlineWord(to.underline);
    if (first ? to.strikethrough != UnderlineStyleNone : from.strikethrough != to.strikethrough) {
        // Either the single or the double line may be on, so both are switched off.
        if (to.strikethrough == UnderlineStyleNone)
            out += "\\strike0\\striked0";
        else if ((to.strikethrough & 0xFF) == UnderlineStyleDouble)
            out += "\\striked1";
        else
            out += "\\strike";
    }
    if (first || from.foreground != to.foreground)
        out += "\\cf" + QByteArray::number(to.foreground);
    if (first ? to.background != 0 : from.background != to.background)
        out += "\\cb" + QByteArray::number(to.background);
    // The space ends the last control word, or text such as "5" would be read as part of its
    // number. Readers swallow it; with no changes there must be none, since it would show up as
    // text.
    if (!out.isEmpty())
        out += ' ';
    return out;
}

// \pard resets the paragraph properties, so only those that differ from the defaults follow, and
// nothing of the previous paragraph's style has to be undone.
void Writer::writeParagraphStyle(QByteArray &out, const ParagraphStyle &style)
{
    out += "\\pard";
    switch (style.alignment) {
    case TextAlignment::Left:
        out += "\\ql";
        break;
    case TextAlignment::Right:
        out += "\\qr";
        break;
    case TextAlignment::Center:
        out += "\\qc";
        break;
    case TextAlignment::Justified:
        out += "\\qj";
        break;
    case TextAlignment::Natural:
        break;
    }
    if (style.baseWritingDirection == WritingDirection::RightToLeft)
        out += "\\rtlpar";
    else if (style.baseWritingDirection == WritingDirection::LeftToRight)
        out += "\\ltrpar";
    if (style.headIndent != 0)
        out += "\\li" + twips(style.headIndent);
    // \fi is relative to \li, while the style holds both indents from the same edge. A head indent
    // of 36 with a first line at 18 gives \li720\fi-360.
    if (style.firstLineHeadIndent != style.headIndent)
        out += "\\fi" + twips(style.firstLineHeadIndent - style.headIndent);
    // A positive tail indent is a width from the leading edge, which RTF
    // cannot say without the page; it is left out.
    if (style.tailIndent < 0)
        out += "\\ri" + twips(-style.tailIndent);
    if (style.paragraphSpacingBefore != 0)
        out += "\\sb" + twips(style.paragraphSpacingBefore);
    if (style.paragraphSpacing != 0)
        out += "\\sa" + twips(style.paragraphSpacing);
    // \slmult1 counts in 240ths of a line, so 1.5 lines give \sl360. Otherwise the height is in
    // twips, and its sign matters: negative means exactly this height, positive means at least.
    // Equal minimum and maximum of 18 points give \sl-360. A multiple takes precedence over both.
    if (style.lineHeightMultiple > 0)
        out += "\\sl" + number(style.lineHeightMultiple * 240) + "\\slmult1";
    else if (style.minimumLineHeight > 0 && style.minimumLineHeight == style.maximumLineHeight)
        out += "\\sl-" + twips(style.minimumLineHeight) + "\\slmult0";
    else if (style.minimumLineHeight > 0)
        out += "\\sl" + twips(style.minimumLineHeight) + "\\slmult0";
    if (style.tabStops != ParagraphStyle::defaultTabStops()) {
        // The alignment word has to come before the \tx it applies to; a stop without one is a
        // left tab.
        for (const TextTab &tab : style.tabStops) {
            switch (tab.type) {
            case TextTabType::RightTab:
                out += "\\tqr";
                break;
            case TextTabType::CenterTab:
                out += "\\tqc";
                break;
            case TextTabType::DecimalTab:
                out += "\\tqdec";
                break;
            case TextTabType::LeftTab:
                break;
            }
            out += "\\tx" + twips(tab.location);
        }
    }
    out += ' ';
}

// Gives the file name to write into the text, or an empty string if the value holds no attachment
// with a file.
QString Writer::attachmentName(const QVariant &value)
{
    const auto attachment = objectFromVariant<TextAttachment>(value);
    if (!attachment || !attachment->fileWrapper())
        return QString();
    const auto known = m_attachmentNames.constFind(attachment.get());
    if (known != m_attachmentNames.cend())
        return known.value();
    const FileWrapperPtr &file = attachment->fileWrapper();
    QString name =
        file->preferredFilename().isEmpty() ? file->filename() : file->preferredFilename();
    // The name must denote a single entry directly inside the folder, so path separators and the
    // dot names are replaced.
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        name = QStringLiteral("Attachment");
    if (m_folder) {
        // A copy goes into the folder: the attachment keeps its own wrapper.
        FileWrapperPtr copy = file->isRegularFile()
                                  ? FileWrapper::regularFile(file->regularFileContents(), name)
                                  : FileWrapper::directory(file->fileWrappers(), name);
        // The text has to carry the name under which the folder holds the copy, so the returned
        // name replaces the wanted one.
        name = m_folder->addFileWrapper(copy);
    }
    m_attachmentNames.insert(attachment.get(), name);
    return name;
}

QByteArray Writer::run()
{
    std::vector<RunInfo> runs;
    if (m_range.length > 0)
        m_string.enumerateAttributes(
            m_range, 0, [&](const AttributeDictionary &attributes, const Range &range, bool *) {
                runs.push_back({range, attributes});
            });
    std::vector<CharacterFormat> formats;
    formats.reserve(runs.size());
    // Formats are resolved for the whole range before any text is written, so the indices used in
    // the body are settled.
    for (const RunInfo &run : runs)
        formats.push_back(formatOf(run.attributes));
    // \deff0 in the header refers to font 0, which must exist even for an empty range.
    if (m_families.isEmpty())
        m_families.append(defaultFamily);

    QByteArray body;
    const QString text = m_string.string();
    CharacterFormat current;
    bool firstFormat = true;
    std::optional<ParagraphStyle> currentStyle;
    bool atParagraphStart = true;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const RunInfo &run = runs[r];
        QByteArray changes = characterChanges(current, formats[r], firstFormat);
        firstFormat = false;
        current = formats[r];
        bool changesWritten = false;
        for (qint64 i = run.range.location; i < run.range.max(); ++i) {
            // A paragraph takes its style from its first character; a different style further on
            // is not looked at.
            if (atParagraphStart) {
                const QVariant value = m_string.attribute(ParagraphStyleAttributeName, i);
                const ParagraphStyle style = value.canConvert<ParagraphStyle>()
                                                 ? value.value<ParagraphStyle>()
                                                 : ParagraphStyle();
                // \pard is written only when the style changes, because \par carries the paragraph
                // properties over. The first paragraph always gets one, as currentStyle is still
                // empty.
                if (!currentStyle || *currentStyle != style) {
                    writeParagraphStyle(body, style);
                    currentStyle = style;
                }
                atParagraphStart = false;
            }
            // Once per run, and after the paragraph words. A paragraph that begins in mid-run
            // needs no repeat, since \pard leaves character formatting alone.
            if (!changesWritten) {
                body += changes;
                changesWritten = true;
            }
            const QChar c = text[i];
            const char16_t u = c.unicode();
            // The test is against the end of the whole range, not of the run, so a pair split
            // between two runs still counts as one break. A \r that is last in the range ends the
            // paragraph itself.
            if (u == '\r' && i + 1 < m_range.max() && text[i + 1] == u'\n')
                continue; // \r\n ends one paragraph, at its \n
            if (u == '\n' || u == '\r' || u == ParagraphSeparatorCharacter) {
                body += "\\par\n";
                atParagraphStart = true;
            } else if (u == '\t') {
                body += "\\tab ";
            } else if (u == LineSeparatorCharacter) {
                body += "\\line ";
            } else if (u == 0x000C) {
                body += "\\page ";
            } else if (u == AttachmentCharacter) {
                const QString name = attachmentName(run.attributes.value(AttachmentAttributeName));
                // The destination goes directly before the attachment character, which is how
                // RTFReader pairs the two. Without a name, the character is written alone.
                if (!name.isEmpty()) {
                    body += "{\\*\\vrnattachment ";
                    for (QChar n : name)
                        appendEscaped(body, n);
                    body += '}';
                }
                appendEscaped(body, c);
            } else {
                appendEscaped(body, c);
            }
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
    for (qsizetype i = 0; i < m_families.size(); ++i) {
        out += "\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        for (QChar c : m_families[i])
            appendEscaped(out, c);
        out += ';';
    }
    // The lone semicolon is the empty entry 0, the default colour, which makes the first listed
    // colour number 1 as colorIndex() expects.
    out += "}\n{\\colortbl;";
    for (const RGBA &color : std::as_const(m_colors))
        out += "\\red" + number(color.red * 255) + "\\green" + number(color.green * 255) +
               "\\blue" + number(color.blue * 255) + ';';
    out += "}\n";
    out += body;
    out += "}\n";
    return out;
}

} // namespace

QByteArray RTFWriter::write(const AttributedString &string, const Range &range)
{
    return write(string, range, nullptr);
}

// The text file joins the folder while still empty, so that its name is taken before write() adds
// the attachments; its contents follow once they are known.
FileWrapperPtr RTFWriter::writeRTFD(const AttributedString &string, const Range &range)
{
    FileWrapperPtr folder = FileWrapper::directory();
    FileWrapperPtr text = FileWrapper::regularFile(QByteArray(), QStringLiteral("TXT.rtf"));
    folder->addFileWrapper(text);
    text->setRegularFileContents(write(string, range, folder));
    return folder;
}

// Throws a RangeException unless the range lies within the string. An empty range is valid and
// gives a document with tables but no text.
QByteArray RTFWriter::write(const AttributedString &string, const Range &range,
                            const FileWrapperPtr &folder)
{
    if (range.location < 0 || range.length < 0 || range.max() > string.length())
        throw Exception(RangeException,
                        QStringLiteral("RTFWriter: range %1 out of bounds (length %2)")
                            .arg(range.toString())
                            .arg(string.length()));
    return Writer(string, range, folder).run();
}

} // namespace platform
