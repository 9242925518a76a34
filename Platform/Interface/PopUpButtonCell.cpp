/*
 * Keeps a list of menu items and the index of the selected one in step. The index is the cell's
 * value, and an insertion or removal adjusts it so that it goes on naming the same item while that
 * item is there. Insertions and single removals then tell the control, if there is one; a change
 * of an item's action takes the same path.
 */
#include "Interface/PopUpButtonCell.h"

#include "Interface/Control.h"
#include "Interface/Menu.h"

#include <QAction>
#include <QObject>

#include <algorithm>
#include <memory>

namespace platform {

PLATFORM_DEFINE_CLASS(PopUpButtonCell, [](Class &) {})

void PopUpButtonCell::init()
{
    Cell::init();
    // insertItem relies on this negative index to select the first item that arrives.
    Cell::setObjectValue(qlonglong(-1));
}

void PopUpButtonCell::storeSelection(int index)
{
    Cell::setObjectValue(qlonglong(index));
}

void PopUpButtonCell::takeOverFromCell(const Cell &previous)
{
    // Only an empty cell takes the items, and it takes the pointers, so both cells then share the
    // same MenuItem objects. With three items, a selection of 5 or -1 becomes 0, and 2 stays.
    if (const auto *popUp = dynamic_cast<const PopUpButtonCell *>(&previous);
        popUp && m_items.empty())
        m_items = popUp->m_items;
    // The selection handed over must name one of the items.
    if (indexOfSelectedItem() >= numberOfItems() || indexOfSelectedItem() < -1 ||
        (indexOfSelectedItem() < 0 && numberOfItems() > 0))
        storeSelection(numberOfItems() > 0 ? 0 : -1);
}

QStringList PopUpButtonCell::itemTitles() const
{
    QStringList titles;
    titles.reserve(qsizetype(m_items.size()));
    for (const auto &item : m_items)
        titles << item->title();
    return titles;
}

QString PopUpButtonCell::titleOfSelectedItem() const
{
    const auto item = selectedItem();
    return item ? item->title() : QString();
}

void PopUpButtonCell::addItemWithTitle(const QString &title)
{
    addItem(std::make_shared<MenuItem>(title, QString()));
}

void PopUpButtonCell::addItemsWithTitles(const QStringList &titles)
{
    for (const QString &title : titles)
        addItemWithTitle(title);
}

void PopUpButtonCell::addItem(const std::shared_ptr<MenuItem> &item)
{
    insertItem(item, numberOfItems());
}

void PopUpButtonCell::insertItem(const std::shared_ptr<MenuItem> &item, int index)
{
    if (!item)
        return;
    // With three items, 9 becomes 3 and appends, and -2 becomes 0.
    index = std::clamp(index, 0, numberOfItems());
    m_items.insert(m_items.begin() + index, item);
    // With item 1 selected, inserting at 0 or 1 moves the selection to 2; inserting at 2 leaves
    // it.
    const int selected = indexOfSelectedItem();
    if (selected < 0) {
        if (numberOfItems() == 1)
            storeSelection(0);
    } else if (selected >= index)
        storeSelection(selected + 1);
    // An item whose title or image changes (a renamed colour) shows the
    // change at once, while it is one of this cell's items.
    if (QAction *action = item->qAction()) {
        // The connection lives as long as the action, so it holds weak pointers: it keeps neither
        // cell nor item alive, and does nothing once either is gone.
        const std::weak_ptr<Object> weakCell = weak_from_this();
        const std::weak_ptr<MenuItem> weakItem = item;
        QObject::connect(action, &QAction::changed, action, [weakCell, weakItem] {
            const auto cell = std::static_pointer_cast<PopUpButtonCell>(weakCell.lock());
            const auto changed = weakItem.lock();
            if (!cell || !changed || cell->indexOfItem(changed.get()) < 0)
                return;
            if (Control *control = cell->controlView())
                control->cellDidChange();
        });
    }
    if (Control *control = controlView())
        control->cellDidChange();
}

void PopUpButtonCell::removeItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    m_items.erase(m_items.begin() + index);
    // The count is already the one after the removal. Of three items with 2 selected, removing 0
    // gives 1, the same item; removing 2 gives min(2, 1) = 1. Removing a sole selected item gives
    // min(0, -1) = -1.
    int selected = indexOfSelectedItem();
    if (selected > index)
        --selected;
    else if (selected == index)
        selected = std::min(index, numberOfItems() - 1);
    storeSelection(selected);
    if (Control *control = controlView())
        control->cellDidChange();
}

void PopUpButtonCell::removeAllItems()
{
    m_items.clear();
    storeSelection(-1);
}

std::shared_ptr<MenuItem> PopUpButtonCell::itemAtIndex(int index) const
{
    return index >= 0 && index < numberOfItems() ? m_items[size_t(index)] : nullptr;
}

int PopUpButtonCell::indexOfItem(const MenuItem *item) const
{
    // Compares addresses, so another item with the same title is not a match.
    for (int i = 0; i < numberOfItems(); ++i)
        if (m_items[size_t(i)].get() == item)
            return i;
    return -1;
}

int PopUpButtonCell::indexOfItemWithTag(long tag) const
{
    for (int i = 0; i < numberOfItems(); ++i)
        if (m_items[size_t(i)]->tag() == tag)
            return i;
    return -1;
}

int PopUpButtonCell::indexOfItemWithTitle(const QString &title) const
{
    for (int i = 0; i < numberOfItems(); ++i)
        if (m_items[size_t(i)]->title() == title)
            return i;
    return -1;
}

int PopUpButtonCell::indexOfItemWithRepresentedObject(const QVariant &object) const
{
    for (int i = 0; i < numberOfItems(); ++i)
        if (m_items[size_t(i)]->representedObject() == object)
            return i;
    return -1;
}

void PopUpButtonCell::selectItemWithTag(long tag)
{
    const int index = indexOfItemWithTag(tag);
    if (index >= 0)
        selectItemAtIndex(index);
}

} // namespace platform
