#pragma once

#include "Geometry/Size.h"
#include "Interface/Responder.h"
#include "Interface/ToolbarDelegate.h"
#include "Interface/ToolbarItem.h"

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
