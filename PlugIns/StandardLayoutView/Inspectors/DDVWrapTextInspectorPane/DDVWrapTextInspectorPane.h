#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include <memory>

class DDVKeyPathWatcher;
class KPLDoc;
class VRNNumberField;

namespace platform {
class Button;
class SegmentedControl;
class TextField;
} // namespace platform

extern const QString DDVWrapTextInspectorPaneIdentifier; // "DDVWrapTextInspectorPane"

// How text of other frames flows around the selected frames: the wrap mode
// (none, around the bounding box, along the contour), inverted flow and the
// four distances. With no frame selected it edits the document's current
// frame style (the application's without a document), the style new frames
// take. Every change is one undo step for all inspected objects.
class DDVWrapTextInspectorPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(DDVWrapTextInspectorPane, VRNInspectorPaneController)

    DDVWrapTextInspectorPane();
    ~DDVWrapTextInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    const platform::Class &inspectsClass() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_documentModel; }
    bool inspectsFrameStyle() const { return m_inspectsFrameStyle; }

    // Actions of the controls.
    void changeWrapMode(platform::Object *sender);
    void changeInvertedFlow(platform::Object *sender);
    // The sender's tag: 0 top, 1 bottom, 2 left, 3 right.
    void changeDistance(platform::Object *sender);

    std::shared_ptr<platform::SegmentedControl> wrapModeControl() const { return m_mode; }
    std::shared_ptr<platform::Button> invertButton() const { return m_invert; }
    std::shared_ptr<VRNNumberField> distanceField(int side) const
    {
        return side >= 0 && side < 4 ? m_distances[side] : nullptr;
    }

    // Shows the inspected objects' values in the controls.
    void showValues();

protected:
    void loadView() override;

private:
    void write(const QVariant &value, const QString &key);

    std::shared_ptr<KPLDoc> m_documentModel;
    bool m_inspectsFrameStyle = false;
    std::shared_ptr<platform::SegmentedControl> m_mode;
    std::shared_ptr<platform::Button> m_invert;
    std::shared_ptr<VRNNumberField> m_distances[4];
    std::shared_ptr<platform::TextField> m_styleHint;
    std::unique_ptr<DDVKeyPathWatcher> m_watcher;
};
