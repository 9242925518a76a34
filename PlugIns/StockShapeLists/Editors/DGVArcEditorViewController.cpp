/*
 * Builds the arc's two rows, one for the start angle and one for the end angle; the base class
 * binds both to the shapes.
 */
#include "DGVArcEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVArcEditorViewController, [](platform::Class &c) {
    addOutlet(c, QStringLiteral("startAngleSlider"), &DGVArcEditorViewController::startAngleSlider);
    addOutlet(c, QStringLiteral("endAngleSlider"), &DGVArcEditorViewController::endAngleSlider);
})

void DGVArcEditorViewController::addRows()
{
    // Only the dial comes back; the number field beside it is bound to the same key in addAngle.
    startAngleSlider =
        addAngle(editorString(QStringLiteral("DGVStartAngle")), QStringLiteral("startAngle"));
    endAngleSlider =
        addAngle(editorString(QStringLiteral("DGVEndAngle")), QStringLiteral("endAngle"));
}
