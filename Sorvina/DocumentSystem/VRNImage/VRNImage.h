#pragma once

#include "Foundation/Coding.h"
#include "Geometry/Size.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <mutex>

// A placed image as packages of the older layout archived it: the encoded
// image inside the archive, or the name of a file in the package's Images
// folder. Such objects are only ever read; the document reader turns each
// into a medium as it decodes (VRNMediaProxyLegacySupport), and nothing
// writes them again.
class VRNImage : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNImage, platform::Object)

    VRNImage() = default;
    ~VRNImage() override;

    // The encoded image, taken to be TIFF ("_cgImage").
    const QByteArray &originalImageData() const { return m_originalImageData; }
    double pixelWidth() const { return m_pixelWidth; }
    double pixelHeight() const { return m_pixelHeight; }
    platform::Size imageSize() const;
    bool drawFlipped() const { return m_drawFlipped; }
    const QVariantMap &attributeDictionary() const { return m_attributeDictionary; }
    // The name of the image's file in the package's Images folder, as the
    // archive gives it ("_resourceDataFileName").
    const QString &fileName() const { return m_fileName; }

    // Whether there is an image to convert: a file name or image data.
    bool isValid() const { return !m_fileName.isEmpty() || !m_originalImageData.isEmpty(); }

    // Decoding only: encoding raises the unrecognised-selector exception.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QByteArray m_originalImageData;
    double m_pixelWidth = 0;
    double m_pixelHeight = 0;
    mutable std::mutex m_sizeLock;
    platform::Size m_imageSize;
    bool m_drawFlipped = false;
    QVariantMap m_attributeDictionary;
    QString m_fileName;
};

using VRNImagePtr = std::shared_ptr<VRNImage>;
