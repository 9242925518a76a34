/*
 * Shows the items of a pop-up button cell in a combo box: the cell holds the state, the combo box
 * is refilled from it, and a user's choice is reported back as an item index.
 */
#include "Interface/PopUpButton.h"

#include "Interface/MenuItem.h"

#include "Runtime/Exception.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>

namespace platform {

PLATFORM_DEFINE_CLASS(PopUpButton, [](Class &) {})

void PopUpButton::init()
{
    // The cell is settled before Control::init() runs; one of the wrong class raises an exception.
    if (!m_cell)
        m_cell = create<PopUpButtonCell>();
    else if (!acceptsCell(*m_cell))
        raise(InvalidArgumentException,
              QStringLiteral("A pop-up button needs a pop-up button cell, not a %1")
                  .arg(m_cell->className()));
    Control::init();
}

bool PopUpButton::acceptsCell(const Cell &cell) const
{
    return cell.isKindOf(PopUpButtonCell::staticClass());
}

QWidget *PopUpButton::makeWidget(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    // Qt sends activated only for a user's choice, so setting the index from the cell does not
    // report back.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [this](int index) { userChangedValue(qlonglong(index), true); });
    return combo;
}

void PopUpButton::updateWidgetFromCell()
{
    auto *combo = qobject_cast<QComboBox *>(controlWidget());
    if (!combo)
        return;
    QStringList current;
    for (int i = 0; i < combo->count(); ++i)
        current << combo->itemText(i);
    const QStringList titles = itemTitles();
    // Refilled only when the titles differ, since clearing also loses the current index.
    if (current != titles) {
        combo->clear();
        combo->addItems(titles);
    }
    // An item's image (its action's icon: a colour swatch, a dash) shows
    // beside its title, in the list and on the button.
    const auto &items = itemArray();
    for (int i = 0; i < combo->count() && i < int(items.size()); ++i) {
        const QAction *action = items[size_t(i)] ? items[size_t(i)]->qAction() : nullptr;
        const QIcon icon = action ? action->icon() : QIcon();
        // Two null icons share the same cache key, so items without an image cause no update.
        if (combo->itemIcon(i).cacheKey() != icon.cacheKey())
            combo->setItemIcon(i, icon);
    }
    // Comes last, because refilling the list changes the current index.
    combo->setCurrentIndex(int(m_cell->integerValue()));
}

} // namespace platform
