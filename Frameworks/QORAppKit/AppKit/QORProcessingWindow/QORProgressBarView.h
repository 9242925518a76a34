#pragma once

#include "Interface/View.h"

// A horizontal progress bar: the completed fraction filled from the left, or
// diagonal stripes while the length of the work is unknown.
class QORProgressBarView : public platform::View
{
    PLATFORM_OBJECT(QORProgressBarView, platform::View)

    QORProgressBarView() = default;
    explicit QORProgressBarView(const platform::Rect &frame) : platform::View(frame) {}

    double fraction() const { return m_fraction; }
    bool isIndeterminate() const { return m_indeterminate; }
    // Redraws only on a change.
    void setProgress(double fraction, bool indeterminate);

    bool isFlipped() const override { return true; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    double m_fraction = 0;
    bool m_indeterminate = false;
};
