// The reader of a picture editor's paths in layered pictures and TIFF files:
// whatever the bytes, it gives paths or none, reads only what the file
// holds, and every path it gives has finite points.
#include "MediaSystem/PSImageResourceHandler/PSImageResourceHandler.h"

#include <QBuffer>

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), qsizetype(size));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const auto check = [](const platform::BezierPath &path) {
        for (const platform::Point &point : path.points())
            if (!std::isfinite(point.x) || !std::isfinite(point.y) || std::abs(point.x) > 128 ||
                std::abs(point.y) > 128)
                std::abort(); // 8.24 fixed point stays within +-128
    };
    if (const auto paths = VRNReadPhotoshopPaths(buffer, QStringLiteral("Working Path")))
        for (const VRNPhotoshopPath &path : *paths)
            check(path.path);
    // The records alone, as a resource's data.
    check(VRNDecodePhotoshopPathRecords(data.constData(), data.size()));
    return 0;
}
