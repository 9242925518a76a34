/*
 * Builds context menus from a tree of menu elements registered for editor classes. Elements keep
 * their children sorted by group and number, and adding or removing a child also updates the
 * shared manager's identifier registry. To show a menu, the manager looks up the elements for the
 * editor's class name, contextMenuItems filters them and turns them into items, and
 * buildContextMenu puts these into a menu. The two call each other for submenus, so nested
 * elements follow the same rules as the top level.
 */
#include "AppKit/GUIRegistry/VRNGUIContextMenu/VRNGUIContextMenu.h"

#include "Categories/ArrayExtensions.h"
#include "Interface/Event.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/SharedInstance.h"

#include <QAction>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGUIContextMenuElement, [](Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(VRNGUIContextMenuManager, [](Class &c) { c.setVersion(1); })

namespace {

// Orders two entries by group and number when both are context menu elements, and by group alone
// otherwise. Both pointers must be non-null, since the fallback dereferences them.
qint64 compareEntries(const VRNGUIElementPtr &a, const VRNGUIElementPtr &b)
{
    auto *x = dynamic_cast<VRNGUIContextMenuElement *>(a.get());
    auto *y = dynamic_cast<VRNGUIContextMenuElement *>(b.get());
    if (!x || !y)
        return QString::compare(a->groupIdentifier(), b->groupIdentifier());
    return x->compareByGroupNumber(*y);
}

} // namespace

VRNGUIContextMenuElement::VRNGUIContextMenuElement()
{
    setGroupIdentifier(QStringLiteral(""));
}

VRNGUIContextMenuElementPtr VRNGUIContextMenuElement::contextMenuElement()
{
    return create<VRNGUIContextMenuElement>();
}

VRNGUIContextMenuElementPtr
VRNGUIContextMenuElement::contextMenuElementWithIdentifier(const QString &identifier)
{
    auto element = create<VRNGUIContextMenuElement>();
    element->setIdentifier(identifier);
    return element;
}

VRNGUIContextMenuElementPtr
VRNGUIContextMenuElement::contextMenuSeparatorElementWithGroupIdentifier(const QString &group,
                                                                         long long number)
{
    // A separator element has a group and number like other elements, so it is sorted to its place
    // among them.
    auto element = create<VRNGUIContextMenuElement>();
    element->m_separator = true;
    element->setGroupIdentifier(group);
    element->m_displayGroupNumber = number;
    return element;
}

void VRNGUIContextMenuElement::addElement(const VRNGUIContextMenuElementPtr &child)
{
    if (!child)
        return;
    // Insertion and removal must use the same comparison, because the list is ordered by it.
    QORFoundation::insertObjectInArraySorted<VRNGUIElementPtr>(m_children, child, compareEntries);
    VRNGUIContextMenuManager::sharedGUIContextMenuManager()->registerIdentifierOf(child);
}

void VRNGUIContextMenuElement::removeElement(const VRNGUIContextMenuElementPtr &child)
{
    if (!child)
        return;
    // This strong reference keeps the element alive after it leaves m_children, until its
    // identifier is unregistered.
    const VRNGUIElementPtr keep = child;
    QORFoundation::removeObjectIdenticalTo<VRNGUIElementPtr>(m_children, keep, compareEntries);
    VRNGUIContextMenuManager::sharedGUIContextMenuManager()->unregisterIdentifierOf(keep);
}

qint64 VRNGUIContextMenuElement::compareByGroupNumber(const VRNGUIContextMenuElement &other) const
{
    // Numbers count only within one group: "edit" 20 comes after "edit" 10 but before "view" 5.
    // They are compared rather than subtracted, so large values cannot overflow.
    if (groupIdentifier() == other.groupIdentifier()) {
        if (m_displayGroupNumber < other.m_displayGroupNumber)
            return -1;
        return m_displayGroupNumber > other.m_displayGroupNumber ? 1 : 0;
    }
    const int order = QString::compare(groupIdentifier(), other.groupIdentifier());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

MenuItemPtr VRNGUIContextMenuElement::createMenuItem()
{
    // A separator returns early and so carries no text, action, target or represented object.
    if (m_separator)
        return MenuItem::separatorItem();
    auto item = create<MenuItem>(text(), action());
    item->setTarget(target());
    item->setTag(tag());
    if (!toolTip().isEmpty() && item->qAction())
        item->qAction()->setToolTip(toolTip());
    // The element itself is the default represented object; contextMenuItems replaces it when its
    // caller passes a valid one.
    item->setRepresentedObject(toVariant(self()));
    return item;
}

QString VRNGUIContextMenuElement::description() const
{
    return QStringLiteral("<%1: 0x%2>: %3, %4")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(identifier(), groupIdentifier());
}

// --- manager

const std::shared_ptr<VRNGUIContextMenuManager> &
VRNGUIContextMenuManager::sharedGUIContextMenuManager()
{
    return platform::sharedInstance<VRNGUIContextMenuManager>();
}

VRNGUIElementManager::Comparison VRNGUIContextMenuManager::sortingSelector() const
{
    return compareEntries;
}

std::vector<MenuItemPtr>
VRNGUIContextMenuManager::contextMenuItems(const QList<VRNGUIElementPtr> &proposed,
                                           const QVariant &representedObject)
{
    std::vector<MenuItemPtr> items;
    // The last entry that really went into items. It is set whenever items is non-empty, so the
    // group comparison below can dereference it, and entries that were filtered out do not affect
    // the grouping.
    VRNGUIElementPtr lastEntry;
    bool lastReached = false;
    for (qsizetype i = 0; i < proposed.size(); ++i) {
        const VRNGUIElementPtr &entry = proposed.at(i);
        // This is set before the filter below, so it tells the position in the proposed list, not
        // whether the entry is shown.
        if (i == proposed.size() - 1)
            lastReached = true;
        auto *menuEntry = dynamic_cast<VRNGUIContextMenuElement *>(entry.get());
        if (!menuEntry || !entry->shouldDisplayWithContext(representedObject))
            continue;
        MenuItemPtr item = menuEntry->createMenuItem();
        if (representedObject.isValid() && !item->isSeparatorItem())
            item->setRepresentedObject(representedObject);
        menuEntry->setMenuItem(item);
        if (menuEntry->countElements() > 0) {
            // Children are filtered with the same represented object. When none of them yields an
            // item the submenu is null, and the parent entry is left out too.
            MenuPtr submenu = buildContextMenu(menuEntry->elementsArray(), representedObject);
            if (!submenu)
                continue;
            item->setSubmenu(submenu);
        }
        // A separator element is dropped when it is the last proposed entry or follows another
        // separator. For entries A in group 1 and B and C in group 2, the result is A, separator,
        // B, C: B starts a new group, C does not.
        const bool lastIsSeparator = !items.empty() && items.back()->isSeparatorItem();
        if (menuEntry->isSeparator() && (lastReached || lastIsSeparator))
            continue;
        // A separator entry is itself the break between groups: no group
        // separator goes before it, so none is ever doubled.
        if (!items.empty() && !lastIsSeparator && !lastReached && !menuEntry->isSeparator() &&
            entry->groupIdentifier() != lastEntry->groupIdentifier())
            items.push_back(MenuItem::separatorItem());
        items.push_back(item);
        lastEntry = entry;
    }
    return items;
}

MenuPtr VRNGUIContextMenuManager::buildContextMenu(const QList<VRNGUIElementPtr> &proposed,
                                                   const QVariant &representedObject)
{
    auto menu = create<Menu>();
    menu->setAutoenablesItems(true);
    const std::vector<MenuItemPtr> items = contextMenuItems(proposed, representedObject);
    bool hasItem = false;
    for (size_t i = 0; i < items.size(); ++i) {
        // A separator can still end the list when the entries after it were filtered out. With A,
        // separator and a hidden B, items holds A and the separator, and the separator is skipped
        // here.
        if (items[i]->isSeparatorItem() && i + 1 == items.size())
            continue;
        menu->addItem(items[i]);
        hasItem = hasItem || !items[i]->isSeparatorItem();
    }
    // A menu of separators alone counts as empty, so callers must expect null.
    return hasItem ? menu : nullptr;
}

MenuPtr VRNGUIContextMenuManager::buildContextMenuForEditor(const Object *editor,
                                                            const QVariant &representedObject)
{
    if (!editor)
        return nullptr;
    return buildContextMenuForEditorWithName(editor->className(), representedObject);
}

MenuPtr
VRNGUIContextMenuManager::buildContextMenuForEditorWithName(const QString &className,
                                                            const QVariant &representedObject)
{
    return buildContextMenu(elementsForEditorClass(className), representedObject);
}

std::vector<MenuItemPtr>
VRNGUIContextMenuManager::contextMenuItemsForEditor(const Object *editor,
                                                    const QVariant &representedObject)
{
    if (!editor)
        return {};
    // The items come back as contextMenuItems made them, without the trimming of a closing
    // separator that buildContextMenu does.
    return contextMenuItems(elementsForEditorClass(editor->className()), representedObject);
}

void VRNGUIContextMenuManager::showContextMenuForEditor(const Object *editor, View *view,
                                                        const Point &position,
                                                        const QVariant &representedObject)
{
    MenuPtr menu = buildContextMenuForEditor(editor, representedObject);
    if (!menu || !view)
        return;
    // The member holds a reference to the menu, so it outlives this call.
    m_shownMenu = menu;
    // The pop-up call takes an event, so a right mouse press at the wanted position is made up for
    // it.
    const Event event =
        Event::mouseEvent(EventType::RightMouseDown, position, 0, 1.0, view->window(), 1, 1.0);
    View::popUpContextMenu(menu, event, view);
}

void VRNGUIContextMenuManager::showContextMenuForEditor(const Object *editor, View *view,
                                                        const QVariant &representedObject)
{
    // A frame at (10, 20) of size 100 by 40 gives (60, 40). Without a view the point keeps its
    // default, and the overload called below returns before using it.
    Point centre;
    if (view) {
        const Rect frame = view->frame();
        centre = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    }
    showContextMenuForEditor(editor, view, centre, representedObject);
}
