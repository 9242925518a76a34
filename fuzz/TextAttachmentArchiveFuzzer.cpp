// Document archives of text attachments and their cells (a registered cell
// class with a state of its own, unknown cells, files and folders), live-link
// attachments, the text that holds them and the attachment and text-field
// styles, read by the model's unarchiver with the document's allowed classes
// and the text classes: whatever the bytes, decoding gives an object graph or
// an error, frees what it made, and what it gives saves and opens again.
#include "DocumentArchiveFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    documentfuzzing::registerTextClasses();
    return documentfuzzing::decodeDocumentArchive(bytes, size);
}
