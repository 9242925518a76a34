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

void VRNFrameCreationOverlayViewController::loadView()
{
    auto plate = platform::create<VRNFrameCreationOverlayBackgroundView>(Rect(0, 0, 132, 58));
    auto addRow = [&](const QString &key, double y) {
        auto label = platform::create<platform::TextField>(Rect(12, y, 24, 18));
        label->setEditable(false);
        label->setSelectable(false);
        label->setBezeled(false);
        label->setDrawsBackground(false);
        label->setTextColor(platform::Color::white());
        label->setStringValue(
            VRNSorvinaCore::localizedString(key, QStringLiteral("VRNFrameCreationOverlay")));
        plate->addSubview(label);
        auto field = platform::create<VRNNumberField>(Rect(38, y, 82, 18));
        field->setFieldStyle(1);
        field->setNormalizeToPointUnitType(true);
        field->setEditable(false);
        field->setSelectable(false);
        field->setBezeled(false);
        field->setDrawsBackground(false);
        field->setTextColor(platform::Color::white());
        plate->addSubview(field);
        return field;
    };
    m_widthField = addRow(QStringLiteral("W"), 30);
    m_heightField = addRow(QStringLiteral("H"), 10);
    setView(plate);
}

std::shared_ptr<VRNNumberField> VRNFrameCreationOverlayViewController::widthField()
{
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
    widthField()->setDoubleValue(float(value));
}

void VRNFrameCreationOverlayViewController::setHeightValue(double value)
{
    heightField()->setDoubleValue(float(value));
}
