#pragma once

namespace platform {

// How a cell's content should look against what lies behind it: dark when
// its row is selected and emphasized (light text on the accent colour).
enum class BackgroundStyle { Light = 0, Dark = 1 };

} // namespace platform
