#pragma once

#include "TextTab.h"

#include <QList>
#include <QMetaType>
#include <QVariantMap>

namespace platform {

// Alignment of the lines of a paragraph; the numbers are stored in archives.
enum class TextAlignment : int {
    Left = 0,
    Right = 1,
    Center = 2,
    Justified = 3,
    Natural = 4, // left in left-to-right paragraphs, right in right-to-left ones
};

enum class LineBreakMode : int {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};

enum class WritingDirection : int {
    Natural = -1, // from the paragraph's first strong character (Unicode rules P2, P3)
    LeftToRight = 0,
    RightToLeft = 1,
};

// How a paragraph is set: a value (compared by value, so equal styles on
// neighbouring runs merge). Lengths are in points.
//
// Indents: the first line starts at firstLineHeadIndent, other lines at
// headIndent, both from the line fragment's leading edge. A positive
// tailIndent is the line's end measured from the leading edge; zero or a
// negative one is measured back from the trailing edge.
//
// Line height: the natural height of a line (its tallest font's ascender minus
// descender plus leading) is multiplied by lineHeightMultiple when that is
// positive, then held between minimumLineHeight and maximumLineHeight (0: no
// bound). lineSpacing is added below every line, paragraphSpacingBefore above
// the first line and paragraphSpacing below the last.
struct ParagraphStyle
{
    TextAlignment alignment = TextAlignment::Natural;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    double tailIndent = 0;
    QList<TextTab> tabStops = defaultTabStops();
    double defaultTabInterval = 0; // beyond the last stop; 0 means every 28 pt
    LineBreakMode lineBreakMode = LineBreakMode::ByWordWrapping;
    double lineHeightMultiple = 0;
    double maximumLineHeight = 0;
    double minimumLineHeight = 0;
    double lineSpacing = 0;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    WritingDirection baseWritingDirection = WritingDirection::Natural;
    float hyphenationFactor = 0; // 0: the layout manager's factor applies

    // Twelve left tabs every 28 points.
    static QList<TextTab> defaultTabStops();
    static const ParagraphStyle &defaultParagraphStyle();

    friend bool operator==(const ParagraphStyle &, const ParagraphStyle &) = default;

    // Keys named as the fields; tab stops as a list of TextTab property lists.
    // Missing keys keep their defaults; a value of the wrong type or out of
    // range makes ok false.
    QVariantMap toPropertyList() const;
    static ParagraphStyle fromPropertyList(const QVariantMap &plist, bool *ok = nullptr);
};

} // namespace platform

Q_DECLARE_METATYPE(platform::ParagraphStyle)
