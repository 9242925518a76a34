/*
 * Builds a single checkbox row bound to isConvex; the box shows off when the selected shapes
 * differ.
 */
#include "DGVRoundedCornerEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVRoundedCornerEditorViewController, [](platform::Class &) {})

void DGVRoundedCornerEditorViewController::addRows()
{
    addFlag(editorString(QStringLiteral("DGVConvex")), QStringLiteral("isConvex"));
}
