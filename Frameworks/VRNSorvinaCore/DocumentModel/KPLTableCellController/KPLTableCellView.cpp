/*
 * Defines the runtime class at version 1; drawing and hit testing are inherited.
 */
#include "KPLTableCellView.h"

PLATFORM_DEFINE_CLASS(KPLTableCellView, [](platform::Class &c) { c.setVersion(1); })
