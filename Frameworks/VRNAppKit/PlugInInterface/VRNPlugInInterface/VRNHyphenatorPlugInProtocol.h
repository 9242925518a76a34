#pragma once

#include "Runtime/IndexSet.h"

#include <QString>
#include <QStringList>

// What the hyphenation plug-in's principal class answers as a class, beside
// the plug-in protocol. The text system is never linked against the plug-in:
// it looks the class up by its name, "VRNHyphenatorPlugIn"
// (platform::Class::named), and takes this interface from it with
// classSide<VRNHyphenatorPlugInProtocol>(). Without the class it breaks lines
// without dictionary hyphenation.
//
// Locale identifiers are strings such as "de", "de_DE" or "de-DE"; a null or
// empty one stands for none. Calls come from the thread that lays out text.
class VRNHyphenatorPlugInProtocol
{
public:
    virtual ~VRNHyphenatorPlugInProtocol() = default;

    // The allowed break positions of one word. An index i allows a hyphen
    // after the first i characters (UTF-16 code units) of the word. A word not
    // longer than minWordLength gets none. A non-empty locale is selected first,
    // as setCurrentLocaleIdentifier() does; otherwise the current one is used.
    // Positions from a dictionary's patterns leave at least maxLeadingChars
    // characters before the break and minTrailingChars after it (trailing full
    // stops not counted); positions from an exception list are given as listed.
    virtual platform::IndexSet hyphenate(const QString &word, const QString &locale,
                                         qint16 maxLeadingChars, qint16 minTrailingChars,
                                         qint16 minWordLength) = 0;

    // Chooses the dictionary for the following words, typically once per
    // paragraph: the one loaded for exactly that identifier, else the one of its
    // language's standard region; none when neither is loaded.
    virtual void setCurrentLocaleIdentifier(const QString &identifier) = 0;
};

// What the hyphenation plug-in's instance answers beside the plug-in protocol.
class VRNHyphenatorPlugInInstanceProtocol
{
public:
    virtual ~VRNHyphenatorPlugInInstanceProtocol() = default;

    // The locale identifiers of every loaded dictionary, in no defined order.
    virtual QStringList availableHyphenationLocaleIdentifiers() const { return {}; }
};
