#pragma once

#include <QImage>

class KPLColor;

// The small images a colour list shows for the kind of a colour or for its
// colour space model.
namespace KPLColorImages {

// The colour's image (colorSpaceModelImage): the transparent, registration
// or spot image for those kinds, else the image of its colour space model;
// for a gradation the image of its drawing space's model. Null for other
// kinds of colour and other models.
QImage colorSpaceModelImage(const KPLColor &color);
// The image of a colour space model: grey, RGB and CMYK have one, other
// models none (a null image).
QImage imageForColorSpaceModel(int model);
QImage transparentColorImage();
QImage registrationColorImage();
QImage spotColorImage();

} // namespace KPLColorImages
