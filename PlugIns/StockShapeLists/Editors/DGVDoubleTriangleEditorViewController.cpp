/*
 * Adds nothing to the corner's editor; both insets and their unit actions come from there.
 */
#include "DGVDoubleTriangleEditorViewController.h"

PLATFORM_DEFINE_CLASS(DGVDoubleTriangleEditorViewController, [](platform::Class &) {})
