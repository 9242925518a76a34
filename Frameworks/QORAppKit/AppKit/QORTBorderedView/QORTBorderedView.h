#pragma once

#include "AppKit/QORThemes/QORTheme.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/View.h"

// A container that fills itself with a gradient or colour of its theme (or
// its own gradients), optionally in a rounded shape, and draws one-point
// border lines on chosen sides. It has an active and an inactive look; with
// respectWindowState it takes the inactive look while its window is not the
// main window, and it redraws when that changes.
class QORTBorderedView : public platform::View
{
    PLATFORM_OBJECT(QORTBorderedView, platform::View)

    // Sides: 1 left, 2 right, 4 the edge at y + height, 8 the edge at y.
    enum BorderSide : unsigned { Left = 1, Right = 2, MaxYEdge = 4, MinYEdge = 8 };
    // Border colours: 0 stroke, 1 dark stroke, 2 grid; any other: none.
    enum BorderStyle : unsigned { Stroke = 0, DarkStroke = 1, Grid = 2 };
    // 0 rectangle, 1 rounded (radius 4), 2 corners at y + height rounded and
    // open along y, 3 the mirror of 2.
    enum PathStyle : unsigned {
        RectanglePath = 0,
        RoundedPath = 1,
        RoundedMaxYPath = 2,
        RoundedMinYPath = 3,
    };

    QORTBorderedView() = default;
    explicit QORTBorderedView(const platform::Rect &frame) : platform::View(frame) {}
    ~QORTBorderedView() override;

    QString themeKey() const { return m_themeKey; }
    void setThemeKey(const QString &key) { m_themeKey = key; }
    unsigned borderSides() const { return m_borderSides; }
    void setBorderSides(unsigned sides) { m_borderSides = sides; }
    unsigned borderStyle() const { return m_borderStyle; }
    void setBorderStyle(unsigned style) { m_borderStyle = style; }
    QORGradientRef activeBackgroundGradient() const { return m_activeGradient; }
    void setActiveBackgroundGradient(const QORGradientRef &g) { m_activeGradient = g; }
    QORGradientRef inactiveBackgroundGradient() const { return m_inactiveGradient; }
    void setInactiveBackgroundGradient(const QORGradientRef &g) { m_inactiveGradient = g; }
    double activeBackgroundGradientAngle() const { return m_activeAngle; }
    void setActiveBackgroundGradientAngle(double angle) { m_activeAngle = angle; }
    double inactiveBackgroundGradientAngle() const { return m_inactiveAngle; }
    void setInactiveBackgroundGradientAngle(double angle) { m_inactiveAngle = angle; }
    bool respectWindowState() const { return m_respectWindowState; }
    void setRespectWindowState(bool on) { m_respectWindowState = on; }
    unsigned pathStyle() const { return m_pathStyle; }
    void setPathStyle(unsigned style) { m_pathStyle = style; }
    bool isActive() const { return m_isActive; }
    // Redraws only when the value changes.
    void setIsActive(bool active);

    // Whether the active look is drawn now, and its state mask (0 or 2).
    bool drawsActiveLook() const;

    // After loading from an interface file.
    void awakeFromNib();
    void didAddSubview(platform::View *subview) override;
    void viewWillMoveToWindow(platform::Window *newWindow) override;
    void viewDidMoveToWindow() override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

    // How many times the view asked to be redrawn (for watching redraws).
    int redrawRequests() const { return m_redrawRequests; }

private:
    void updateDarkControls();
    void windowStateChanged();

    QString m_themeKey;
    unsigned m_borderSides = 0;
    unsigned m_borderStyle = Stroke;
    QORGradientRef m_activeGradient;
    QORGradientRef m_inactiveGradient;
    double m_activeAngle = 0;
    double m_inactiveAngle = 0;
    bool m_respectWindowState = false;
    bool m_isActive = true;
    unsigned m_pathStyle = RectanglePath;
    int m_redrawRequests = 0;
};

namespace qor {
// Gives every control below the view whose cell follows a background style
// that style.
void setBackgroundStyleOfDescendantControls(platform::View &view, long style);
} // namespace qor
