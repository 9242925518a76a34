/*
 * Holds TableColumn's class definition; its accessors are inline in the header.
 */
#include "Interface/TableColumn.h"

namespace platform {

PLATFORM_DEFINE_CLASS(TableColumn, [](Class &) {})

} // namespace platform
