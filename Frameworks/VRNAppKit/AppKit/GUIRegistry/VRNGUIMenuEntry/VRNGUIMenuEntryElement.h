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
