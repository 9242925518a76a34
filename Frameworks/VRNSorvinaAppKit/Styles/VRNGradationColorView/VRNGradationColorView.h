#pragma once

#include "Styles/VRNGradationColorView/VRNGradationColorStrip.h"

#include "Interface/View.h"

// The editing strip of a gradation colour: draws what its strip holds and
// hands the mouse to it (see VRNGradationColorStrip); a click the strip
// refuses beeps. "value" is the gradation colour view model shown: any
// other value is ignored. Main thread.
class VRNGradationColorView : public platform::View
{
    PLATFORM_OBJECT(VRNGradationColorView, platform::View)

public:
    explicit VRNGradationColorView(const platform::Rect &frame);
    VRNGradationColorView() : VRNGradationColorView(platform::Rect(0, 0, 240, 40)) {}

    VRNGradationColorStrip &strip() { return m_strip; }
    const VRNGradationColorStrip &strip() const { return m_strip; }

    platform::ObjectPtr value() const;
    void setValue(const platform::ObjectPtr &value);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void setFrame(const platform::Rect &frame) override;

private:
    void drawMarker(const VRNGradationColorMarker &marker,
                    platform::GraphicsContext &context) const;

    VRNGradationColorStrip m_strip;
    bool m_enabled = true;
    platform::Point m_lastLocation;
};
