#pragma once

#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShapeCreatorProtocol.h"

#include "Graphics/Color.h"

#include <optional>

class KPLFillStyle;
class KPLLineStyle;
class KPXAbstractView;
class KPLVectorShape;
using KPLVectorShapePtr = std::shared_ptr<KPLVectorShape>;

// The object attribute that holds a managed shape's parameters.
extern const QString KPLVectorShapeAttributesKey; // "shapeAttributes"
// The shape identifier of an unmanaged shape.
inline constexpr qint64 KPLVectorShapeNoIdentifier = std::numeric_limits<qint64>::max();

// The outline of shape representations and frames: a vector path that may
// be managed by a creator class (KPLVectorShapeCreatorProtocol), which then
// rebuilds the path whenever the size or the parameters change. A shape is
// managed exactly when its creator class name is not empty.
//
// The creator is found by name when it is needed. A class that is not
// loaded (a missing plug-in) leaves the stored path alone: resizing falls
// back to the base class, decoding and parameter changes involve no
// creator. A loaded class that is not a creator is named in a log line and
// ignored; resizing such a shape does nothing.
//
// Archived under "CreatorClassName" and "ShapeIdent" besides the path's keys.
class KPLVectorShape : public KPLVectorPath
{
    PLATFORM_OBJECT(KPLVectorShape, KPLVectorPath)

    KPLVectorShape() = default;

    // Unmanaged.
    void init() override;
    static KPLVectorShapePtr shape();
    static KPLVectorShapePtr shapeWithBezierPath(const platform::BezierPath &path);
    void initWithBezierPath(const platform::BezierPath &path);
    // The other's untransformed path, creator class name and identifier.
    void initWithShape(const KPLVectorShape &other);

    const QString &creatorClassName() const { return m_creatorClassName; }
    // An unchanged name does nothing; otherwise the edit is processed when
    // no bracket is open.
    void setCreatorClassName(const QString &name);
    qint64 shapeIdentifier() const { return m_shapeIdentifier; }
    void setShapeIdentifier(qint64 identifier) { m_shapeIdentifier = identifier; }
    QVariantMap shapeCreatorAttributes() const;
    // An empty map removes the attribute. The creator (when loaded) then
    // rebuilds the shape at its current bounds.
    void setShapeCreatorAttributes(const QVariantMap &attributes);
    bool isManagedByCreator() const { return !m_creatorClassName.isEmpty(); }
    void convertToUnmanaged();
    // The creator named by the shape, or null (not managed, not loaded, or
    // not a creator).
    KPLVectorShapeCreatorProtocol *creator() const;
    static KPLVectorShapeCreatorProtocol *creatorNamed(const QString &className);

    // A managed shape with a loaded creator is resized by the creator (with
    // the size only); one whose class is loaded but is not a creator is not
    // resized; otherwise the base class scales the point transform.
    void setBounds(const platform::Rect &rect) override;

    // ---- Drawing the transformed path (KPLVectorShape.Draw.cpp)
    void strokeWithStyle(KPLLineStyle *lineStyle, quint64 drawingFlags, int phase,
                         const std::shared_ptr<KPXAbstractView> &view);
    void strokeWithStyle(KPLLineStyle *lineStyle,
                         const std::optional<platform::Color> &overrideColor, quint64 drawingFlags,
                         int phase, const std::shared_ptr<KPXAbstractView> &view);
    void fillWithStyle(KPLFillStyle *fillStyle, quint64 drawingFlags, int phase,
                       const std::shared_ptr<KPXAbstractView> &view);
    // Without a style nothing is drawn. A gradation (exactly a
    // KPLGradationColor) without override colour is drawn clipped to the
    // path; for print output a gradation that is not opaque goes through
    // an image at the object-image print scale.
    void fillWithStyle(KPLFillStyle *fillStyle, const std::optional<platform::Color> &overrideColor,
                       quint64 drawingFlags, int phase,
                       const std::shared_ptr<KPXAbstractView> &view);
    // Filled, then stroked, in black.
    void drawAsBlackMaskWithFillStyle(KPLFillStyle *fillStyle, KPLLineStyle *lineStyle);

    // The scale of object images in print output for a view: that of the
    // domain of the document the view shows, else the framework's default.
    static double objectImagePrintOutputScaleFactor(KPXAbstractView *view);

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    QString m_creatorClassName;
    qint64 m_shapeIdentifier = KPLVectorShapeNoIdentifier;
};
