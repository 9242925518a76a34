#pragma once

#include "DocumentModel/Rasterisation/Rasterizers/KPLStrokeRasterizer.h"

#include "Text/AttributedString.h"

// A dimension line: the stroke with its heads and the measured length of the
// path written along it (in a gap of the line, above or below it), with an
// optional sign, the unit's short name and a tolerance.
//
// Archived under "KPLDimensionStrokeRasterizer.<field>"; the tolerances as
// single-precision floats.
class KPLDimensionStrokeRasterizer : public KPLStrokeRasterizer
{
    PLATFORM_OBJECT(KPLDimensionStrokeRasterizer, KPLStrokeRasterizer)

    // Placement of the text.
    enum Options : unsigned { NoText = 0, Above = 1, InGap = 2, Below = 3 };
    // Sign of the number.
    enum DimensionType : unsigned { Plain = 0, Diameter = 1, Radius = 2, Degrees = 3 };

    KPLDimensionStrokeRasterizer() = default;

    void initWithLineWidth(double lineWidth, const KPLObjectPtr &document) override;

    unsigned dimensionOptions() const { return m_options; }
    void setDimensionOptions(unsigned options);
    unsigned dimensionType() const { return m_type; }
    void setDimensionType(unsigned type);
    bool showDimensionTolerance() const { return m_showTolerance; }
    void setShowDimensionTolerance(bool show);
    QString dimensionFormat() const { return m_dimensionFormat; }
    void setDimensionFormat(const QString &format);
    QString toleranceFormat() const { return m_toleranceFormat; }
    void setToleranceFormat(const QString &format);
    double positiveTolerance() const { return m_positiveTolerance; }
    void setPositiveTolerance(double tolerance);
    double negativeTolerance() const { return m_negativeTolerance; }
    void setNegativeTolerance(double tolerance);
    // -1: the application's line unit.
    qint64 unitType() const { return m_unitType; }
    void setUnitType(qint64 unit);
    bool showUnitType() const { return m_showUnitType; }
    void setShowUnitType(bool show);
    platform::ObjectPtr dimensionTextStyle() const
    {
        return linkedObjectForKey(KPLDimensionStrokeRasterizerLinkDimensionTextStyle);
    }
    void setDimensionTextStyle(const platform::ObjectPtr &style);

    // The text for the path; null with options 0.
    std::shared_ptr<platform::AttributedString>
    dimensionTextForPath(const platform::BezierPath &path, KPLRenderingContext *context) const;
    double widthOfDimensionTextForPath(const platform::BezierPath &path,
                                       KPLRenderingContext *context) const;
    QString unitTextForPath(const platform::BezierPath &path, KPLRenderingContext *context) const;
    QString toleranceTextForPath(const platform::BezierPath &path,
                                 KPLRenderingContext *context) const;
    // The number as the dimension text shows it (sign, two decimals).
    QString formattedValue(double value) const;

    std::optional<platform::BezierPath>
    arrowPathFromOriginalPath(const platform::BezierPath &path,
                              KPLRenderingContext *context) override;
    platform::Rect boundsOversize(KPLRepresentation *representation, const platform::Rect &proposal,
                                  bool ignoringMitreLimit) override;

    void replaceStyle(const platform::ObjectPtr &oldStyle,
                      const platform::ObjectPtr &newStyle) override;

    QSet<QString> observableKeyPaths() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

protected:
    // The text and the gap are part of the outline, with or without heads.
    bool drawsOutlines() const override { return true; }

private:
    quint64 effectiveUnit() const;
    platform::AttributeDictionary textAttributes() const;

    unsigned m_options = 0;
    unsigned m_type = 0;
    bool m_showTolerance = false;
    QString m_dimensionFormat = QStringLiteral("");
    QString m_toleranceFormat = QStringLiteral("");
    double m_positiveTolerance = 0.05;
    double m_negativeTolerance = 0.05;
    qint64 m_unitType = -1;
    bool m_showUnitType = false;
};
