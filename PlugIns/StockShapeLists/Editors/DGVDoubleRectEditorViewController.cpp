/*
 * Adds nothing to the corner's editor, whose addRows makes both inset rows.
 */
#include "DGVDoubleRectEditorViewController.h"

PLATFORM_DEFINE_CLASS(DGVDoubleRectEditorViewController, [](platform::Class &) {})
