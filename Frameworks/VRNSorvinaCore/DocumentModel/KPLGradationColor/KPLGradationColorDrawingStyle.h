#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"

// How a gradation is laid over a shape: along an axis at an angle (type 0)
// or radially (any other type). Start and end values are kept and compared
// but drawing does not use them.
class KPLGradationColorDrawingStyle : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLGradationColorDrawingStyle, KPLGenericStyle)

    KPLGradationColorDrawingStyle() = default;

    quint64 drawingType() const { return m_drawingType; }
    void setDrawingType(quint64 type);
    double angle() const { return m_angle; }
    void setAngle(double angle);
    double startValue() const { return m_startValue; }
    void setStartValue(double value) { m_startValue = value; }
    double endValue() const { return m_endValue; }
    void setEndValue(double value) { m_endValue = value; }

    bool matchesObject(const platform::Object *object) const override;
    QSet<QString> observableKeyPaths() const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }

private:
    quint64 m_drawingType = 0;
    double m_angle = 0;
    double m_startValue = 0;
    double m_endValue = 1;
};
using KPLGradationColorDrawingStylePtr = std::shared_ptr<KPLGradationColorDrawingStyle>;
