// Document archives of the document's text: storages with styled runs, text
// fields (nested ones too) and attachments, archives of older versions whose
// page-number fields are repaired, read by the model's unarchiver with the
// document's allowed classes: whatever the bytes, decoding gives a storage
// or an error, walking its fields ends, and what it gives saves and opens
// again.
#include "DocumentArchiveFuzzing.h"

#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Runtime/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    documentfuzzing::registerTextClasses();
    // What every reader of a storage does after loading: field lookups and
    // the selection rule over the whole text.
    {
        const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));
        platform::Error error;
        const auto storage = std::dynamic_pointer_cast<VRNTextStorage>(
            VRNKeyedUnarchiver::unarchiveObjectWithData(data, platform::create<KPLData>(), &error));
        if (storage) {
            const qint64 length = std::min<qint64>(storage->length(), 4096);
            for (qint64 index = 0; index < length; ++index) {
                storage->leadingTextFieldAttachmentForCharIndex(index, nullptr);
                storage->selectionRangeForProposedRange(platform::Range(index, 0),
                                                        platform::Range(0, 0));
                storage->allowsLineBreakBeforeCharacterAtIndex(index);
            }
        }
    }
    return documentfuzzing::decodeDocumentArchive(bytes, size);
}
