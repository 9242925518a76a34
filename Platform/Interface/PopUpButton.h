/*
 * Gives a control a list of menu items with one of them selected. The button holds no items and no
 * index of its own: its public list calls go through popUpCell() to the cell, which stores both,
 * so the cell is the place to change how the list behaves. The protected overrides tie the button
 * to Control, for its cell and its Qt widget.
 */
#pragma once

#include "Interface/Control.h"
#include "Interface/PopUpButtonCell.h"

namespace platform {

// A pop-up button: its cell's items on a Qt combo box. A title set on an
// item shows after the next refresh of the button. Its cell is always a
// PopUpButtonCell.
class PopUpButton : public Control
{
    PLATFORM_OBJECT(PopUpButton, Control)

    PopUpButton() = default;
    explicit PopUpButton(const Rect &frame) : Control(frame) {}
    void init() override;

    // The cast is not checked: m_cell must be set and hold a PopUpButtonCell before a forwarded
    // call is made.
    PopUpButtonCell &popUpCell() const { return static_cast<PopUpButtonCell &>(*m_cell); }

    // Forwarded to the cell.
    void addItemWithTitle(const QString &title) { popUpCell().addItemWithTitle(title); }
    void addItemsWithTitles(const QStringList &titles) { popUpCell().addItemsWithTitles(titles); }
    void removeAllItems() { popUpCell().removeAllItems(); }
    QStringList itemTitles() const { return popUpCell().itemTitles(); }
    int numberOfItems() const { return popUpCell().numberOfItems(); }
    int indexOfSelectedItem() const { return popUpCell().indexOfSelectedItem(); }
    void selectItemAtIndex(int index) { popUpCell().selectItemAtIndex(index); }
    QString titleOfSelectedItem() const { return popUpCell().titleOfSelectedItem(); }
    void addItem(const std::shared_ptr<MenuItem> &item) { popUpCell().addItem(item); }
    void insertItem(const std::shared_ptr<MenuItem> &item, int index)
    {
        popUpCell().insertItem(item, index);
    }
    void removeItemAtIndex(int index) { popUpCell().removeItemAtIndex(index); }
    // The cell's own list by reference, not a copy: adding or removing items while looping over it
    // invalidates the iterators.
    const std::vector<std::shared_ptr<MenuItem>> &itemArray() const
    {
        return popUpCell().itemArray();
    }
    // Null for an index outside the list, -1 included.
    std::shared_ptr<MenuItem> itemAtIndex(int index) const
    {
        return popUpCell().itemAtIndex(index);
    }
    std::shared_ptr<MenuItem> selectedItem() const { return popUpCell().selectedItem(); }
    int indexOfItem(const MenuItem *item) const { return popUpCell().indexOfItem(item); }
    int indexOfItemWithTag(long tag) const { return popUpCell().indexOfItemWithTag(tag); }
    int indexOfItemWithTitle(const QString &title) const
    {
        return popUpCell().indexOfItemWithTitle(title);
    }
    int indexOfItemWithRepresentedObject(const QVariant &object) const
    {
        return popUpCell().indexOfItemWithRepresentedObject(object);
    }
    // A tag that no item has leaves the selection as it was.
    void selectItemWithTag(long tag) { popUpCell().selectItemWithTag(tag); }

protected:
    bool acceptsCell(const Cell &cell) const override;
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;
};

} // namespace platform
