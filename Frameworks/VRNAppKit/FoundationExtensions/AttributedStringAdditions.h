#pragma once

#include "Geometry/Rect.h"
#include "Runtime/Range.h"
#include "Text/MutableAttributedString.h"

#include <QList>
#include <QMap>
#include <QUrl>

#include <optional>

namespace platform {
class Color;
class Font;
} // namespace platform

namespace VRNAppKit {

// Alignment values of one-line drawing: 1 right, 2 centre, anything else left.

// The 25 standard attribute names, each mapped to the name of its constant.
const QMap<QString, QString> &attributeNameDictionary();

// The display name of an attribute ("%1.%2" of the constant's name and the
// hint, or the constant's name, looked up in the string table
// "TextAttributeNames" of this framework; a key the table lacks comes back
// as itself). None for a name the dictionary does not hold; a subclass's
// text storage passes a dictionary of its own.
std::optional<QString> humanReadableAttributeNameForName(
    const QString &name, const QString &subAttributeHint,
    const QMap<QString, QString> &dictionary = attributeNameDictionary());

// Draws the text on one line in rect (user space of the current graphics
// context, y up), cut with an ellipsis when it does not fit (the first line
// of a longer text, then "…"). Nothing without a current context.
void drawInRectangle(const platform::AttributedString &text, const platform::Rect &rect,
                     int alignment, bool verticallyCentered);

// The text with a link to url over all of it, blue and underlined (added to
// what is there). The text must not be empty and url must be valid
// (assertion failures otherwise).
std::shared_ptr<platform::AttributedString>
hyperlinkFromString(const platform::AttributedString *text, const QUrl &url);

// The first index in ranges (each widened to at least one character and
// clipped to the text) at which the attachment attribute holds that very
// object; Range::NotFound when none.
qint64 characterIndexOfAttachment(const platform::AttributedString &text,
                                  const platform::ObjectPtr &attachment,
                                  const QList<platform::Range> &ranges);

// Appends string with exactly these attributes (none: no attributes).
void appendStringWithAttributes(platform::MutableAttributedString &text, const QString &string,
                                const platform::AttributeDictionary *attributes);
void removeAttributes(platform::MutableAttributedString &text, const QStringList &names,
                      const platform::Range &range);
// Links every URL-like word ("://" inside, or starting with "www.", "ftp.",
// "gopher.", "mailto:"), underlined and in color when given.
void detectURLs(platform::MutableAttributedString &text, const platform::Color *color);

} // namespace VRNAppKit
