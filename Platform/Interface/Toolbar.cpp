/*
 * Keeps an ordered list of toolbar items and mirrors it in a QToolBar, with a dialog to rearrange
 * them. Items and bar build their Qt objects on first request; before that, setters just store
 * values, and afterwards they also pass them on. Setting the delegate fills the toolbar, from the
 * saved configuration when autosaving is on and one exists, otherwise from the delegate's
 * defaults, so identifier and autosaving must be set earlier. The dialog's edits go through
 * setItemIdentifiers, which rebuilds the list from identifiers and then saves it. A click on an
 * item is validated again before its action is sent through the application.
 */
#include "Interface/Toolbar.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/View.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform {

// These strings are written into saved configurations as well as compared in code, so changing one
// makes toolbars saved earlier ask the delegate for the old name.
const QString ToolbarSeparatorItemIdentifier = QStringLiteral("ToolbarSeparatorItem");
const QString ToolbarSpaceItemIdentifier = QStringLiteral("ToolbarSpaceItem");
const QString ToolbarFlexibleSpaceItemIdentifier = QStringLiteral("ToolbarFlexibleSpaceItem");
const QString ToolbarCustomizeToolbarItemIdentifier = QStringLiteral("ToolbarCustomizeToolbarItem");

PLATFORM_DEFINE_CLASS(ToolbarItem, [](Class &) {})
PLATFORM_DEFINE_CLASS(Toolbar, [](Class &) {})

ToolbarItem::ToolbarItem(const QString &identifier) : m_identifier(identifier) {}

// Qt objects are deleted only while the application object still lives. Deleting the action also
// takes it out of whatever bar shows it.
ToolbarItem::~ToolbarItem()
{
    if (QCoreApplication::instance() && !QCoreApplication::closingDown())
        delete m_action.data();
}

// Makes the action once and caches it. A view that has a widget is preferred; without one, the
// item becomes a plain button, and it stays so because the cached action is returned from then on.
QAction *ToolbarItem::qAction() const
{
    if (!m_action && m_view && m_view->widget()) {
        // The view stands in the toolbar itself; it sends its own actions.
        auto *action = new QWidgetAction(nullptr);
        action->setText(m_label);
        action->setIcon(m_icon);
        QWidget *widget = m_view->widget();
        const QSize frame(int(std::ceil(m_view->frame().size.width)),
                          int(std::ceil(m_view->frame().size.height)));
        // With no limits given the widget is pinned to its frame, rounded up so that nothing is
        // cut off: a width of 99.2 becomes 100.
        if (m_minSize == Size() && m_maxSize == Size()) {
            // The toolbar lays the view out at the size of its frame.
            widget->setFixedSize(frame);
        } else {
            // An extent of zero or less means no limit in that direction, so a minimum falls back
            // to 0 and a maximum to Qt's largest widget size.
            const auto bound = [](double extent, int unbounded) {
                return extent > 0 ? int(std::ceil(extent)) : unbounded;
            };
            const QSize minimum(bound(m_minSize.width, 0), bound(m_minSize.height, 0));
            const QSize maximum(bound(m_maxSize.width, QWIDGETSIZE_MAX),
                                bound(m_maxSize.height, QWIDGETSIZE_MAX));
            widget->setMinimumSize(minimum);
            // The minimum wins over a smaller maximum: with a minimum width of 120 and a maximum
            // of 80, the widget gets 120 for both.
            widget->setMaximumSize(maximum.expandedTo(minimum));
            // The frame is the starting size, brought within the limits: a frame 240 wide with
            // limits 50 and 200 starts at 200.
            widget->resize(frame.expandedTo(minimum).boundedTo(maximum.expandedTo(minimum)));
        }
        widget->show();
        // From here the action owns the widget and deletes it along with itself.
        action->setDefaultWidget(m_view->widget());
        action->setEnabled(m_enabled);
        m_action = action;
    }
    if (!m_action) {
        m_action = new QAction(m_icon, m_label);
        m_action->setToolTip(m_toolTip);
        m_action->setEnabled(m_enabled);
        // The action belongs to the item, so its handler holds the item weakly; a strong pointer
        // here would keep the item alive for as long as its own action.
        std::weak_ptr<const Object> weak = weak_from_this();
        QObject::connect(m_action, &QAction::triggered, m_action, [weak] {
            auto self = std::const_pointer_cast<ToolbarItem>(
                std::static_pointer_cast<const ToolbarItem>(weak.lock()));
            auto *app = Application::instance();
            if (!self || !app || self->m_actionName.isEmpty())
                return;
            auto target = self->target();
            // The enabled look dates from the last validation and may be stale by the time of the
            // click, so the target is asked again before anything is sent.
            if (app->validateItem(*self, target.get()))
                app->sendAction(self->m_actionName, target.get(), self.get());
        });
    }
    return m_action;
}

void ToolbarItem::setLabel(const QString &label)
{
    m_label = label;
    if (m_action)
        m_action->setText(label);
}

void ToolbarItem::setImage(const QIcon &icon)
{
    m_icon = icon;
    if (m_action)
        m_action->setIcon(icon);
}

void ToolbarItem::setToolTip(const QString &tip)
{
    m_toolTip = tip;
    if (m_action)
        m_action->setToolTip(tip);
}

// Items without an action name keep the state they were given. With an action but no application
// object, the item is disabled.
void ToolbarItem::validate()
{
    if (action().isEmpty())
        return;
    auto *app = Application::instance();
    auto to = target();
    setEnabled(app && app->validateItem(*this, to.get()));
}

// Once the action exists its own state is the answer, so a change made directly on the QAction is
// seen here too.
bool ToolbarItem::isEnabled() const
{
    return m_action ? m_action->isEnabled() : m_enabled;
}

void ToolbarItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_action)
        m_action->setEnabled(enabled);
}

Toolbar::Toolbar(const QString &identifier) : m_identifier(identifier) {}

// The bar is deleted in the body, before the member list of items is released, so items held by
// this toolbar alone delete their actions after the bar is gone.
Toolbar::~Toolbar()
{
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
        delete m_palette.data();
        delete m_bar.data();
    }
}

// Builds the bar from the items gathered so far. m_bar has to be assigned before applyDisplayMode,
// which does nothing without a bar.
QToolBar *Toolbar::qToolBar() const
{
    if (!m_bar) {
        m_bar = new QToolBar(m_identifier);
        m_bar->setMovable(false);
        applyDisplayMode();
        for (const auto &item : m_items)
            m_bar->addAction(item->qAction());
        m_bar->setContextMenuPolicy(Qt::CustomContextMenu);
        // Held weakly, so that the bar's handler does not keep the toolbar that deletes the bar
        // alive.
        std::weak_ptr<const Object> weak = weak_from_this();
        QObject::connect(m_bar, &QWidget::customContextMenuRequested, m_bar,
                         [weak](const QPoint &at) {
                             if (auto self = std::const_pointer_cast<Toolbar>(
                                     std::static_pointer_cast<const Toolbar>(weak.lock())))
                                 self->showContextMenu(at);
                         });
    }
    return m_bar;
}

namespace {

// The key of a saved configuration's parts.
const QString ItemIdentifiersKey = QStringLiteral("TB Item Identifiers");
const QString DisplayModeKey = QStringLiteral("TB Display Mode");

// Identifiers the toolbar builds itself in makeItem, without asking the delegate. They are also
// the ones that may appear more than once.
bool isStandardIdentifier(const QString &identifier)
{
    return identifier == ToolbarSeparatorItemIdentifier ||
           identifier == ToolbarSpaceItemIdentifier ||
           identifier == ToolbarFlexibleSpaceItemIdentifier ||
           identifier == ToolbarCustomizeToolbarItemIdentifier;
}

// Looks the text up in the "Toolbar" translation context; a text without a translation comes back
// as it is.
QString toolbarText(const char *text)
{
    return QCoreApplication::translate("Toolbar", text);
}

} // namespace

// One entry per toolbar identifier: "main" is stored under "Toolbar Configuration main". Toolbars
// with the same identifier therefore share a saved arrangement.
QString Toolbar::configurationKey(const QString &identifier)
{
    return QStringLiteral("Toolbar Configuration %1").arg(identifier);
}

// Clearing the delegate leaves the present items standing. Setting one replaces them all.
void Toolbar::setDelegate(ToolbarDelegate *delegate)
{
    m_delegate = delegate;
    if (!delegate)
        return;
    QStringList identifiers = defaultItemIdentifiers();
    if (m_autosaves && !m_identifier.isEmpty()) {
        const QVariantMap saved = UserDefaults::standardUserDefaults()
                                      ->objectForKey(configurationKey(m_identifier))
                                      .toMap();
        // The test is for the key, not for a filled list: a toolbar the user emptied stays empty
        // instead of getting the defaults back.
        if (saved.contains(ItemIdentifiersKey))
            identifiers = saved.value(ItemIdentifiersKey).toStringList();
        if (saved.contains(DisplayModeKey)) {
            const int mode = saved.value(DisplayModeKey).toInt();
            // A stored number outside the range of modes is ignored and the present mode stays.
            if (mode >= 0 && mode <= int(ToolbarDisplayMode::LabelOnly))
                m_displayMode = ToolbarDisplayMode(mode);
            applyDisplayMode();
        }
    }
    // Loading saves nothing: the defaults may change with the program.
    const bool autosaves = m_autosaves;
    // setItemIdentifiers ends in saveConfiguration, which returns at once while this flag is off.
    // The flag is put back afterwards so that later changes are saved.
    m_autosaves = false;
    setItemIdentifiers(identifiers);
    m_autosaves = autosaves;
}

// Neither loads nor saves by itself: a saved configuration is read in setDelegate, and the next
// change writes one.
void Toolbar::setAutosavesConfiguration(bool autosaves)
{
    m_autosaves = autosaves;
}

void Toolbar::setDisplayMode(ToolbarDisplayMode mode)
{
    m_displayMode = mode;
    applyDisplayMode();
    saveConfiguration();
}

// Without a bar the mode just waits in m_displayMode; qToolBar calls this again when it makes the
// bar.
void Toolbar::applyDisplayMode() const
{
    if (!m_bar)
        return;
    switch (m_displayMode) {
    case ToolbarDisplayMode::IconOnly:
        m_bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case ToolbarDisplayMode::LabelOnly:
        m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        break;
    default:
        m_bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        break;
    }
}

// Read from the items that really stand in the toolbar, so an identifier for which no item could
// be made is missing here and from what is saved.
QStringList Toolbar::itemIdentifiers() const
{
    QStringList identifiers;
    for (const auto &item : m_items)
        identifiers << item->itemIdentifier();
    return identifiers;
}

// Keeps the delegate's order and appends what it left out. The Customize item is not added here;
// it is offered only when the delegate lists it.
QStringList Toolbar::allowedItemIdentifiers()
{
    QStringList allowed =
        m_delegate ? m_delegate->toolbarAllowedItemIdentifiers(*this) : QStringList();
    // Separators and spaces are the toolbar's own: always offered.
    for (const QString &identifier : {ToolbarSeparatorItemIdentifier, ToolbarSpaceItemIdentifier,
                                      ToolbarFlexibleSpaceItemIdentifier})
        if (!allowed.contains(identifier))
            allowed.append(identifier);
    return allowed;
}

QStringList Toolbar::defaultItemIdentifiers()
{
    return m_delegate ? m_delegate->toolbarDefaultItemIdentifiers(*this) : QStringList();
}

// Returns null when the delegate has no item for the identifier or there is no delegate. With
// willBeInserted false, a standard item carries just its label and gets no action.
std::shared_ptr<ToolbarItem> Toolbar::makeItem(const QString &identifier, bool willBeInserted)
{
    if (!isStandardIdentifier(identifier))
        return m_delegate
                   ? m_delegate->toolbarItemForItemIdentifier(*this, identifier, willBeInserted)
                   : nullptr;
    auto item = create<ToolbarItem>(identifier);
    item->m_label = labelForItemIdentifier(identifier);
    if (!willBeInserted)
        return item;
    if (identifier == ToolbarSeparatorItemIdentifier) {
        // Setting m_action beforehand makes qAction return this separator instead of building an
        // ordinary button.
        auto *action = new QAction(nullptr);
        action->setSeparator(true);
        item->m_action = action;
    } else if (identifier == ToolbarCustomizeToolbarItemIdentifier) {
        auto *action = new QAction(
            QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView), item->m_label);
        // The toolbar holds the item and the item its action, so a strong pointer in the handler
        // would close a circle and none of them would be freed.
        std::weak_ptr<Object> weak = weak_from_this();
        QObject::connect(action, &QAction::triggered, action, [weak] {
            if (auto self = std::static_pointer_cast<Toolbar>(weak.lock()))
                self->runCustomizationPalette(nullptr);
        });
        item->m_action = action;
    } else {
        // A space: a fixed gap, or one that takes what room is left.
        auto *action = new QWidgetAction(nullptr);
        auto *gap = new QWidget;
        if (identifier == ToolbarFlexibleSpaceItemIdentifier)
            gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        else
            gap->setFixedWidth(16);
        action->setDefaultWidget(gap);
        item->m_action = action;
    }
    return item;
}

// Tries the fixed names, then an item already in the toolbar, then an item the delegate makes
// merely to be asked. The identifier itself is the last resort, so the result is empty only for an
// empty identifier.
QString Toolbar::labelForItemIdentifier(const QString &identifier)
{
    if (identifier == ToolbarSeparatorItemIdentifier)
        return toolbarText("Separator");
    if (identifier == ToolbarSpaceItemIdentifier)
        return toolbarText("Space");
    if (identifier == ToolbarFlexibleSpaceItemIdentifier)
        return toolbarText("Flexible Space");
    if (identifier == ToolbarCustomizeToolbarItemIdentifier)
        return toolbarText("Customize");
    for (const auto &item : m_items)
        if (item->itemIdentifier() == identifier && !item->label().isEmpty())
            return item->label();
    const auto item =
        m_delegate ? m_delegate->toolbarItemForItemIdentifier(*this, identifier, false) : nullptr;
    return item && !item->label().isEmpty() ? item->label() : identifier;
}

// Rebuilds the whole toolbar, asking for new items even where an identifier stays. Of a repeated
// ordinary identifier the first place counts: A, space, A, space gives A, space, space.
// Identifiers that yield no item are skipped.
void Toolbar::setItemIdentifiers(const QStringList &identifiers)
{
    while (!m_items.empty())
        removeItemAtIndex(int(m_items.size()) - 1);
    for (const QString &identifier : identifiers) {
        // An item stands once in a toolbar; spaces and separators any times.
        if (!isStandardIdentifier(identifier) && itemIdentifiers().contains(identifier))
            continue;
        if (const auto item = makeItem(identifier, true))
            insertItem(item, int(m_items.size()));
    }
    // Saved once, after the full list stands. insertItem and removeItemAtIndex do not save, so
    // calling them directly changes the toolbar but not the stored configuration.
    saveConfiguration();
}

void Toolbar::saveConfiguration() const
{
    if (!m_autosaves || m_identifier.isEmpty())
        return;
    UserDefaults::standardUserDefaults()->setObject(
        QVariantMap{{ItemIdentifiersKey, itemIdentifiers()}, {DisplayModeKey, int(m_displayMode)}},
        configurationKey(m_identifier));
}

void Toolbar::showContextMenu(const QPoint &at)
{
    if (!m_bar || !m_customizable)
        return;
    QMenu menu(m_bar);
    QAction *customize = menu.addAction(toolbarText("Customize Toolbar…"));
    // exec waits for the choice and returns null when the menu is dismissed, which does not match
    // the entry.
    if (menu.exec(m_bar->mapToGlobal(at)) == customize)
        runCustomizationPalette(nullptr);
}

QDialog *Toolbar::customizationPalette() const
{
    return m_palette.data();
}

// Runs the dialog modally and returns when it closes. Edits take effect at once, so there is
// nothing to cancel and the one closing button says Done. Does nothing without a delegate, or
// while a palette is already open.
void Toolbar::runCustomizationPalette(Object *)
{
    if (!m_customizable || !m_delegate || m_palette)
        return;
    // exec runs an event loop in which the last outside owner may let go of the toolbar. This
    // reference keeps it alive, and being declared before the dialog it is released after the
    // dialog is destroyed.
    auto keep = shared_from_this();
    QDialog dialog(m_bar ? m_bar->window() : nullptr);
    m_palette = &dialog;
    dialog.setObjectName(QStringLiteral("ToolbarCustomizationPalette"));
    dialog.setWindowTitle(toolbarText("Customize Toolbar"));
    auto *grid = new QGridLayout(&dialog);
    auto *available = new QListWidget;
    available->setObjectName(QStringLiteral("AvailableItems"));
    auto *current = new QListWidget;
    current->setObjectName(QStringLiteral("ToolbarItems"));
    grid->addWidget(new QLabel(toolbarText("Available items:")), 0, 0);
    grid->addWidget(new QLabel(toolbarText("Items in the toolbar:")), 0, 2);
    grid->addWidget(available, 1, 0);
    grid->addWidget(current, 1, 2);
    auto *middle = new QVBoxLayout;
    auto button = [&](const char *text, const char *name) {
        auto *made = new QPushButton(toolbarText(text));
        made->setObjectName(QString::fromLatin1(name));
        // Otherwise Return in the dialog could press one of these buttons and change the toolbar.
        made->setAutoDefault(false);
        middle->addWidget(made);
        return made;
    };
    QPushButton *add = button("Add →", "Add");
    QPushButton *remove = button("← Remove", "Remove");
    QPushButton *up = button("Move Up", "Up");
    QPushButton *down = button("Move Down", "Down");
    QPushButton *defaults = button("Default Set", "Defaults");
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    auto *show = new QComboBox;
    show->setObjectName(QStringLiteral("DisplayMode"));
    show->addItem(toolbarText("Icon and Text"), int(ToolbarDisplayMode::IconAndLabel));
    show->addItem(toolbarText("Icon Only"), int(ToolbarDisplayMode::IconOnly));
    show->addItem(toolbarText("Text Only"), int(ToolbarDisplayMode::LabelOnly));
    // The numbers are the positions of the three entries added above and must follow their order.
    // The change signal is connected further down, so choosing the starting entry saves nothing.
    show->setCurrentIndex(m_displayMode == ToolbarDisplayMode::IconOnly    ? 1
                          : m_displayMode == ToolbarDisplayMode::LabelOnly ? 2
                                                                           : 0);
    auto *showRow = new QHBoxLayout;
    showRow->addWidget(new QLabel(toolbarText("Show:")));
    showRow->addWidget(show);
    showRow->addStretch();
    grid->addLayout(showRow, 2, 0, 1, 3);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setText(toolbarText("Done"));
    grid->addWidget(buttons, 3, 0, 1, 3);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);

    const QStringList allowed = allowedItemIdentifiers();
    for (const QString &identifier : allowed) {
        auto *entry = new QListWidgetItem(labelForItemIdentifier(identifier), available);
        // The identifier travels with the entry because the visible label is translated and need
        // not be unique.
        entry->setData(Qt::UserRole, identifier);
    }
    // Clearing the list loses its current row, so the row is noted first and then cut to the new
    // length: row 4 of five becomes row 3 when four are left, and -1 stays no selection.
    auto refill = [&, this] {
        const int row = current->currentRow();
        current->clear();
        for (const auto &item : m_items) {
            auto *entry =
                new QListWidgetItem(labelForItemIdentifier(item->itemIdentifier()), current);
            entry->setData(Qt::UserRole, item->itemIdentifier());
        }
        current->setCurrentRow(std::min(row, current->count() - 1));
    };
    refill();
    // The list is refilled from the toolbar, not from the identifiers passed in, since some of
    // those may have been dropped. For an empty list both limits of the clamp are -1, which
    // selects nothing.
    auto apply = [&, this](const QStringList &identifiers, int select) {
        setItemIdentifiers(identifiers);
        refill();
        current->setCurrentRow(std::clamp(select, -1, current->count() - 1));
    };
    auto addSelected = [&, this] {
        QListWidgetItem *entry = available->currentItem();
        if (!entry)
            return;
        QStringList identifiers = itemIdentifiers();
        // Inserts after the selected row, or at the end without a selection. An item already
        // present moves only forward: with A selected in A, B, C, adding C gives A, C, B, C and so
        // A, C, B; with B selected, adding A changes nothing.
        const int at =
            current->currentRow() >= 0 ? current->currentRow() + 1 : int(identifiers.size());
        identifiers.insert(at, entry->data(Qt::UserRole).toString());
        apply(identifiers, at);
    };
    auto removeSelected = [&, this] {
        const int row = current->currentRow();
        QStringList identifiers = itemIdentifiers();
        if (row < 0 || row >= identifiers.size())
            return;
        identifiers.removeAt(row);
        // The same row is selected again, now holding the next item, so repeated removal works
        // down the list. After the last of three, row 2 is cut to 1.
        apply(identifiers, row);
    };
    auto moveSelected = [&, this](int by) {
        const int row = current->currentRow();
        QStringList identifiers = itemIdentifiers();
        // Stops at both ends: moving row 0 up would give -1, and moving the last row down would
        // give the list's size.
        if (row < 0 || row + by < 0 || row + by >= identifiers.size())
            return;
        identifiers.move(row, row + by);
        apply(identifiers, row + by);
    };
    QObject::connect(add, &QPushButton::clicked, &dialog, addSelected);
    QObject::connect(available, &QListWidget::itemDoubleClicked, &dialog, addSelected);
    QObject::connect(remove, &QPushButton::clicked, &dialog, removeSelected);
    QObject::connect(current, &QListWidget::itemDoubleClicked, &dialog, removeSelected);
    QObject::connect(up, &QPushButton::clicked, &dialog, [&] { moveSelected(-1); });
    QObject::connect(down, &QPushButton::clicked, &dialog, [&] { moveSelected(1); });
    // Restores the delegate's default items with none selected; the display mode is left alone.
    QObject::connect(defaults, &QPushButton::clicked, &dialog,
                     [&, this] { apply(defaultItemIdentifiers(), -1); });
    QObject::connect(show, &QComboBox::currentIndexChanged, &dialog, [&, this] {
        setDisplayMode(ToolbarDisplayMode(show->currentData().toInt()));
    });
    // Delete or Backspace in the toolbar's list takes the item out.
    class DeleteKey : public QObject
    {
    public:
        explicit DeleteKey(std::function<void()> remove) : m_remove(std::move(remove)) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Delete && key != Qt::Key_Backspace)
                return false;
            // Returning true afterwards keeps the key from the list, whose entries the removal has
            // just rebuilt.
            m_remove();
            return true;
        }

    private:
        std::function<void()> m_remove;
    } deleteKey(removeSelected);
    current->installEventFilter(&deleteKey);
    dialog.resize(560, 380);
    dialog.exec();
    current->removeEventFilter(&deleteKey);
    // Lets the palette be opened again, and leaves no pointer to the local dialog once it is
    // destroyed.
    m_palette = nullptr;
}

// Null items are ignored and the index is cut to the list: 9 in a toolbar of two becomes 2, the
// end.
void Toolbar::insertItem(const std::shared_ptr<ToolbarItem> &item, int index)
{
    if (!item)
        return;
    index = std::clamp(index, 0, int(m_items.size()));
    // Must be read before the insertion, after which this index holds the new item. Null makes Qt
    // append the action.
    QAction *before = index < int(m_items.size()) ? m_items[size_t(index)]->qAction() : nullptr;
    m_items.insert(m_items.begin() + index, item);
    if (m_bar)
        m_bar->insertAction(before, item->qAction());
}

// An index outside the list is ignored. The bar merely lets go of the action; the item deletes it
// when its last owner releases the item.
void Toolbar::removeItemAtIndex(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return;
    if (m_bar)
        m_bar->removeAction(m_items[size_t(index)]->qAction());
    m_items.erase(m_items.begin() + index);
}

void Toolbar::setVisible(bool visible)
{
    m_visible = visible;
    if (m_bar)
        m_bar->setVisible(visible);
}

// Brings the enabled states up to date when called. They are not refreshed in between, and
// separators and spaces, having no action name, are left as they are.
void Toolbar::validateVisibleItems()
{
    for (const auto &item : m_items)
        item->validate();
}

} // namespace platform
