/*
 * Adds no drawing or state of its own: it registers the container class and builds configured
 * labels and buttons, which the caller must add to a view itself.
 */
#include "Shell/SorvinaFlippedView.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(SorvinaFlippedView, [](Class &) {})

std::shared_ptr<TextField> SorvinaFlippedView::label(const Rect &frame, const QString &text)
{
    auto field = create<TextField>(frame);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    field->setStringValue(text);
    return field;
}

std::shared_ptr<Button> SorvinaFlippedView::button(const Rect &frame, const QString &title,
                                                   ButtonType type, const ObjectPtr &target,
                                                   const QString &action)
{
    auto button = create<Button>(frame, title, type);
    // The action string has to match a name that the target's class registers.
    button->setTarget(target);
    button->setAction(action);
    return button;
}
