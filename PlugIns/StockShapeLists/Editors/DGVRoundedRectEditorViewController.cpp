/*
 * Builds a length row for the corner radius and, below it, a checkbox bound to invertArcs. The
 * radius fields are kept for cornerRadiusTypeAction, which the base class performs after storing a
 * new unit; the checkbox needs nothing more here, as its binding shows and stores it.
 */
#include "DGVRoundedRectEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVRoundedRectEditorViewController, [](platform::Class &c) {
    // Has to be the name passed to addLength, by which the action is performed.
    c.addAction(QStringLiteral("cornerRadiusTypeAction:"),
                &DGVRoundedRectEditorViewController::cornerRadiusTypeAction);
    addOutlet(c, QStringLiteral("cornerRadiusAbsoluteField"),
              &DGVRoundedRectEditorViewController::cornerRadiusAbsoluteField);
    addOutlet(c, QStringLiteral("cornerRadiusPercentageField"),
              &DGVRoundedRectEditorViewController::cornerRadiusPercentageField);
})

void DGVRoundedRectEditorViewController::addRows()
{
    {
        const LengthControls controls = addLength(
            editorString(QStringLiteral("DGVCornerRadius")), QStringLiteral("cornerRadiusType"),
            QStringLiteral("cornerRadiusInPercent"), QStringLiteral("cornerRadiusInPoints"),
            QStringLiteral("cornerRadiusTypeAction:"));
        cornerRadiusAbsoluteField = controls.absolute;
        cornerRadiusPercentageField = controls.percentage;
    }
    addFlag(editorString(QStringLiteral("DGVInvertArcs")), QStringLiteral("invertArcs"));
}

// Only moves the focus; the type is already stored when this runs.
void DGVRoundedRectEditorViewController::cornerRadiusTypeAction(platform::Object *)
{
    switchUnitField(QStringLiteral("cornerRadiusType"), cornerRadiusAbsoluteField,
                    cornerRadiusPercentageField);
}
