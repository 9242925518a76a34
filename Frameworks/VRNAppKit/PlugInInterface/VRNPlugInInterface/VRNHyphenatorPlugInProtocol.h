#pragma once

#include "Runtime/IndexSet.h"
#include "Text/Hyphenation.h"

#include <QString>
#include <QStringList>

// What the hyphenation plug-in's principal class answers as a class, beside
// the plug-in protocol: the text system's hyphenator interface. The text
// system is never linked against the plug-in: it looks the class up by its
// name, "VRNHyphenatorPlugIn" (platform::hyphenatorPlugIn()), and takes this
// interface from it as platform::HyphenatorPlugInInterface. Without the class
// it breaks lines without dictionary hyphenation.
//
// Locale identifiers are strings such as "de", "de_DE" or "de-DE"; a null or
// empty one stands for none. hyphenate() answers the allowed break positions
// of one word: an index i allows a hyphen after the first i characters (UTF-16
// code units). A word not longer than minWordLength gets none. A non-empty
// locale is selected first, as setCurrentLocaleIdentifier() does; otherwise
// the current one is used. Positions from a dictionary's patterns leave at
// least maxLeadingChars characters before the break and minTrailingChars after
// it (trailing full stops not counted); positions from an exception list are
// given as listed. setCurrentLocaleIdentifier() chooses the dictionary for the
// following words, typically once per paragraph: the one loaded for exactly
// that identifier, else the one of its language's standard region; none when
// neither is loaded.
class VRNHyphenatorPlugInProtocol : public platform::HyphenatorPlugInInterface
{
};

// What the hyphenation plug-in's instance answers beside the plug-in protocol.
class VRNHyphenatorPlugInInstanceProtocol
{
public:
    virtual ~VRNHyphenatorPlugInInstanceProtocol() = default;

    // The locale identifiers of every loaded dictionary, in no defined order.
    virtual QStringList availableHyphenationLocaleIdentifiers() const { return {}; }
};
