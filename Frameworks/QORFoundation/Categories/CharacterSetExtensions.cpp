/*
 * Builds three sets out of CharacterSet on first call and keeps them for the rest of the run.
 */
#include "Categories/CharacterSetExtensions.h"

namespace QORFoundation {

const CharacterSet &attachmentCharacterSet()
{
    static const CharacterSet set = CharacterSet::fromString(QString(QChar(0xFFFC)));
    return set;
}

const CharacterSet &wordBoundariesCharacterSet()
{
    // Surrogate halves are no letters, so characters beyond U+FFFF count as boundaries.
    static const CharacterSet set = CharacterSet::alphanumerics().inverted();
    return set;
}

const CharacterSet &controlAndAttachmentCharacterSet()
{
    static const CharacterSet set =
        CharacterSet::controlCharacters().united(attachmentCharacterSet());
    return set;
}

} // namespace QORFoundation
