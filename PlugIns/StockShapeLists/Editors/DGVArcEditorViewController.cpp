#include "DGVArcEditorViewController.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNCircleSlider/VRNCircleSlider.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"

PLATFORM_DEFINE_CLASS(DGVArcEditorViewController, [](platform::Class &) {})

void DGVArcEditorViewController::addRows()
{
    startAngleSlider =
        addAngle(editorString(QStringLiteral("DGVStartAngle")), QStringLiteral("startAngle"));
    endAngleSlider =
        addAngle(editorString(QStringLiteral("DGVEndAngle")), QStringLiteral("endAngle"));
}
