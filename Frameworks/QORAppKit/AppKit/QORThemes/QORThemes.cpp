/*
 * Answers what each theme draws with: colours, gradients, alpha values and shadows for a state
 * mask or a background style. The abstract theme gives neutral answers, largely from the system
 * colours, and the other themes replace part of them; the HUD theme builds on the flat dark one.
 * Several answers call other virtual methods, above all alphaValueForStateMask, so an override
 * there also changes fills, gradients and text in inherited code. The named gradients and the side
 * lines are shared objects, while gradients that carry an alpha are built anew at each call.
 */
#include "QORAbstractTheme.h"
#include "QORFlatDarkTheme.h"
#include "QORGlassTheme.h"
#include "QORGrayTheme.h"
#include "QORHUDTheme.h"
#include "QORLightGrayTheme.h"
#include "QORWhiteTheme.h"

#include "QORNamedGradients.h"
#include "QORSystemColors.h"

using platform::Color;
using platform::Shadow;

namespace {

bool has(unsigned mask, unsigned bit)
{
    // True when one or more of the given bits are set, so callers can join two states with | and
    // ask for either.
    return (mask & bit) != 0;
}

Color grey(double g, double alpha)
{
    return Color::deviceRGB(g, g, g, alpha);
}

Shadow shadow(const Color &color, double blur, double dx, double dy)
{
    Shadow s;
    s.color = color;
    s.blurRadius = blur;
    s.offset = platform::Size(dx, dy);
    return s;
}

// Calibrated whites 0.99, 0.46, 0.88: the thin lines along a button's sides.
QORGradientRef borderSideGradient()
{
    // One object serves the flat dark, glass and gray themes, whose answers ignore the mask.
    static const QORGradientRef gradient = qor::makeGradient(
        {Color::calibratedGray(0.99), Color::calibratedGray(0.46), Color::calibratedGray(0.88)},
        {0, 0.5, 1});
    return gradient;
}

} // namespace

// --- abstract theme: the platform's colours

long QORAbstractTheme::backgroundStyle() const
{
    return QORBackgroundStyleLight;
}

Shadow QORAbstractTheme::focusRing() const
{
    return shadow(Color::white(), 3, 0, 0);
}

Color QORAbstractTheme::strokeColorForStateMask(unsigned) const
{
    return qor::systemColor::controlShadow();
}

Color QORAbstractTheme::darkStrokeColorForStateMask(unsigned) const
{
    return qor::systemColor::controlDarkShadow();
}

Color QORAbstractTheme::gridColorForStateMask(unsigned) const
{
    return qor::systemColor::grid();
}

Color QORAbstractTheme::fillColorForStateMask(unsigned mask) const
{
    return has(mask, QORThemeStateHighlighted) ? qor::systemColor::controlHighlight()
                                               : qor::systemColor::controlBackground();
}

double QORAbstractTheme::gradientAngleForStateMask(unsigned) const
{
    // Along the y axis: drawGradientInRect then runs from the first colour at the low y edge to
    // the last at the high one.
    return 90;
}

QORGradientRef QORAbstractTheme::gradientForStateMask(unsigned) const
{
    return nullptr;
}

QORGradientRef QORAbstractTheme::complexGradientForStateMask(unsigned) const
{
    return nullptr;
}

QORGradientRef QORAbstractTheme::borderSideGradientForStateMask(unsigned) const
{
    return nullptr;
}

Color QORAbstractTheme::textColorForBackgroundStyle(long, unsigned mask) const
{
    return has(mask, QORThemeStateDisabled) ? qor::systemColor::disabledControlText()
                                            : qor::systemColor::controlText();
}

Color QORAbstractTheme::selectedTextColorForBackgroundStyle(long, unsigned) const
{
    return qor::systemColor::selectedText();
}

Color QORAbstractTheme::selectedTextBackgroundColorForBackgroundStyle(long, unsigned) const
{
    return qor::systemColor::selectedTextBackground();
}

double QORAbstractTheme::alphaValueForStateMask(unsigned mask) const
{
    return has(mask, QORThemeStateDisabled) ? 0.2 : 0.6;
}

double QORAbstractTheme::alphaValueForBackgroundStyle(long style, unsigned mask) const
{
    // Goes through the virtual method, so a theme's own alpha holds for styles other than dark;
    // the dark style replaces it with 1.0, or 0.2 when disabled.
    const double alpha = alphaValueForStateMask(mask);
    if (style == QORBackgroundStyleDark)
        return has(mask, QORThemeStateDisabled) ? 0.2 : 1.0;
    return alpha;
}

bool QORAbstractTheme::applyShadows() const
{
    return false;
}

Shadow QORAbstractTheme::dropShadow() const
{
    return shadow(Color::black(), 2, 0, -1);
}

std::optional<Shadow> QORAbstractTheme::dropShadowForBackgroundStyle(long style) const
{
    if (style == QORBackgroundStyleLight)
        return shadow(Color::black(), 2, 0, -1);
    if (style == QORBackgroundStyleDark)
        return shadow(Color::white(), 2, 0, -1);
    // A style that is neither light nor dark, such as 2, gets no shadow at all; callers have to
    // test the optional.
    return std::nullopt;
}

// --- flat dark

long QORFlatDarkTheme::backgroundStyle() const
{
    return QORBackgroundStyleDark;
}

Color QORFlatDarkTheme::strokeColorForStateMask(unsigned mask) const
{
    // Full strength unless the control is disabled or its window inactive; pressed and highlighted
    // do not dim the line.
    const bool dimmed = has(mask, QORThemeStateDisabled | QORThemeStateInactiveWindow);
    return Color::deviceRGB(0.749, 0.761, 0.788, dimmed ? alphaValueForStateMask(mask) : 1.0);
}

Color QORFlatDarkTheme::darkStrokeColorForStateMask(unsigned) const
{
    return grey(0.141, 0.5);
}

Color QORFlatDarkTheme::fillColorForStateMask(unsigned mask) const
{
    const double alpha = alphaValueForStateMask(mask);
    // Tested first so that disabled or inactive wins over highlighted: mask 4 gives the light
    // 0.941, but 6 (highlighted in an inactive window) gives 0.141.
    if (has(mask, QORThemeStateDisabled | QORThemeStateInactiveWindow))
        return grey(0.141, alpha);
    if (has(mask, QORThemeStatePressed | QORThemeStateHighlighted))
        return grey(0.941, alpha);
    return grey(0.141, alpha);
}

QORGradientRef QORFlatDarkTheme::gradientForStateMask(unsigned mask) const
{
    const double alpha = alphaValueForStateMask(mask);
    // The same precedence as in the fill colour: a disabled or inactive control is never lit, even
    // while pressed.
    const bool lit = !has(mask, QORThemeStateDisabled | QORThemeStateInactiveWindow) &&
                     has(mask, QORThemeStatePressed | QORThemeStateHighlighted);
    if (lit)
        return qor::makeGradient({Color::deviceRGB(0.451, 0.451, 0.455, alpha), grey(0.318, alpha)},
                                 {0, 1});
    return qor::makeGradient({Color::deviceRGB(0.251, 0.251, 0.255, alpha), grey(0.118, alpha)},
                             {0, 1});
}

QORGradientRef QORFlatDarkTheme::fourStopGradient(bool lit, double alpha) const
{
    // The lift brightens the three colour channels of every stop alike, so red at the first stop
    // goes from 0.324 to 0.524; alpha is untouched. The two stops at 0.5 give a hard edge in the
    // middle.
    const double lift = lit ? 0.2 : 0.0;
    return qor::makeGradient({Color::deviceRGB(0.324 + lift, 0.331 + lift, 0.347 + lift, alpha),
                              Color::deviceRGB(0.245 + lift, 0.253 + lift, 0.269 + lift, alpha),
                              Color::deviceRGB(0.206 + lift, 0.214 + lift, 0.233 + lift, alpha),
                              Color::deviceRGB(0.139 + lift, 0.147 + lift, 0.167 + lift, alpha)},
                             {0, 0.5, 0.5, 1});
}

QORGradientRef QORFlatDarkTheme::complexGradientForStateMask(unsigned mask) const
{
    // Unlike in gradientForStateMask, an inactive window does not put the light out here: mask 6
    // is still lit, mask 5 (disabled and highlighted) is not.
    const bool lit = !has(mask, QORThemeStateDisabled) &&
                     has(mask, QORThemeStatePressed | QORThemeStateHighlighted);
    return fourStopGradient(lit, alphaValueForStateMask(mask));
}

QORGradientRef QORFlatDarkTheme::borderSideGradientForStateMask(unsigned) const
{
    return borderSideGradient();
}

Color QORFlatDarkTheme::textColorForBackgroundStyle(long style, unsigned mask) const
{
    // The order sets which state wins. Disabled comes first and fades white by the alpha;
    // highlighted then takes dark gray, which stands out on the light highlighted fill, and comes
    // before the inactive window.
    if (has(mask, QORThemeStateDisabled))
        return Color::deviceGray(1, alphaValueForStateMask(mask));
    if (has(mask, QORThemeStateHighlighted))
        return selectedTextBackgroundColorForBackgroundStyle(style, mask);
    if (has(mask, QORThemeStateInactiveWindow))
        return qor::systemColor::darkGray();
    return qor::systemColor::white();
}

Color QORFlatDarkTheme::selectedTextColorForBackgroundStyle(long, unsigned) const
{
    return qor::systemColor::white();
}

Color QORFlatDarkTheme::selectedTextBackgroundColorForBackgroundStyle(long, unsigned) const
{
    return qor::systemColor::darkGray();
}

// --- HUD

double QORHUDTheme::alphaValueForStateMask(unsigned mask) const
{
    // Only a mask with no bits gets 0.7. Inherited flat dark methods ask for alpha through the
    // virtual call, so their idle fill and gradients use 0.7 as well.
    return mask == 0 ? 0.7 : QORFlatDarkTheme::alphaValueForStateMask(mask);
}

Color QORHUDTheme::strokeColorForStateMask(unsigned mask) const
{
    // The flat dark stroke is opaque for mask 0, so the idle alpha has to be put in here.
    if (mask == 0)
        return Color::deviceRGB(0.749, 0.761, 0.788, 0.7);
    return QORFlatDarkTheme::strokeColorForStateMask(mask);
}

QORGradientRef QORHUDTheme::gradientForStateMask(unsigned mask) const
{
    // Disabled and inactive controls keep the two-stop gradient in its unlit form; the four-stop
    // one is for the remaining states, lit when highlighted or pressed.
    if (has(mask, QORThemeStateDisabled | QORThemeStateInactiveWindow))
        return QORFlatDarkTheme::gradientForStateMask(mask);
    return fourStopGradient(has(mask, QORThemeStateHighlighted | QORThemeStatePressed),
                            alphaValueForStateMask(mask));
}

bool QORHUDTheme::applyShadows() const
{
    return false;
}

// --- glass

QORGradientRef QORGlassTheme::gradientForStateMask(unsigned) const
{
    return qor::glassBarGradient();
}

Color QORGlassTheme::fillColorForStateMask(unsigned mask) const
{
    // An alpha of 0.7 lets what lies beneath show through; without the highlighted bit the invalid
    // colour means no fill.
    if (has(mask, QORThemeStateHighlighted))
        return qor::systemColor::controlShadow().withAlpha(0.7);
    return {};
}

QORGradientRef QORGlassTheme::borderSideGradientForStateMask(unsigned) const
{
    return borderSideGradient();
}

// --- gray

QORGradientRef QORGrayTheme::gradientForStateMask(unsigned mask) const
{
    // Only the window state picks the lighter bar; a disabled control in an active window keeps
    // the normal gray one.
    return has(mask, QORThemeStateInactiveWindow) ? qor::lightGrayBarGradient()
                                                  : qor::grayBarGradient();
}

Color QORGrayTheme::fillColorForStateMask(unsigned mask) const
{
    if (has(mask, QORThemeStateHighlighted))
        return qor::systemColor::controlShadow().withAlpha(0.7);
    return {};
}

QORGradientRef QORGrayTheme::borderSideGradientForStateMask(unsigned) const
{
    return borderSideGradient();
}

// --- white and light gray

QORGradientRef QORWhiteTheme::gradientForStateMask(unsigned) const
{
    // With no gradient, the look rests on the plain white fill, which is the same in each state.
    return nullptr;
}

Color QORWhiteTheme::fillColorForStateMask(unsigned) const
{
    return qor::systemColor::white();
}

QORGradientRef QORLightGrayTheme::gradientForStateMask(unsigned) const
{
    return qor::lightGrayBarGradient();
}

// The highlighted bit makes no difference here, unlike in the gray theme, which gives a fill only
// when it is set.
Color QORLightGrayTheme::fillColorForStateMask(unsigned) const
{
    return qor::systemColor::lightGray();
}
