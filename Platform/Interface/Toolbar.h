#pragma once

#include "Geometry/Size.h"
#include "Interface/Responder.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QAction;
class QDialog;
class QToolBar;

namespace platform {

class Toolbar;
class View;
class Window;

// Identifiers of the standard toolbar items that every toolbar may hold.
extern const QString ToolbarSeparatorItemIdentifier;        // "ToolbarSeparatorItem"
extern const QString ToolbarSpaceItemIdentifier;            // "ToolbarSpaceItem"
extern const QString ToolbarFlexibleSpaceItemIdentifier;    // "ToolbarFlexibleSpaceItem"
extern const QString ToolbarCustomizeToolbarItemIdentifier; // "ToolbarCustomizeToolbarItem"

// One item of a toolbar: identifier, label, image, action and target (a null
// target goes through the action chain), validated like menu items. An item
// with a view shows the view (a control) in the toolbar in place of a
// button.
class ToolbarItem : public Object, public UserInterfaceItem
{
    PLATFORM_OBJECT(ToolbarItem, Object)

    ToolbarItem() = default;
    explicit ToolbarItem(const QString &identifier);
    ~ToolbarItem() override;

    QString itemIdentifier() const { return m_identifier; }
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QIcon image() const { return m_icon; }
    void setImage(const QIcon &icon);
    QString action() const override { return m_actionName; }
    virtual void setAction(const QString &action) { m_actionName = action; }
    virtual ObjectPtr target() const { return m_target.lock(); }
    virtual void setTarget(const ObjectPtr &target) { m_target = target; }
    long tag() const override { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    virtual QString toolTip() const { return m_toolTip; }
    virtual void setToolTip(const QString &tip);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Set before the item goes into a toolbar.
    std::shared_ptr<View> view() const { return m_view; }
    void setView(const std::shared_ptr<View> &view) { m_view = view; }
    // Bounds of the view in the toolbar, in points. While both are zero the
    // view keeps the size of its frame; a zero width or height in the
    // maximum leaves that dimension unbounded.
    Size minSize() const { return m_minSize; }
    void setMinSize(const Size &size) { m_minSize = size; }
    Size maxSize() const { return m_maxSize; }
    void setMaxSize(const Size &size) { m_maxSize = size; }
    // Enables or disables the item by what the action chain answers for
    // its action; an item without an action stays as it is.
    virtual void validate();
    QAction *qAction() const;

private:
    friend class Toolbar;
    QString m_identifier;
    QString m_label;
    QIcon m_icon;
    QString m_actionName;
    std::weak_ptr<Object> m_target;
    long m_tag = 0;
    QString m_toolTip;
    std::shared_ptr<View> m_view;
    Size m_minSize;
    Size m_maxSize;
    mutable QPointer<QAction> m_action;
    // Kept until the action is made, so an item that is never shown makes
    // no Qt action.
    bool m_enabled = true;
};

// Where a toolbar gets its items: the identifiers the user may put in it,
// those it holds by default, and the item of an identifier (null when there
// is none). The standard identifiers above are the toolbar's own. Not owned
// by the toolbar.
class ToolbarDelegate
{
public:
    virtual ~ToolbarDelegate() = default;
    virtual QStringList toolbarAllowedItemIdentifiers(Toolbar &toolbar) = 0;
    virtual QStringList toolbarDefaultItemIdentifiers(Toolbar &toolbar) = 0;
    virtual std::shared_ptr<ToolbarItem>
    toolbarItemForItemIdentifier(Toolbar &toolbar, const QString &identifier,
                                 bool willBeInsertedIntoToolbar) = 0;
};

enum class ToolbarDisplayMode { Default = 0, IconAndLabel = 1, IconOnly = 2, LabelOnly = 3 };

// A window's toolbar on a QToolBar.
//
// With a delegate, the toolbar takes its items by identifier: at first the
// saved configuration (when it saves one and one was saved under its
// identifier), else the delegate's default items. A toolbar that allows
// customisation offers "Customize Toolbar…" in its context menu and through
// the customise item: a palette in which the user adds, removes and orders
// the items, returns to the default set and chooses how items show. A
// toolbar that saves its configuration writes the item identifiers and the
// display mode to the user defaults after every change, under
// configurationKey(identifier).
class Toolbar : public Object
{
    PLATFORM_OBJECT(Toolbar, Object)

    Toolbar() = default;
    explicit Toolbar(const QString &identifier);
    ~Toolbar() override;

    QString identifier() const { return m_identifier; }
    const std::vector<std::shared_ptr<ToolbarItem>> &items() const { return m_items; }
    void insertItem(const std::shared_ptr<ToolbarItem> &item, int index);
    void removeItemAtIndex(int index);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // Validates every item through the action chain.
    void validateVisibleItems();
    QToolBar *qToolBar() const;

    ToolbarDelegate *delegate() const { return m_delegate; }
    // Fills the toolbar from the saved configuration or the defaults.
    void setDelegate(ToolbarDelegate *delegate);
    bool allowsUserCustomization() const { return m_customizable; }
    void setAllowsUserCustomization(bool allows) { m_customizable = allows; }
    bool autosavesConfiguration() const { return m_autosaves; }
    void setAutosavesConfiguration(bool autosaves);
    ToolbarDisplayMode displayMode() const { return m_displayMode; }
    void setDisplayMode(ToolbarDisplayMode mode);

    // The identifiers of the items, in order.
    QStringList itemIdentifiers() const;
    // Replaces the items by those of the identifiers (through the delegate;
    // unknown ones are left out) and saves the configuration.
    void setItemIdentifiers(const QStringList &identifiers);
    // The identifiers the user may add: the delegate's allowed ones, and the
    // separator and the spaces.
    QStringList allowedItemIdentifiers();
    QStringList defaultItemIdentifiers();
    // A short name of an identifier's item, for the palette.
    QString labelForItemIdentifier(const QString &identifier);

    // Opens the customisation palette (modal) when customisation is allowed.
    void runCustomizationPalette(Object *sender);
    // The palette while it is open, else null.
    QDialog *customizationPalette() const;

    static QString configurationKey(const QString &identifier);

private:
    std::shared_ptr<ToolbarItem> makeItem(const QString &identifier, bool willBeInserted);
    void applyDisplayMode() const;
    void saveConfiguration() const;
    void showContextMenu(const QPoint &at);
    QString m_identifier;
    std::vector<std::shared_ptr<ToolbarItem>> m_items;
    bool m_visible = true;
    ToolbarDelegate *m_delegate = nullptr;
    bool m_customizable = false;
    bool m_autosaves = false;
    ToolbarDisplayMode m_displayMode = ToolbarDisplayMode::Default;
    mutable QPointer<QToolBar> m_bar;
    QPointer<QDialog> m_palette;
};

} // namespace platform
