/*
 * Builds toolbar items from interface elements and gives each toolbar a copy of its own. An
 * element makes a prototype from its properties on first request, or stores a copy of one it is
 * given, and later requests copy that prototype. The manager also turns a list of standard
 * identifiers into plain elements.
 */
#include "AppKit/GUIRegistry/VRNGUIToolbar/VRNGUIToolbar.h"
#include "Runtime/SharedInstance.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGUIToolbarElement, [](Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(VRNGUIToolbarManager, [](Class &c) { c.setVersion(1); })

std::shared_ptr<VRNGUIToolbarElement>
VRNGUIToolbarElement::initForStandardIdentifier(const QString &identifier)
{
    auto element = create<VRNGUIToolbarElement>();
    element->setIdentifier(identifier);
    return element;
}

// The sizes are read when the prototype is made, and only for an element with a custom view; a
// prototype that already exists keeps the sizes it has.
void VRNGUIToolbarElement::setMinSize(const Size &size)
{
    if (!(size == m_minSize))
        m_minSize = size;
}

void VRNGUIToolbarElement::setMaxSize(const Size &size)
{
    if (!(size == m_maxSize))
        m_maxSize = size;
}

std::shared_ptr<ToolbarItem> VRNGUIToolbarElement::copyItem(const ToolbarItem &item)
{
    auto copy = create<ToolbarItem>(item.itemIdentifier());
    // The view first: the item's action is made on first use, as a button or
    // around the view. A view is one widget: the copies share it, and it
    // shows in the toolbar that took its item last.
    copy->setMaxSize(item.maxSize());
    copy->setMinSize(item.minSize());
    copy->setView(item.view());
    copy->setLabel(item.label());
    copy->setImage(item.image());
    copy->setAction(item.action());
    copy->setTarget(item.target());
    copy->setTag(item.tag());
    copy->setToolTip(item.toolTip());
    copy->setEnabled(item.isEnabled());
    return copy;
}

std::shared_ptr<ToolbarItem> VRNGUIToolbarElement::toolbarItem()
{
    // createToolbarItem() can be overridden and may answer null. Nothing is stored then, the
    // caller gets null, and the next request tries again.
    if (!m_prototype)
        m_prototype = createToolbarItem();
    return m_prototype ? copyItem(*m_prototype) : nullptr;
}

void VRNGUIToolbarElement::setToolbarItem(const std::shared_ptr<ToolbarItem> &item)
{
    // Setting null drops the prototype, so the next toolbarItem() builds one from the element's
    // current properties.
    if (item == m_prototype)
        return;
    m_prototype = item ? copyItem(*item) : nullptr;
}

std::shared_ptr<ToolbarItem> VRNGUIToolbarElement::createToolbarItem()
{
    auto item = create<ToolbarItem>(identifier());
    if (const auto custom = view()) {
        // Sizes and view go in ahead of the action, in the same order as in copyItem().
        item->setMaxSize(m_maxSize);
        item->setMinSize(m_minSize);
        item->setView(custom);
    }
    item->setAction(action());
    item->setTarget(target());
    item->setLabel(text());
    item->setTag(tag());
    item->setEnabled(true);
    item->setImage(image());
    item->setToolTip(toolTip());
    return item;
}

const std::shared_ptr<VRNGUIToolbarManager> &VRNGUIToolbarManager::sharedGUIToolbarManager()
{
    return platform::sharedInstance<VRNGUIToolbarManager>();
}

void VRNGUIToolbarManager::setStandardIdentifiers(const QStringList &identifiers)
{
    // The old list is still needed to find the elements to remove, so it is replaced only after
    // that.
    removeElements(elementsForIdentifiers(m_standardIdentifiers));
    m_standardIdentifiers = identifiers;
    for (const QString &identifier : identifiers)
        addElement(VRNGUIToolbarElement::initForStandardIdentifier(identifier));
}
