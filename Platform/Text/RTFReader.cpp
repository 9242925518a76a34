/*
 * Turns RTF data, or the text inside an RTFD folder, into an attributed string. The read functions
 * check the opening bytes and hand the data to a Parser, whose run loop walks it once: braces save
 * and restore the formatting State, backslashes go to parseControl and controlWord, other bytes to
 * appendBytes. The State's destination decides what becomes of them. Text bytes wait until
 * flushBytes decodes them with the current font's code page, so they have to be flushed before the
 * font or group changes. Attribute runs and paragraph ends are noted along the way and applied to
 * the finished string at the end.
 */
#include "RTFReader.h"

#include "Font.h"
#include "ParagraphStyle.h"
#include "TextAttachment.h"
#include "TextAttributes.h"

#include "Graphics/Color.h"
#include "Runtime/Error.h"
#include "Runtime/FileReadError.h"

#include <fontconfig/fontconfig.h>
#include <unicode/ucnv.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr int twipsPerPoint = 20;

// The face of a family closest to bold and italic, as fontconfig matches it
// (so a family that is not installed gets the nearest one there is). Kept per
// request for the life of the process.
std::optional<Font> fontFor(const QString &family, bool bold, bool italic, double pointSize)
{
    // Held during the fontconfig lookup as well, so concurrent requests for the same face do not
    // search twice.
    static QMutex mutex;
    static QHash<QString, QPair<QString, int>> matched;
    // The size is not part of the key: the match gives a file and face index, and the size is
    // applied only when the Font is made.
    const QString key = family + u'\n' + QChar(bold ? u'b' : u'-') + QChar(italic ? u'i' : u'-');
    QPair<QString, int> file;
    {
        QMutexLocker lock(&mutex);
        auto found = matched.constFind(key);
        if (found != matched.cend()) {
            file = found.value();
        } else {
            FcPattern *pattern = FcPatternCreate();
            const QByteArray name = family.toUtf8();
            // Without a family name the pattern carries only weight and slant, and fontconfig
            // picks its default family.
            if (!name.isEmpty())
                FcPatternAddString(pattern, FC_FAMILY,
                                   reinterpret_cast<const FcChar8 *>(name.constData()));
            FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
                FcChar8 *path = nullptr;
                int index = 0;
                if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
                    FcPatternGetInteger(match, FC_INDEX, 0, &index);
                    // The path belongs to match, so it has to be copied into the QString before
                    // the pattern is destroyed.
                    file = {QString::fromUtf8(reinterpret_cast<const char *>(path)), index};
                }
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
            if (matched.size() >= 1024)
                matched.clear(); // names come from documents: keep the cache bounded
            // A failed lookup is kept too, as an empty path, so it is not repeated; callers then
            // get nullopt.
            matched.insert(key, file);
        }
    }
    if (file.first.isEmpty())
        return std::nullopt;
    return Font::withFile(file.first, file.second, pointSize);
}

// The ICU converter name of a Windows code page, and of a font's \fcharset.
QByteArray codePageName(int codePage)
{
    switch (codePage) {
    case 437:
        return "ibm-437";
    case 850:
        return "ibm-850";
    case 10000:
        return "macintosh";
    case 932:
        return "windows-932";
    case 936:
        return "windows-936";
    case 949:
        return "windows-949";
    case 950:
        return "windows-950";
    default:
        // 1251 becomes "windows-1251". The number can come straight from the document; when ICU
        // knows no such converter, decode falls back.
        return "windows-" + QByteArray::number(codePage);
    }
}

// The numbers are those of \fcharset. One that is not listed, 0 among them, says nothing about the
// code page, so the document's own applies.
int codePageOfCharset(int charset, int documentCodePage)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return documentCodePage;
    }
}

QString decode(const QByteArray &bytes, int codePage)
{
    // Converters of the code pages met, kept for the process: only real code
    // pages are kept, so documents cannot make the table grow without end.
    struct Converters
    {
        QHash<int, UConverter *> byCodePage;
        ~Converters()
        {
            for (UConverter *converter : std::as_const(byCodePage))
                ucnv_close(converter);
        }
    };
    static QMutex mutex;
    static Converters kept;
    // Held to the end of the function, not just for the table lookup: the converters are shared,
    // and an ICU converter must not be used by two threads at once.
    QMutexLocker lock(&mutex);
    QHash<int, UConverter *> &converters = kept.byCodePage;
    auto open = [&converters](int page) -> UConverter * {
        auto found = converters.constFind(page);
        if (found != converters.cend())
            return found.value();
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open(codePageName(page).constData(), &status);
        if (U_FAILURE(status) || !converter)
            return nullptr;
        converters.insert(page, converter);
        return converter;
    };
    // The fallback goes from the requested page to 1252 and then to Latin-1, so that bytes still
    // give text when no converter can be opened.
    UConverter *converter = open(codePage);
    if (!converter)
        converter = open(1252);
    if (!converter)
        return QString::fromLatin1(bytes);
    // The converter has served earlier calls, so each conversion starts from its initial state.
    ucnv_reset(converter);
    // Room for two UTF-16 units per byte and a terminator; the string is cut to the real length
    // afterwards.
    QString text(bytes.size() * 2 + 1, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter, reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
                      bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return QString::fromLatin1(bytes);
    text.truncate(length);
    return text;
}

// Where the content of the current group goes. It is part of State, so a destination covers nested
// groups and ends by itself when the group that set it closes.
enum class Destination {
    Text,
    FontTable,
    ColorTable,
    AttachmentName,
    FieldInstruction, // the instruction of a field ("HYPERLINK ...")
    Skip,
};

struct FontEntry
{
    QString family;
    int charset = 0;
};

// Character and paragraph formatting, saved and restored with each group.
struct State
{
    Destination destination = Destination::Text;
    int font = -1; // index into the font table; -1: the default font
    // In half points, as \fs gives it: 24 is 12 points.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    int underline = UnderlineStyleNone;
    int strikethrough = UnderlineStyleNone;
    int foreground = 0; // colour table index; 0 is "auto"
    int background = 0;
    int unicodeSkip = 1; // \uc
    ParagraphStyle paragraph;
    // Set by the first \tx or \tb after \pard, which drops the default stops; later ones add to
    // the list.
    bool paragraphHasTabs = false;
    TextTabType nextTabType = TextTabType::LeftTab;
    // Kept beside the paragraph style because \sl and \slmult arrive separately, and
    // applyLineSpacing needs both to work out the line height.
    int spaceBetweenLines = 0; // \sl in twips
    bool lineMultiple = false; // \slmult
    int link = -1;             // the hyperlink of a field's result: index into the links
};

// Reads one document, once: run() moves m_pos forward through the data and leaves the tables and
// text filled. After a null result, nestsTooDeep() tells why.
class Parser
{
public:
    Parser(const QByteArray &data, const FileWrapperPtr &folder) : m_data(data), m_folder(folder) {}

    MutableAttributedStringPtr run();
    // Set when groups nest deeper than RTFReader::MaximumGroupDepth: the
    // reading stopped there.
    bool nestsTooDeep() const { return m_tooDeep; }

private:
    void parseControl();
    void controlWord(const QByteArray &word, bool hasParameter, int parameter);
    void appendText(const QString &text);
    void appendBytes(char byte);
    void flushBytes();
    void endParagraph(const QString &terminator);
    void openGroup();
    void closeGroup();
    AttributeDictionary currentAttributes() const;
    // The link a finished HYPERLINK instruction names (index into m_links),
    // or -1.
    int readHyperlinkInstruction();
    static constexpr int MaximumFieldInstruction = 4096;
    void applyLineSpacing(State &state) const;
    int codePage() const;

    // A reference, so the array passed to the constructor has to outlive the parser.
    const QByteArray &m_data;
    FileWrapperPtr m_folder;
    qsizetype m_pos = 0;

    // The state of the innermost open group; m_stack holds the states to return to, the outermost
    // first.
    State m_state;
    std::vector<State> m_stack;
    int m_skippedDepth = 0; // groups opened beyond the depth limit
    bool m_tooDeep = false;
    bool m_nextIsIgnorable = false; // after \*
    int m_skipCharacters = 0;       // fallback characters after \u still to skip

    int m_documentCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    // The number of the font table entry being read, or -1 before its \f; entries without a number
    // are not stored.
    int m_fontTableFont = -1;
    int m_fontCharset = 0;
    QString m_fontName;
    // An entry without a value is "auto". It still takes a place, because colours are referred to
    // by position.
    std::vector<std::optional<Color>> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
    QString m_attachmentName;
    // The file name read from the last attachment group; the next attachment character in the text
    // uses it up.
    QString m_pendingAttachment;
    // Hyperlink fields: the instruction being read, the link it named (for
    // the field's result that follows) and every link read.
    QString m_fieldInstruction;
    int m_pendingLink = -1;
    std::vector<QUrl> m_links;

    // The attributes of the last formatting asked for (tables do not change
    // once text has begun).
    mutable std::optional<std::array<int, 9>> m_cachedKey;
    mutable AttributeDictionary m_cachedAttributes;

    // Text bytes not yet decoded. They are gathered because one character may be spread over
    // several escapes: in code page 932, \'82\'a0 is the single character あ.
    QByteArray m_pendingBytes;
    QString m_text;
    struct Segment
    {
        // A segment runs from here to the start of the next one, or to the end of the text.
        qint64 start;
        AttributeDictionary attributes;
    };
    std::vector<Segment> m_segments;
    struct Paragraph
    {
        // Just past the paragraph's terminator, so the terminator carries the style as well.
        qint64 end;
        ParagraphStyle style;
    };
    std::vector<Paragraph> m_paragraphs;
    std::optional<ParagraphStyle> m_finalParagraph;
    QHash<QString, TextAttachmentPtr> m_attachments;
};

// The range is symmetric, leaving out the lowest int, so that a parameter can be negated or passed
// to std::abs without overflow.
int clampParameter(qint64 value)
{
    return int(std::clamp<qint64>(value, -2147483647, 2147483647));
}

// Walks the data and then builds the string. Returns null only when groups nest too deep; data
// that ends with groups still open gives the text read so far.
MutableAttributedStringPtr Parser::run()
{
    while (m_pos < m_data.size()) {
        const char c = m_data[m_pos];
        if (c == '{') {
            ++m_pos;
            // Waiting bytes belong to the state before the brace. Decoded later, they would get
            // the code page and attributes of another group.
            flushBytes();
            openGroup();
            if (m_skippedDepth > 0) {
                m_tooDeep = true;
                return nullptr;
            }
        } else if (c == '}') {
            ++m_pos;
            flushBytes();
            // Closing the outermost group restores the blank state saved before it, so the
            // paragraph format in force has to be noted first.
            if (m_stack.size() == 1 && m_skippedDepth == 0)
                m_finalParagraph = m_state.paragraph; // a last paragraph without \par
            closeGroup();
            if (m_stack.empty() && m_skippedDepth == 0)
                break; // the document's group is closed; what follows is not RTF
        } else if (c == '\\') {
            parseControl();
        } else if (c == '\r' || c == '\n' || c == '\0') {
            // Raw line breaks only wrap the file and are not text; paragraphs end with \par or an
            // escaped line break. They do not flush, so a character may continue on the next line.
            ++m_pos;
        } else {
            ++m_pos;
            appendBytes(c);
        }
    }
    flushBytes();
    // Text after the last terminator still forms a paragraph. If the text ended exactly with one,
    // nothing is added.
    if (m_paragraphs.empty() || m_paragraphs.back().end < m_text.size())
        m_paragraphs.push_back({m_text.size(), m_finalParagraph.value_or(m_state.paragraph)});

    auto result = create<MutableAttributedString>(m_text);
    result->beginEditing();
    // The segments go first because setAttributes hands over a run's whole dictionary; the
    // paragraph styles are then added to what is there.
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const qint64 start = m_segments[i].start;
        const qint64 end = i + 1 < m_segments.size() ? m_segments[i + 1].start : m_text.size();
        if (end > start && !m_segments[i].attributes.isEmpty())
            result->setAttributes(m_segments[i].attributes, Range(start, end - start));
    }
    qint64 start = 0;
    for (const Paragraph &paragraph : m_paragraphs) {
        if (paragraph.end > start)
            result->addAttribute(ParagraphStyleAttributeName, QVariant::fromValue(paragraph.style),
                                 Range(start, paragraph.end - start));
        start = paragraph.end;
    }
    result->endEditing();
    return result;
}

// The new group inherits the current formatting by keeping m_state as it is and saving a copy for
// closeGroup. Beyond the depth limit nothing is saved, just counted, which makes run() give up.
void Parser::openGroup()
{
    if (m_skippedDepth > 0 || int(m_stack.size()) >= RTFReader::MaximumGroupDepth) {
        ++m_skippedDepth;
        return;
    }
    m_stack.push_back(m_state);
    m_nextIsIgnorable = false;
}

int Parser::readHyperlinkInstruction()
{
    // HYPERLINK "address" (the address may also stand without quotes);
    // switches such as \l or \o that follow are not needed here.
    static const QRegularExpression hyperlink(
        QStringLiteral("^\\s*HYPERLINK\\s+(?:\"([^\"]*)\"|(\\S+))"));
    const QRegularExpressionMatch match = hyperlink.match(m_fieldInstruction);
    m_fieldInstruction.clear();
    if (!match.hasMatch() || int(m_links.size()) >= RTFReader::MaximumTableEntries)
        return -1;
    // Group 1 is the quoted address and group 2 the bare one; the one that took no part in the
    // match is empty.
    const QString address = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    // A link needs a scheme. HYPERLINK \l "mark" captures "\l" as the address, which has none, so
    // it gives no link.
    if (!url.isValid() || url.scheme().isEmpty())
        return -1;
    m_links.push_back(url);
    return int(m_links.size()) - 1;
}

// First finishes what the closing group was collecting, while m_state still tells its destination,
// and only then restores the state of the enclosing group. A closing brace without an opening one
// is ignored.
void Parser::closeGroup()
{
    if (m_skippedDepth > 0) {
        --m_skippedDepth;
        return;
    }
    if (m_stack.empty())
        return;
    if (m_state.destination == Destination::AttachmentName)
        m_pendingAttachment = m_attachmentName.trimmed();
    // The instruction ends with the group that began it (it may hold groups).
    if (m_state.destination == Destination::FieldInstruction &&
        m_stack.back().destination != Destination::FieldInstruction)
        m_pendingLink = readHyperlinkInstruction();
    // Stores a font entry whose name was not ended by a semicolon. The first definition of a
    // number wins; a later one is ignored.
    if (m_state.destination == Destination::FontTable && m_fontTableFont >= 0 &&
        !m_fontName.trimmed().isEmpty() && !m_fonts.contains(m_fontTableFont) &&
        m_fonts.size() < RTFReader::MaximumTableEntries)
        m_fonts.insert(m_fontTableFont, {m_fontName.trimmed(), m_fontCharset});
    const bool leavesFontEntry = m_state.destination == Destination::FontTable;
    m_state = m_stack.back();
    m_stack.pop_back();
    // The next entry starts with an empty name. A skipped group inside an entry, such as
    // \*\panose, has another destination and so leaves the name read so far alone.
    if (leavesFontEntry && m_state.destination == Destination::FontTable)
        m_fontName.clear();
    m_skipCharacters = 0;
}

// Handles one backslash sequence. A symbol is acted on here; a word is split into name and number
// for controlWord. The escapes that stand for bytes do not flush, so that multi-byte characters
// stay together, while those that add text directly flush first to keep the order.
void Parser::parseControl()
{
    ++m_pos; // the backslash
    if (m_pos >= m_data.size())
        return;
    const char c = m_data[m_pos];
    if (!std::isalpha(static_cast<unsigned char>(c))) {
        ++m_pos;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            appendBytes(c);
            return;
        case '\'': {
            // Two hexadecimal digits; a damaged escape is dropped.
            if (m_pos + 2 <= m_data.size()) {
                bool ok = false;
                const int value = m_data.mid(m_pos, 2).toInt(&ok, 16);
                m_pos += 2;
                if (ok)
                    appendBytes(char(value));
            } else {
                m_pos = m_data.size();
            }
            return;
        }
        case '*':
            m_nextIsIgnorable = true;
            return;
        case '~':
            flushBytes();
            appendText(QString(QChar(0x00A0)));
            return;
        case '-':
            flushBytes();
            appendText(QString(QChar(0x00AD)));
            return;
        case '_':
            flushBytes();
            appendText(QString(QChar(0x2011)));
            return;
        case '\n':
        case '\r':
            flushBytes();
            controlWord("par", false, 0);
            return;
        default:
            return; // an unknown symbol
        }
    }

    // A control word: up to 32 letters, an optional signed number of up to 10
    // digits, and an optional space that belongs to it.
    const qsizetype start = m_pos;
    while (m_pos < m_data.size() && m_pos - start < 32 &&
           std::isalpha(static_cast<unsigned char>(m_data[m_pos])))
        ++m_pos;
    const QByteArray word = m_data.mid(start, m_pos - start);
    while (m_pos < m_data.size() && std::isalpha(static_cast<unsigned char>(m_data[m_pos])))
        ++m_pos; // an overlong word: the rest of its letters are dropped
    bool hasParameter = false;
    qint64 parameter = 0;
    bool negative = false;
    // A hyphen is a sign only when a digit follows; otherwise it stays in the data as text.
    if (m_pos < m_data.size() && m_data[m_pos] == '-' && m_pos + 1 < m_data.size() &&
        std::isdigit(static_cast<unsigned char>(m_data[m_pos + 1]))) {
        negative = true;
        ++m_pos;
    }
    int digits = 0;
    while (m_pos < m_data.size() && std::isdigit(static_cast<unsigned char>(m_data[m_pos]))) {
        // Further digits are consumed but not counted. Ten digits give at most 9999999999, which
        // fits a qint64 and is brought into int range by clampParameter.
        if (digits < 10)
            parameter = parameter * 10 + (m_data[m_pos] - '0');
        ++digits;
        ++m_pos;
        hasParameter = true;
    }
    if (negative)
        parameter = -parameter;
    // Exactly one space belongs to the word: in "\b  x" the second one is text.
    if (m_pos < m_data.size() && m_data[m_pos] == ' ')
        ++m_pos;

    // Handled before anything else looks at the data, since the raw bytes may contain braces and
    // backslashes that would upset the group count.
    if (word == "bin") {
        // Binary data: skipped, as far as the data goes.
        m_pos = std::min<qint64>(m_data.size(), m_pos + std::max<qint64>(0, parameter));
        return;
    }
    if (word != "u" && word != "uc" && word != "'")
        flushBytes();
    controlWord(word, hasParameter, clampParameter(parameter));
}

// Works out the line height afresh from \sl and \slmult, so their order does not matter. \sl360
// alone gives a minimum of 18 points; a following \slmult1 clears that and sets a multiple of 360
// / 240 = 1.5. \sl-360 gives exactly 18 points, as both minimum and maximum.
void Parser::applyLineSpacing(State &state) const
{
    ParagraphStyle &style = state.paragraph;
    style.lineHeightMultiple = 0;
    style.minimumLineHeight = 0;
    style.maximumLineHeight = 0;
    const int space = state.spaceBetweenLines;
    if (space == 0 || space == 1000)
        return; // single spacing
    if (state.lineMultiple) {
        style.lineHeightMultiple = std::clamp(std::abs(space) / 240.0, 0.0, 100.0);
    } else if (space > 0) {
        style.minimumLineHeight = std::min(space / double(twipsPerPoint), 10000.0);
    } else {
        style.minimumLineHeight = style.maximumLineHeight =
            std::min(-double(space) / twipsPerPoint, 10000.0);
    }
}

// Tries the words in a fixed order: destinations first, then the font and colour tables, which
// take only their own words, and last text and formatting. Changes go to m_state, so they end with
// the group. A word found nowhere is ignored.
void Parser::controlWord(const QByteArray &word, bool hasParameter, int parameter)
{
    if (m_skippedDepth > 0)
        return; // inside groups nested beyond the limit
    State &s = m_state;
    const bool ignorable = m_nextIsIgnorable;
    m_nextIsIgnorable = false;
    // A switch without a number turns on: \b and \b1 set bold, \b0 clears it.
    const bool on = !hasParameter || parameter != 0;
    // Lengths in twips, kept to what a page can hold.
    const double points = std::clamp(parameter, -200000, 200000) / double(twipsPerPoint);

    // Destinations.
    static const QList<QByteArray> skipped = {
        "info",
        "stylesheet",
        "pict",
        "header",
        "footer",
        "headerl",
        "headerr",
        "headerf",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "annotation",
        "xe",
        "tc",
        "listtable",
        "listoverridetable",
        "revtbl",
        "rsidtbl",
        "generator",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "xmlnstbl",
        "object",
        "objdata",
        "filetbl",
        "private",
        "nonshppict",
        "shp",
        "shpinst",
        "mmathPr",
        "pgdsctbl",
        "comment",
        "author",
        "operator",
        "title",
        "subject",
        "keywords",
        "doccomm",
        "company",
        "template",
        "bkmkstart",
        "bkmkend",
        "atnid",
        "atnauthor",
        "fonttbl_alt",
        "falt",
        "panose",
        "pn",
    };
    // The destinations this reader knows are tested before the \* mark is, so {\*\fldinst ...} is
    // read although it is marked as optional.
    if (word == "fonttbl") {
        s.destination = Destination::FontTable;
        m_fontTableFont = -1;
        m_fontName.clear();
        return;
    }
    if (word == "colortbl") {
        s.destination = Destination::ColorTable;
        return;
    }
    // Forgets a link left from an earlier field, so that it cannot attach to this field's result.
    if (word == "field") {
        m_pendingLink = -1;
        return;
    }
    if (word == "fldinst") {
        s.destination = Destination::FieldInstruction;
        m_fieldInstruction.clear();
        return;
    }
    if (word == "fldrslt") {
        // The result shows the field's text and carries its link.
        s.link = m_pendingLink;
        m_pendingLink = -1;
        return;
    }
    if (word == "vrnattachment") {
        s.destination = Destination::AttachmentName;
        m_attachmentName.clear();
        return;
    }
    if (skipped.contains(word)) {
        s.destination = Destination::Skip;
        return;
    }
    if (ignorable) {
        // An optional destination this reader does not know.
        s.destination = Destination::Skip;
        return;
    }
    if (s.destination == Destination::Skip)
        return;

    if (s.destination == Destination::FontTable) {
        // Inside the table \f begins an entry instead of choosing a font. The name follows as
        // plain bytes, gathered by appendBytes.
        if (word == "f") {
            m_fontTableFont = parameter;
            m_fontCharset = 0;
            m_fontName.clear();
        } else if (word == "fcharset") {
            m_fontCharset = parameter;
        }
        return;
    }
    if (s.destination == Destination::ColorTable) {
        // A component marks the entry as a real colour; one without any becomes "auto" at its
        // semicolon.
        if (word == "red")
            m_red = std::clamp(parameter, 0, 255), m_colorSet = true;
        else if (word == "green")
            m_green = std::clamp(parameter, 0, 255), m_colorSet = true;
        else if (word == "blue")
            m_blue = std::clamp(parameter, 0, 255), m_colorSet = true;
        return;
    }

    if (word == "ansicpg") {
        m_documentCodePage = parameter;
    } else if (word == "mac") {
        m_documentCodePage = 10000;
    } else if (word == "pc") {
        m_documentCodePage = 437;
    } else if (word == "pca") {
        m_documentCodePage = 850;
    } else if (word == "deff") {
        m_defaultFont = parameter;
    } else if (word == "u") {
        flushBytes();
        const char16_t unit = char16_t(parameter < 0 ? parameter + 65536 : parameter);
        appendText(QString(QChar(unit)));
        m_skipCharacters = s.unicodeSkip;
    } else if (word == "uc") {
        s.unicodeSkip = std::clamp(parameter, 0, 16);
    } else if (word == "par" || word == "sect") {
        endParagraph(QStringLiteral("\n"));
    } else if (word == "line") {
        appendText(QString(QChar(LineSeparatorCharacter)));
    } else if (word == "page") {
        appendText(QString(QChar(0x000C)));
    } else if (word == "tab") {
        appendText(QStringLiteral("\t"));
    } else if (word == "cell") {
        // Tables are flattened: a cell ends with a tab and a row with a paragraph end, so a row of
        // a and b reads "a\tb\t\n".
        appendText(QStringLiteral("\t"));
    } else if (word == "row") {
        endParagraph(QStringLiteral("\n"));
    } else if (word == "emdash") {
        appendText(QString(QChar(0x2014)));
    } else if (word == "endash") {
        appendText(QString(QChar(0x2013)));
    } else if (word == "bullet") {
        appendText(QString(QChar(0x2022)));
    } else if (word == "lquote") {
        appendText(QString(QChar(0x2018)));
    } else if (word == "rquote") {
        appendText(QString(QChar(0x2019)));
    } else if (word == "ldblquote") {
        appendText(QString(QChar(0x201C)));
    } else if (word == "rdblquote") {
        appendText(QString(QChar(0x201D)));
    } else if (word == "emspace") {
        appendText(QString(QChar(0x2003)));
    } else if (word == "enspace") {
        appendText(QString(QChar(0x2002)));
    }
    // Character formatting.
    else if (word == "plain") {
        s.font = -1;
        s.halfPoints = 24;
        s.bold = s.italic = false;
        s.underline = s.strikethrough = UnderlineStyleNone;
        s.foreground = s.background = 0;
    } else if (word == "f") {
        s.font = parameter;
    } else if (word == "fs") {
        s.halfPoints = hasParameter ? std::clamp(parameter, 1, 3276) : 24;
    } else if (word == "b") {
        s.bold = on;
    } else if (word == "i") {
        s.italic = on;
    } else if (word == "ul") {
        s.underline = on ? UnderlineStyleSingle : UnderlineStyleNone;
    } else if (word == "ulnone") {
        s.underline = UnderlineStyleNone;
    } else if (word == "uld") {
        s.underline = on ? (UnderlineStyleSingle | UnderlinePatternDot) : UnderlineStyleNone;
    } else if (word == "uldash") {
        s.underline = on ? (UnderlineStyleSingle | UnderlinePatternDash) : UnderlineStyleNone;
    } else if (word == "uldashd") {
        s.underline = on ? (UnderlineStyleSingle | UnderlinePatternDashDot) : UnderlineStyleNone;
    } else if (word == "uldashdd") {
        s.underline = on ? (UnderlineStyleSingle | UnderlinePatternDashDotDot) : UnderlineStyleNone;
    } else if (word == "uldb") {
        s.underline = on ? UnderlineStyleDouble : UnderlineStyleNone;
    } else if (word == "ulth") {
        s.underline = on ? UnderlineStyleThick : UnderlineStyleNone;
    } else if (word == "ulw") {
        s.underline = on ? (UnderlineStyleSingle | UnderlineByWord) : UnderlineStyleNone;
    } else if (word == "strike") {
        s.strikethrough = on ? UnderlineStyleSingle : UnderlineStyleNone;
    } else if (word == "striked") {
        s.strikethrough = on ? UnderlineStyleDouble : UnderlineStyleNone;
    } else if (word == "cf") {
        s.foreground = std::max(0, parameter);
    } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
        s.background = std::max(0, parameter);
    }
    // Paragraph formatting.
    else if (word == "pard") {
        // Back to a fresh style, which also brings back the default tab stops. What \sl and the
        // tab words left behind has to go too, or it would leak into the next paragraph's format.
        s.paragraph = ParagraphStyle();
        s.paragraphHasTabs = false;
        s.nextTabType = TextTabType::LeftTab;
        s.spaceBetweenLines = 0;
        s.lineMultiple = false;
    } else if (word == "ql") {
        s.paragraph.alignment = TextAlignment::Left;
    } else if (word == "qr") {
        s.paragraph.alignment = TextAlignment::Right;
    } else if (word == "qc") {
        s.paragraph.alignment = TextAlignment::Center;
    } else if (word == "qj" || word == "qd") {
        s.paragraph.alignment = TextAlignment::Justified;
    } else if (word == "li") {
        // The first line's indent is kept relative to the others'.
        const double firstLineOffset = s.paragraph.firstLineHeadIndent - s.paragraph.headIndent;
        s.paragraph.headIndent = std::max(0.0, points);
        s.paragraph.firstLineHeadIndent = std::max(0.0, s.paragraph.headIndent + firstLineOffset);
    } else if (word == "fi") {
        s.paragraph.firstLineHeadIndent = std::max(0.0, s.paragraph.headIndent + points);
    } else if (word == "ri") {
        // A negative tail indent is measured back from the trailing edge, so \ri720 becomes -36.
        s.paragraph.tailIndent = -std::max(0.0, points);
    } else if (word == "sb") {
        s.paragraph.paragraphSpacingBefore = std::max(0.0, points);
    } else if (word == "sa") {
        s.paragraph.paragraphSpacing = std::max(0.0, points);
    } else if (word == "sl") {
        s.spaceBetweenLines = std::clamp(parameter, -200000, 200000);
        applyLineSpacing(s);
    } else if (word == "slmult") {
        s.lineMultiple = on;
        applyLineSpacing(s);
    } else if (word == "tqr") {
        s.nextTabType = TextTabType::RightTab;
    } else if (word == "tqc") {
        s.nextTabType = TextTabType::CenterTab;
    } else if (word == "tqdec") {
        s.nextTabType = TextTabType::DecimalTab;
    } else if (word == "tx" || word == "tb") {
        if (!s.paragraphHasTabs) {
            s.paragraph.tabStops.clear();
            s.paragraphHasTabs = true;
        }
        if (s.paragraph.tabStops.size() < RTFReader::MaximumTableEntries) {
            s.paragraph.tabStops.append(TextTab(s.nextTabType, std::max(0.0, points)));
            // Keeps the stops in ascending order however the document lists them; stops at the
            // same place stay in the order they came.
            std::stable_sort(
                s.paragraph.tabStops.begin(), s.paragraph.tabStops.end(),
                [](const TextTab &a, const TextTab &b) { return a.location < b.location; });
        }
        // An alignment word such as \tqr applies to the next stop only.
        s.nextTabType = TextTabType::LeftTab;
    } else if (word == "rtlpar") {
        s.paragraph.baseWritingDirection = WritingDirection::RightToLeft;
    } else if (word == "ltrpar") {
        s.paragraph.baseWritingDirection = WritingDirection::LeftToRight;
    }
}

// The code page for bytes in the current font, taken from its charset. A font missing from the
// table falls back to the document's code page.
int Parser::codePage() const
{
    const int font = m_state.font >= 0 ? m_state.font : m_defaultFont;
    const auto entry = m_fonts.constFind(font);
    if (entry == m_fonts.cend())
        return m_documentCodePage;
    return codePageOfCharset(entry->charset, m_documentCodePage);
}

// Sends one literal byte to the current destination. Text is only queued here, whereas table names
// and field instructions are taken as Latin-1 at once, with a limit on how long they may grow.
void Parser::appendBytes(char byte)
{
    if (m_skippedDepth > 0)
        return;
    if (m_skipCharacters > 0 && m_state.destination == Destination::Text) {
        --m_skipCharacters;
        return;
    }
    switch (m_state.destination) {
    case Destination::Skip:
        return;
    case Destination::FontTable:
        // The semicolon ends an entry. Attributes built before may rest on the old table, so the
        // cache is dropped.
        if (byte == ';') {
            m_cachedKey.reset();
            if (m_fontTableFont >= 0 && !m_fonts.contains(m_fontTableFont) &&
                m_fonts.size() < RTFReader::MaximumTableEntries)
                m_fonts.insert(m_fontTableFont, {m_fontName.trimmed(), m_fontCharset});
            m_fontName.clear();
            m_fontCharset = 0;
        } else if (m_fontName.size() < 256) {
            m_fontName += QChar::fromLatin1(byte);
        }
        return;
    case Destination::ColorTable:
        if (byte == ';') {
            m_cachedKey.reset();
            // In {\colortbl;\red255\green0\blue0;} the first semicolon stores "auto" as entry 0
            // and the second stores red as entry 1, the one \cf1 names.
            if (m_colors.size() < std::size_t(RTFReader::MaximumTableEntries)) {
                if (m_colorSet)
                    m_colors.push_back(
                        Color::deviceRGB(m_red / 255.0, m_green / 255.0, m_blue / 255.0));
                else
                    m_colors.push_back(std::nullopt); // "auto"
            }
            m_red = m_green = m_blue = 0;
            m_colorSet = false;
        }
        return;
    case Destination::AttachmentName:
        if (m_attachmentName.size() < 1024)
            m_attachmentName += QChar::fromLatin1(byte);
        return;
    case Destination::FieldInstruction:
        if (m_fieldInstruction.size() < MaximumFieldInstruction)
            m_fieldInstruction += QChar::fromLatin1(byte);
        return;
    case Destination::Text:
        // Control characters carry nothing in RTF text, except a tab.
        if ((static_cast<unsigned char>(byte) < 0x20 && byte != '\t') || byte == 0x7F)
            return;
        m_pendingBytes.append(byte);
        return;
    }
}

// Decodes the waiting bytes in one go with the font in force now, which is why callers do this
// before they change the state.
void Parser::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    const QByteArray bytes = m_pendingBytes;
    m_pendingBytes.clear();
    appendText(decode(bytes, codePage()));
}

// Builds the attributes for the current character formatting. Text arrives in many small pieces
// with the same formatting, so the last result is kept under a key of every State field used here;
// a new character property has to join the key, or stale attributes would be returned.
AttributeDictionary Parser::currentAttributes() const
{
    const State &s = m_state;
    const std::array<int, 9> key = {s.font,       s.halfPoints, s.bold,
                                    s.italic,     s.underline,  s.strikethrough,
                                    s.foreground, s.background, s.link};
    if (m_cachedKey == key)
        return m_cachedAttributes;
    AttributeDictionary attributes;
    const int fontIndex = s.font >= 0 ? s.font : m_defaultFont;
    const QString family = m_fonts.value(fontIndex).family;
    // If no font file can be matched, the text goes without a font attribute.
    if (auto font = fontFor(family, s.bold, s.italic, s.halfPoints / 2.0))
        attributes.insert(FontAttributeName, QVariant::fromValue(*font));
    auto color = [this](int index) -> std::optional<Color> {
        // Entry 0 and numbers outside the table give no colour attribute, just as "auto" entries
        // do.
        if (index <= 0 || index >= int(m_colors.size()))
            return std::nullopt;
        return m_colors[std::size_t(index)];
    };
    if (auto foreground = color(s.foreground))
        attributes.insert(ForegroundColorAttributeName, QVariant::fromValue(*foreground));
    if (auto background = color(s.background))
        attributes.insert(BackgroundColorAttributeName, QVariant::fromValue(*background));
    if (s.underline != UnderlineStyleNone)
        attributes.insert(UnderlineStyleAttributeName, s.underline);
    if (s.strikethrough != UnderlineStyleNone)
        attributes.insert(StrikethroughStyleAttributeName, s.strikethrough);
    if (s.link >= 0 && s.link < int(m_links.size()))
        attributes.insert(LinkAttributeName, m_links[std::size_t(s.link)]);
    m_cachedKey = key;
    m_cachedAttributes = attributes;
    return attributes;
}

// Sends decoded text to the current destination. In the document's text it also opens a new
// segment wherever the attributes change, so it is the one place where m_text and m_segments grow,
// and they stay in step.
void Parser::appendText(const QString &text)
{
    if (m_skippedDepth > 0)
        return;
    if (m_state.destination == Destination::AttachmentName) {
        if (m_attachmentName.size() < 1024)
            m_attachmentName += text;
        return;
    }
    if (m_state.destination == Destination::FieldInstruction) {
        if (m_fieldInstruction.size() < MaximumFieldInstruction)
            m_fieldInstruction += text;
        return;
    }
    if (m_state.destination != Destination::Text || text.isEmpty())
        return;
    const AttributeDictionary formatting = currentAttributes();
    for (QChar c : text) {
        // Control characters carry nothing, except tabs, paragraph ends and
        // page breaks (and a converter's substitute for a byte it cannot map
        // is one).
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\f') || c.unicode() == 0x7F)
            continue;
        AttributeDictionary attributes = formatting;
        if (c == QChar(AttachmentCharacter)) {
            // The name is used up even when no file is found, so it cannot pass to a later
            // attachment character. Data read without a folder loses its attachment characters
            // here.
            const QString name = m_pendingAttachment;
            m_pendingAttachment.clear();
            FileWrapperPtr file =
                m_folder && !name.isEmpty() ? m_folder->childNamed(name) : nullptr;
            if (!file || file->isSymbolicLink())
                continue; // an attachment whose file is not here (a link is no file of its own)
            // A name that occurs again shares one attachment object instead of wrapping the same
            // file twice.
            TextAttachmentPtr attachment = m_attachments.value(name);
            if (!attachment) {
                attachment = create<TextAttachment>(file);
                m_attachments.insert(name, attachment);
            }
            attributes.insert(AttachmentAttributeName, toVariant(attachment));
        }
        // Compared with the last segment only, so neighbouring pieces with equal attributes form a
        // single run.
        if (m_segments.empty() || m_segments.back().attributes != attributes)
            m_segments.push_back({m_text.size(), attributes});
        m_text += c;
    }
}

// The paragraph takes the format in force at its end, so a \qc halfway through centres all of it.
// The terminator is added first, so that the recorded end includes it.
void Parser::endParagraph(const QString &terminator)
{
    appendText(terminator);
    if (m_state.destination == Destination::Text)
        m_paragraphs.push_back({m_text.size(), m_state.paragraph});
}

} // namespace

// Without a folder there are no files to attach, so attachment characters are left out of the
// result.
MutableAttributedStringPtr RTFReader::read(const QByteArray &rtf, Error *error)
{
    return read(rtf, nullptr, error);
}

// The text is the regular file TXT.rtf; the folder goes along so that attachments can be found in
// it by name.
MutableAttributedStringPtr RTFReader::readRTFD(const FileWrapperPtr &folder, Error *error)
{
    const FileWrapperPtr text =
        folder && folder->isDirectory() ? folder->childNamed(QStringLiteral("TXT.rtf")) : nullptr;
    if (!text || !text->isRegularFile()) {
        setError(error, corruptFileError(QStringLiteral("The RTFD folder holds no text.")));
        return nullptr;
    }
    return read(text->regularFileContents(error), folder, error);
}

MutableAttributedStringPtr RTFReader::read(const QByteArray &rtf, const FileWrapperPtr &folder,
                                           Error *error)
{
    // White space before the opening brace is allowed and cut off, so the parser starts at the
    // document's own group.
    qsizetype start = 0;
    while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start])))
        ++start;
    if (!rtf.mid(start, 5).startsWith("{\\rtf")) {
        setError(error, corruptFileError(QStringLiteral("The data is not RTF.")));
        return nullptr;
    }
    // A local copy, because the parser keeps only a reference and the array has to live until
    // run() is done.
    const QByteArray data = rtf.mid(start);
    Parser parser(data, folder);
    MutableAttributedStringPtr text = parser.run();
    if (parser.nestsTooDeep()) {
        // Whatever lies deeper would be lost: the text is refused whole
        // rather than read without it.
        setError(error, corruptFileError(
                            QStringLiteral("The RTF text nests its groups more than %1 levels "
                                           "deep, the most that can be read.")
                                .arg(MaximumGroupDepth)));
        return nullptr;
    }
    // Success resets the caller's error, so one left from an earlier call is not mistaken for a
    // failure of this one.
    setError(error, Error());
    return text;
}

} // namespace platform
