// The orientation remover for placed images of older documents: whatever the
// bytes (JPEG with EXIF or XMP segments, TIFF, PNG with eXIf or XMP text
// chunks), it reads and writes only inside the data, never changes its
// length, and leaves data of other formats as it was.
#include "DocumentSystem/VRNMediaProxyLegacySupport/VRNMediaProxyLegacySupport.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    QByteArray data = input;
    const bool removed = VRNMediaProxyLegacySupport::removeOrientation(data);
    if (data.size() != input.size())
        std::abort();
    if (!removed && data != input)
        std::abort(); // nothing reported, nothing may change
    // Once more over its own output: still in bounds.
    VRNMediaProxyLegacySupport::removeOrientation(data);
    return 0;
}
