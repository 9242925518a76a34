#pragma once

#include "Graphics/Color.h"
#include "Runtime/Object.h"

#include <QColor>
#include <QPointer>

class QColorDialog;

namespace platform {

// The colour as Qt's desktop choosers show it (sRGB with alpha).
QColor toQColor(const Color &color);

// The application's one colour panel: a floating panel with the desktop's
// colour chooser. Each change of its colour, the user's or one set through
// setColor, sends "changeColor:" along the action chain with the panel as
// sender (the key window's first responder first, then the main window's).
// Main thread only; the panel lives until the process ends.
class ColorPanel : public Object
{
    PLATFORM_OBJECT(ColorPanel, Object)

    ColorPanel() = default;
    ~ColorPanel() override;

    static std::shared_ptr<ColorPanel> sharedColorPanel();
    // Whether the shared panel has been made.
    static bool sharedColorPanelExists();

    Color color() const { return m_color; }
    void setColor(const Color &color);
    // Shows the colour without sending "changeColor:": for following the
    // colour of a selection, which must not be set on it again.
    void showColor(const Color &color);
    // Whether the chooser offers an alpha value (on by default).
    bool showsAlpha() const;
    void setShowsAlpha(bool on);

    void orderFront();
    void close();
    bool isVisible() const;
    // The chooser, for embedding and tests.
    QColorDialog *colorDialog() const;

private:
    void colorChosen(const Color &color);
    Color m_color = Color::white();
    mutable QPointer<QColorDialog> m_dialog;
    bool m_settingDialog = false;
};

} // namespace platform
