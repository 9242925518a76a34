#pragma once

// What the files of TextView share: the caret's blink timer and the helpers
// that find line and paragraph ends and grapheme boundaries.

#include "Graphics/Color.h"
#include "TextView.h"

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <cstdint>

namespace platform {

struct TextView::Blinker
{
    QTimer timer;
};

// An undo step of the view: the range now holding what undo takes out, and
// the text it puts back; a run of typing grows one record.
struct TextView::EditRecord
{
    Range range;
    AttributedStringPtr old;
    EditKind kind = EditKind::Other;
    double lastTime = 0;
    // The undo manager's coalescing boundaries when the step was made.
    quint64 boundaries = 0;
};

// The font-trait items of the menus (Bold, Italic, Underline): what the
// selection's first character (the typing attributes at an insertion point)
// shows, and a run's attributes with the trait added or taken away.
AttributeDictionary selectionAttributes(const TextView &view);
bool selectionHasFontTrait(const TextView &view, std::uint32_t trait);
bool selectionIsUnderlined(const TextView &view);
AttributeDictionary withFontTrait(const AttributeDictionary &attributes, std::uint32_t trait,
                                  bool add);
AttributeDictionary withUnderline(const AttributeDictionary &attributes, bool add);

inline bool isParagraphEnd(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(ParagraphSeparatorCharacter);
}

inline bool isLineEnd(QChar c)
{
    return isParagraphEnd(c) || c == QChar(LineSeparatorCharacter) || c == u'\f';
}

// The grapheme boundary after (or before) index. Only the text around index
// is looked at (the whole text when a cluster reaches past that stretch), so
// a key press costs the same in a long text as in a short one.
inline qint64 graphemeBoundary(const QString &text, qint64 index, bool forward)
{
    if (forward && index >= text.size())
        return text.size();
    if (!forward && index <= 0)
        return 0;
    constexpr qint64 Reach = 128;
    const qint64 start = std::max<qint64>(0, index - Reach);
    const qint64 end = std::min<qint64>(text.size(), index + Reach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + start,
                               qsizetype(end - start));
    finder.setPosition(qsizetype(index - start));
    const qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    const qint64 found = next < 0 ? (forward ? end : start) : start + next;
    if ((found == end && end < text.size()) || (found == start && start > 0)) {
        QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
        whole.setPosition(qsizetype(index));
        const qsizetype answer = forward ? whole.toNextBoundary() : whole.toPreviousBoundary();
        if (answer < 0)
            return forward ? text.size() : 0;
        return answer;
    }
    return found;
}

inline Color selectionColor(bool active)
{
    return active ? Color::deviceRGB(0.70, 0.83, 1.0) : Color::deviceGray(0.86);
}

} // namespace platform
