/*
 * Adds nothing to the arc's editor, whose addRows makes both angle rows.
 */
#include "DGVArcLineEditorViewController.h"

PLATFORM_DEFINE_CLASS(DGVArcLineEditorViewController, [](platform::Class &) {})
