/*
 * Replaces the abstract theme's background style, strokes, fills, gradients and text colours.
 * Focus ring, grid colour, gradient angle, alpha values and shadows are inherited, so changing
 * those in the base changes this theme too.
 */
#pragma once

#include "QORAbstractTheme.h"

// Overriding one of the inherited queries here affects this theme and its subclasses, not the
// other themes built on the base.
class QORFlatDarkTheme : public QORAbstractTheme
{
public:
    long backgroundStyle() const override;
    platform::Color strokeColorForStateMask(unsigned mask) const override;
    platform::Color darkStrokeColorForStateMask(unsigned mask) const override;
    platform::Color fillColorForStateMask(unsigned mask) const override;
    QORGradientRef gradientForStateMask(unsigned mask) const override;
    QORGradientRef complexGradientForStateMask(unsigned mask) const override;
    QORGradientRef borderSideGradientForStateMask(unsigned mask) const override;
    platform::Color textColorForBackgroundStyle(long style, unsigned mask) const override;
    platform::Color selectedTextColorForBackgroundStyle(long style, unsigned mask) const override;
    platform::Color selectedTextBackgroundColorForBackgroundStyle(long style,
                                                                  unsigned mask) const override;

protected:
    // The four-stop gradient of the normal or the lit colour set.
    QORGradientRef fourStopGradient(bool lit, double alpha) const;
};
