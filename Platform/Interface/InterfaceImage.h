#pragma once

#include "Geometry/Size.h"

#include <QIcon>
#include <QImage>
#include <QString>

namespace platform {

// Images of the interface (named images, tool icons, cursor glyphs) from
// their resource files, rendered for the screen at a scale (1 or 2):
// - SVG, drawn by Qt's SVG renderer at its size in points;
// - PNG, JPEG and other bitmaps through Qt's readers; "name@2x.png" beside
//   "name.png" serves scale 2;
// - PDF, the first page through poppler, its crop box in points.
// The result carries the scale as its device pixel ratio; a file that
// cannot be read gives a null image. pointSize receives the image's size in
// points.
QImage renderInterfaceImage(const QString &path, double scale, Size *pointSize = nullptr);

// An icon with the image at scales 1 and 2, for buttons, menus and toolbars.
QIcon interfaceIcon(const QString &path);

} // namespace platform
