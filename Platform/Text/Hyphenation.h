#pragma once

#include "Runtime/IndexSet.h"

#include <QString>

namespace platform {

// What a hyphenation plug-in's principal class answers as a class (its class
// side, set with Class::setClassSide when the plug-in registers). The text
// system finds the class by name, hyphenatorPlugInClassName(), for every
// paragraph it lays out, so a plug-in loaded later is used from the next
// paragraph on.
class HyphenatorPlugInInterface
{
public:
    virtual ~HyphenatorPlugInInterface() = default;

    // Positions after which the word may be broken (i: between characters
    // i - 1 and i, in UTF-16 units of word). locale empty: the current one.
    virtual IndexSet hyphenate(const QString &word, const QString &locale, qint16 maxLeadingChars,
                               qint16 minTrailingChars, qint16 minWordLength) = 0;
    // The language of the paragraphs that follow; empty for none.
    virtual void setCurrentLocaleIdentifier(const QString &localeIdentifier) = 0;
};

// "VRNHyphenatorPlugIn".
const QString &hyphenatorPlugInClassName();
// The plug-in's class side, or null when no such class is registered.
HyphenatorPlugInInterface *hyphenatorPlugIn();

} // namespace platform
