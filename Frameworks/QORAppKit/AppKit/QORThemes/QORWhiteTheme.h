/*
 * Overrides the base theme's choice of gradient and fill colour by state mask.
 */
#pragma once

#include "QORAbstractTheme.h"

class QORWhiteTheme : public QORAbstractTheme
{
public:
    QORGradientRef gradientForStateMask(unsigned mask) const override;
    platform::Color fillColorForStateMask(unsigned mask) const override;
};
