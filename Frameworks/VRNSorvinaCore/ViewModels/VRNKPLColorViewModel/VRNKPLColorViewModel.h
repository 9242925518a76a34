#pragma once

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

#include "Geometry/Size.h"

#include <QImage>

class KPLColor;
using KPLColorPtr = std::shared_ptr<KPLColor>;

// The view model of a colour (plain, spot, registration or the transparent
// colour): its kind, its components by colour space and its swatches. The
// writable values ("NSColorObject", "colorSpaceModel", the four components
// and "alphaComponent", "opacity", "colorFlags", "colorNameDefinedByColor")
// read through to the colour and are written with set-property commands.
//
// A gradation gets a view model of its own class: viewModelForColor and
// every list of colours make a VRNKPLGradationColorViewModel for it.
class VRNKPLColorViewModel : public VRNKPLGenericStyleViewModel
{
    PLATFORM_OBJECT(VRNKPLColorViewModel, VRNKPLGenericStyleViewModel)

    VRNKPLColorViewModel() = default;

    // The view model of the colour: a gradation colour view model for a
    // gradation, a colour view model for any other colour or null.
    static std::shared_ptr<VRNKPLColorViewModel> viewModelForColor(const KPLColorPtr &color);
    static std::shared_ptr<VRNKPLColorViewModel> viewModelForStyle(const KPLGenericStylePtr &style);

    KPLColorPtr color() const;

    bool isGradationColor() const;
    bool isTransparent() const;
    bool isSpotColor() const;
    bool isRegistrationColor() const;
    bool isStandardColor() const;
    // Whether the colour space has the component (1 to 4) or an alpha value.
    bool componentAvailable(int component) const;
    bool alphaComponentAvailable() const;
    // The name of a component (1 to 4, 0 for alpha) in the colour's space.
    QString localizedComponentName(int component) const;

    QString menuTitle() const override;
    // A swatch of the size in pixels: the colour over the whole image, a
    // black diagonal cross for the transparent colour, a black frame.
    virtual QImage colorImageWithSize(const platform::Size &size) const;
    QImage menuImage() const { return colorImageWithSize({8, 8}); }
    QImage colorImage() const { return colorImageWithSize({32, 32}); }
    // The colour's image of its kind or colour space model (for a
    // gradation, of its drawing colour space); null without one.
    QImage colorSpaceModelImage() const;
};
