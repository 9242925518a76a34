#pragma once

#include "Interface/Responder.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class QAction;

namespace platform {

class Menu;
class MenuItem;
using MenuPtr = std::shared_ptr<Menu>;
using MenuItemPtr = std::shared_ptr<MenuItem>;

// States of menu items and buttons.
enum class ControlStateValue { Mixed = -1, Off = 0, On = 1 };

// One item of a menu, on a QAction: title, action name and target, tag,
// represented object, key equivalent and state. With no target the action
// goes through the application's action chain (Application::sendAction).
class MenuItem : public Object, public UserInterfaceItem
{
    PLATFORM_OBJECT(MenuItem, Object)

    MenuItem();
    MenuItem(const QString &title, const QString &action, const QString &keyEquivalent = {});
    ~MenuItem() override;
    static MenuItemPtr separatorItem();

    QAction *qAction() const;

    QString title() const;
    void setTitle(const QString &title);
    QString action() const override { return m_actionName; }
    void setAction(const QString &action) { m_actionName = action; }
    ObjectPtr target() const { return m_target.lock(); }
    void setTarget(const ObjectPtr &target) { m_target = target; }
    long tag() const override { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object) { m_representedObject = object; }
    // The key of the shortcut, with Command (Ctrl) implied unless the mask says
    // otherwise; an upper-case letter adds Shift.
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &key);
    unsigned keyEquivalentModifierMask() const { return m_keyModifiers; }
    void setKeyEquivalentModifierMask(unsigned mask);
    ControlStateValue state() const { return m_state; }
    void setState(ControlStateValue state);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    bool isHidden() const;
    void setHidden(bool hidden);
    bool isSeparatorItem() const { return m_separator; }
    MenuPtr submenu() const { return m_submenu; }
    void setSubmenu(const MenuPtr &menu);
    bool hasSubmenu() const { return bool(m_submenu); }
    std::shared_ptr<Menu> menu() const { return m_menu.lock(); }

private:
    friend class Menu;
    void updateShortcut();
    QPointer<QAction> m_action;
    QString m_actionName;
    std::weak_ptr<Object> m_target;
    long m_tag = 0;
    QVariant m_representedObject;
    QString m_keyEquivalent;
    unsigned m_keyModifiers = 0x100000; // Command
    ControlStateValue m_state = ControlStateValue::Off;
    bool m_separator = false;
    MenuPtr m_submenu;
    std::weak_ptr<Menu> m_menu;
};

} // namespace platform
