#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLGradationColor/KPLColorRepresentation.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColorDrawingStyle.h"

#include "Geometry/Rect.h"
#include "Graphics/Gradient.h"

#include <vector>

// A document colour whose value runs through two or more colour stops (its
// listed sub-objects, kept in position order). It draws into a rectangle as a
// real shading of the drawing context (a PDF shading in PDF output). Edit
// flags of the class: 1 a stop was inserted or removed, 2 the opacity
// changed, 4 a stop changed.
class KPLGradationColor : public KPLColor
{
    PLATFORM_OBJECT(KPLGradationColor, KPLColor)

    KPLGradationColor() = default;

    // CMYK white at 0 and CMYK black at 1, from the document's colour
    // manager (or the application's).
    void initForDocument(const KPLObjectPtr &document) override;

    bool isGradationColor() const override { return true; }
    double opacity() const override { return m_opacity; }
    void setOpacity(double opacity) override;
    bool isOpaque() const override;
    // The space of the stop colours with the most components.
    platform::ColorSpacePtr drawingColorSpace() const;

    QList<KPLColorRepresentationPtr> colorRepresentations() const;
    qint64 countOfColorRepresentations() const { return count(); }
    // Inserts at the place in position order.
    void addColorRepresentation(const KPLColorRepresentationPtr &stop);
    // At the index given (the caller keeps the order).
    void insertColorRepresentation(const KPLColorRepresentationPtr &stop, qint64 index);
    void removeColorRepresentationAtIndex(qint64 index);
    void removeColorRepresentation(const KPLColorRepresentation *stop);

    bool matchesObject(const platform::Object *object) const override;

    // Draws into the current graphics context (clipping is the caller's).
    void drawGradationColorInRect(const platform::Rect &rect, quint64 drawingType, double angle);
    void drawGradationColorInRect(const platform::Rect &rect,
                                  const KPLGradationColorDrawingStyle *style);
    // The gradient the drawing hands to the context: the stops in the drawing
    // space, each transition with an emphasis other than 0.5 sampled finely.
    // Invalid when there is nothing to draw.
    platform::Gradient shadingGradient();
    // The interpolation for one position on the table of the last drawing
    // (zeros before the first drawing).
    KPLColorComponents componentsForPosition(double position) const;

    QString description() const override;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec; }

    // One entry of the sample table: position, emphasis, five values.
    struct Sample
    {
        double position;
        double emphasis;
        double values[5];
    };
    // The shading's colour function.
    static void interpolate(const std::vector<Sample> &table, int dimension, double x, double *out);

private:
    bool buildSampleTable();
    void sortStops();

    double m_opacity = 1;
    std::vector<Sample> m_samples;
    int m_outputDimension = 0;
    platform::ColorSpacePtr m_tableSpace;
};
using KPLGradationColorPtr = std::shared_ptr<KPLGradationColor>;
