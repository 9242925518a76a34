/*
 * Adjusts the flat dark theme; its alpha override also reaches inherited methods that ask for
 * alpha.
 */
#pragma once

#include "QORFlatDarkTheme.h"

class QORHUDTheme : public QORFlatDarkTheme
{
public:
    double alphaValueForStateMask(unsigned mask) const override;
    platform::Color strokeColorForStateMask(unsigned mask) const override;
    QORGradientRef gradientForStateMask(unsigned mask) const override;
    bool applyShadows() const override;
};
