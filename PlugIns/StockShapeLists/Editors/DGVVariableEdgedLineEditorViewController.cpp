/*
 * Builds one length row for the bend position and keeps its two fields, so that the unit menu's
 * action can later hand them to the base class, which moves the focus.
 */
#include "DGVVariableEdgedLineEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVVariableEdgedLineEditorViewController, [](platform::Class &c) {
    // This name must match the one that addRows passes to addLength, because the unit menu runs
    // its action by name.
    c.addAction(QStringLiteral("insetTypeAction:"),
                &DGVVariableEdgedLineEditorViewController::insetTypeAction);
    addOutlet(c, QStringLiteral("insetAbsoluteField"),
              &DGVVariableEdgedLineEditorViewController::insetAbsoluteField);
    addOutlet(c, QStringLiteral("insetPercentageField"),
              &DGVVariableEdgedLineEditorViewController::insetPercentageField);
})

void DGVVariableEdgedLineEditorViewController::addRows()
{
    {
        const LengthControls controls =
            addLength(editorString(QStringLiteral("DGVBendPosition")), QStringLiteral("insetType"),
                      QStringLiteral("insetInPercent"), QStringLiteral("insetInPoints"),
                      QStringLiteral("insetTypeAction:"));
        // Kept for insetTypeAction, which would otherwise pass null fields to switchUnitField.
        insetAbsoluteField = controls.absolute;
        insetPercentageField = controls.percentage;
    }
}

void DGVVariableEdgedLineEditorViewController::insetTypeAction(platform::Object *)
{
    switchUnitField(QStringLiteral("insetType"), insetAbsoluteField, insetPercentageField);
}
