// RTF read from outside bytes (pasted rich text, RTFD folders): whatever the
// data, a read ends, gives null with an error or text whose attributes cover
// it, and what it gives is written out as RTF that reads again.
#include "Runtime/Error.h"
#include "Text/MutableAttributedString.h"
#include "Text/RTFReader.h"
#include "Text/RTFWriter.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    platform::Error error;
    const auto text = platform::RTFReader::read(input, &error);
    if (!text) {
        if (error.isNull())
            std::abort();
        return 0;
    }
    const qint64 length = text->length();
    if (length != text->string().size())
        std::abort();
    // Every character has its attributes: walking the runs reaches the end.
    for (qint64 at = 0; at < length;) {
        platform::Range run;
        text->attributesAtIndex(at, &run);
        if (run.location > at || run.max() <= at)
            std::abort();
        at = run.max();
    }
    const QByteArray written = platform::RTFWriter::write(*text, platform::Range(0, length));
    if (!platform::RTFReader::read(written))
        std::abort();
    return 0;
}
