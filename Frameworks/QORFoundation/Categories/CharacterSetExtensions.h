#pragma once

#include "Categories/CharacterSet.h"

namespace QORFoundation {

// The attachment character of rich text, U+FFFC.
const CharacterSet &attachmentCharacterSet();
// Everything that is not a letter, digit or mark: what ends a word.
const CharacterSet &wordBoundariesCharacterSet();
// Control and format characters and U+FFFC.
const CharacterSet &controlAndAttachmentCharacterSet();

} // namespace QORFoundation
