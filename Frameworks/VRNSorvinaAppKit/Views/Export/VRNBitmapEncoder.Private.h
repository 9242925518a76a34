#pragma once

#include "VRNBitmapEncoder.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <vector>

// Shared by the encoder's sources: the pixel conversions and the writers of
// the formats that have a source of their own.
namespace VRNBitmapEncoding {

platform::Error encodingError(const QString &description);

// 16-bit grey samples (native byte order) of unpremultiplied RGBA pixels,
// paper white 65535; false when the profiles cannot be had.
bool greyPixels(const QImage &rgba, std::vector<quint16> &grey);

// GIF through giflib: up to 256 colours chosen from the picture (all of
// them when it has no more, else by median cut with error diffusion), 256
// greys for the grey model, one colour given to transparency when RGB keeps
// its alpha. CMYK is written as RGB.
QByteArray encodeGIF(const QImage &rgba, const VRNBitmapEncoder::Options &options,
                     platform::Error *error);

// JPEG 2000 (a JP2 file) through OpenJPEG: "Quality" 1 is lossless, lower
// values trade fidelity for size; 16-bit grey, RGB with its alpha when
// kept. CMYK is written as RGB.
QByteArray encodeJPEG2000(const QImage &rgba, const VRNBitmapEncoder::Options &options,
                          platform::Error *error);

} // namespace VRNBitmapEncoding
