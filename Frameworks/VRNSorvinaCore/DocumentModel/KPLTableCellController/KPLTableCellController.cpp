/*
 * Defines the runtime class at version 1; its behaviour is inherited or inline.
 */
#include "KPLTableCellController.h"

PLATFORM_DEFINE_CLASS(KPLTableCellController, [](platform::Class &c) { c.setVersion(1); })
