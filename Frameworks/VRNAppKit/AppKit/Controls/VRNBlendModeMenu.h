#pragma once

#include "Interface/Menu.h"

#include <limits>

// The menu of blend modes for objects, placed content and layers. Each
// item's tag is the blend mode's number (0 normal ... 15 luminosity); the
// optional first entry, "don't change", has tag -1. Separators carry
// NotFoundTag. Items have no action: the pop-up showing the menu has its own.
namespace VRNBlendModeMenu {

inline constexpr long NotFoundTag = std::numeric_limits<long>::max();

platform::MenuPtr blendModeMenuAddDontChangeModeEntry(bool addDontChange);
// The title key of a tag; every tag outside 0..15 gets the don't-change key.
QString localizedNameKeyForBlendModeTag(long tag);

} // namespace VRNBlendModeMenu
