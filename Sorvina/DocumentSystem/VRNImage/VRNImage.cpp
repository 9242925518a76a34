/*
 * Rebuilds a placed image from the keyed archive of an older package and refuses to be archived
 * again. Static initialisation registers the class with the document unarchiver, and initWithCoder
 * then fills the fields from their archive keys. The accessors hand out what was decoded; only the
 * size is guarded by a lock, on both the writing and the reading side.
 */
#include "VRNImage.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"

namespace {

[[maybe_unused]] const bool legacyImageRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNImage::staticClass());
    return true;
}();

} // namespace

PLATFORM_DEFINE_CLASS(VRNImage, [](platform::Class &c) { c.setVersion(1); })

VRNImage::~VRNImage() = default;

platform::Size VRNImage::imageSize() const
{
    // The size is copied out under the lock, so a caller cannot see one that initWithCoder has
    // half written.
    std::lock_guard guard(m_sizeLock);
    return m_imageSize;
}

void VRNImage::encodeWithCoder(platform::KeyedArchiver &) const
{
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("-[%1 encodeWithCoder:]: unrecognized selector sent to instance")
                        .arg(className()));
}

bool VRNImage::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_originalImageData = coder.decodeBytes(QStringLiteral("_cgImage"));
    m_pixelWidth = coder.decodeDouble(QStringLiteral("_pixelWidth"));
    m_pixelHeight = coder.decodeDouble(QStringLiteral("_pixelHeight"));
    // Sizes were archived as their string form "{w, h}".
    const QString size = coder.decodeString(QStringLiteral("_imageSize"));
    {
        std::lock_guard guard(m_sizeLock);
        m_imageSize = size.isEmpty() ? platform::Size() : platform::sizeFromString(size);
    }
    m_drawFlipped = coder.decodeBool(QStringLiteral("_drawFlipped"));
    m_attributeDictionary = coder.decodeDictionary(QStringLiteral("_attributeDictionary"));
    m_fileName = coder.decodeString(QStringLiteral("_resourceDataFileName"));
    // Failure is asked for once, after the last key, so a false result can leave fields already
    // set.
    return !coder.hasFailed();
}
