#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

class Toolbar;
class ToolbarItem;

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

} // namespace platform
