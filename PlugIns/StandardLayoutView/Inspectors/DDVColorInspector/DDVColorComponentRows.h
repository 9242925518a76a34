#pragma once

#include "Inspectors/DDVColorInspector/DDVColorSpaceChoices.h"

#include "Graphics/Color.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class VRNColorScaleSlider;
class VRNNumberField;

namespace platform {
class PopUpButton;
class TextField;
class View;
} // namespace platform

// The four component rows of the colour dialogs, each the component's name,
// a slider that draws the component's scale and a number field, bound by
// the dialog to a colour view model's keys. Grey and CMYK components are
// shown in per cent with two decimals, RGB ones as whole numbers up to 255;
// every value is kept from 0 to 1. Main thread.
struct DDVColorComponentRows
{
    // Where the rows stand: the first row's distance from the top of the
    // view, the rows 30 apart, the names at the left edge.
    struct Layout
    {
        double firstTop;
        double captionWidth;
        double sliderX;
        double sliderWidth;
        double fieldX;
        double fieldWidth;
    };

    // The view model's key of component 0 to 3 and of its name.
    static QString valueKey(int index);
    static QString nameKey(int index);

    void build(platform::View &content, const Layout &layout);
    // The fields' format for a colour-space model (0 grey, 1 RGB, 2 CMYK).
    void showModel(int model);
    void showRow(int index, bool shown);
    // The sliders draw the scales of the colour in its model; none without
    // a colour.
    void showScales(const std::optional<platform::Color> &color, int model);

    std::array<std::shared_ptr<platform::TextField>, 4> captions;
    std::array<std::shared_ptr<VRNColorScaleSlider>, 4> sliders;
    std::array<std::shared_ptr<VRNNumberField>, 4> fields;
};

// Fills the pop-up with the choices and selects the space among them (none
// when it is not one of them).
void ddvShowColorSpaceChoices(platform::PopUpButton &popup,
                              const std::vector<DDVColorSpaceChoice> &choices,
                              const platform::ColorSpacePtr &space);
