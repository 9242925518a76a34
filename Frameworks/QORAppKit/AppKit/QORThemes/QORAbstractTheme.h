/*
 * Gives derived themes inherited answers to the drawing queries of QORTheme, so each overrides
 * only what differs. Queries are keyed by a state mask, a background style or both, and some take
 * no key at all. The methods are const, so asking for a value does not alter the theme's own
 * members.
 */
#pragma once

#include "QORTheme.h"

// The base of the standard themes. Each is a small table of values; the
// abstract theme answers the platform's colours for everything the others
// leave alone.
class QORAbstractTheme : public QORTheme
{
public:
    long backgroundStyle() const override;
    platform::Shadow focusRing() const override;
    platform::Color strokeColorForStateMask(unsigned mask) const override;
    platform::Color darkStrokeColorForStateMask(unsigned mask) const override;
    platform::Color gridColorForStateMask(unsigned mask) const override;
    platform::Color fillColorForStateMask(unsigned mask) const override;
    double gradientAngleForStateMask(unsigned mask) const override;
    QORGradientRef gradientForStateMask(unsigned mask) const override;
    QORGradientRef complexGradientForStateMask(unsigned mask) const override;
    QORGradientRef borderSideGradientForStateMask(unsigned mask) const override;
    // Text colours take the style as well as the mask, so one state can answer differently on
    // different backgrounds.
    platform::Color textColorForBackgroundStyle(long style, unsigned mask) const override;
    platform::Color selectedTextColorForBackgroundStyle(long style, unsigned mask) const override;
    platform::Color selectedTextBackgroundColorForBackgroundStyle(long style,
                                                                  unsigned mask) const override;
    double alphaValueForStateMask(unsigned mask) const override;
    double alphaValueForBackgroundStyle(long style, unsigned mask) const override;
    bool applyShadows() const override;
    platform::Shadow dropShadow() const override;
    // The optional lets a style answer with no shadow at all, which dropShadow cannot express.
    std::optional<platform::Shadow> dropShadowForBackgroundStyle(long style) const override;
};
