/*
 * Sets up the edit mode for pulling horizontal guides: on top of the shared setup it fixes the
 * horizontal orientation, the top-bottom resize cursor and the identifier.
 */
#include "DDVHorHelplineCreationEditMode.h"

#include "AppKit/Cursors/VRNCursors.h"

const QString DDVHorHelplineCreationEditModeIdentifier =
    QStringLiteral("DDVHorHelplineCreationEditModeIdentifier");

PLATFORM_DEFINE_CLASS(DDVHorHelplineCreationEditMode, [](platform::Class &c) { c.setVersion(1); })

void DDVHorHelplineCreationEditMode::init()
{
    DDVHelplineCreationEditMode::init();
    setHorizontal(true);
    setDefaultCursor(VRNAppKit::resizeGrabpointTopBottomCursor());
    setIdentifier(DDVHorHelplineCreationEditModeIdentifier);
}
