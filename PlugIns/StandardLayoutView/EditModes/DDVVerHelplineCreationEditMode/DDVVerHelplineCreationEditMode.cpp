/*
 * Turns the general guide-creation mode into the vertical one: init runs the base set-up first and
 * then replaces the orientation, cursor and identifier, inheriting all other behaviour.
 */
#include "DDVVerHelplineCreationEditMode.h"

#include "AppKit/Cursors/VRNCursors.h"

const QString DDVVerHelplineCreationEditModeIdentifier =
    QStringLiteral("DDVVerHelplineCreationEditModeIdentifier");

PLATFORM_DEFINE_CLASS(DDVVerHelplineCreationEditMode, [](platform::Class &c) { c.setVersion(1); })

void DDVVerHelplineCreationEditMode::init()
{
    DDVHelplineCreationEditMode::init();
    setHorizontal(false);
    setDefaultCursor(VRNAppKit::resizeGrabpointLeftRightCursor());
    setIdentifier(DDVVerHelplineCreationEditModeIdentifier);
}
