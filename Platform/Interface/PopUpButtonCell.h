#pragma once

#include "Interface/Control.h"

#include <QStringList>

#include <vector>

namespace platform {

class MenuItem;

// The items of a pop-up button (menu items: title, tag, represented object)
// and which one is selected: its value is the index of the selected item (-1
// without items). Item changes show on the cell's control.
class PopUpButtonCell : public Cell
{
    PLATFORM_OBJECT(PopUpButtonCell, Cell)

    void init() override;
    void addItemWithTitle(const QString &title);
    void addItemsWithTitles(const QStringList &titles);
    void removeAllItems();
    QStringList itemTitles() const;
    int numberOfItems() const { return int(m_items.size()); }
    int indexOfSelectedItem() const { return int(integerValue()); }
    void selectItemAtIndex(int index) { setIntegerValue(index); }
    QString titleOfSelectedItem() const;

    // The items themselves. An item given is kept as it is (not copied).
    void addItem(const std::shared_ptr<MenuItem> &item);
    void insertItem(const std::shared_ptr<MenuItem> &item, int index);
    // Removes an item; the selection follows its item, or moves to the next
    // one (the last one) when its own item goes.
    void removeItemAtIndex(int index);
    const std::vector<std::shared_ptr<MenuItem>> &itemArray() const { return m_items; }
    std::shared_ptr<MenuItem> itemAtIndex(int index) const;
    std::shared_ptr<MenuItem> selectedItem() const { return itemAtIndex(indexOfSelectedItem()); }
    int indexOfItem(const MenuItem *item) const;
    // -1 when none.
    int indexOfItemWithTag(long tag) const;
    int indexOfItemWithTitle(const QString &title) const;
    // An equal represented object (see indexOfItemWithRepresentedObjectIdenticalTo
    // in the interface extensions for the very same object).
    int indexOfItemWithRepresentedObject(const QVariant &object) const;
    void selectItemWithTag(long tag);

protected:
    // A pop-up cell that replaces another on a control takes over its items.
    void takeOverFromCell(const Cell &previous) override;

private:
    void storeSelection(int index);

    std::vector<std::shared_ptr<MenuItem>> m_items;
};

} // namespace platform
