#pragma once

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "Interface/Menu.h"
#include "Interface/View.h"

#include <QPointer>

class QTimer;

// A square button of the tool box: one tool, or a tool with sub-tools whose
// menu pops up when the button is held for 0.3 s; the button shows the
// selected sub-tool. A click sends the action to the target.
class VRNToolButton : public platform::View
{
    PLATFORM_OBJECT(VRNToolButton, platform::View)

    VRNToolButton();
    explicit VRNToolButton(const platform::Rect &frame);
    ~VRNToolButton() override;
    bool isFlipped() const override { return true; }

    VRNEditModePtr tool() const { return m_tool; }
    // Throws "Cannot init tool button for edit modes" for a mode that is not
    // a tool. Appends one item per child tool (or one for the tool itself)
    // and selects the first.
    void setTool(const VRNEditModePtr &tool);
    bool hasSubtools() const { return m_tool && m_tool->hasChildren(); }
    void addToolMenuItemWithImage(const QIcon &image, const QString &title,
                                  const platform::ObjectPtr &representedObject);
    const platform::MenuPtr &menu() const { return m_menu; }
    int numberOfItems() const { return m_menu->numberOfItems(); }
    platform::MenuItemPtr selectedItem() const { return m_selectedItem; }
    void setSelectedItem(const platform::MenuItemPtr &item);
    void selectItemAtIndex(int index);
    VRNEditModePtr selectedTool() const;
    void setSelectedTool(const VRNEditModePtr &tool);

    // On while its tool is the current one.
    platform::ControlStateValue state() const { return m_state; }
    void setState(platform::ControlStateValue state);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isHighlighted() const { return m_highlighted; }
    void highlight(bool on);

    platform::ObjectPtr target() const { return m_target.lock(); }
    void setTarget(const platform::ObjectPtr &target) { m_target = target; }
    QString action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    QString doubleAction() const { return m_doubleAction; }
    void setDoubleAction(const QString &action) { m_doubleAction = action; }

    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

    // The menu item's action: selects it and sends the button's action.
    void selectMenuItem(platform::Object *sender);
    // Pops the sub-tool menu up at the bottom-right corner.
    void popUpMenu();

private:
    void sendAction(const QString &action);
    VRNEditModePtr m_tool;
    platform::MenuPtr m_menu;
    platform::MenuItemPtr m_selectedItem;
    platform::ControlStateValue m_state = platform::ControlStateValue::Off;
    bool m_enabled = true;
    bool m_highlighted = false;
    std::weak_ptr<platform::Object> m_target;
    QString m_action;
    QString m_doubleAction;
    QPointer<QTimer> m_holdTimer;
    bool m_menuShown = false;
};

using VRNToolButtonPtr = std::shared_ptr<VRNToolButton>;
