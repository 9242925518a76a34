#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace platform {

// The text encodings the system knows, in two numberings: the core encoding
// identifiers (families in the high bits, as 0x0100 for Unicode) and the
// string encodings that strings and menus carry. Conversions go through ICU;
// an encoding that ICU cannot convert counts as unavailable.
class StringEncodings
{
public:
    static constexpr std::uint32_t InvalidId = 0xFFFFFFFFu;
    // The Unicode family as a classic encoding.
    static constexpr std::uint32_t UnicodeFamily = 0x0100u;

    // Core encoding identifiers of the encodings available here, in table
    // order (not sorted).
    static QList<std::uint32_t> availableCoreEncodings();

    // The string encoding of a core encoding; InvalidId for one that is
    // unknown or not available here.
    static std::uint32_t stringEncodingFromCore(std::uint32_t coreEncoding);
    // The core encoding of a string encoding; InvalidId when unknown.
    static std::uint32_t coreEncodingFromStringEncoding(std::uint32_t stringEncoding);

    // The classic single-script encoding closest to a core encoding:
    // UnicodeFamily for the Unicode encodings, 0 (Western) for an unknown one.
    static std::uint32_t mostCompatibleClassicEncoding(std::uint32_t coreEncoding);

    // The name shown to users ("Unicode (UTF-8)"); empty for an unknown or
    // unavailable string encoding.
    static QString localizedName(std::uint32_t stringEncoding);
    // The ICU converter name of a string encoding; empty when unavailable.
    static QString converterName(std::uint32_t stringEncoding);

    // The string encoding of the process's C strings (from the locale's
    // character set; UTF-8 when that is unknown).
    static std::uint32_t defaultCStringEncoding();
};

} // namespace platform
