// Binary property lists: whatever the bytes, reading gives a value or an
// error, and a value that was read writes back and reads back equal. The
// index the keyed unarchiver reads through opens the same bytes or refuses
// them, and every object of an index that opened reads within its data.
#include "Foundation/BinaryPropertyListIndex.h"
#include "Foundation/PropertyList.h"
#include "Runtime/Error.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    QByteArray data("bplist00");
    // The header is given, so the fuzzer spends its time on what follows.
    data.append(reinterpret_cast<const char *>(bytes), qsizetype(size));
    platform::propertylist::BinaryPropertyListIndex index;
    QString reason;
    if (index.open(data, &reason)) {
        using Kind = platform::propertylist::BinaryPropertyListIndex::Kind;
        for (quint64 object = 0; object < index.objectCount(); ++object) {
            if (!index.isContainer(object)) {
                const QVariant scalar = index.scalar(object);
                if (!scalar.isValid())
                    std::abort();
                continue;
            }
            const bool dictionary = index.kind(object) == Kind::Dictionary;
            const quint64 count = index.count(object);
            for (quint64 i = 0; i < (dictionary ? 2 * count : count); ++i) {
                const quint64 target = index.reference(object, i);
                if (target >= index.objectCount())
                    std::abort();
                if (dictionary && i < count)
                    index.stringEquals(target, QStringLiteral("$class"));
            }
        }
    } else if (reason.isEmpty()) {
        std::fprintf(stderr, "the index refused the data without a reason\n");
        std::abort();
    }
    platform::Error error;
    const QVariant value = platform::PropertyList::read(data, nullptr, &error);
    if (!value.isValid()) {
        if (error.code() != platform::PropertyListReadCorruptError) {
            std::fprintf(stderr, "reading failed without its error\n");
            std::abort();
        }
        return 0;
    }
    const QByteArray written =
        platform::PropertyList::write(value, platform::PropertyListFormat::Binary, &error);
    // Floating-point NaNs compare unequal to themselves, so equality is
    // checked on what is written, which is exact.
    const QVariant again = platform::PropertyList::read(written);
    if (written.isEmpty() || !again.isValid() ||
        platform::PropertyList::write(again, platform::PropertyListFormat::Binary) != written) {
        std::fprintf(stderr, "what was read does not write back and read back the same: %s\n",
                     qPrintable(error.localizedFailureReason()));
        std::abort();
    }
    return 0;
}
