#include "VRNEncodingPopUpButtonCell.h"

#include "AppKit/Encodings/VRNEncodingManager.h"

PLATFORM_DEFINE_CLASS(VRNEncodingPopUpButtonCell, [](platform::Class &) {})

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
    platform::Object::init();
    std::weak_ptr<VRNEncodingPopUpButtonCell> weak =
        std::static_pointer_cast<VRNEncodingPopUpButtonCell>(shared_from_this());
    m_observer = platform::NotificationCenter::defaultCenter()->addObserver(
        VRNEncodingsListChangedNotification, nullptr,
        [weak](const platform::NotificationPtr &) {
            if (auto cell = weak.lock())
                cell->encodingsListChanged();
        },
        this);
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
    return ok && number <= 0xFFFFFFFFull ? std::uint32_t(number) : VRNEncodingManager::NoEncoding;
}

void VRNEncodingPopUpButtonCell::selectItemAtIndex(qsizetype index)
{
    if (index <= m_items.size() - 2)
        selectItemDirectly(index);
}

void VRNEncodingPopUpButtonCell::encodingsListChanged()
{
    VRNEncodingManager::sharedInstance()->setupPopUpCell(*this, selectedEncoding(),
                                                         hasDefaultEntry());
}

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
}
