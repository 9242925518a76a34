/*
 * Defines the runtime class of the table row controller, version 1.
 */
#include "KPLTableRowController.h"

PLATFORM_DEFINE_CLASS(KPLTableRowController, [](platform::Class &c) { c.setVersion(1); })
