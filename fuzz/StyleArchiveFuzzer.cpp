// Document archives of styles and colours (every style kind, gradations,
// spot colours, their managers), read by the model's unarchiver with the
// document's allowed classes, once for a document and once through the
// default path that reads the default-styles file: whatever the bytes,
// decoding gives an object graph or an error, frees what it made, and what
// it gives saves and opens again.
#include "DocumentArchiveFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    documentfuzzing::decodeDocumentArchive(bytes, size);
    return documentfuzzing::decodeDefaultArchive(bytes, size);
}
