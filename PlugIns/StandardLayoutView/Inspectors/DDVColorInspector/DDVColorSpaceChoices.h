#pragma once

#include "Graphics/Color.h"
#include "Graphics/ColorSpace.h"

#include <QString>

#include <vector>

// A colour space the colour dialogs offer, with the name shown for it.
struct DDVColorSpaceChoice
{
    platform::ColorSpacePtr space;
    QString name;
};

// The colour spaces a colour of a colour-space model (0 grey, 1 RGB,
// 2 CMYK) can be put in: the generic space of the model first, then the
// device and calibrated spaces and the installed ICC profiles of that
// model's colour space. Other models have none. The installed profiles are
// read once per run. Main thread.
std::vector<DDVColorSpaceChoice> ddvAvailableColorSpaces(int model);

// The index of the space among the choices (compared by content), or -1.
int ddvIndexOfColorSpace(const std::vector<DDVColorSpaceChoice> &choices,
                         const platform::ColorSpacePtr &space);

// The name shown for a space that is not among the choices of its model
// (an embedded profile, for example): its profile description, else
// "Other".
QString ddvColorSpaceName(const platform::ColorSpacePtr &space);

// A colour picked in a colour well: the desktop's colour window answers
// device RGB values that are meant as sRGB, so they are read as sRGB
// before they are converted into the edited colour's space.
platform::Color ddvColorPickedInWell(const platform::Color &picked);
