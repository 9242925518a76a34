/*
 * Forwards a toolbar item's target, action and tool tip to its view, so that item and control
 * cannot disagree, and falls back to the plain item's own when there is no view. validate builds
 * on these accessors: it finds the target, asks it whether the item is enabled, and sets the
 * answer on both item and control.
 */
#include "QORToolbarItem.h"

#include "Interface/Application.h"
#include "Interface/Control.h"

PLATFORM_DEFINE_CLASS(QORToolbarItem, [](platform::Class &) {})

namespace {

platform::Control *controlOf(const platform::ToolbarItem &item)
{
    // Null both for an item without a view and for a view that is no control; the setters tell the
    // two apart with view().
    return dynamic_cast<platform::Control *>(item.view().get());
}

} // namespace

platform::ObjectPtr QORToolbarItem::target() const
{
    if (auto *control = controlOf(*this))
        return control->target();
    return ToolbarItem::target();
}

void QORToolbarItem::setTarget(const platform::ObjectPtr &target)
{
    if (auto *control = controlOf(*this))
        control->setTarget(target);
    else if (!view())
        ToolbarItem::setTarget(target);
}

QString QORToolbarItem::action() const
{
    if (auto *control = controlOf(*this))
        return control->action();
    return ToolbarItem::action();
}

void QORToolbarItem::setAction(const QString &action)
{
    if (auto *control = controlOf(*this))
        control->setAction(action);
    else if (!view())
        ToolbarItem::setAction(action);
}

QString QORToolbarItem::toolTip() const
{
    if (auto v = view())
        return v->toolTip();
    return ToolbarItem::toolTip();
}

void QORToolbarItem::setToolTip(const QString &tip)
{
    if (auto v = view())
        v->setToolTip(tip);
    else
        ToolbarItem::setToolTip(tip);
}

void QORToolbarItem::validate()
{
    if (!view()) {
        ToolbarItem::validate();
        return;
    }
    platform::ObjectPtr target = this->target();
    const QString action = this->action();
    // The receiver found is used for this validation only and not stored as target, so a change in
    // the action chain counts the next time.
    if (!target && !action.isEmpty())
        if (auto *app = platform::Application::instance())
            if (platform::Object *found = app->targetForAction(action))
                target = found->shared_from_this();
    bool enabled = true;
    // The order matters for a target that fits several of these types: only the first match is
    // asked. A null target fits none and leaves the item enabled.
    if (auto *validation = dynamic_cast<QORToolbarItemValidation *>(target.get()))
        enabled = validation->validateToolbarItem(*this);
    else if (auto *responder = dynamic_cast<platform::Responder *>(target.get()))
        enabled = responder->validateUserInterfaceItem(*this);
    else if (auto *validations = dynamic_cast<platform::UserInterfaceValidations *>(target.get()))
        enabled = validations->validateUserInterfaceItem(*this);
    setEnabled(enabled);
    if (auto *control = controlOf(*this))
        control->setEnabled(enabled);
}
