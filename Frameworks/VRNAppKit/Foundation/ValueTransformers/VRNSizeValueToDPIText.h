#pragma once

#include "VRNValueTransformers.h"

#include "AppKit/VRNNumberField/VRNNumberFormatter.h"
#include "Foundation/ValueTransformer.h"
#include "Graphics/Color.h"

#include <QMetaType>
#include <QString>

#include <atomic>

// Text with the one colour and font it is shown in.
struct VRNDPIText
{
    QString string;
    platform::Color color;
    bool bold = false;
    double pointSize = 0;
};
Q_DECLARE_METATYPE(VRNDPIText)

// An image resolution (QSizeF, dots per inch horizontally and vertically) as
// coloured text "<h> x <v>": red and bold when either value, rounded, is below
// the minimum threshold (72), orange and bold when below the middle one
// (300), black and regular otherwise.
class VRNSizeValueToDPIText : public platform::ValueTransformer
{
public:
    // The small size of control text.
    static constexpr double MiniControlFontSize = 9.0;

    QMetaType transformedValueType() const override { return QMetaType::fromType<VRNDPIText>(); }
    // A null value gives a null result.
    QVariant transformedValue(const QVariant &value) const override;

    const std::shared_ptr<VRNNumberFormatter> &numberFormatter() const { return m_formatter; }

    double minThreshold() const { return m_minThreshold; }
    void setMinThresholdValue(double value) { m_minThreshold = value; }
    double midThreshold() const { return m_midThreshold; }
    void setMidThresholdValue(double value) { m_midThreshold = value; }

    // Set the thresholds of the registered instance.
    static void setMinThreshold(double value);
    static void setMidThreshold(double value);

private:
    std::shared_ptr<VRNNumberFormatter> m_formatter =
        VRNValueTransformerSupport::newResolutionFormatter();
    std::atomic<double> m_minThreshold{72.0};
    std::atomic<double> m_midThreshold{300.0};
};
