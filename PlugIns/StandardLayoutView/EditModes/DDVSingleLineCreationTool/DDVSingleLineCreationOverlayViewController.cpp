/*
 * Builds a small plate with two read-only number rows and writes a line's length and angle into
 * them. The fields exist only once the view has been loaded, so both setters go through the field
 * getters, which ask for the view first. A value can therefore be set before the overlay has ever
 * been shown.
 */
#include "DDVSingleLineCreationOverlayViewController.h"

#include "DDVSingleLineCreationOverlayBackgroundView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "EditModes/Generic/VRNFrameCreationOverlayViewController.h"

#include "AppKit/Controls/VRNNumberField.h"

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
    const auto label = [](const char *key, const char *fallback) {
        return ddvLocalizedString(QLatin1String(key), QStringLiteral("Tool"),
                                  QLatin1String(fallback));
    };
    m_lengthField = VRNFrameCreationOverlayViewController::addReadOnlyRow(
        *plate, label("DDVSingleLineCreationLengthLabel", "L"), 30);
    m_lengthField->setFieldStyle(1);
    m_lengthField->setNormalizeToPointUnitType(true);
    m_angleField = VRNFrameCreationOverlayViewController::addReadOnlyRow(
        *plate, label("DDVSingleLineCreationAngleLabel", "A"), 10);
    m_angleField->setNumberStyle(VRNNumberFormatter::DegreeStyle);
    // Handed over last, when both rows are on the plate and both field pointers are set.
    setView(plate);
}

std::shared_ptr<VRNNumberField> DDVSingleLineCreationOverlayViewController::lengthField()
{
    // Asking for the view makes loadView run on first use; without this the field would still be
    // null.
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
