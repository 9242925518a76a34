#pragma once

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

// The editor of rough lines (style 2): the stroke's width, colour, dash,
// corners, ends and gradation angle, and the roughness. Each inspected
// style whose group ends with a rough stroke becomes that stroke's view
// model. Dashes reach the model as copies of the dash editor's dash, never
// as the object the editor goes on changing.
namespace platform {
class SegmentedControl;
}

class DSSPRoughStrokeStyleEditorViewController : public VRNDefaultStrokeStyleInspectorViewController
{
    PLATFORM_OBJECT(DSSPRoughStrokeStyleEditorViewController,
                    VRNDefaultStrokeStyleInspectorViewController)

    DSSPRoughStrokeStyleEditorViewController() = default;

    QString identifier() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;

    std::shared_ptr<VRNNumberField> roughnessField() const { return m_roughness; }

    // The side of the path the strokes lie on (see DSSPWinding.h).
    std::shared_ptr<platform::SegmentedControl> windingControl() const { return m_winding; }
    void changeWinding(platform::Object *sender);

protected:
    bool showsLineEnds() const override { return false; }
    double ownControlsHeight() const override { return 58; }
    void addOwnControls(platform::View &view, double top) override;
    void addWindingRow(platform::View &view, double top);

private:
    std::shared_ptr<platform::SegmentedControl> m_winding;
    std::shared_ptr<VRNNumberField> m_roughness;
};
