#pragma once

#include "EditModes/DDVHelplineCreationEditMode/DDVHelplineCreationEditMode.h"

extern const QString DDVVerHelplineCreationEditModeIdentifier; // its own name

// Pulls a vertical guide out of a ruler: the line at the pointer's x down
// the page (or, with Option, the sheet); the horizontal ruler shows the
// marker. Stored with flags 9 (41 with Option).
class DDVVerHelplineCreationEditMode : public DDVHelplineCreationEditMode
{
    PLATFORM_OBJECT(DDVVerHelplineCreationEditMode, DDVHelplineCreationEditMode)

    DDVVerHelplineCreationEditMode() = default;
    void init() override;
};
