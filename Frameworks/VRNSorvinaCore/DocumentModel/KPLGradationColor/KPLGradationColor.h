#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"

#include "Geometry/Rect.h"
#include "Graphics/Gradient.h"

#include <vector>

extern const QString KPLColorRepresentationLinkColor; // "KPLColorRepresentationLinkColor"

// A colour stop of a gradation: a link to a document colour, a position
// 0..1 and an emphasis, the point of the transition to the next stop where
// it is half-way (0.5 is linear). The stop keeps its colour's components in
// the last colour space asked for.
class KPLColorRepresentation : public KPLData,
                               public KPLGenericStyleUsageProtocol,
                               public KPLSubobjectObserver
{
    PLATFORM_OBJECT(KPLColorRepresentation, KPLData)

    KPLColorRepresentation() = default;
    ~KPLColorRepresentation() override;

    static std::shared_ptr<KPLColorRepresentation>
    colorRepresentationWithColor(const KPLColorPtr &color, double position = 0);
    void initWithColor(const KPLColorPtr &color);
    // Takes the current colour of the document's colour manager.
    void initForDocument(const KPLObjectPtr &document) override;
    void init() override;

    KPLColorPtr color() const;
    void setColor(const KPLColorPtr &color);
    double gradationColorPosition() const { return m_position; }
    void setGradationColorPosition(double position);
    double gradationEmphasis() const { return m_emphasis; }
    void setGradationEmphasis(double emphasis);

    // The colour's components converted into the space (cached per space).
    KPLColorComponents colorComponents(const platform::ColorSpacePtr &space);
    bool isEqual(const KPLColorRepresentation &other) const;
    int compareGradationColorPosition(const KPLColorRepresentation &other) const;

    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override { return false; }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;

    QSet<QString> observableKeyPaths() const override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    void observableWasAdded(KPLObject *observable) override;
    void observableWillBeRemoved(KPLObject *observable) override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }

private:
    QSet<const KPLObject *> m_observed; // the colour while observed
    platform::ColorSpacePtr m_cachedSpace;
    double m_position = 0;
    double m_emphasis = 0.5;
    KPLColorComponents m_cachedComponents;
};
using KPLColorRepresentationPtr = std::shared_ptr<KPLColorRepresentation>;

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
