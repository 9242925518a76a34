#pragma once

#include "EditModes/DDVHelplineCreationEditMode/DDVHelplineCreationEditMode.h"

extern const QString DDVHorHelplineCreationEditModeIdentifier; // its own name

// Pulls a horizontal guide out of a ruler: the line at the pointer's y
// across the page (or, with Option, the sheet); the vertical ruler shows
// the marker. Stored with flags 4 (36 with Option).
class DDVHorHelplineCreationEditMode : public DDVHelplineCreationEditMode
{
    PLATFORM_OBJECT(DDVHorHelplineCreationEditMode, DDVHelplineCreationEditMode)

    DDVHorHelplineCreationEditMode() = default;
    void init() override;
};
