#pragma once

// Small colour services on platform::Color: calibrated grey constructors, the
// hexadecimal web format in both directions, the colour a graphics context
// takes, and blending in calibrated RGB.

#include "Graphics/Color.h"

#include <QString>

namespace VRNAppKit {

// Calibrated RGB colours whose red, green and blue all equal the grey.
platform::Color rgbWhite();
platform::Color rgbBlack();
platform::Color rgbGrey(double grey, double alpha = 1.0);

// Reads "#RRGGBB", "RRGGBB" or "RGB" (one digit per component, not doubled:
// "F" is 15/255) into an opaque device RGB colour. Any other length gives
// opaque black; a pair holding anything but hexadecimal digits and white
// space gives 0 for that component.
platform::Color colorWithWebColorHexRepresentation(const QString &string);
// Six upper-case hexadecimal digits for red, green and blue (each x 255,
// rounded half to even); no "#", no alpha. A colour of another model is
// first converted to device RGB.
QString webColorHexRepresentation(const platform::Color &color);

// The colour with alpha 1.
platform::Color opaqueColor(const platform::Color &color);

// The colour as a graphics context takes it: calibrated RGB and other
// colour-managed RGB spaces become device RGB, calibrated grey becomes device
// grey, device, separation and pattern colours stay as they are.
platform::Color newCGColor(const platform::Color &color);

// Blends towards white or black in calibrated RGB, keeping the alpha: level 0
// is the colour itself, level 1 white or black.
platform::Color lighterColorWithLevel(const platform::Color &color, double level);
platform::Color darkerColorWithLevel(const platform::Color &color, double level);
// Per component (red, green, blue, alpha) with amount a:
// colour x (1 - a) + other x a, both taken in calibrated RGB; amounts are not
// clamped. The result is calibrated RGB; an invalid colour for colours that
// cannot be taken to RGB (patterns).
platform::Color colorWithRGBBlendFrom(const platform::Color &color, const platform::Color &other,
                                      const double amounts[4]);

// Localized names of colour components, from the framework's string table
// "NSColor+VRNAppKitExtensions" (a missing entry gives its key).
QString localizedStringForRedComponent();
QString localizedStringForGreenComponent();
QString localizedStringForBlueComponent();
QString localizedStringForCyanComponent();
QString localizedStringForMagentaComponent();
QString localizedStringForYellowComponent();
QString localizedStringForBlackComponent();
QString localizedStringForWhiteComponent();
QString localizedStringForAlphaComponent();
QString localizedStringForHueComponent();
QString localizedStringForSaturationComponent();
QString localizedStringForBrightnessComponent();

} // namespace VRNAppKit
