#pragma once

#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

// The editor of path decorations (style 5): the decoration's scale, the
// interval between its copies and whether they turn with the path, and a
// button that removes the decoration object. A decoration has no stroke of
// its own, so none of the stroke rows shows. Each inspected style whose
// group ends with a path decorator becomes that decorator's view model.
class DSSPathDecoratorStyleEditorViewController
    : public VRNDefaultStrokeStyleInspectorViewController
{
    PLATFORM_OBJECT(DSSPathDecoratorStyleEditorViewController,
                    VRNDefaultStrokeStyleInspectorViewController)

    DSSPathDecoratorStyleEditorViewController() = default;

    QString identifier() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;

    std::shared_ptr<VRNNumberField> scaleField() const { return m_scale; }
    std::shared_ptr<VRNNumberField> intervalField() const { return m_interval; }

    // Takes the last frame copied in a layout view (the general pasteboard's
    // copied frames) as the decoration, as one undo step. Anything else on
    // the pasteboard, or no inspected document, beeps and changes nothing.
    void getFrameRepresentationFromPasteboard(platform::Object *sender);
    void removeFrameRepresentation(platform::Object *sender);

protected:
    bool showsStrokeControls() const override { return false; }
    double ownControlsHeight() const override { return 5 * 28; }
    void addOwnControls(platform::View &view, double top) override;

private:
    std::shared_ptr<VRNNumberField> m_scale;
    std::shared_ptr<VRNNumberField> m_interval;
};
