// Document archives of model roots (document settings, style managers,
// layers, content types), read by the model's unarchiver with the document's
// allowed classes: whatever the bytes, decoding gives an object graph or an
// error, frees what it made, and what it gives saves and opens again.
#include "DocumentArchiveFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    return documentfuzzing::decodeDocumentArchive(bytes, size);
}
