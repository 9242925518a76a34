#pragma once

#include "Geometry/Rect.h"

// The bounding box of what is left of a once b is cut out of it. A b without
// width or height cuts nothing (the answer is a); a b that covers a leaves
// {a.x, a.y, 0, 0}. When two pieces remain (b crosses a in the middle), the
// answer is their common bounding box.
platform::Rect VRNSubtractRect(const platform::Rect &a, const platform::Rect &b);
