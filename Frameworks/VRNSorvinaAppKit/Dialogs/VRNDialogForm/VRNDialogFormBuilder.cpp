/*
 * Makes the controls of a form one by one and puts each into the content view given at
 * construction. Callers state positions from the top-left corner, and frame() turns them into the
 * view's bottom-up coordinates. The single-control methods set ranges, target and action;
 * edgeFields and colorLabelPopUp are put together from them. The view owns the layout, while the
 * returned pointers let the form read and fill its controls later.
 */
#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/Stepper.h"
#include "Interface/TextField.h"

using namespace platform;

// The view is held by reference and must outlive the builder; the target is held by a shared
// pointer, so a builder that is kept also keeps the form alive.
VRNDialogFormBuilder::VRNDialogFormBuilder(View &view, std::shared_ptr<Object> target)
    : m_view(view), m_target(std::move(target))
{
}

// In a view 300 high, a control at 20 from the top and 24 high gets y = 300 - 20 - 24 = 256. The
// height is read at each call, so the view must have its final height before the first control is
// made.
Rect VRNDialogFormBuilder::frame(const Rect &fromTop) const
{
    return Rect(fromTop.origin.x,
                m_view.frame().size.height - fromTop.origin.y - fromTop.size.height,
                fromTop.size.width, fromTop.size.height);
}

std::shared_ptr<TextField> VRNDialogFormBuilder::label(const QString &title, const Rect &at)
{
    auto made = create<TextField>(frame(at));
    made->setStringValue(title);
    made->setEditable(false);
    made->setSelectable(false);
    made->setBezeled(false);
    made->setDrawsBackground(false);
    m_view.addSubview(made);
    return made;
}

std::shared_ptr<TextField> VRNDialogFormBuilder::textField(const Rect &at)
{
    auto made = create<TextField>(frame(at));
    m_view.addSubview(made);
    return made;
}

std::shared_ptr<VRNNumberField>
VRNDialogFormBuilder::lengthField(const Rect &at, const QString &action, double minimum)
{
    auto made = create<VRNNumberField>(frame(at));
    // Shown in the page unit, kept in points.
    made->setFieldStyle(1);
    made->setNormalizeToPointUnitType(true);
    made->numberFormatter()->setMaximumFractionDigits(3);
    made->setMinimum(minimum);
    made->setMaximum(14400);
    made->setTarget(m_target);
    // An empty action is not set, so the field keeps whatever it had when made. countField does
    // the same.
    if (!action.isEmpty())
        made->setAction(action);
    m_view.addSubview(made);
    return made;
}

VRNPageEdgeFields VRNDialogFormBuilder::edgeFields(const EdgeGrid &grid, const QString &topCaption,
                                                   const QString &bottomCaption,
                                                   const QString &action)
{
    // With top 20, rowStep 30 and captionDrop 2, the fields stand at 20 and 50 and their captions
    // at 22 and 52. The fields are 24 high, so a rowStep below 24 would make the rows overlap.
    const double second = grid.top + grid.rowStep;
    const double drop = grid.captionDrop;
    VRNPageEdgeFields edges;
    // The top and bottom captions are fixed, so their labels are not handed back; the view alone
    // keeps them.
    label(topCaption, {grid.captionX, grid.top + drop, grid.captionWidth, 22});
    edges.top = lengthField({grid.fieldX, grid.top, grid.fieldWidth, 24}, action);
    label(bottomCaption, {grid.captionX, second + drop, grid.captionWidth, 22});
    edges.bottom = lengthField({grid.fieldX, second, grid.fieldWidth, 24}, action);
    // The side captions start empty and are returned, because their text depends on whether pages
    // face each other. The form must fill them, for instance with showSideCaptions.
    edges.leftCaption =
        label({}, {grid.secondCaptionX, grid.top + drop, grid.secondCaptionWidth, 22});
    edges.left = lengthField({grid.secondFieldX, grid.top, grid.secondFieldWidth, 24}, action);
    edges.rightCaption =
        label({}, {grid.secondCaptionX, second + drop, grid.secondCaptionWidth, 22});
    edges.right = lengthField({grid.secondFieldX, second, grid.secondFieldWidth, 24}, action);
    return edges;
}

// The lower bound is 1, so zero cannot stand for "none" here; a form needs another control for
// that.
std::shared_ptr<VRNNumberField> VRNDialogFormBuilder::countField(const Rect &at, double maximum,
                                                                 const QString &action)
{
    auto made = create<VRNNumberField>(frame(at));
    made->numberFormatter()->setMaximumFractionDigits(0);
    made->setMinimum(1);
    made->setMaximum(maximum);
    made->setTarget(m_target);
    if (!action.isEmpty())
        made->setAction(action);
    m_view.addSubview(made);
    return made;
}

// The range matches countField for the same maximum. Nothing here links the two, so a form that
// pairs them must carry the value across in its actions.
std::shared_ptr<Stepper> VRNDialogFormBuilder::stepper(const Rect &at, double maximum,
                                                       const QString &action)
{
    auto made = create<Stepper>(frame(at));
    made->setMinValue(1);
    made->setMaxValue(maximum);
    made->setTarget(m_target);
    made->setAction(action);
    m_view.addSubview(made);
    return made;
}

std::shared_ptr<Button> VRNDialogFormBuilder::checkBox(const QString &title, const Rect &at,
                                                       const QString &action)
{
    auto made = create<Button>(frame(at), title, ButtonType::Switch);
    made->setTarget(m_target);
    made->setAction(action);
    m_view.addSubview(made);
    return made;
}

std::shared_ptr<Button> VRNDialogFormBuilder::radio(const QString &title, long tag, const Rect &at,
                                                    const QString &action)
{
    auto made = create<Button>(frame(at), title, ButtonType::Radio);
    // The tag lets one action method tell which of several radio buttons sent it.
    made->setTag(tag);
    made->setTarget(m_target);
    made->setAction(action);
    m_view.addSubview(made);
    return made;
}

std::shared_ptr<PopUpButton> VRNDialogFormBuilder::popUp(const Rect &at, const QString &action)
{
    auto made = create<PopUpButton>(frame(at));
    // Without an action the target is left unset too, unlike in the number fields; the form then
    // reads the choice when it needs it.
    if (!action.isEmpty()) {
        made->setTarget(m_target);
        made->setAction(action);
    }
    m_view.addSubview(made);
    return made;
}

std::shared_ptr<PopUpButton> VRNDialogFormBuilder::colorLabelPopUp(const Rect &at)
{
    auto made = popUp(at);
    // The loop gives eight items, and item 3 reads "3". An item inserted before the end would
    // shift the indexes that serve as label numbers.
    for (int type = 0; type <= 7; ++type)
        made->addItemWithTitle(type == 0 ? QStringLiteral("–") : QString::number(type));
    return made;
}
