#pragma once

#include "Foundation/FileWrapper.h"
#include "MutableAttributedString.h"

#include <QByteArray>

namespace platform {

class Error;

// Reads Rich Text Format into an attributed string: the text (with \u and \'hh
// escapes in the document's or the font's code page), fonts by family with
// bold and italic, sizes, colours (foreground and background), underline and
// strikethrough, and per paragraph the alignment, indents, tab stops and
// spacing. Destinations it does not know are skipped, as are the contents of
// the document's info, style sheet, pictures, headers and footers.
//
// RTF is outside input: every read is bounded by the data, numbers are
// clamped to their meaningful ranges and tables to MaximumTableEntries.
// Damaged RTF is read as far as it goes; what is not RTF at all gives null and
// an error, and so does RTF whose groups nest deeper than MaximumGroupDepth
// (the error names the limit), since what lies deeper would be lost.
//
// Attachments: the attachment character (U+FFFC) preceded by the destination
// {\*\vrnattachment <file name>} becomes a TextAttachment of that file of the
// RTFD folder. Without the folder, or without that file, the character is
// left out.
class RTFReader
{
public:
    static constexpr int MaximumGroupDepth = 256;
    static constexpr int MaximumTableEntries = 4096;

    static MutableAttributedStringPtr read(const QByteArray &rtf, Error *error = nullptr);
    // An RTFD folder: "TXT.rtf" and the files of its attachments.
    static MutableAttributedStringPtr readRTFD(const FileWrapperPtr &folder,
                                               Error *error = nullptr);

private:
    static MutableAttributedStringPtr read(const QByteArray &rtf, const FileWrapperPtr &folder,
                                           Error *error);
};

} // namespace platform
