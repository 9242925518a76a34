#pragma once

#include "Runtime/Range.h"

#include <QString>

namespace platform {

// The orthography of a text as the text checker finds it: the script most
// of its letters are written in and the language most of its words belong
// to. The check reads the text alone (its letters and its common words),
// never the user's locale, so a text gets the same answer under any locale.
struct Orthography
{
    // "Latn", "Cyrl", "Grek", ...; "Zyyy" for a text without letters.
    QString dominantScript = QStringLiteral("Zyyy");
    // An ISO 639 language code ("en", "de", ...), or "und" when the text
    // does not tell.
    QString dominantLanguage = QStringLiteral("und");

    // The orthography of the range of text (the whole text when the range
    // is NotFound); a range beyond the text is cut to it.
    static Orthography checkString(const QString &text, Range range = Range(Range::NotFound, 0));
};

} // namespace platform
