/*
 * Builds the ring's editor: two angle rows, then a length row for the ring's thickness. The base
 * class binds the controls to the shapes; the inset fields are kept here because insetTypeAction
 * hands them to switchUnitField once a new unit is stored.
 */
#include "DGVDoubleCircleEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVDoubleCircleEditorViewController, [](platform::Class &c) {
    c.addAction(QStringLiteral("insetTypeAction:"),
                &DGVDoubleCircleEditorViewController::insetTypeAction);
    addOutlet(c, QStringLiteral("startAngleSlider"),
              &DGVDoubleCircleEditorViewController::startAngleSlider);
    addOutlet(c, QStringLiteral("endAngleSlider"),
              &DGVDoubleCircleEditorViewController::endAngleSlider);
    addOutlet(c, QStringLiteral("insetAbsoluteField"),
              &DGVDoubleCircleEditorViewController::insetAbsoluteField);
    addOutlet(c, QStringLiteral("insetPercentageField"),
              &DGVDoubleCircleEditorViewController::insetPercentageField);
})

void DGVDoubleCircleEditorViewController::addRows()
{
    // The dials come back without their number fields, which the base class binds to the same
    // keys.
    startAngleSlider =
        addAngle(editorString(QStringLiteral("DGVStartAngle")), QStringLiteral("startAngle"));
    endAngleSlider =
        addAngle(editorString(QStringLiteral("DGVEndAngle")), QStringLiteral("endAngle"));
    {
        // With two 50-point rows and this 34-point one, the view is 8 + 134 + 8 = 150 points high.
        const LengthControls controls =
            addLength(editorString(QStringLiteral("DGVRingThickness")), QStringLiteral("insetType"),
                      QStringLiteral("insetInPercent"), QStringLiteral("insetInPoints"),
                      QStringLiteral("insetTypeAction:"));
        insetAbsoluteField = controls.absolute;
        insetPercentageField = controls.percentage;
    }
}

// Performed by name from store, through the typeAction given to addLength.
void DGVDoubleCircleEditorViewController::insetTypeAction(platform::Object *)
{
    switchUnitField(QStringLiteral("insetType"), insetAbsoluteField, insetPercentageField);
}
