/*
 * Overrides the gradient, fill and side-line lookups of the abstract theme; its other answers are
 * inherited.
 */
#pragma once

#include "QORAbstractTheme.h"

class QORGlassTheme : public QORAbstractTheme
{
public:
    QORGradientRef gradientForStateMask(unsigned mask) const override;
    platform::Color fillColorForStateMask(unsigned mask) const override;
    QORGradientRef borderSideGradientForStateMask(unsigned mask) const override;
};
