/*
 * Defines the runtime class of the table row view, version 1.
 */
#include "KPLTableRowView.h"

PLATFORM_DEFINE_CLASS(KPLTableRowView, [](platform::Class &c) { c.setVersion(1); })
