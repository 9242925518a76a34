#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The names of the text attributes that the text system understands. Each
// constant's value is its own name. Values carried by the runs:
extern const QString FontAttributeName;                // Font
extern const QString ParagraphStyleAttributeName;      // ParagraphStyle
extern const QString ForegroundColorAttributeName;     // Color (black when absent)
extern const QString UnderlineStyleAttributeName;      // int: UnderlineStyle bits
extern const QString SuperscriptAttributeName;         // int: levels up (negative: down)
extern const QString BackgroundColorAttributeName;     // Color
extern const QString AttachmentAttributeName;          // TextAttachment on U+FFFC
extern const QString LigatureAttributeName;            // int: 0 none, 1 standard, 2 all
extern const QString BaselineOffsetAttributeName;      // double, points up
extern const QString KernAttributeName;                // double, points added after each glyph
extern const QString LinkAttributeName;                // QUrl or string
extern const QString StrokeWidthAttributeName;         // double, percent of the font size
extern const QString StrokeColorAttributeName;         // Color
extern const QString UnderlineColorAttributeName;      // Color
extern const QString StrikethroughStyleAttributeName;  // int: UnderlineStyle bits
extern const QString StrikethroughColorAttributeName;  // Color
extern const QString ShadowAttributeName;              // Shadow
extern const QString ObliquenessAttributeName;         // double, skew
extern const QString ExpansionAttributeName;           // double, log of the horizontal scale
extern const QString CursorAttributeName;              // cursor shape (int)
extern const QString ToolTipAttributeName;             // string
extern const QString CharacterShapeAttributeName;      // int
extern const QString GlyphInfoAttributeName;           // glyph name or id
extern const QString WritingDirectionAttributeName;    // list of ints (embedding/override)
extern const QString MarkedClauseSegmentAttributeName; // int

// The language of the text (a locale identifier such as "en_US" or "de"),
// which hyphenation follows; where it is absent the user's locale applies.
extern const QString LanguageAttributeName; // string

// The 25 names above, in that order (the language not included).
const QStringList &standardTextAttributeNames();

// Underline and strikethrough styles: a line style, optionally combined with
// a pattern and the by-word flag.
enum UnderlineStyle : int {
    UnderlineStyleNone = 0x00,
    UnderlineStyleSingle = 0x01,
    UnderlineStyleThick = 0x02,
    UnderlineStyleDouble = 0x09,
    UnderlinePatternSolid = 0x0000,
    UnderlinePatternDot = 0x0100,
    UnderlinePatternDash = 0x0200,
    UnderlinePatternDashDot = 0x0300,
    UnderlinePatternDashDotDot = 0x0400,
    UnderlineByWord = 0x8000,
};

// Characters with a meaning of their own in text.
inline constexpr char16_t AttachmentCharacter = 0xFFFC;
inline constexpr char16_t LineSeparatorCharacter = 0x2028;
inline constexpr char16_t ParagraphSeparatorCharacter = 0x2029;

} // namespace platform
