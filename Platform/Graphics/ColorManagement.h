#pragma once

#include "Graphics/ColorSpace.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Colour management on lcms2: the profiles that stand for each colour space,
// and conversions between spaces. Thread-safe.
namespace platform::colormanagement {

// ICC profile data of lcms2's built-in sRGB, and of a generic grey (gamma 2.2,
// D50 white, ICC version 2.1, with a 'desc' tag).
QByteArray sRGBProfileData();
QByteArray genericGrayProfileData();

// The model of a profile's data colour space: grey, RGB or CMYK; nothing for
// anything else or for data lcms2 cannot read.
std::optional<ColorSpaceModel> modelOfProfile(const QByteArray &profile);
// The profile's description (empty when none or unreadable).
QString descriptionOfProfile(const QByteArray &profile);

// The CMYK profile that device CMYK colours are shown and converted through.
// Initially the first installed of a few well-known system profiles; when none
// is found, CMYK converts by the plain formula r = (1 - c)(1 - k).
QByteArray defaultCMYKProfile();
void setDefaultCMYKProfile(const QByteArray &profile);
// Changes with every change of the default CMYK profile: conversions kept
// from before are stale.
quint64 profileGeneration();

// Converts one colour (components 0..1, CMYK 0 = no ink) between two spaces
// of the grey, RGB or CMYK models (not pattern or separation). False when a
// space cannot take part. Converting between identical spaces copies.
bool convert(const ColorSpace &from, const double *in, const ColorSpace &to, double *out);

// Converts packed 8-bit pixels (components in the space's order) to 8-bit
// sRGB triples; false when the space cannot take part.
bool convertPixelsToSRGB(const ColorSpace &from, const uchar *in, uchar *out, size_t pixelCount);

} // namespace platform::colormanagement
