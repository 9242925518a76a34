/*
 * Builds two length rows for the rectangle with cut corners: the corner inset under the inset keys
 * and the cut depth under the lineInset keys. Each row has its own type, so one length can be in
 * points while the other is a percentage. The base class stores a new unit first and then performs
 * the row's action here, which moves the focus to that row's matching field.
 */
#include "DGVFlattenRectEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVFlattenRectEditorViewController, [](platform::Class &c) {
    // Both action names have to match those given to addLength below, or a unit change would not
    // find its action.
    c.addAction(QStringLiteral("insetTypeAction:"),
                &DGVFlattenRectEditorViewController::insetTypeAction);
    c.addAction(QStringLiteral("lineInsetTypeAction:"),
                &DGVFlattenRectEditorViewController::lineInsetTypeAction);
    addOutlet(c, QStringLiteral("insetAbsoluteField"),
              &DGVFlattenRectEditorViewController::insetAbsoluteField);
    addOutlet(c, QStringLiteral("insetPercentageField"),
              &DGVFlattenRectEditorViewController::insetPercentageField);
    addOutlet(c, QStringLiteral("lineInsetAbsoluteField"),
              &DGVFlattenRectEditorViewController::lineInsetAbsoluteField);
    addOutlet(c, QStringLiteral("lineInsetPercentageField"),
              &DGVFlattenRectEditorViewController::lineInsetPercentageField);
})

void DGVFlattenRectEditorViewController::addRows()
{
    {
        const LengthControls controls =
            addLength(editorString(QStringLiteral("DGVCornerInset")), QStringLiteral("insetType"),
                      QStringLiteral("insetInPercent"), QStringLiteral("insetInPoints"),
                      QStringLiteral("insetTypeAction:"));
        // Both fields are kept, though at most one is enabled, because either may be the next to
        // take the focus.
        insetAbsoluteField = controls.absolute;
        insetPercentageField = controls.percentage;
    }
    {
        const LengthControls controls =
            addLength(editorString(QStringLiteral("DGVCutDepth")), QStringLiteral("lineInsetType"),
                      QStringLiteral("lineInsetInPercent"), QStringLiteral("lineInsetInPoints"),
                      QStringLiteral("lineInsetTypeAction:"));
        lineInsetAbsoluteField = controls.absolute;
        lineInsetPercentageField = controls.percentage;
    }
}

void DGVFlattenRectEditorViewController::insetTypeAction(platform::Object *)
{
    switchUnitField(QStringLiteral("insetType"), insetAbsoluteField, insetPercentageField);
}

// Uses the cut depth's own type and fields, so the corner inset's row is left alone.
void DGVFlattenRectEditorViewController::lineInsetTypeAction(platform::Object *)
{
    switchUnitField(QStringLiteral("lineInsetType"), lineInsetAbsoluteField,
                    lineInsetPercentageField);
}
