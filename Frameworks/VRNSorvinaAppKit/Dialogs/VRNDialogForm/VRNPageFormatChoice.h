#pragma once

#include "Geometry/Rect.h"

#include <QString>

#include <memory>
#include <optional>

class VRNDialogFormBuilder;
class VRNNumberField;

namespace platform {
class Button;
class Menu;
class PopUpButton;
} // namespace platform

// The page-format choice of the page and document dialogs: a pop-up of the
// standard formats with a user-defined entry last, the width and height
// fields, and the portrait (tag 0) and landscape (tag 1) buttons. Showing a
// size selects the format whose size matches it (rounded to whole points,
// either way round), else the user-defined entry; the buttons show the
// orientation and are disabled for a square size or one that matches no
// standard format. What a change means (swapping the sides, a command) is
// the dialog's own. Main thread.
class VRNPageFormatChoice
{
public:
    // Where the controls go, from the form's top-left corner.
    struct Frames
    {
        platform::Rect popUp, width, height, portrait, landscape;
    };
    // The controller's actions: a format chosen, a size typed, an
    // orientation button clicked.
    struct Actions
    {
        QString popUp, size, direction;
    };

    void build(VRNDialogFormBuilder &form, const Frames &frames, const Actions &actions,
               const QString &portraitTitle, const QString &landscapeTitle);
    // The same with the orientation buttons titled as in the new-document
    // form.
    void build(VRNDialogFormBuilder &form, const Frames &frames, const Actions &actions);

    // Shows the size in the fields and selects its format; the orientation
    // buttons are enabled only when the size has one and enabled is set.
    // Answers the direction: 0 portrait, 1 landscape, 2 none.
    int showSize(double width, double height, bool enabled = true);
    // The size of the selected standard format; none for the user-defined
    // entry.
    std::optional<platform::Size> selectedFormatSize() const;
    // The size typed in the fields.
    platform::Size fieldSize() const;
    void setEnabled(bool enabled);

    const std::shared_ptr<platform::PopUpButton> &popUp() const { return m_popUp; }
    const std::shared_ptr<VRNNumberField> &widthField() const { return m_width; }
    const std::shared_ptr<VRNNumberField> &heightField() const { return m_height; }
    const std::shared_ptr<platform::Button> &portraitButton() const { return m_portrait; }
    const std::shared_ptr<platform::Button> &landscapeButton() const { return m_landscape; }

private:
    // The standard formats the pop-up's items were taken from: sizes are
    // matched against it.
    std::shared_ptr<platform::Menu> m_formats;
    std::shared_ptr<platform::PopUpButton> m_popUp;
    std::shared_ptr<VRNNumberField> m_width;
    std::shared_ptr<VRNNumberField> m_height;
    std::shared_ptr<platform::Button> m_portrait;
    std::shared_ptr<platform::Button> m_landscape;
};
