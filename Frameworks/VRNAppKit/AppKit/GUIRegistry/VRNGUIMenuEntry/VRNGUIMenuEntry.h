#pragma once

#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"
#include "Interface/Menu.h"

#include <optional>

// A main-menu contribution: one menu item (with a submenu of its sub-entries
// when it has a sub-entry list). The type says where the application puts it
// (0 the import submenu, 1 the export submenu of the File menu).
class VRNGUIMenuEntryElement : public VRNGUIElement
{
    PLATFORM_OBJECT(VRNGUIMenuEntryElement, VRNGUIElement)

    void addSubElement(const std::shared_ptr<VRNGUIMenuEntryElement> &entry);
    // Removes every occurrence of that entry.
    void removeSubElement(const std::shared_ptr<VRNGUIMenuEntryElement> &entry);
    QList<std::shared_ptr<VRNGUIMenuEntryElement>> subElements() const;
    unsigned long long menuEntryType() const { return m_type; }
    void setMenuEntryType(unsigned long long type) { m_type = type; }
    // A new item on each call.
    platform::MenuItemPtr menuItem() const;

private:
    std::optional<QList<std::shared_ptr<VRNGUIMenuEntryElement>>> m_subElements;
    unsigned long long m_type = 0;
};

class VRNGUIMenuEntryManager;

class VRNGUIMenuEntryManagerDelegateProtocol
{
public:
    virtual ~VRNGUIMenuEntryManagerDelegateProtocol() = default;
    virtual void menuEntrymanagerDidAddMenuEntryElement(VRNGUIMenuEntryManager &manager,
                                                        const VRNGUIElementPtr &entry,
                                                        const QString &identifier) = 0;
    virtual void menuEntrymanagerDidRemoveMenuEntryElement(VRNGUIMenuEntryManager &manager,
                                                           const VRNGUIElementPtr &entry,
                                                           const QString &identifier) = 0;
};

// The main-menu entries; its delegate inserts and removes the items as entries
// come and go. The delegate (the application's, which owns the menus) is held
// weakly: this process-wide manager outlives it.
class VRNGUIMenuEntryManager : public VRNGUIElementManager
{
    PLATFORM_OBJECT(VRNGUIMenuEntryManager, VRNGUIElementManager)

    static const std::shared_ptr<VRNGUIMenuEntryManager> &sharedGUIMenuEntryManager();

    std::shared_ptr<VRNGUIMenuEntryManagerDelegateProtocol> delegate() const
    {
        return m_delegate.lock();
    }
    void setDelegate(const std::shared_ptr<VRNGUIMenuEntryManagerDelegateProtocol> &delegate)
    {
        m_delegate = delegate;
    }
    void addElement(const VRNGUIElementPtr &element) override;
    void removeElement(const VRNGUIElementPtr &element) override;

private:
    std::weak_ptr<VRNGUIMenuEntryManagerDelegateProtocol> m_delegate;
};
