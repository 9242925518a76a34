/*
 * Keeps menus and items in step with the QMenu and QAction beneath them and sends a chosen item's
 * action through Application. Titles, shortcuts, enabling and visibility are passed on to Qt,
 * while action name, target and tag stay in the item. A choice arrives either through the
 * triggered signal connected in insertItem or through performKeyEquivalent, and both validate the
 * item before sending. A menu shares ownership of its items and they point back weakly; the Qt
 * objects sit in QPointers, which turn null if Qt deletes them first.
 */
#include "Interface/Menu.h"

#include "Interface/Application.h"
#include "Interface/Event.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>

namespace platform {

PLATFORM_DEFINE_CLASS(MenuItem, [](Class &) {})
PLATFORM_DEFINE_CLASS(Menu, [](Class &) {})

// --- item

MenuItem::MenuItem() : m_action(new QAction) {}

MenuItem::MenuItem(const QString &title, const QString &action, const QString &keyEquivalent)
    : m_action(new QAction(title)), m_actionName(action)
{
    setKeyEquivalent(keyEquivalent);
}

namespace {

// After Qt has gone, its objects are left to it.
bool qtIsGone()
{
    return !QCoreApplication::instance() || QCoreApplication::closingDown();
}

} // namespace

MenuItem::~MenuItem()
{
    // The action is created without a parent, so the item has to delete it; if Qt already did, the
    // pointer is null and this does nothing.
    if (!qtIsGone())
        delete m_action.data();
}

QAction *MenuItem::qAction() const
{
    return m_action;
}

MenuItemPtr MenuItem::separatorItem()
{
    auto item = create<MenuItem>();
    item->m_separator = true;
    item->m_action->setSeparator(true);
    return item;
}

QString MenuItem::title() const
{
    return m_action ? m_action->text() : QString();
}

void MenuItem::setTitle(const QString &title)
{
    if (m_action)
        m_action->setText(title);
}

void MenuItem::setKeyEquivalent(const QString &key)
{
    m_keyEquivalent = key;
    updateShortcut();
}

void MenuItem::setKeyEquivalentModifierMask(unsigned mask)
{
    m_keyModifiers = mask;
    updateShortcut();
}

void MenuItem::updateShortcut()
{
    if (!m_action)
        return;
    if (m_keyEquivalent.isEmpty()) {
        m_action->setShortcut({});
        return;
    }
    QString key = m_keyEquivalent;
    QStringList parts;
    // Command becomes Qt's "Ctrl", so Control has to take "Meta" to stay distinct from it.
    if (m_keyModifiers & ControlKeyMask)
        parts << QStringLiteral("Meta");
    if (m_keyModifiers & CommandKeyMask)
        parts << QStringLiteral("Ctrl");
    if (m_keyModifiers & AlternateKeyMask)
        parts << QStringLiteral("Alt");
    const QChar c = key.at(0);
    // An upper-case letter stands for Shift even without the mask bit; performKeyEquivalent
    // applies the same rule, and the two must agree.
    if ((m_keyModifiers & ShiftKeyMask) || (c.isLetter() && c.isUpper()))
        parts << QStringLiteral("Shift");
    switch (c.unicode()) {
    case BackspaceCharacter:
    case DeleteCharacter:
        key = QStringLiteral("Backspace");
        break;
    case DeleteFunctionKey:
        key = QStringLiteral("Del");
        break;
    case EscapeCharacter:
        key = QStringLiteral("Esc");
        break;
    case CarriageReturnCharacter:
        key = QStringLiteral("Return");
        break;
    case TabCharacter:
        key = QStringLiteral("Tab");
        break;
    default:
        key = QString(c.toUpper());
        break;
    }
    parts << key;
    // The key "S" with the Command mask gives "Ctrl+Shift+S"; a DeleteCharacter with Command and
    // Option gives "Ctrl+Alt+Backspace".
    m_action->setShortcut(QKeySequence::fromString(parts.join(QLatin1Char('+'))));
}

void MenuItem::setState(ControlStateValue state)
{
    m_state = state;
    if (!m_action)
        return;
    // An action once checkable stays so when the state returns to Off. Mixed appears unchecked in
    // Qt; only m_state tells it from Off.
    m_action->setCheckable(state != ControlStateValue::Off || m_action->isCheckable());
    m_action->setChecked(state == ControlStateValue::On);
}

bool MenuItem::isEnabled() const
{
    return m_action && m_action->isEnabled();
}

void MenuItem::setEnabled(bool enabled)
{
    if (m_action)
        m_action->setEnabled(enabled);
}

bool MenuItem::isHidden() const
{
    return m_action && !m_action->isVisible();
}

void MenuItem::setHidden(bool hidden)
{
    if (m_action)
        m_action->setVisible(!hidden);
}

void MenuItem::setSubmenu(const MenuPtr &menu)
{
    m_submenu = menu;
    // The link back is weak, since the item already owns the submenu and a strong one would keep
    // both alive. shared_from_this needs the item to be held by a shared_ptr, so this cannot run
    // in a constructor.
    if (menu)
        menu->m_supermenuItem = std::static_pointer_cast<MenuItem>(shared_from_this());
    if (m_action)
        m_action->setMenu(menu ? menu->qMenu() : nullptr);
}

// --- menu

Menu::Menu() : Menu(QString()) {}

Menu::Menu(const QString &title) : m_menu(new QMenu(title)), m_title(title)
{
    // The delegate goes first so that the items it adds are validated too. The update is shallow
    // because each submenu has this same connection and validates itself when it opens.
    QObject::connect(m_menu, &QMenu::aboutToShow, m_menu, [this] {
        if (m_delegate)
            m_delegate->menuNeedsUpdate(*this);
        update(false);
    });
}

Menu::~Menu()
{
    if (qtIsGone())
        return;
    // Items held elsewhere can outlive the menu, and their actions belong to them, so the actions
    // are detached here and not deleted.
    for (const MenuItemPtr &item : m_items)
        if (item->m_action && m_menu)
            m_menu->removeAction(item->m_action);
    delete m_menu.data();
}

QMenu *Menu::qMenu() const
{
    return m_menu;
}

void Menu::setTitle(const QString &title)
{
    m_title = title;
    if (m_menu)
        m_menu->setTitle(title);
}

void Menu::addItem(const MenuItemPtr &item)
{
    insertItem(item, int(m_items.size()));
}

MenuItemPtr Menu::addItemWithTitle(const QString &title, const QString &action,
                                   const QString &keyEquivalent)
{
    auto item = create<MenuItem>(title, action, keyEquivalent);
    addItem(item);
    return item;
}

void Menu::insertItem(const MenuItemPtr &item, int index)
{
    // An item belongs to one menu at a time: a null item, or one that is already in a living menu,
    // is ignored.
    if (!item || item->menu())
        return;
    index = std::clamp(index, 0, int(m_items.size()));
    // Looked up before the vector changes, because afterwards this index holds the new item. Null,
    // for an index at the end, makes Qt append the action.
    QAction *before =
        index < int(m_items.size()) ? m_items[size_t(index)]->m_action.data() : nullptr;
    m_items.insert(m_items.begin() + index, item);
    item->m_menu = std::static_pointer_cast<Menu>(shared_from_this());
    m_menu->insertAction(before, item->m_action);
    // The item owns the action that stores this handler, so capturing a shared_ptr would form a
    // cycle and the item would never be freed.
    std::weak_ptr<MenuItem> weak = item;
    QObject::connect(item->m_action, &QAction::triggered, item->m_action, [weak] {
        auto item = weak.lock();
        auto *app = Application::instance();
        if (!item || !app || item->m_actionName.isEmpty())
            return;
        // The chain may have changed since the menu showed: validate again.
        auto target = item->target();
        if (!app->validateItem(*item, target.get()))
            return;
        app->sendAction(item->m_actionName, target.get(), item.get());
    });
}

void Menu::removeItem(const MenuItemPtr &item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    if (m_menu && item->m_action)
        m_menu->removeAction(item->m_action);
    item->m_menu.reset();
    // Erasing comes last because removeAllItems passes a reference to an element of m_items
    // itself; item must not be used after this.
    m_items.erase(it);
}

void Menu::removeAllItems()
{
    while (!m_items.empty())
        removeItem(m_items.back());
}

MenuItemPtr Menu::itemAtIndex(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[size_t(index)] : nullptr;
}

MenuItemPtr Menu::itemWithTag(long tag) const
{
    for (const MenuItemPtr &item : m_items)
        if (item->tag() == tag)
            return item;
    return nullptr;
}

MenuItemPtr Menu::itemWithTitle(const QString &title) const
{
    for (const MenuItemPtr &item : m_items)
        if (item->title() == title)
            return item;
    return nullptr;
}

int Menu::indexOfItem(const MenuItem *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            return int(i);
    return -1;
}

int Menu::indexOfItemWithAction(const QString &action) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->action() == action)
            return int(i);
    return -1;
}

void Menu::update(bool deep)
{
    auto *app = Application::instance();
    for (const MenuItemPtr &item : m_items) {
        if (item->isSeparatorItem())
            continue;
        // An item with a submenu is not validated itself and keeps its enabled state; only a deep
        // update goes on into the submenu.
        if (item->submenu()) {
            if (deep)
                item->submenu()->update(true);
            continue;
        }
        // Items without an action name, and the whole menu when autoenabling is off, keep whatever
        // setEnabled gave them.
        if (!m_autoenables || item->action().isEmpty())
            continue;
        auto target = item->target();
        item->setEnabled(app && app->validateItem(*item, target.get()));
    }
}

bool Menu::performKeyEquivalent(const Event &event)
{
    const QString key = event.charactersIgnoringModifiers();
    if (key.isEmpty())
        return false;
    // Other modifier bits in the event are masked out, so they cannot prevent a match.
    const unsigned relevant = ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask;
    for (const MenuItemPtr &item : m_items) {
        if (item->submenu()) {
            if (item->submenu()->performKeyEquivalent(event))
                return true;
            continue;
        }
        const QString equivalent = item->keyEquivalent();
        if (equivalent.isEmpty())
            continue;
        unsigned wanted = item->keyEquivalentModifierMask() & relevant;
        // For "S" with the Command mask, wanted is Command and Shift. The key can then be compared
        // without regard to case, as the modifiers already tell "s" from "S".
        if (equivalent.at(0).isUpper())
            wanted |= ShiftKeyMask;
        if ((event.modifierFlags() & relevant) != wanted)
            continue;
        if (equivalent.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        auto *app = Application::instance();
        auto target = item->target();
        // The first match decides within this menu: if it fails validation it is disabled and
        // later items here are not tried. A calling parent menu sees false and continues with its
        // own next items.
        if (!app || !app->validateItem(*item, target.get())) {
            item->setEnabled(false);
            return false;
        }
        app->sendAction(item->action(), target.get(), item.get());
        return true;
    }
    return false;
}

void Menu::performActionForItemAtIndex(int index)
{
    // Triggering the QAction runs the handler from insertItem, so the item is validated here as
    // well.
    if (auto item = itemAtIndex(index); item && item->qAction())
        item->qAction()->trigger();
}

} // namespace platform
