#include "DDVSingleLineCreationOverlayViewController.h"

#include "DDVSingleLineCreationOverlayBackgroundView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Graphics/Color.h"
#include "Interface/TextField.h"

using platform::Rect;

PLATFORM_DEFINE_CLASS(DDVSingleLineCreationOverlayViewController, [](platform::Class &) {})

void DDVSingleLineCreationOverlayViewController::init()
{
    VRNOverlayViewController::init();
    setAnimate(true);
    setPositionHint(VRNOverlayPositionTopLeft);
}

void DDVSingleLineCreationOverlayViewController::loadView()
{
    auto plate = platform::create<DDVSingleLineCreationOverlayBackgroundView>(Rect(0, 0, 132, 58));
    const auto addRow = [&](const QString &key, const QString &fallback, double y) {
        auto label = platform::create<platform::TextField>(Rect(12, y, 24, 18));
        label->setEditable(false);
        label->setSelectable(false);
        label->setBezeled(false);
        label->setDrawsBackground(false);
        label->setTextColor(platform::Color::white());
        label->setStringValue(ddvLocalizedString(key, QStringLiteral("Tool"), fallback));
        plate->addSubview(label);
        auto field = platform::create<VRNNumberField>(Rect(38, y, 82, 18));
        field->setEditable(false);
        field->setSelectable(false);
        field->setBezeled(false);
        field->setDrawsBackground(false);
        field->setTextColor(platform::Color::white());
        plate->addSubview(field);
        return field;
    };
    m_lengthField =
        addRow(QStringLiteral("DDVSingleLineCreationLengthLabel"), QStringLiteral("L"), 30);
    m_lengthField->setFieldStyle(1);
    m_lengthField->setNormalizeToPointUnitType(true);
    m_angleField =
        addRow(QStringLiteral("DDVSingleLineCreationAngleLabel"), QStringLiteral("A"), 10);
    m_angleField->setNumberStyle(VRNNumberFormatter::DegreeStyle);
    setView(plate);
}

std::shared_ptr<VRNNumberField> DDVSingleLineCreationOverlayViewController::lengthField()
{
    view();
    return m_lengthField;
}

std::shared_ptr<VRNNumberField> DDVSingleLineCreationOverlayViewController::angleField()
{
    view();
    return m_angleField;
}

void DDVSingleLineCreationOverlayViewController::setLengthValue(double value)
{
    lengthField()->setDoubleValue(float(value));
}

void DDVSingleLineCreationOverlayViewController::setAngleValue(double value)
{
    angleField()->setDoubleValue(float(value));
}
