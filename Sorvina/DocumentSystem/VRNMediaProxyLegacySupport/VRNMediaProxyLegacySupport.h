#pragma once

#include "Runtime/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class VRNDocument;
class VRNImage;
class VRNMediaProxy;
namespace platform {
class ImageRep;
}

// The bitmap file types of the platform (their numbers are the stored values).
enum class VRNBitmapImageFileType : int {
    TIFF = 0,
    BMP = 1,
    GIF = 2,
    JPEG = 3,
    PNG = 4,
    JPEG2000 = 5,
};

// Turns the placed images of older packages (VRNImage) into media while a
// document is decoded.
//
// Reading never writes: the image file is taken from the package as read
// (the document's package wrapper, which holds no symbolic links), an
// orientation tag is removed from the bytes in memory, and the medium is an
// in-memory one that goes into the package's media folder when the user
// saves. The archive's file name is used only when it is a plain name inside
// the Images folder.
class VRNMediaProxyLegacySupport
{
public:
    // The medium for a legacy image of the document. Null with an error for
    // a picture in the PICT format (VRNAppKitErrorDomain, code 1) or a medium
    // that cannot be made; null without an error when no image can be read
    // from the file (the reader then uses an empty medium). An image without
    // data whose file name is empty, not a plain name, or whose document has
    // no package gives an empty medium.
    static std::shared_ptr<VRNMediaProxy>
    mediaProxyForVRNImage(const VRNImage &image, const std::shared_ptr<VRNDocument> &document,
                          platform::Error *error);

    // An in-memory medium holding the representation's data: a bitmap
    // encoded in the file type the hint gives (TIFF when Qt cannot write that
    // type), a PDF page's document; null for anything else.
    static std::shared_ptr<VRNMediaProxy>
    mediaProxyForImageRepresentation(const platform::ImageRep &representation,
                                     const QString &proposedFileName, const QString &typeHint,
                                     platform::Error *error);

    // The first of JPEG, PNG, TIFF, BMP, GIF and JPEG 2000 that the type
    // conforms to; TIFF for anything else.
    static VRNBitmapImageFileType bitmapImageFileTypeForUTI(const QString &typeIdentifier);

    // A copy without the entries of those keys, at any depth.
    static QVariantMap propertiesByRemovingKeys(const QStringList &keys,
                                                const QVariantMap &properties);

    // Removes every orientation from the EXIF data of a JPEG or PNG file,
    // the image directories of a TIFF file and the XMP packets of a JPEG or
    // PNG file, without re-encoding a pixel: the data keeps its size, a
    // directory loses the entry, an XMP property is blanked out, a changed
    // PNG chunk gets its checksum again. True when one was removed.
    static bool removeOrientation(QByteArray &data);

    // Whether the data is a PICT picture (with or without its 512-byte
    // header).
    static bool isPICTData(const QByteArray &data);
};
