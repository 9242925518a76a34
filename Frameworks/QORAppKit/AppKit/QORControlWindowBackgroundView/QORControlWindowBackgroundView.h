#pragma once

#include "AppKit/QORThemes/QORTheme.h"

#include "Interface/View.h"

// The dark rounded background of small floating control windows; the
// controls inside it draw for a dark background.
class QORControlWindowBackgroundView : public platform::View
{
    PLATFORM_OBJECT(QORControlWindowBackgroundView, platform::View)

    QORControlWindowBackgroundView() = default;
    explicit QORControlWindowBackgroundView(const platform::Rect &frame) : platform::View(frame) {}
    void init() override;

    QORGradientRef backgroundGradient() const { return m_backgroundGradient; }
    void setBackgroundGradient(const QORGradientRef &gradient) { m_backgroundGradient = gradient; }

    void awakeFromNib();
    void didAddSubview(platform::View *subview) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    QORGradientRef m_backgroundGradient;
};
