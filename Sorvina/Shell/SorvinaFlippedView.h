#pragma once

#include "Interface/Control.h"
#include "Interface/View.h"

#include <memory>

// A container whose coordinates run from the top left downwards, as the
// application's windows lay out their controls in reading order; with small
// factories for the controls they use.
class SorvinaFlippedView : public platform::View
{
    PLATFORM_OBJECT(SorvinaFlippedView, platform::View)

    SorvinaFlippedView() = default;
    explicit SorvinaFlippedView(const platform::Rect &frame) : View(frame) {}
    bool isFlipped() const override { return true; }

    // A text that cannot be edited or selected, without a border.
    static std::shared_ptr<platform::TextField> label(const platform::Rect &frame,
                                                      const QString &text);
    // A button of that type whose action goes to the target.
    static std::shared_ptr<platform::Button> button(const platform::Rect &frame,
                                                    const QString &title, platform::ButtonType type,
                                                    const platform::ObjectPtr &target,
                                                    const QString &action);
};
