#pragma once

#include "Geometry/Rect.h"

#include <QString>

#include <memory>

class VRNNumberField;

namespace platform {
class Button;
class Object;
class PopUpButton;
class Stepper;
class TextField;
class View;
} // namespace platform

// The four edges of a page (borders or bleeds): top and bottom in the first
// column, left and right in the second, whose captions the form sets (inner
// and outer for facing pages).
struct VRNPageEdgeFields
{
    std::shared_ptr<VRNNumberField> top;
    std::shared_ptr<VRNNumberField> bottom;
    std::shared_ptr<VRNNumberField> left;
    std::shared_ptr<VRNNumberField> right;
    std::shared_ptr<platform::TextField> leftCaption;
    std::shared_ptr<platform::TextField> rightCaption;
};

// Lays out the controls of a dialog's form in its content view: captions,
// text and number fields, steppers, check boxes, radio buttons and pop-ups.
// Each control is added to the view and, when it has an action, sends it to
// the form's controller. Frames are given from the view's top-left corner,
// y downwards, as a form is drawn; the builder turns them into the view's
// own frames. Main thread; the builder lives for one loadView.
class VRNDialogFormBuilder
{
public:
    VRNDialogFormBuilder(platform::View &view, std::shared_ptr<platform::Object> target);

    // A frame given from the top-left corner in the view's coordinates.
    platform::Rect frame(const platform::Rect &fromTop) const;

    // A caption: not editable, not selectable, without border or background.
    std::shared_ptr<platform::TextField> label(const QString &title, const platform::Rect &at);
    std::shared_ptr<platform::TextField> textField(const platform::Rect &at);
    // A length shown in the user's page unit and kept in points, from the
    // minimum to 14400 with up to 3 decimals.
    std::shared_ptr<VRNNumberField> lengthField(const platform::Rect &at,
                                                const QString &action = {}, double minimum = 0);
    // A whole number from 1 to the maximum.
    std::shared_ptr<VRNNumberField> countField(const platform::Rect &at, double maximum,
                                               const QString &action = {});
    // A stepper from 1 to the maximum.
    std::shared_ptr<platform::Stepper> stepper(const platform::Rect &at, double maximum,
                                               const QString &action);
    std::shared_ptr<platform::Button> checkBox(const QString &title, const platform::Rect &at,
                                               const QString &action);
    std::shared_ptr<platform::Button> radio(const QString &title, long tag,
                                            const platform::Rect &at, const QString &action);
    std::shared_ptr<platform::PopUpButton> popUp(const platform::Rect &at,
                                                 const QString &action = {});
    // Where the edge fields stand: two columns, each a caption and a length
    // field, in two rows from the top of the first field. A caption stands
    // captionDrop below its field's top.
    struct EdgeGrid
    {
        double captionX;
        double fieldX;
        double secondCaptionX;
        double secondFieldX;
        double top;
        double captionWidth = 60;
        double secondCaptionWidth = 70;
        double fieldWidth = 80;
        double secondFieldWidth = 80;
        double rowStep = 30;
        double captionDrop = 2;
    };
    // The edge fields with the captions of the top and bottom; every field
    // sends the action.
    VRNPageEdgeFields edgeFields(const EdgeGrid &grid, const QString &topCaption,
                                 const QString &bottomCaption, const QString &action = {});
    // The colour label choice: "–" for none, then the labels 1 to 7 (the
    // item's index is the label).
    std::shared_ptr<platform::PopUpButton> colorLabelPopUp(const platform::Rect &at);

    platform::View &view() const { return m_view; }
    const std::shared_ptr<platform::Object> &target() const { return m_target; }

private:
    platform::View &m_view;
    std::shared_ptr<platform::Object> m_target;
};
