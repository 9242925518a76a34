#pragma once

#include "Graphics/Color.h"
#include "Graphics/Gradient.h"
#include "Graphics/Shadow.h"

#include <QString>

#include <memory>
#include <optional>

// Theme keys: each one's value is the name of the theme's class.
extern const QString kQORGlassTheme;     // "QORGlassTheme"
extern const QString kQORFlatDarkTheme;  // "QORFlatDarkTheme"
extern const QString kQORHUDTheme;       // "QORHUDTheme"
extern const QString kQORGrayTheme;      // "QORGrayTheme"
extern const QString kQORLightGrayTheme; // "QORLightGrayTheme"
extern const QString kQORWhiteTheme;     // "QORWhiteTheme"

// Bits of the state mask a control builds for a theme.
inline constexpr unsigned QORThemeStateDisabled = 1;
inline constexpr unsigned QORThemeStateInactiveWindow = 2;
// Also the on state of a toggle and the selected segment.
inline constexpr unsigned QORThemeStateHighlighted = 4;
inline constexpr unsigned QORThemeStatePressed = 8;

// Background styles of cells: 0 light, 1 dark; other values occur and count
// as light where a theme asks for dark.
enum QORBackgroundStyle : long { QORBackgroundStyleLight = 0, QORBackgroundStyleDark = 1 };

// Gradients are shared immutable objects; null means none.
using QORGradientRef = std::shared_ptr<const platform::Gradient>;

// A look: the colours, gradients, alpha values and shadows a themed control
// draws with, for a state mask and a background style. Themes keep no state.
// An invalid colour, a null gradient and an empty shadow mean none.
class QORTheme
{
public:
    virtual ~QORTheme() = default;

    virtual long backgroundStyle() const = 0;
    virtual platform::Shadow focusRing() const = 0;
    virtual platform::Color strokeColorForStateMask(unsigned mask) const = 0;
    virtual platform::Color darkStrokeColorForStateMask(unsigned mask) const = 0;
    virtual platform::Color gridColorForStateMask(unsigned mask) const = 0;
    virtual platform::Color fillColorForStateMask(unsigned mask) const = 0;
    // In degrees.
    virtual double gradientAngleForStateMask(unsigned mask) const = 0;
    virtual QORGradientRef gradientForStateMask(unsigned mask) const = 0;
    virtual QORGradientRef complexGradientForStateMask(unsigned mask) const = 0;
    virtual QORGradientRef borderSideGradientForStateMask(unsigned mask) const = 0;
    virtual platform::Color textColorForBackgroundStyle(long style, unsigned mask) const = 0;
    virtual platform::Color selectedTextColorForBackgroundStyle(long style,
                                                                unsigned mask) const = 0;
    virtual platform::Color selectedTextBackgroundColorForBackgroundStyle(long style,
                                                                          unsigned mask) const = 0;
    // 0 to 1.
    virtual double alphaValueForStateMask(unsigned mask) const = 0;
    virtual double alphaValueForBackgroundStyle(long style, unsigned mask) const = 0;
    // Whether controls draw the drop shadow.
    virtual bool applyShadows() const = 0;
    virtual platform::Shadow dropShadow() const = 0;
    virtual std::optional<platform::Shadow> dropShadowForBackgroundStyle(long style) const = 0;
};

using QORThemePtr = std::shared_ptr<const QORTheme>;

// Something that draws with the theme stored under its key.
class QORThemedObject
{
public:
    virtual ~QORThemedObject() = default;
    virtual QString themeKey() const = 0;
    virtual void setThemeKey(const QString &key) = 0;
};

// A cell whose drawing follows a background style; views that paint a dark
// background switch their controls' cells to the dark style.
class QORBackgroundStyleCell
{
public:
    virtual ~QORBackgroundStyleCell() = default;
    virtual long backgroundStyle() const = 0;
    virtual void setBackgroundStyle(long style) = 0;
};
