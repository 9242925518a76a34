#pragma once

// The names under which this framework's value transformers are registered,
// and the registration itself.

#include <QString>
#include <QVariant>

#include <memory>

class VRNNumberFormatter;

extern const QString VRNWebColorValueTransformerName;    // "VRNWebColorValueTransformer"
extern const QString VRNIsGreaterThanOneTransformerName; // "VRNIsGreaterThanOneValueTransformer"
extern const QString VRNBasedOn1TransformerName;         // "VRNBasedOn1ValueTransformer"
extern const QString
    VRNSizeValueToDPITextTransformerName; // "VRNSizeValueToDPITextValueTransformer"
extern const QString
    VRNSizeValueToDPIStringArrayTransformerName; // "VRNSizeValueToDPIStringArrayTransformer"
extern const QString VRNSizeValueToDPIStringTransformerName; // "VRNSizeValueToDPIStringTransformer"
extern const QString VRN0_1to0_100ValueTransformerName;      // "VRN0_1to0_100ValueTransformer"

// Registers one instance of each transformer under its name, once per
// process; later calls do nothing. Lookups by name must come after it.
void VRNRegisterValueTransformers();

namespace VRNValueTransformerSupport {
// Numbers (and booleans) as QVariant carries them.
bool isNumber(const QVariant &value);
// A formatter of resolutions: two fraction digits and the resolution sign.
std::shared_ptr<VRNNumberFormatter> newResolutionFormatter();
// One value when width and height are equal, else "<width> x <height>".
QString resolutionString(const VRNNumberFormatter &formatter, double width, double height);
} // namespace VRNValueTransformerSupport
