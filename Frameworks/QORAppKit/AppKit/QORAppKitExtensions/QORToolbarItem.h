#pragma once

#include "Interface/Toolbar.h"

class QORToolbarItem;

// A target that decides itself whether a toolbar item is enabled.
class QORToolbarItemValidation
{
public:
    virtual ~QORToolbarItemValidation() = default;
    virtual bool validateToolbarItem(const QORToolbarItem &item) = 0;
};

// A toolbar item whose target, action and tool tip live in its view when it
// has one (a button or another control in the toolbar); without a view it
// is a plain item.
//
// Validation with a view: the target is the item's target, or, without one,
// whatever the action chain offers for the action. A target that validates
// toolbar items decides; else one that validates interface items; else the
// item is enabled, as it is without a target.
class QORToolbarItem : public platform::ToolbarItem
{
    PLATFORM_OBJECT(QORToolbarItem, platform::ToolbarItem)

    QORToolbarItem() = default;
    explicit QORToolbarItem(const QString &identifier) : platform::ToolbarItem(identifier) {}

    platform::ObjectPtr target() const override;
    // With a view that is not a control, nothing changes.
    void setTarget(const platform::ObjectPtr &target) override;
    QString action() const override;
    void setAction(const QString &action) override;
    QString toolTip() const override;
    void setToolTip(const QString &tip) override;
    void validate() override;
};
