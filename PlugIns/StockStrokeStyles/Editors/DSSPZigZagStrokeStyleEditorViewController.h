#pragma once

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

// The editor of zig-zag lines (style 3): the stroke's width, colour, dash,
// corners, ends and gradation angle, and the wave's length, amplitude and
// spread. Each inspected style whose group ends with a zig-zag stroke
// becomes that stroke's view model. Dashes reach the model as copies.
namespace platform {
class SegmentedControl;
}

class DSSPZigZagStrokeStyleEditorViewController
    : public VRNDefaultStrokeStyleInspectorViewController
{
    PLATFORM_OBJECT(DSSPZigZagStrokeStyleEditorViewController,
                    VRNDefaultStrokeStyleInspectorViewController)

    DSSPZigZagStrokeStyleEditorViewController() = default;

    QString identifier() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;

    // 0 wavelength, 1 amplitude, 2 spread.
    std::shared_ptr<VRNNumberField> waveField(int index) const
    {
        return index >= 0 && index < 3 ? m_wave[index] : nullptr;
    }

    // The side of the path the strokes lie on (see DSSPWinding.h).
    std::shared_ptr<platform::SegmentedControl> windingControl() const { return m_winding; }
    void changeWinding(platform::Object *sender);

protected:
    bool showsLineEnds() const override { return false; }
    double ownControlsHeight() const override { return 4 * 28; }
    void addOwnControls(platform::View &view, double top) override;
    void addWindingRow(platform::View &view, double top);

private:
    std::shared_ptr<platform::SegmentedControl> m_winding;
    std::shared_ptr<VRNNumberField> m_wave[3];
};
