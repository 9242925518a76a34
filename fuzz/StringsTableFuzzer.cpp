// String tables: any bytes give a table or an error message, never more.
#include "Foundation/StringsTable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
    QString error;
    const auto table = platform::StringsTable::parse(data, &error);
    if (!table && error.isEmpty()) {
        std::fprintf(stderr, "parsing failed without a message\n");
        std::abort();
    }
    return 0;
}
