/*
 * Holds the items of a pop-up menu of text encodings and mirrors them on a combo box. The cell
 * listens for the notification that the encodings list changed, has the shared manager refill it
 * and tells its control, which rebuilds the combo from the items. A user's choice goes the other
 * way: the button sends the item's action, if it has one, or else has the cell select the row and
 * reports the resulting encoding as its value. Both directions use the same row numbers, so combo
 * and cell must keep their rows in step.
 */
#include "VRNEncodingPopUpButtonCell.h"

#include "AppKit/Encodings/VRNEncodingManager.h"

#include <QComboBox>
#include <QStandardItemModel>

PLATFORM_DEFINE_CLASS(VRNEncodingPopUpButtonCell, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(VRNEncodingPopUpButton, [](platform::Class &) {})

VRNEncodingPopUpButtonCell::VRNEncodingPopUpButtonCell() = default;

VRNEncodingPopUpButtonCell::VRNEncodingPopUpButtonCell(QList<Item> decodedItems)
    : m_items(std::move(decodedItems)), m_decoded(true)
{
}

VRNEncodingPopUpButtonCell::~VRNEncodingPopUpButtonCell()
{
    if (m_observer)
        platform::NotificationCenter::defaultCenter()->removeObserver(m_observer);
}

void VRNEncodingPopUpButtonCell::init()
{
    platform::Cell::init();
    std::weak_ptr<VRNEncodingPopUpButtonCell> weak =
        std::static_pointer_cast<VRNEncodingPopUpButtonCell>(shared_from_this());
    m_observer = platform::NotificationCenter::defaultCenter()->addObserver(
        VRNEncodingsListChangedNotification, nullptr,
        [weak](const platform::NotificationPtr &) {
            if (auto cell = weak.lock())
                cell->encodingsListChanged();
        },
        this);
    // Read before the manager fills the cell, because the answer comes from the first of the given
    // items.
    const bool withDefault = m_decoded && hasDefaultEntry();
    VRNEncodingManager::sharedInstance()->setupPopUpCell(*this, VRNEncodingManager::NoEncoding,
                                                         withDefault);
}

bool VRNEncodingPopUpButtonCell::hasDefaultEntry() const
{
    return !m_items.isEmpty() && m_items.first().tag == -1;
}

std::uint32_t VRNEncodingPopUpButtonCell::selectedEncoding() const
{
    if (m_selected < 0 || m_selected >= m_items.size())
        return VRNEncodingManager::NoEncoding;
    const QVariant &value = m_items.at(m_selected).representedObject;
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok);
    // A value that is no number, or is wider than 32 bits, reads as NoEncoding; a bare cast would
    // turn 0x100000004 into encoding 4.
    return ok && number <= 0xFFFFFFFFull ? std::uint32_t(number) : VRNEncodingManager::NoEncoding;
}

void VRNEncodingPopUpButtonCell::selectItemAtIndex(qsizetype index)
{
    // With five items the highest index accepted is 3, so row 4, the entry that shows the list, is
    // ignored.
    if (index <= m_items.size() - 2)
        selectItemDirectly(index);
}

void VRNEncodingPopUpButtonCell::encodingsListChanged()
{
    // Both arguments are worked out before the call, so they still describe the old items.
    VRNEncodingManager::sharedInstance()->setupPopUpCell(*this, selectedEncoding(),
                                                         hasDefaultEntry());
    if (auto *control = controlView())
        control->cellDidChange();
}

// Neither this nor addItem() tells the control; selectItemDirectly() does.
void VRNEncodingPopUpButtonCell::removeAllItems()
{
    m_items.clear();
    m_selected = -1;
}

void VRNEncodingPopUpButtonCell::addItem(const Item &item)
{
    m_items.append(item);
}

void VRNEncodingPopUpButtonCell::selectItemDirectly(qsizetype index)
{
    m_selected = index >= 0 && index < m_items.size() ? index : -1;
    if (auto *control = controlView())
        control->cellDidChange();
}

// --- the pop-up button

void VRNEncodingPopUpButton::init()
{
    m_cell = platform::create<VRNEncodingPopUpButtonCell>();
    platform::Control::init();
}

QWidget *VRNEncodingPopUpButton::makeWidget(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) { activated(index); });
    return combo;
}

void VRNEncodingPopUpButton::updateWidgetFromCell()
{
    auto *combo = qobject_cast<QComboBox *>(controlWidget());
    if (!combo)
        return;
    const QSignalBlocker block(combo);
    const auto &items = encodingCell().items();
    combo->clear();
    for (const auto &item : items) {
        if (item.separator) {
            // A separator takes a row in the combo as it does in the cell, which keeps later
            // indexes equal.
            combo->insertSeparator(combo->count());
            continue;
        }
        combo->addItem(item.title);
        if (auto *model = qobject_cast<QStandardItemModel *>(combo->model()))
            model->item(combo->count() - 1)->setEnabled(item.enabled);
    }
    combo->setCurrentIndex(int(encodingCell().indexOfSelectedItem()));
    storeValue(qulonglong(encodingCell().selectedEncoding()));
}

void VRNEncodingPopUpButton::activated(int index)
{
    auto &cell = encodingCell();
    if (index < 0 || index >= cell.numberOfItems())
        return;
    // A copy, so that action and target stay valid even if the cell's items are replaced
    // meanwhile.
    const auto item = cell.items().at(index);
    if (!item.action.isEmpty()) {
        // The list entry: the selection stays, the action goes.
        refresh();
        const auto target = item.target.lock();
        sendAction(item.action, target.get());
        return;
    }
    cell.selectItemAtIndex(index);
    // Read back from the cell, so a row it refused reports the unchanged encoding.
    userChangedValue(qulonglong(cell.selectedEncoding()), true);
}
