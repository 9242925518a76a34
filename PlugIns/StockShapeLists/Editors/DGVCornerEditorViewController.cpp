/*
 * Builds two length rows, the horizontal inset above the vertical one, each with a points field, a
 * percentage field and a unit pop-up. The base class binds the controls to the shapes and stores
 * what they give. The fields are kept here so that each unit action can pass its own pair to
 * switchUnitField, which means addRows has to run before either action.
 */
#include "DGVCornerEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVCornerEditorViewController, [](platform::Class &c) {
    // The name has to equal the one addRows passes to addLength, since store performs the action
    // by that name.
    c.addAction(QStringLiteral("xInsetTypeAction:"),
                &DGVCornerEditorViewController::xInsetTypeAction);
    c.addAction(QStringLiteral("yInsetTypeAction:"),
                &DGVCornerEditorViewController::yInsetTypeAction);
    addOutlet(c, QStringLiteral("xInsetAbsoluteField"),
              &DGVCornerEditorViewController::xInsetAbsoluteField);
    addOutlet(c, QStringLiteral("xInsetPercentageField"),
              &DGVCornerEditorViewController::xInsetPercentageField);
    addOutlet(c, QStringLiteral("yInsetAbsoluteField"),
              &DGVCornerEditorViewController::yInsetAbsoluteField);
    addOutlet(c, QStringLiteral("yInsetPercentageField"),
              &DGVCornerEditorViewController::yInsetPercentageField);
})

void DGVCornerEditorViewController::addRows()
{
    {
        const LengthControls controls =
            addLength(editorString(QStringLiteral("DGVHorizontalInset")),
                      QStringLiteral("xInsetType"), QStringLiteral("xInsetInPercent"),
                      QStringLiteral("xInsetInPoints"), QStringLiteral("xInsetTypeAction:"));
        // The unit pop-up is not kept here; its binding in the base class holds it.
        xInsetAbsoluteField = controls.absolute;
        xInsetPercentageField = controls.percentage;
    }
    {
        const LengthControls controls =
            addLength(editorString(QStringLiteral("DGVVerticalInset")),
                      QStringLiteral("yInsetType"), QStringLiteral("yInsetInPercent"),
                      QStringLiteral("yInsetInPoints"), QStringLiteral("yInsetTypeAction:"));
        yInsetAbsoluteField = controls.absolute;
        yInsetPercentageField = controls.percentage;
    }
}

// Runs once the new type is stored, and goes by that type and not by the sender.
void DGVCornerEditorViewController::xInsetTypeAction(platform::Object *)
{
    switchUnitField(QStringLiteral("xInsetType"), xInsetAbsoluteField, xInsetPercentageField);
}

void DGVCornerEditorViewController::yInsetTypeAction(platform::Object *)
{
    switchUnitField(QStringLiteral("yInsetType"), yInsetAbsoluteField, yInsetPercentageField);
}
