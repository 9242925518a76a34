#pragma once

#include "Graphics/Color.h"
#include "Interface/Control.h"
#include "Interface/Slider.h"

#include <optional>
#include <utility>
#include <vector>

// The cell of a colour scale slider: its track shows how the colour changes
// as one component runs from 0 to 1, the other components held at the
// colour's values. Scale types: 0 grey, 1-3 red, green, blue, 4-6 cyan,
// magenta, yellow, 7-9 hue, saturation, brightness, 12 black; 10, 11 and
// anything above 12 draw no track. The colour must be in the scale's model
// (RGB for 1-3 and 7-9, CMYK for 4-6 and 12); one that is not is converted.
class VRNColorScaleSliderCell : public platform::Cell
{
    PLATFORM_OBJECT(VRNColorScaleSliderCell, platform::Cell)

public:
    unsigned scaleType() const { return m_scaleType; }
    void setScaleType(unsigned type) { m_scaleType = type; }
    const std::optional<platform::Color> &color() const { return m_color; }
    void setColor(const std::optional<platform::Color> &color) { m_color = color; }

    // The colours at both ends of the track; none when no track is drawn.
    std::optional<std::pair<platform::Color, platform::Color>> scaleColors() const;
    // The colours of the track spread evenly from its left to its right end:
    // the two end colours, or for the hue scale the seven corners of the hue
    // circle (red, yellow, green, cyan, blue, magenta, red at the colour's
    // saturation and brightness), between which the hue runs linearly in RGB.
    // Empty when no track is drawn.
    std::vector<platform::Color> scaleStops() const;
    // The track in the control's (flipped) coordinates.
    platform::Rect barRect(const platform::Rect &bounds) const;

    bool drawsItself() const override { return true; }
    void drawWithFrame(const platform::Rect &frame, platform::View &view,
                       platform::GraphicsContext &context) override;

private:
    unsigned m_scaleType = 0;
    std::optional<platform::Color> m_color;
};

// A slider whose track shows a colour scale. Setting the colour or the type
// does not redisplay the slider: its owner does once it has set both.
class VRNColorScaleSlider : public platform::Slider
{
    PLATFORM_OBJECT(VRNColorScaleSlider, platform::Slider)

public:
    VRNColorScaleSlider() = default;
    explicit VRNColorScaleSlider(const platform::Rect &frame) : platform::Slider(frame) {}
    void init() override;

    std::shared_ptr<VRNColorScaleSliderCell> scaleCell() const;
    std::optional<platform::Color> color() const { return scaleCell()->color(); }
    void setColor(const std::optional<platform::Color> &color) { scaleCell()->setColor(color); }
    void setDrawsTrackAsColorScaleType(unsigned type) { scaleCell()->setScaleType(type); }
    // Shows the current colour and type.
    void redisplay();
};
