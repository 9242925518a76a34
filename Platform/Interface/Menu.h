#pragma once

#include "Interface/MenuDelegate.h"
#include "Interface/MenuItem.h"
#include "Interface/Responder.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace platform {

// A menu on a QMenu. Before it shows (and, for the main menu, after each
// event) its items are validated through the action chain when
// autoenablesItems is on: an item is enabled when a target for its action
// exists and validates it.
class Menu : public Object
{
    PLATFORM_OBJECT(Menu, Object)

    Menu();
    explicit Menu(const QString &title);
    ~Menu() override;

    QMenu *qMenu() const;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    const std::vector<MenuItemPtr> &itemArray() const { return m_items; }
    int numberOfItems() const { return int(m_items.size()); }
    void addItem(const MenuItemPtr &item);
    MenuItemPtr addItemWithTitle(const QString &title, const QString &action,
                                 const QString &keyEquivalent = {});
    void insertItem(const MenuItemPtr &item, int index);
    void removeItem(const MenuItemPtr &item);
    void removeAllItems();
    MenuItemPtr itemAtIndex(int index) const;
    MenuItemPtr itemWithTag(long tag) const;
    MenuItemPtr itemWithTitle(const QString &title) const;
    int indexOfItem(const MenuItem *item) const;
    int indexOfItemWithAction(const QString &action) const;
    bool autoenablesItems() const { return m_autoenables; }
    void setAutoenablesItems(bool on) { m_autoenables = on; }
    std::shared_ptr<MenuItem> supermenuItem() const { return m_supermenuItem.lock(); }
    // Asked to rebuild the items each time before the menu shows, before
    // they are validated; must outlive the menu or be reset.
    MenuDelegate *delegate() const { return m_delegate; }
    void setDelegate(MenuDelegate *delegate) { m_delegate = delegate; }

    // Validates the items (and those of submenus when deep).
    void update(bool deep = false);
    // The item with the key equivalent of a key event, after validation;
    // performs it and answers true when found and enabled.
    bool performKeyEquivalent(const class Event &event);
    // Performs the item's action as a click would.
    void performActionForItemAtIndex(int index);

private:
    friend class MenuItem;
    QPointer<QMenu> m_menu;
    QString m_title;
    std::vector<MenuItemPtr> m_items;
    bool m_autoenables = true;
    std::weak_ptr<MenuItem> m_supermenuItem;
    MenuDelegate *m_delegate = nullptr;
};

} // namespace platform
