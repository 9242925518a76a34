#pragma once

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

// The editor of rough lines (style 2): the stroke's width, colour, dash,
// corners, ends and gradation angle, and the roughness. Each inspected
// style whose group ends with a rough stroke becomes that stroke's view
// model. Dashes reach the model as copies of the dash editor's dash, never
// as the object the editor goes on changing.
class DSSPRoughStrokeStyleEditorViewController : public VRNDefaultStrokeStyleInspectorViewController
{
    PLATFORM_OBJECT(DSSPRoughStrokeStyleEditorViewController,
                    VRNDefaultStrokeStyleInspectorViewController)

    DSSPRoughStrokeStyleEditorViewController() = default;

    QString identifier() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;

    std::shared_ptr<VRNNumberField> roughnessField() const { return m_roughness; }

protected:
    bool showsLineEnds() const override { return false; }
    double ownControlsHeight() const override { return 30; }
    void addOwnControls(platform::View &view, double top) override;

private:
    std::shared_ptr<VRNNumberField> m_roughness;
};
