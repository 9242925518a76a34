/*
 * Supplies the class definition for a row view written inline.
 */
#include "AppKit/Controls/VRNObjectTableRowView.h"

PLATFORM_DEFINE_CLASS(VRNObjectTableRowView, [](platform::Class &) {})
