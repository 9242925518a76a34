#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"

#include "Geometry/BezierPath.h"

#include <QImage>

#include <optional>

extern const QString KPLLineEndStyleLinkColor; // "KPLLineEndStyleLinkColor"

// The decoration at one end of a stroked path: a bar, square, circle,
// arrow head, tail feathers or diamond (types 1 to 17; 0 is none), sized
// from the line width and a scale factor, optionally in a colour of its own.
class KPLLineEndStyle : public KPLGenericStyle, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(KPLLineEndStyle, KPLGenericStyle)

    KPLLineEndStyle() = default;

    static constexpr quint64 LastType = 17;

    void initForDocument(const KPLObjectPtr &document) override;

    quint64 lineEndType() const { return m_type; }
    void setLineEndType(quint64 type)
    {
        setValueNotifying(m_type, type, QStringLiteral("lineEndType"));
    }
    double scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(double factor)
    {
        setValueNotifying(m_scaleFactor, factor, QStringLiteral("scaleFactor"));
    }
    KPLColorPtr color() const;
    void setColor(const KPLColorPtr &color);

    // Sizes in points.
    static double defaultArrowHeadWidthForLineWidth(double lineWidth);
    static double defaultArrowHeadLengthForLineWidth(double lineWidth);
    static double trimFactorForType(quint64 type);
    static double defaultTrimLength(double lineEndLength, quint64 type);
    double arrowHeadLengthForLineWidth(double lineWidth) const;
    double arrowHeadWidthForLineWidth(double lineWidth) const;
    double trimLengthForLineWidth(double lineWidth) const;
    double expandValue() const;

    // The unit shape of a type (none for 0 and unknown types).
    static std::optional<platform::BezierPath> lineEndElementForType(quint64 type);
    // The decoration of the path's start or end; a null path (one without
    // elements) is an assertion failure.
    static platform::BezierPath lineEndForBezierPath(const platform::BezierPath *path, quint64 type,
                                                     double length, double width, bool atStart);
    platform::BezierPath lineEndForBezierPath(const platform::BezierPath &path, double lineWidth,
                                              bool atStart) const;
    platform::BezierPath lineEndForPathStart(const platform::BezierPath &path,
                                             double lineWidth) const
    {
        return lineEndForBezierPath(path, lineWidth, true);
    }
    platform::BezierPath lineEndForPathEnd(const platform::BezierPath &path, double lineWidth) const
    {
        return lineEndForBezierPath(path, lineWidth, false);
    }
    // The swatch of menus; a null image when the line has no length.
    static QImage imageForLineEndType(quint64 type, const QSize &size, bool atStart);

    bool matchesObject(const platform::Object *object) const override;
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override
    {
        return allowSilentReplacement();
    }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;
    QSet<QString> observableKeyPaths() const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 5 ? 3 : spec; }

private:
    quint64 m_type = 0;
    double m_scaleFactor = 1.0;
};
using KPLLineEndStylePtr = std::shared_ptr<KPLLineEndStyle>;
