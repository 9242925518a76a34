#pragma once

#include "AttributedString.h"
#include "Foundation/FileWrapper.h"

#include <QByteArray>

namespace platform {

// Writes an attributed string as Rich Text Format (RTF 1.x, ASCII only:
// characters outside ASCII as \u escapes with "?" for readers that lack them):
// fonts by family with bold and italic, sizes, foreground and background
// colours, underline and strikethrough, and per paragraph the alignment,
// indents, tab stops and spacing that RTFReader reads back.
//
// An attachment character is written after the destination
// {\*\vrnattachment <file name>}, which other readers skip; writeRTFD() puts
// the attachments' files beside the text in an RTFD folder.
class RTFWriter
{
public:
    // The range must lie inside the string (RangeException otherwise).
    static QByteArray write(const AttributedString &string, const Range &range);
    // A folder with "TXT.rtf" and each attachment's file (names made unique).
    static FileWrapperPtr writeRTFD(const AttributedString &string, const Range &range);

private:
    static QByteArray write(const AttributedString &string, const Range &range,
                            const FileWrapperPtr &folder);
};

} // namespace platform
