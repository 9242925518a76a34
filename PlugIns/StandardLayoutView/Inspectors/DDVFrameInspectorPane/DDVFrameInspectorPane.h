#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Interface/Menu.h"

#include <memory>

namespace platform {
class Button;
class PopUpButton;
} // namespace platform

extern const QString DDVFrameInspectorPaneIdentifier; // "DDVFrameInspectorPane"

// The upper pane of the frame inspector: the blend mode of the selected
// frames, a new outline shape or line shape from the vector shape server's
// lists, and an action menu of shape and path commands (carried out by the
// first responder, the layout document view).
class DDVFrameInspectorPane : public VRNInspectorPaneController, public platform::MenuDelegate
{
    PLATFORM_OBJECT(DDVFrameInspectorPane, VRNInspectorPaneController)

    DDVFrameInspectorPane();
    ~DDVFrameInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    const platform::Class &inspectsClass() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;

    QList<platform::MenuItemPtr> actionContextMenuItems() const;
    // Type 0 (line shapes) and type 1 (outline shapes) of the shape server:
    // tag the entry's index, represented object the type.
    QList<platform::MenuItemPtr> shapeMenuItemsOfType(quint64 listType);
    void menuNeedsUpdate(platform::Menu &menu) override;
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    std::shared_ptr<platform::PopUpButton> blendModePopup() const { return m_blendMode; }
    std::shared_ptr<platform::PopUpButton> shapeSelector() const { return m_shapeSelector; }
    std::shared_ptr<platform::PopUpButton> lineShapeSelector() const { return m_lineSelector; }
    platform::MenuPtr actionMenu() const { return m_actionMenu; }

    void changeBlendMode(platform::Object *sender);
    // Gives the inspected frames the shape of the sender's entry (a shape
    // menu item, or a shape selector showing one), in one undo step.
    void frameShapeOrLineObjectChanged(platform::Object *sender);
    void showActionMenu(platform::Object *sender);
    void showValues();

protected:
    void loadView() override;

private:
    void rebuildShapeSelectors();

    std::shared_ptr<platform::PopUpButton> m_blendMode;
    std::shared_ptr<platform::PopUpButton> m_shapeSelector;
    std::shared_ptr<platform::PopUpButton> m_lineSelector;
    std::shared_ptr<platform::Button> m_actionButton;
    platform::MenuPtr m_actionMenu;
    int m_shapeEntryCount = -1;
};
