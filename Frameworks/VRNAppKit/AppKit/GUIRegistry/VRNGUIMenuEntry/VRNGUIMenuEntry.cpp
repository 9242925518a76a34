/*
 * Builds menu items from a tree of entries and reports changes in the list of entries to a
 * delegate. The manager leaves storage and indexing to its base class and tells the delegate only
 * afterwards, so the delegate sees the list as already changed.
 */
#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntry.h"
#include "Runtime/SharedInstance.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGUIMenuEntryElement, [](Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(VRNGUIMenuEntryManager, [](Class &c) { c.setVersion(1); })

void VRNGUIMenuEntryElement::addSubElement(const std::shared_ptr<VRNGUIMenuEntryElement> &entry)
{
    // The list exists from the first addition on and stays when its last entry is removed;
    // menuItem then still attaches a submenu, an empty one.
    if (!m_subElements)
        m_subElements.emplace();
    m_subElements->append(entry);
}

void VRNGUIMenuEntryElement::removeSubElement(const std::shared_ptr<VRNGUIMenuEntryElement> &entry)
{
    if (m_subElements)
        m_subElements->removeAll(entry);
}

QList<std::shared_ptr<VRNGUIMenuEntryElement>> VRNGUIMenuEntryElement::subElements() const
{
    return m_subElements.value_or(QList<std::shared_ptr<VRNGUIMenuEntryElement>>());
}

MenuItemPtr VRNGUIMenuEntryElement::menuItem() const
{
    // Each call makes a new item and, by recursion, new items for the whole tree below it, so an
    // entry must not contain itself at any depth.
    auto item = create<MenuItem>(text(), action());
    item->setTarget(target());
    item->setTag(tag());
    if (!keyEquivalent().isEmpty()) {
        item->setKeyEquivalent(keyEquivalent());
        item->setKeyEquivalentModifierMask(unsigned(keyEquivalentModifierMask()));
    }
    if (m_subElements) {
        auto submenu = create<Menu>(QStringLiteral(""));
        for (const auto &sub : *m_subElements)
            if (sub)
                submenu->addItem(sub->menuItem());
        item->setSubmenu(submenu);
    }
    return item;
}

const std::shared_ptr<VRNGUIMenuEntryManager> &VRNGUIMenuEntryManager::sharedGUIMenuEntryManager()
{
    return platform::sharedInstance<VRNGUIMenuEntryManager>();
}

void VRNGUIMenuEntryManager::addElement(const VRNGUIElementPtr &element)
{
    VRNGUIElementManager::addElement(element);
    if (const auto delegate = m_delegate.lock(); delegate && element)
        delegate->menuEntrymanagerDidAddMenuEntryElement(*this, element, element->identifier());
}

void VRNGUIMenuEntryManager::removeElement(const VRNGUIElementPtr &element)
{
    // Keeps the element alive for the delegate call, since the list may have held the last
    // reference.
    const VRNGUIElementPtr keep = element;
    VRNGUIElementManager::removeElement(keep);
    if (const auto delegate = m_delegate.lock(); delegate && keep)
        delegate->menuEntrymanagerDidRemoveMenuEntryElement(*this, keep, keep->identifier());
}
