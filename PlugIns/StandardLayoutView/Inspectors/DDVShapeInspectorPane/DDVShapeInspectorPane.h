#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include <memory>

class DDVKeyPathWatcher;
class KPLDoc;
class VRNCircleSlider;
class VRNKPLColorManagerViewModel;

namespace platform {
class Button;
class PopUpButton;
} // namespace platform

extern const QString DDVShapeInspectorPaneIdentifier; // "DDVShapeInspectorPane"

// The fill of the selected frames: whether it is painted, its colour (any colour of the document's
// colour manager, gradations included) and the angle of a gradation. With
// no frame selected it edits the document's current frame style, the style
// new frames take. Each change is one undo step for all inspected frames.
class DDVShapeInspectorPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(DDVShapeInspectorPane, VRNInspectorPaneController)

    DDVShapeInspectorPane();
    ~DDVShapeInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    const platform::Class &inspectsClass() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    bool inspectsFrameStyle() const { return m_inspectsFrameStyle; }
    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_documentModel; }
    std::shared_ptr<VRNKPLColorManagerViewModel> colorManagerViewModel() const
    {
        return m_colorManagerViewModel;
    }

    // The fill colour pop-up (its items' represented objects are colour view
    // models) and the gradation angle dial.
    std::shared_ptr<platform::PopUpButton> fillColorPopup() const { return m_fillColor; }
    std::shared_ptr<VRNCircleSlider> gradationAngleSlider() const { return m_angle; }
    // Whether the frames' interior is painted.
    std::shared_ptr<platform::Button> fillVisibleButton() const { return m_visible; }

    void changeFillColor(platform::Object *sender);
    void changeGradationAngle(platform::Object *sender);
    void changeFillVisible(platform::Object *sender);

    void showValues();

protected:
    void loadView() override;

private:
    void setColorManagerViewModel(const std::shared_ptr<VRNKPLColorManagerViewModel> &viewModel);
    void rebuildColorMenu();

    std::shared_ptr<KPLDoc> m_documentModel;
    std::shared_ptr<VRNKPLColorManagerViewModel> m_colorManagerViewModel;
    bool m_inspectsFrameStyle = false;
    std::shared_ptr<platform::PopUpButton> m_fillColor;
    std::shared_ptr<VRNCircleSlider> m_angle;
    std::shared_ptr<platform::Button> m_visible;
    std::unique_ptr<DDVKeyPathWatcher> m_watcher;
    std::unique_ptr<DDVKeyPathWatcher> m_colorsWatcher;
};
