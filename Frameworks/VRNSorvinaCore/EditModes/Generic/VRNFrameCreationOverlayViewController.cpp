/*
 * Builds a small plate with two read-only number rows in code and passes a frame's width and
 * height on to them. The fields are made by loadView, so both accessors ask for the view before
 * they answer, and the value setters go through those accessors.
 */
#include "VRNFrameCreationOverlayViewController.h"

#include "EditModes/Generic/VRNFrameCreationOverlayBackgroundView.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Graphics/Color.h"
#include "Interface/TextField.h"

using platform::Rect;

PLATFORM_DEFINE_CLASS(VRNFrameCreationOverlayViewController, [](platform::Class &) {})

void VRNFrameCreationOverlayViewController::init()
{
    VRNOverlayViewController::init();
    setAnimate(true);
}

// The caption spans x 12 to 36 and the field 38 to 120, which leaves 12 free on the right of a
// plate 132 wide.
std::shared_ptr<VRNNumberField>
VRNFrameCreationOverlayViewController::addReadOnlyRow(platform::View &plate, const QString &label,
                                                      double y)
{
    auto caption = platform::create<platform::TextField>(Rect(12, y, 24, 18));
    caption->setEditable(false);
    caption->setSelectable(false);
    caption->setBezeled(false);
    caption->setDrawsBackground(false);
    caption->setTextColor(platform::Color::white());
    caption->setStringValue(label);
    plate.addSubview(caption);
    auto field = platform::create<VRNNumberField>(Rect(38, y, 82, 18));
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    field->setTextColor(platform::Color::white());
    plate.addSubview(field);
    return field;
}

void VRNFrameCreationOverlayViewController::loadView()
{
    auto plate = platform::create<VRNFrameCreationOverlayBackgroundView>(Rect(0, 0, 132, 58));
    const auto addRow = [&](const QString &key, double y) {
        auto field = addReadOnlyRow(
            *plate, VRNSorvinaCore::localizedString(key, QStringLiteral("VRNFrameCreationOverlay")),
            y);
        // addReadOnlyRow leaves the number style and unit to its caller.
        field->setFieldStyle(1);
        field->setNormalizeToPointUnitType(true);
        return field;
    };
    // The rows span 30 to 48 and 10 to 28, so 10 stays free at both ends of the 58 high plate.
    m_widthField = addRow(QStringLiteral("W"), 30);
    m_heightField = addRow(QStringLiteral("H"), 10);
    setView(plate);
}

std::shared_ptr<VRNNumberField> VRNFrameCreationOverlayViewController::widthField()
{
    // Called for its effect: before loadView has run, the member is null.
    view();
    return m_widthField;
}

std::shared_ptr<VRNNumberField> VRNFrameCreationOverlayViewController::heightField()
{
    view();
    return m_heightField;
}

void VRNFrameCreationOverlayViewController::setWidthValue(double value)
{
    // Single precision drops rounding noise: 200.00000000000003 arrives as 200.
    widthField()->setDoubleValue(float(value));
}

void VRNFrameCreationOverlayViewController::setHeightValue(double value)
{
    heightField()->setDoubleValue(float(value));
}
