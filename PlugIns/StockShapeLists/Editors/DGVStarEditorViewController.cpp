/*
 * Gives the star's editor its two rows, a whole number for the rays and a percentage for the
 * interior radius, both built and bound by the base class.
 */
#include "DGVStarEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVStarEditorViewController, [](platform::Class &) {})

void DGVStarEditorViewController::addRows()
{
    addCount(editorString(QStringLiteral("DGVNumberOfRays")), QStringLiteral("numberOfRays"), 3,
             100);
    addFraction(editorString(QStringLiteral("DGVInteriorRadius")),
                QStringLiteral("interiorRadiusInPercent"));
}
