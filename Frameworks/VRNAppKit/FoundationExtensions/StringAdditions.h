#pragma once

#include "Geometry/Rect.h"
#include "Text/AttributedString.h"

#include <QString>
#include <QStringList>

namespace platform {
class Color;
class Font;
} // namespace platform

namespace VRNAppKit {

// Modifier flags of key equivalents (the platform's bits).
enum KeyEquivalentModifier : quint64 {
    KeyEquivalentShiftModifier = 1ull << 17,
    KeyEquivalentControlModifier = 1ull << 18,
    KeyEquivalentOptionModifier = 1ull << 19,
    KeyEquivalentCommandModifier = 1ull << 20,
};

// The signs of the modifiers present (command ⌘, option ⌥, control ^,
// shift ⇧, in that order) followed by the key.
QString stringForKeyEquivalent(const QString &keyEquivalent, quint64 modifierMask);

// A name for a copy of name that is not in names: the trimmed name plus " "
// and the localized copy word (unless it holds the word already), made
// unique with a counter.
QString uniqueCopyStringWithString(const QString &name, const QStringList &names);

// One-line drawing of a plain string (see drawInRectangle).
void drawWithFontAttributes(const QString &string, const platform::AttributeDictionary &attributes,
                            int alignment, bool verticallyCenter, const platform::Rect &rect);
void drawWithFont(const QString &string, const platform::Font *font, const platform::Color *color,
                  int alignment, bool verticallyCenter, const platform::Rect &rect);

} // namespace VRNAppKit
