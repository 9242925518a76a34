#pragma once

#include "Interface/TextField.h"

#include <QColor>

// A white label that shows a rounded selection highlight (corner radius 5)
// behind its text while it is selected: the selection colour of an active
// window while its window is the main window, the inactive one otherwise.
class VRNSelectableTextField : public platform::TextField
{
    PLATFORM_OBJECT(VRNSelectableTextField, platform::TextField)

    VRNSelectableTextField() = default;
    explicit VRNSelectableTextField(const platform::Rect &frame) : platform::TextField(frame) {}
    void init() override;

    bool isSelected() const { return m_selected; }
    // Stores the flag; the highlight follows at the next update of the look
    // (updateLook, also run when the field redisplays its value).
    void setSelected(bool selected) { m_selected = selected; }
    // The colour the highlight has now; invalid while not selected.
    QColor highlightColor() const;
    void updateLook();

protected:
    void updateWidgetFromCell() override;

private:
    bool m_selected = false;
};
