/*
 * Builds the polygon's editor from one count row bound to numberOfCorners, with 4 as the minimum
 * and 100 as the maximum, stored as a whole number.
 */
#include "DGVMultiCorneredEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVMultiCorneredEditorViewController, [](platform::Class &) {})

void DGVMultiCorneredEditorViewController::addRows()
{
    addCount(editorString(QStringLiteral("DGVNumberOfCorners")), QStringLiteral("numberOfCorners"),
             4, 100);
}
