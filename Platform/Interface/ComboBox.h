#pragma once

#include "Interface/Control.h"

#include <QList>
#include <QVariant>

namespace platform {

// An editable combo box of values: the user picks one of its items from the
// list or types a value. Items and typed text are numbers when they read as
// numbers (in the user's or the C locale), else strings. The action goes
// when an item is picked and when typing ends (Return, or the box loses
// focus). An invalid value shows an empty box.
class ComboBox : public Control
{
    PLATFORM_OBJECT(ComboBox, Control)

public:
    ComboBox() = default;
    explicit ComboBox(const Rect &frame) : Control(frame) {}

    const QList<QVariant> &objectValues() const { return m_items; }
    int numberOfItems() const { return int(m_items.size()); }
    void addItemWithObjectValue(const QVariant &value);
    void addItemsWithObjectValues(const QList<QVariant> &values);
    void removeAllItems();
    // How many items the list shows at once.
    int numberOfVisibleItems() const { return m_visibleItems; }
    void setNumberOfVisibleItems(int count);
    // Picks the item as the user would (the action goes).
    void selectItemAtIndex(int index);
    // Takes typed text as the user would (the action goes).
    void takeText(const QString &text);

    // How a value reads in the box: numbers with at most two decimals.
    static QString displayString(const QVariant &value);

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    QList<QVariant> m_items;
    int m_visibleItems = 10;
};

} // namespace platform
