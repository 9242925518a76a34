/*
 * Builds a count row for the number of lines, from 1 to 100, and below it a checkbox bound to
 * altDirection; the base class shows and stores both.
 */
#include "DGVMultiLineEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVMultiLineEditorViewController, [](platform::Class &) {})

void DGVMultiLineEditorViewController::addRows()
{
    addCount(editorString(QStringLiteral("DGVNumberOfLines")), QStringLiteral("numberOfLines"), 1,
             100);
    addFlag(editorString(QStringLiteral("DGVAlternateDirection")), QStringLiteral("altDirection"));
}
