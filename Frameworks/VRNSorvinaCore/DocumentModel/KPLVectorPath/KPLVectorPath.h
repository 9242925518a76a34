#pragma once

#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLVectorPath/KPLPathElementDescriptor.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"

#include "Geometry/BezierPath.h"
#include "Runtime/Error.h"

#include <optional>
#include <span>
#include <vector>

class KPLVectorPath;
using KPLVectorPathPtr = std::shared_ptr<KPLVectorPath>;

// What owners, controller owners and delegates of a vector path may listen
// to, besides the generic change messages. The path passes itself; the
// pointer is good for the call.
class KPLVectorPathObserver
{
public:
    virtual ~KPLVectorPathObserver() = default;
    // An edit of the path was processed (its edit flags are still readable).
    virtual void kplVectorPathEdited(KPLVectorPath *) {}
    // Sent in place of kplDataDidChange by informOwnersAboutChange.
    virtual void kplVectorPathChanged(KPLVectorPath *) {}
};

// Edit flags of the class, recorded under KPLVectorPath::staticClass().
enum : quint64 {
    KPLVectorPathEditPoints = 1,    // points or attributes changed in place
    KPLVectorPathEditTransform = 2, // the point transform changed
    KPLVectorPathEditPath = 4,      // the path replaced, transformed or built
};

// Area operations of areaOperation().
enum : int {
    KPLAreaOperationBoundingRect = 1,
    KPLAreaOperationCombine = 2,
    KPLAreaOperationAdd = 3,
    KPLAreaOperationSubtract = 4,
    KPLAreaOperationIntersect = 5,
    KPLAreaOperationExclusiveOr = 6,
};

// The path object of the document model: a Bézier path in its own
// ("untransformed") coordinates and a point transform that maps it into the
// coordinates in which it is shown, measured, hit and edited. Untransformed:
// bezierPath, elementCount, elementAtIndex, isEmpty, isRectangular, the
// construction methods and the attribute setters. Shown: everything else
// (transformedBezierPath, the bounds, hit tests, drawing, the element
// descriptors and every point handed to the element editors, which map it
// back through the inverted point transform).
//
// Every change goes through the object's edit brackets: it records an edit
// flag (KPLVectorPathEdit*), keeps what an abort needs (a copy of the path
// and its bounds for flags 1 and 4, a copy of the point transform for flag
// 2, taken when the flag is first recorded in a bracket) and is processed at
// once when no bracket is open. Processing sends kplVectorPathEdited.
//
// The transformed path is a cache, built on first use (the path itself
// while the transform is the identity) and dropped whenever flag 1 or 4 is
// recorded, at every live update and whenever points are written.
//
// Archived under "Path" (the path's platform coding) and "transform" (a
// VRNAffineTransform); a transform with a NaN value decodes as the identity.
class KPLVectorPath : public KPLData
{
    PLATFORM_OBJECT(KPLVectorPath, KPLData)

    KPLVectorPath() = default;

    // ---- Creation
    // An empty path with the identity point transform.
    static KPLVectorPathPtr vectorPath();
    void init() override;
    void initWithBezierPath(const platform::BezierPath &path);
    static KPLVectorPathPtr vectorPathWithRect(const platform::Rect &rect);
    // The other's untransformed path with the identity point transform (the
    // other's point transform is not taken over).
    void initWithVectorPath(const KPLVectorPath &other);
    static KPLVectorPathPtr vectorPathWithVectorPath(const KPLVectorPath &other);
    // As above, then transformed by the transform.
    static KPLVectorPathPtr vectorPathWithVectorPath(const KPLVectorPath &other,
                                                     const platform::AffineTransform &transform);

    // ---- Construction (edit flag 4) and attributes (edit flag 1)
    // A line or curve needs a current point: on an empty path they throw
    // platform::Exception, as the platform path does.
    void moveToPoint(const platform::Point &point);
    void lineToPoint(const platform::Point &point);
    void curveToPoint(const platform::Point &end, const platform::Point &control1,
                      const platform::Point &control2);
    void relativeMoveToPoint(const platform::Point &delta);
    void relativeLineToPoint(const platform::Point &delta);
    // All three points relative to the current point.
    void relativeCurveToPoint(const platform::Point &end, const platform::Point &control1,
                              const platform::Point &control2);
    // On an empty path: logs "Cannot close an empty path." and closes
    // nothing (the flag stays recorded, the edit is not processed).
    void closePath();
    void appendPath(const KPLVectorPath &other);
    void appendPathRemovingInitialMoveToPoint(const KPLVectorPath &other);
    void appendPathWithArcFromPoint(const platform::Point &point1, const platform::Point &point2,
                                    double radius);
    // Angles in degrees.
    void appendPathWithArcWithCenter(const platform::Point &center, double radius,
                                     double startAngle, double endAngle, bool clockwise = false);
    // A closed oval.
    void appendPathWithOvalInRect(const platform::Rect &rect);
    void appendPathWithPoints(std::span<const platform::Point> points);
    void appendPathWithRect(const platform::Rect &rect);
    void removeAllPoints();

    void setLineDash(std::vector<double> pattern, double phase);
    void setFlatness(double flatness);
    void setLineCapStyle(platform::LineCapStyle style);
    void setLineJoinStyle(platform::LineJoinStyle style);
    void setLineWidth(double width);
    void setMiterLimit(double limit);
    void setWindingRule(platform::WindingRule rule);
    platform::WindingRule windingRule() const { return m_path.windingRule(); }
    double lineWidth() const { return m_path.lineWidth(); }

    // ---- Accessors
    const platform::BezierPath &bezierPath() const { return m_path; }
    // Nothing happens for a path equal to the one held; otherwise edit flag 4.
    void setBezierPath(const platform::BezierPath &path);
    // The live transform object (made on first request: a path whose
    // transform is the identity holds none until then).
    const VRNAffineTransformPtr &pointTransform() const;
    // The point transform's value, without making the object.
    platform::AffineTransform pointTransformStruct() const;
    // Keeps a copy; an equal transform (or null) changes nothing. Flag 2.
    void setPointTransform(const VRNAffineTransformPtr &transform);
    // The untransformed path mapped by the point transform (cached).
    // The path itself while the transform is the identity.
    const platform::BezierPath &transformedBezierPath() const;
    void invalidateTransformedPath() { pathDidChange(); }
    // Changes with every change of the path or of the point transform that
    // the path is told about, and differs between paths: caches of what is
    // measured from the transformed path compare it instead of the path.
    quint64 pathStamp() const { return m_pathStamp; }
    // Transforms the untransformed path in place (flag 4) without processing
    // the edit: the caller closes the change.
    void transformUsingAffineTransform(const platform::AffineTransform &transform);
    // Makes the point transform a pure scale that gives the path the
    // rectangle's size (an axis whose untransformed extent is 0 keeps scale
    // 1); the rectangle's origin is not used. Flag 2. Shapes with a creator
    // replace this.
    virtual void setBounds(const platform::Rect &rect);
    // The same drawing run backwards, winding rule kept.
    void reversePath();

    // ---- Queries of the untransformed path
    int elementCount() const { return m_path.elementCount(); }
    // An index outside the path throws platform::Exception (range).
    platform::PathElement elementAtIndex(int index) const;
    bool isEmpty() const { return m_path.isEmpty(); }
    bool isRectangular() const;
    // Has an element, and is not a single close.
    bool isValid() const;
    // Whether more than count line and curve elements are drawn.
    bool numberOfDrawingElementsIsGreaterAs(qint64 count) const;

    // ---- Queries in shown coordinates
    // The element of the transformed path and its points (1 for move and
    // line, 3 for a curve); an index outside the path throws.
    platform::PathElement elementAtIndexAssociatedPoints(int index, platform::Point *points) const;
    // Tight bounds of the transformed path; the zero rectangle when empty.
    platform::Rect bounds() const;
    platform::Rect controlPointBounds() const;
    // Spans the on-path points (close elements skipped); the zero rectangle
    // without any.
    platform::Rect pointBounds() const;
    bool containsPoint(const platform::Point &point) const;
    // Hit on the outline stroked with the line width plus the padding.
    bool strokeContainsPoint(const platform::Point &point, double padding) const;

    // ---- Drawing the transformed path in the current graphics context
    void stroke() const;
    void fill() const;
    void strokeAsHelpPath() const;
    void addClip() const;

    // ---- Element editing (points in shown coordinates)
    // Starts from KPLEmptyPathElementDescriptor; a close keeps zero points.
    KPLPathElementDescriptor elementDescriptorAtIndex(int index) const;
    // The on-path point of an element; for a close at index 2 or more the
    // base point of the element before it, else the zero point.
    platform::Point basePointAtIndex(int index) const;
    // Writes the element's points (flag 1). A point transform that cannot be
    // inverted is first applied to the path and replaced by the identity.
    void setAssociatedPoints(const platform::Point points[3], int index);
    // Moves one point by its part code (VRNAppKit's path editing); records
    // no flag: the command that moves points announces "bezierPath.elements".
    void moveControlPointPartcode(int partcode, const platform::Point &point, int options);
    // Writes the points when the descriptor's kind is that of the element;
    // otherwise nothing happens.
    void setElementDescriptor(const KPLPathElementDescriptor &descriptor, int index);
    // Rebuilds the path with the element inserted before index (at the end
    // for index == elementCount(); an index beyond inserts nothing but the
    // path is rebuilt). A line or curve where no point precedes it has no
    // point to start from: refused with false and an error, nothing changed.
    bool insertPathElementDesc(const KPLPathElementDescriptor &descriptor, int index,
                               platform::Error *error = nullptr);
    // Rebuilds the path without the element. Removing a move that a line,
    // curve or close follows would leave them without their start point (or
    // join them to another subpath): refused with false and an error.
    bool removePathElementAtIndex(int index, platform::Error *error = nullptr);
    // Whether removePathElementAtIndex / insertPathElementDesc would succeed.
    bool canRemovePathElementAtIndex(int index) const;
    bool canInsertPathElementDesc(const KPLPathElementDescriptor &descriptor, int index) const;

    // ---- Area operations (KPLAreaOperation*)
    // Replaces the path by its combination with the other path's shown path
    // mapped by the transform; the point transform becomes the identity. An
    // operation outside 1..6 throws platform::Exception (invalid argument).
    void areaOperation(int operation, const KPLVectorPath &other,
                       const platform::AffineTransform &transform);

    // ---- Editing hooks
    void addEditFlag(quint64 flags, const platform::Class &cls) override;
    void performLiveUpdate() override;
    void processEditing() override;
    void abortEditing() override;
    void informOwnersAboutChange() override;
    void change(const std::shared_ptr<VRNCommand> &command,
                const QStringList &affectedKeyPaths) override;
    quint64 vectorPathEditFlags() const { return editFlagsForClass(staticClass()); }
    // The state before the open edit: the saved copy while flag 1 or 4 is
    // recorded (else the path itself), the saved transform while flag 2 is
    // (else the current one), the saved bounds while 1 or 4 is.
    KPLVectorPathPtr oldVectorPath();
    VRNAffineTransformPtr oldPointTransform() const;
    platform::Rect oldBounds() const;

    // ---- Coding and copying
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    // Sub-objects are copied deeply.
    QORCopySpec copySpec(QORCopySpec) override { return 0; }
    QString presentablePropertyNameForKey(const QString &key) const override;
    QString description() const override;

protected:
    // The held path for subclasses that rebuild it in place within an edit
    // they record themselves.
    platform::BezierPath &mutablePath()
    {
        pathDidChange();
        return m_path;
    }
    void processEditingIfAllowed()
    {
        if (shouldProcessEditing())
            processEditing();
    }

private:
    void editPath(quint64 flag);
    void bakeDegeneratePointTransform();
    platform::AffineTransform invertedPointTransform() const;
    void sendToObservers(void (KPLVectorPathObserver::*message)(KPLVectorPath *));

    // Drops the transformed path and takes a new stamp.
    void pathDidChange();
    VRNAffineTransformPtr pointTransformCopy() const;

    // What an open edit bracket saved for an abort; dropped when the edit is
    // processed.
    struct EditingState
    {
        KPLVectorPathPtr oldPath;
        platform::Rect oldBounds;
        VRNAffineTransformPtr oldPointTransform;
    };
    EditingState &editingState();

    platform::BezierPath m_path;
    // Null while the transform is the identity and nobody asked for it.
    mutable VRNAffineTransformPtr m_pointTransform;
    mutable std::unique_ptr<platform::BezierPath> m_transformedPath;
    std::unique_ptr<EditingState> m_editing;
    quint64 m_pathStamp = 0;
};
