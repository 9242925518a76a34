#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Interface/Menu.h"

#include <QPointer>

#include <memory>

class QTimer;
class VRNCircleSlider;
class VRNNumberField;
class VRNReferencePointSelector;

namespace platform {
class Button;
class ComboBox;
} // namespace platform

// Identifiers under which the pane registers its controls, so that its data
// source finds them (the reference point selector and the two scale boxes
// are declared with the layout document view, which reads them).
extern const QString DDVGeometryInspectorPaneXField;      // "GeometryInspectorXField"
extern const QString DDVGeometryInspectorPaneYField;      // "GeometryInspectorYField"
extern const QString DDVGeometryInspectorPaneWidthField;  // "GeometryInspectorWidthField"
extern const QString DDVGeometryInspectorPaneHeightField; // "GeometryInspectorHeightField"
extern const QString DDVGeometryInspectorPaneAngleSlider; // "DDVGeometryInspectorAngleSlider"
extern const QString DDVGeometryInspectorPaneAngleDisplayField;
extern const QString DDVGeometryInspectorPaneAngleField;  // "DDVGeometryInspectorAngleField"
extern const QString DDVGeometryInspectorPaneXShearField; // "DDVGeometryInspectorXShearField"
extern const QString DDVGeometryInspectorPaneYShearField; // "DDVGeometryInspectorPaneYShearField"
extern const QString DDVGeometryInspectorPaneHFlipButton; // "DDVGeometryInspectorHFlipButton"
extern const QString DDVGeometryInspectorPaneVFlipButton; // "DDVGeometryInspectorVFlipButton"

// The upper pane of the metrics inspector: position at a reference point,
// size, rotation (a dial and a field), shears, flips and scale factors of
// the selection in the front layout document view, and an action menu of
// adjust rules (frame to content, content to frame).
//
// It keeps no geometry: every value is read by key from its data source (the
// layout document view) and every edit goes back to it by key, which turns
// it into one undoable grab-point operation. With nothing selected and
// nothing being created, a timer refreshes the x and y fields every 0.15
// seconds so that they follow the pointer.
class DDVGeometryInspectorPane : public VRNInspectorPaneController, public platform::MenuDelegate
{
    PLATFORM_OBJECT(DDVGeometryInspectorPane, VRNInspectorPaneController)

    DDVGeometryInspectorPane();
    ~DDVGeometryInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    // Representation views only.
    const platform::Class &inspectsClass() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;

    // The action of the value controls and of the reference point selector.
    void changeModel(platform::Object *sender);
    void referencePointChanged(platform::Object *sender);

    // The action menu: the adjust rules after the title item.
    QList<platform::MenuItemPtr> actionContextMenuItems();
    void menuNeedsUpdate(platform::Menu &menu) override;
    platform::MenuPtr actionMenu() const { return m_actionMenu; }
    void showActionMenu(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;
    // Applies the adjust rule of the sender's tag to the selected frames.
    void adjust(platform::Object *sender);

    bool isPointerDisplayRunning() const { return m_docCooDisplayTimer != nullptr; }
    // Leaving its inspector stops the pointer display.
    void inspectorPaneControllerWillMoveToInspectorController(
        VRNInspectorController *inspector) override;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void registerControls();
    void prepareComboBoxes();
    void startDocCooDisplay();
    void stopDocCooDisplay();
    // Shows the values read last in the controls.
    void showValues();
    QList<platform::ObjectPtr> selectedFrameViews() const;

    std::shared_ptr<VRNReferencePointSelector> m_referencePointField;
    std::shared_ptr<VRNNumberField> m_xField;
    std::shared_ptr<VRNNumberField> m_yField;
    std::shared_ptr<VRNNumberField> m_widthField;
    std::shared_ptr<VRNNumberField> m_heightField;
    std::shared_ptr<VRNCircleSlider> m_angleSlider;
    std::shared_ptr<VRNNumberField> m_angleDisplay;
    std::shared_ptr<platform::ComboBox> m_angleTextField;
    std::shared_ptr<platform::ComboBox> m_shearTextField;
    std::shared_ptr<platform::ComboBox> m_yShearTextField;
    std::shared_ptr<platform::Button> m_horizontalFlippingFlag;
    std::shared_ptr<platform::Button> m_verticalFlippingFlag;
    std::shared_ptr<platform::ComboBox> m_horizontalScaling;
    std::shared_ptr<platform::ComboBox> m_verticalScaling;
    std::shared_ptr<platform::Button> m_actionButton;
    platform::MenuPtr m_actionMenu;
    std::unique_ptr<QTimer> m_docCooDisplayTimer;
    QList<platform::NotificationCenter::ObserverToken> m_observers;
    bool m_observingValues = false;
};
