#pragma once

#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"
#include "Geometry/Point.h"
#include "Interface/Menu.h"

namespace platform {
class View;
}

// An entry of the document context menus: an item, a separator, or a submenu
// of child entries kept sorted by group and display group number. A new entry
// has the group "" and number 0.
class VRNGUIContextMenuElement : public VRNGUIElement
{
    PLATFORM_OBJECT(VRNGUIContextMenuElement, VRNGUIElement)

    VRNGUIContextMenuElement();
    static std::shared_ptr<VRNGUIContextMenuElement> contextMenuElement();
    static std::shared_ptr<VRNGUIContextMenuElement>
    contextMenuElementWithIdentifier(const QString &identifier);
    static std::shared_ptr<VRNGUIContextMenuElement>
    contextMenuSeparatorElementWithGroupIdentifier(const QString &group,
                                                   long long displayGroupNumber);

    // Children: sorted insertion, and the child's identifier registered in the
    // shared manager's index (not in its element list).
    void addElement(const std::shared_ptr<VRNGUIContextMenuElement> &child);
    void removeElement(const std::shared_ptr<VRNGUIContextMenuElement> &child);
    qsizetype countElements() const { return m_children.size(); }
    const QList<VRNGUIElementPtr> &elementsArray() const { return m_children; }

    bool isSeparator() const { return m_separator; }
    long long displayGroupNumber() const { return m_displayGroupNumber; }
    void setDisplayGroupNumber(long long number) { m_displayGroupNumber = number; }
    // The item last made for this entry, while a menu still shows it.
    platform::MenuItemPtr menuItem() const { return m_menuItem.lock(); }
    void setMenuItem(const platform::MenuItemPtr &item) { m_menuItem = item; }

    // Same group: by display group number; otherwise by group identifier.
    qint64 compareByGroupNumber(const VRNGUIContextMenuElement &other) const;
    // A separator item, or an item with target, action, tag, title, tool tip
    // and the entry as represented object.
    platform::MenuItemPtr createMenuItem();

    QString description() const override;

private:
    QList<VRNGUIElementPtr> m_children;
    bool m_separator = false;
    long long m_displayGroupNumber = 0;
    // Weak: the item names this entry as its represented object.
    std::weak_ptr<platform::MenuItem> m_menuItem;
};

using VRNGUIContextMenuElementPtr = std::shared_ptr<VRNGUIContextMenuElement>;

// The context-menu entries, kept sorted by group and display group number,
// and the menus built from them for an editor class.
class VRNGUIContextMenuManager : public VRNGUIElementManager
{
    PLATFORM_OBJECT(VRNGUIContextMenuManager, VRNGUIElementManager)

    static const std::shared_ptr<VRNGUIContextMenuManager> &sharedGUIContextMenuManager();

    Comparison sortingSelector() const override;

    // The menu of the entries registered for the editor's class (and its
    // superclasses); null when nothing in it can be displayed.
    platform::MenuPtr buildContextMenuForEditor(const platform::Object *editor,
                                                const QVariant &representedObject);
    platform::MenuPtr buildContextMenuForEditorWithName(const QString &className,
                                                        const QVariant &representedObject);
    std::vector<platform::MenuItemPtr> contextMenuItemsForEditor(const platform::Object *editor,
                                                                 const QVariant &representedObject);
    // Builds the menu and pops it up at the point (taken as a location in the
    // view's window) or at the centre of the view's frame; nothing without a menu.
    void showContextMenuForEditor(const platform::Object *editor, platform::View *view,
                                  const platform::Point &position,
                                  const QVariant &representedObject);
    void showContextMenuForEditor(const platform::Object *editor, platform::View *view,
                                  const QVariant &representedObject);
    platform::MenuPtr lastShownMenu() const { return m_shownMenu; }

    // The builders, for any list of proposed entries.
    static std::vector<platform::MenuItemPtr>
    contextMenuItems(const QList<VRNGUIElementPtr> &proposed, const QVariant &representedObject);
    static platform::MenuPtr buildContextMenu(const QList<VRNGUIElementPtr> &proposed,
                                              const QVariant &representedObject);

private:
    platform::MenuPtr m_shownMenu;
};
