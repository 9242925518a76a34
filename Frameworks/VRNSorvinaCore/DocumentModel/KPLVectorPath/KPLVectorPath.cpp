/*
 * Keeps a Bézier path in stored coordinates beside an optional point transform, and answers
 * bounds, hit tests and drawing from the two combined. A change first raises an edit flag, which
 * saves the old path or transform once per bracket, and then alters the data. Processing the edit
 * tells observers through the base class hooks and drops the saved state; aborting writes it back.
 * The combined path is cached until pathDidChange discards it and issues a new stamp. A missing
 * transform object stands for the identity throughout, in copies and archives as well.
 */
#include "KPLVectorPath.h"

#include "VRNSorvinaCore.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKitExtensions/BezierPathConstruction.h"
#include "AppKitExtensions/BezierPathDrawing.h"
#include "AppKitExtensions/BezierPathStroking.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <atomic>
#include <cmath>

PLATFORM_DEFINE_CLASS(KPLVectorPath, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Documents keep the point transforms of their paths.
[[maybe_unused]] const bool registeredForDocuments = [] {
    // The constant is never read; its initialiser performs the registration during static
    // initialisation, without a call from elsewhere.
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNAffineTransform::staticClass());
    return true;
}();

// Encoding and decoding share these keys, and the spelling is part of the archive format. An
// archive with no entry under the first key decodes as an empty path instead of failing, so a
// changed spelling would lose points silently.
const QString pathKey = QStringLiteral("Path");
const QString transformKey = QStringLiteral("transform");

// One NaN makes every point it touches NaN and never compares equal to itself, so decoding uses
// this check to fall back to the identity.
bool hasNaN(const platform::AffineTransform &t)
{
    return std::isnan(t.m11) || std::isnan(t.m12) || std::isnan(t.m21) || std::isnan(t.m22) ||
           std::isnan(t.tX) || std::isnan(t.tY);
}

} // namespace

// ---- Creation

KPLVectorPathPtr KPLVectorPath::vectorPath()
{
    return platform::create<KPLVectorPath>();
}

void KPLVectorPath::init()
{
    initWithBezierPath(platform::BezierPath());
}

void KPLVectorPath::initWithBezierPath(const platform::BezierPath &path)
{
    // Sets the members directly, without an edit flag, so a freshly initialised path has no
    // pending change and no saved state.
    Super::init();
    m_path = path;
    m_pointTransform.reset();
    m_editing.reset();
    pathDidChange();
}

KPLVectorPathPtr KPLVectorPath::vectorPathWithRect(const platform::Rect &rect)
{
    auto path = std::make_shared<KPLVectorPath>();
    path->initWithBezierPath(platform::BezierPath::withRect(rect));
    return path;
}

void KPLVectorPath::initWithVectorPath(const KPLVectorPath &other)
{
    // Takes the stored points and attributes only. The other path's point transform is left
    // behind; addEditFlag relies on adding it separately.
    initWithBezierPath(other.m_path);
}

KPLVectorPathPtr KPLVectorPath::vectorPathWithVectorPath(const KPLVectorPath &other)
{
    auto path = std::make_shared<KPLVectorPath>();
    path->initWithVectorPath(other);
    return path;
}

KPLVectorPathPtr KPLVectorPath::vectorPathWithVectorPath(const KPLVectorPath &other,
                                                         const platform::AffineTransform &transform)
{
    // The given transform is worked into the stored points of the new path, whose point transform
    // stays the identity.
    KPLVectorPathPtr path = vectorPathWithVectorPath(other);
    path->transformUsingAffineTransform(transform);
    // A new path starts without a pending edit.
    path->processEditingIfAllowed();
    return path;
}

// ---- Construction and attributes

void KPLVectorPath::editPath(quint64 flag)
{
    // Flags are recorded per class, so the flag is always filed under this class, even when the
    // object belongs to a subclass.
    addEditFlag(flag, staticClass());
}

void KPLVectorPath::moveToPoint(const platform::Point &point)
{
    // The flag has to come before the write, because raising it saves the path as it still is; the
    // other construction methods keep the same order. Points go in as stored coordinates and are
    // not mapped back through the point transform.
    editPath(KPLVectorPathEditPath);
    m_path.moveTo(point);
    processEditingIfAllowed();
}

void KPLVectorPath::lineToPoint(const platform::Point &point)
{
    editPath(KPLVectorPathEditPath);
    m_path.lineTo(point);
    processEditingIfAllowed();
}

void KPLVectorPath::curveToPoint(const platform::Point &end, const platform::Point &control1,
                                 const platform::Point &control2)
{
    editPath(KPLVectorPathEditPath);
    m_path.curveTo(end, control1, control2);
    processEditingIfAllowed();
}

void KPLVectorPath::relativeMoveToPoint(const platform::Point &delta)
{
    editPath(KPLVectorPathEditPath);
    m_path.relativeMoveTo(delta);
    processEditingIfAllowed();
}

void KPLVectorPath::relativeLineToPoint(const platform::Point &delta)
{
    editPath(KPLVectorPathEditPath);
    m_path.relativeLineTo(delta);
    processEditingIfAllowed();
}

void KPLVectorPath::relativeCurveToPoint(const platform::Point &end,
                                         const platform::Point &control1,
                                         const platform::Point &control2)
{
    editPath(KPLVectorPathEditPath);
    // Read once before the curve is added, so that all three points are measured from the same
    // start. From (10, 10), an end of (5, 0) and a first control point of (1, 2) become (15, 10)
    // and (11, 12).
    const platform::Point origin = m_path.currentPoint();
    m_path.curveTo(origin + end, origin + control1, origin + control2);
    processEditingIfAllowed();
}

void KPLVectorPath::closePath()
{
    editPath(KPLVectorPathEditPath);
    if (m_path.isEmpty()) {
        platform::log(QStringLiteral("Cannot close an empty path."));
        return;
    }
    m_path.closePath();
    processEditingIfAllowed();
}

void KPLVectorPath::appendPath(const KPLVectorPath &other)
{
    editPath(KPLVectorPathEditPath);
    // The stored points are joined as they are; the other path's point transform is not applied to
    // them.
    m_path.appendPath(other.m_path);
    processEditingIfAllowed();
}

void KPLVectorPath::appendPathRemovingInitialMoveToPoint(const KPLVectorPath &other)
{
    editPath(KPLVectorPathEditPath);
    VRNAppKit::appendBezierPathRemovingInitialMoveToPoint(m_path, other.m_path);
    processEditingIfAllowed();
}

void KPLVectorPath::appendPathWithArcFromPoint(const platform::Point &point1,
                                               const platform::Point &point2, double radius)
{
    editPath(KPLVectorPathEditPath);
    m_path.appendArcFromPoint(point1, point2, radius);
    processEditingIfAllowed();
}

void KPLVectorPath::appendPathWithArcWithCenter(const platform::Point &center, double radius,
                                                double startAngle, double endAngle, bool clockwise)
{
    editPath(KPLVectorPathEditPath);
    m_path.appendArc(center, radius, startAngle, endAngle, clockwise);
    processEditingIfAllowed();
}

void KPLVectorPath::appendPathWithOvalInRect(const platform::Rect &rect)
{
    editPath(KPLVectorPathEditPath);
    m_path.appendOvalInRect(rect);
    m_path.closePath();
    processEditingIfAllowed();
}

void KPLVectorPath::appendPathWithPoints(std::span<const platform::Point> points)
{
    editPath(KPLVectorPathEditPath);
    m_path.appendPoints(points);
    processEditingIfAllowed();
}

void KPLVectorPath::appendPathWithRect(const platform::Rect &rect)
{
    editPath(KPLVectorPathEditPath);
    m_path.appendRect(rect);
    processEditingIfAllowed();
}

void KPLVectorPath::removeAllPoints()
{
    editPath(KPLVectorPathEditPath);
    m_path.removeAllPoints();
    processEditingIfAllowed();
}

void KPLVectorPath::setLineDash(std::vector<double> pattern, double phase)
{
    // Attribute setters raise the points flag, not the path flag. Either one saves the whole path
    // with its attributes, so one saved copy serves both kinds of change.
    editPath(KPLVectorPathEditPoints);
    m_path.setLineDash(std::move(pattern), phase);
    processEditingIfAllowed();
}

void KPLVectorPath::setFlatness(double flatness)
{
    editPath(KPLVectorPathEditPoints);
    m_path.setFlatness(flatness);
    processEditingIfAllowed();
}

void KPLVectorPath::setLineCapStyle(platform::LineCapStyle style)
{
    editPath(KPLVectorPathEditPoints);
    m_path.setLineCapStyle(style);
    processEditingIfAllowed();
}

void KPLVectorPath::setLineJoinStyle(platform::LineJoinStyle style)
{
    editPath(KPLVectorPathEditPoints);
    m_path.setLineJoinStyle(style);
    processEditingIfAllowed();
}

void KPLVectorPath::setLineWidth(double width)
{
    editPath(KPLVectorPathEditPoints);
    m_path.setLineWidth(width);
    processEditingIfAllowed();
}

void KPLVectorPath::setMiterLimit(double limit)
{
    editPath(KPLVectorPathEditPoints);
    m_path.setMiterLimit(limit);
    processEditingIfAllowed();
}

void KPLVectorPath::setWindingRule(platform::WindingRule rule)
{
    editPath(KPLVectorPathEditPoints);
    m_path.setWindingRule(rule);
    processEditingIfAllowed();
}

// ---- Accessors

void KPLVectorPath::setBezierPath(const platform::BezierPath &path)
{
    // Setting an equal path is not an edit: no flag is raised, no state saved and no observer
    // told.
    if (path == m_path)
        return;
    editPath(KPLVectorPathEditPath);
    m_path = path;
    processEditingIfAllowed();
}

void KPLVectorPath::setPointTransform(const VRNAffineTransformPtr &transform)
{
    // Null is ignored and does not reset the transform. An equal transform is ignored too, so the
    // present transform object stays in place.
    if (!transform || transform->transformStruct() == pointTransformStruct())
        return;
    editPath(KPLVectorPathEditTransform);
    // Holds a private copy, so later changes to the caller's object cannot alter this path
    // unannounced.
    m_pointTransform = transform->copy();
    // Needed here because the transform flag, unlike the path and points flags, does not discard
    // the cached transformed path.
    pathDidChange();
    processEditingIfAllowed();
}

const VRNAffineTransformPtr &KPLVectorPath::pointTransform() const
{
    // Created on first request, so even this const accessor can write the member. The caller gets
    // the live object: changing it directly raises no flag and leaves the cached path as it was,
    // which is why setBounds does both around its write.
    if (!m_pointTransform)
        m_pointTransform = VRNAffineTransform::transform();
    return m_pointTransform;
}

platform::AffineTransform KPLVectorPath::pointTransformStruct() const
{
    // Reads the value without creating a transform object, so paths that never needed one stay
    // without it.
    return m_pointTransform ? m_pointTransform->transformStruct() : platform::AffineTransform();
}

VRNAffineTransformPtr KPLVectorPath::pointTransformCopy() const
{
    return VRNAffineTransform::transformWith(pointTransformStruct());
}

void KPLVectorPath::pathDidChange()
{
    // One counter for all paths: a stamp never repeats, not even in a path
    // made at the address of a freed one.
    static std::atomic<quint64> lastStamp{0};
    m_transformedPath.reset();
    // fetch_add returns the value before the increment, so the first stamp is 1. Relaxed order is
    // enough, since stamps only have to differ and guard no other data.
    m_pathStamp = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

KPLVectorPath::EditingState &KPLVectorPath::editingState()
{
    // Allocated on demand, so a path that is not being edited carries only an empty pointer.
    if (!m_editing)
        m_editing = std::make_unique<EditingState>();
    return *m_editing;
}

const platform::BezierPath &KPLVectorPath::transformedBezierPath() const
{
    // With no effective transform the stored path itself is returned and nothing is copied. In the
    // other case the reference leads into the cache, which the next pathDidChange frees, so
    // callers should not keep it across a change.
    if (!m_pointTransform || m_pointTransform->isIdentity())
        return m_path;
    if (!m_transformedPath)
        m_transformedPath = std::make_unique<platform::BezierPath>(
            m_path.transformed(m_pointTransform->transformStruct()));
    return *m_transformedPath;
}

void KPLVectorPath::transformUsingAffineTransform(const platform::AffineTransform &transform)
{
    // Alters the stored points and leaves the edit pending: unlike its neighbours this method does
    // not process it, so the caller has to, as vectorPathWithVectorPath does.
    editPath(KPLVectorPathEditPath);
    m_path.transformUsingAffineTransform(transform);
    pathDidChange();
}

void KPLVectorPath::setBounds(const platform::Rect &rect)
{
    // Saves a copy of the transform before it is overwritten in place below; afterwards the old
    // scale could not be recovered for an abort.
    editPath(KPLVectorPathEditTransform);
    // Measures the stored path, not the shown one, so repeated calls do not multiply their scales.
    // A stored size of 50 by 20 and a target of 100 by 10 give factors 2 and 0.5. A side of zero
    // length keeps factor 1, which avoids a division by zero.
    const platform::Size size = m_path.isEmpty() ? platform::Size() : m_path.bounds().size;
    const double sx = size.width != 0 ? rect.size.width / size.width : 1.0;
    const double sy = size.height != 0 ? rect.size.height / size.height : 1.0;
    // Written into the transform object itself: whoever holds it sees the
    // new scale.
    pointTransform()->setTransformStruct(platform::AffineTransform::scaling(sx, sy));
    pathDidChange();
    processEditingIfAllowed();
}

void KPLVectorPath::reversePath()
{
    platform::BezierPath reversed = m_path.bezierPathByReversingPath();
    // Set explicitly, so the fill rule does not depend on what the reversal carries over.
    reversed.setWindingRule(m_path.windingRule());
    setBezierPath(reversed);
}

// ---- Queries

platform::PathElement KPLVectorPath::elementAtIndex(int index) const
{
    // Valid indices run from 0 to one less than the element count. Other methods call this purely
    // for the check, before they change anything.
    if (index < 0 || index >= m_path.elementCount())
        throw platform::Exception(platform::RangeException,
                                  QStringLiteral("Element index %1 is out of range (0..%2)")
                                      .arg(index)
                                      .arg(m_path.elementCount()));
    return m_path.elementAt(index);
}

bool KPLVectorPath::isRectangular() const
{
    return VRNAppKit::isRectangular(m_path);
}

bool KPLVectorPath::isValid() const
{
    const int count = m_path.elementCount();
    // A lone close draws nothing and does not count as a path; a lone move does.
    return count > 0 && !(count == 1 && m_path.elementAt(0) == platform::PathElement::ClosePath);
}

bool KPLVectorPath::numberOfDrawingElementsIsGreaterAs(qint64 count) const
{
    qint64 drawing = 0;
    for (const uint8_t kind : m_path.elementKinds()) {
        const auto element = platform::PathElement(kind);
        if (element == platform::PathElement::LineTo || element == platform::PathElement::CurveTo) {
            // Only lines and curves count, and the scan stops as soon as the answer is known. With
            // a count of 2, the third line or curve returns true.
            if (++drawing > count)
                return true;
        }
    }
    return false;
}

platform::PathElement KPLVectorPath::elementAtIndexAssociatedPoints(int index,
                                                                    platform::Point *points) const
{
    // Checking against the stored path is enough, because transforming moves points but keeps the
    // number of elements.
    elementAtIndex(index); // range check
    return transformedBezierPath().elementAt(index, points);
}

platform::Rect KPLVectorPath::bounds() const
{
    const platform::BezierPath &shown = transformedBezierPath();
    return shown.isEmpty() ? platform::ZeroRect : shown.bounds();
}

platform::Rect KPLVectorPath::controlPointBounds() const
{
    return transformedBezierPath().controlPointBounds();
}

// Covers the points where elements end and leaves out control points. A curve from (0, 0) to (10,
// 0) with control points (0, 8) and (10, 8) gives height 0 here, while the control point bounds
// are 8 high.
platform::Rect KPLVectorPath::pointBounds() const
{
    const platform::BezierPath &shown = transformedBezierPath();
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    platform::Point points[3];
    for (int i = 0; i < shown.elementCount(); ++i) {
        platform::Point anchor;
        switch (shown.elementAt(i, points)) {
        case platform::PathElement::MoveTo:
        case platform::PathElement::LineTo:
            anchor = points[0];
            break;
        case platform::PathElement::CurveTo:
            anchor = points[2];
            break;
        default:
            // A close has no point of its own; this continues the loop, not just the switch.
            continue;
        }
        // The first point seeds all four limits. Starting from the zeros above would stretch the
        // rectangle to the origin for a path lying away from it.
        if (!any) {
            minX = maxX = anchor.x;
            minY = maxY = anchor.y;
            any = true;
            continue;
        }
        minX = std::min(minX, anchor.x);
        maxX = std::max(maxX, anchor.x);
        minY = std::min(minY, anchor.y);
        maxY = std::max(maxY, anchor.y);
    }
    return any ? platform::Rect{minX, minY, maxX - minX, maxY - minY} : platform::ZeroRect;
}

bool KPLVectorPath::containsPoint(const platform::Point &point) const
{
    return transformedBezierPath().containsPoint(point);
}

bool KPLVectorPath::strokeContainsPoint(const platform::Point &point, double padding) const
{
    // The padding widens the whole stroke, so half of it falls on each side: line width 2 and
    // padding 4 test an outline 6 wide, reaching 3 from the path. If no outline can be made, the
    // answer is false.
    const std::optional<platform::BezierPath> outline =
        VRNAppKit::strokedPathWithStrokeWidth(transformedBezierPath(), lineWidth() + padding);
    return outline && outline->containsPoint(point);
}

// ---- Drawing

void KPLVectorPath::stroke() const
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->strokePath(transformedBezierPath());
}

void KPLVectorPath::fill() const
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->fillPath(transformedBezierPath());
}

void KPLVectorPath::strokeAsHelpPath() const
{
    VRNAppKit::strokeAsHelpPath(transformedBezierPath());
}

void KPLVectorPath::addClip() const
{
    if (platform::GraphicsContext *context = platform::GraphicsContext::current())
        context->clipToPath(transformedBezierPath());
}

// ---- Editing hooks

void KPLVectorPath::addEditFlag(quint64 flags, const platform::Class &cls)
{
    // Flags of other classes have their own meaning and save nothing here, so they go straight to
    // the base class.
    if (&cls != &staticClass()) {
        Super::addEditFlag(flags, cls);
        return;
    }
    // Attributes changed in place (flag 1) are part of the transformed path
    // as well.
    if (flags & (KPLVectorPathEditPath | KPLVectorPathEditPoints))
        pathDidChange();
    // Only flags new to this bracket can save state. With 4 recorded and 5 passed in, 1 is new,
    // yet the path is not saved again because 4 already did so.
    const quint64 recorded = editFlagsForClass(cls);
    const quint64 added = flags & ~recorded;
    if (!added)
        return;
    // The state before the edit is saved once per bracket: flags 1 and 4
    // share one saved path, so a later flag never overwrites it with a
    // state the edit already changed.
    constexpr quint64 pathFlags = KPLVectorPathEditPoints | KPLVectorPathEditPath;
    if ((added & pathFlags) && !(recorded & pathFlags)) {
        EditingState &state = editingState();
        state.oldBounds = bounds();
        // A plain path of the same points, attributes and transform: the
        // object copy of a shape (its links, its class's own state) is not
        // needed to restore or compare the points, and costs many times more.
        state.oldPath = vectorPathWithVectorPath(*this);
        // The plain copy lacks the transform, so it is added here, as a copy because the original
        // may be changed in place. Writing the member directly raises no edit on the saved path.
        state.oldPath->m_pointTransform = m_pointTransform ? m_pointTransform->copy() : nullptr;
    }
    if (added & KPLVectorPathEditTransform)
        editingState().oldPointTransform = pointTransformCopy();
    // Recorded last: once a flag is set, the accessors for the old state look for saved values,
    // which must exist by then.
    Super::addEditFlag(flags, cls);
}

void KPLVectorPath::sendToObservers(void (KPLVectorPathObserver::*message)(KPLVectorPath *))
{
    // Receivers that do not implement the path observer interface are passed over. The message
    // parameter lets live updates and finished changes share this walk.
    propagate([this, message](KPLObjectChangePropagation &receiver) {
        if (auto *observer = platform::cachedCast<KPLVectorPathObserver>(&receiver))
            (observer->*message)(this);
    });
}

void KPLVectorPath::performLiveUpdate()
{
    // Done first, so an observer asking for bounds during the message gets the points as they are
    // now.
    pathDidChange();
    sendToObservers(&KPLVectorPathObserver::kplVectorPathEdited);
    Super::performLiveUpdate();
}

void KPLVectorPath::processEditing()
{
    // The saved state is dropped only after the base class is done, so the old path, transform and
    // bounds can still be asked for during its processing.
    Super::processEditing();
    m_editing.reset();
}

void KPLVectorPath::abortEditing()
{
    // Flags and saved state are copied to locals first, because each setter below may process the
    // edit, and processing clears the saved state that the second one still needs.
    const quint64 flags = vectorPathEditFlags();
    // A path replaced (flag 4) is restored as well as one changed in place.
    const EditingState saved = m_editing ? *m_editing : EditingState();
    if ((flags & (KPLVectorPathEditPoints | KPLVectorPathEditPath)) && saved.oldPath)
        setBezierPath(saved.oldPath->m_path);
    if ((flags & KPLVectorPathEditTransform) && saved.oldPointTransform)
        setPointTransform(saved.oldPointTransform);
    Super::abortEditing();
}

void KPLVectorPath::informOwnersAboutChange()
{
    sendToObservers(&KPLVectorPathObserver::kplVectorPathChanged);
}

void KPLVectorPath::change(const std::shared_ptr<VRNCommand> &command,
                           const QStringList &affectedKeyPaths)
{
    bool added = false;
    // A replaced path raises flag 4, elements changed in place flag 1. If both key paths are named
    // the first wins, which loses nothing, as both flags share one saved path.
    if (affectedKeyPaths.contains(QStringLiteral("bezierPath"))) {
        editPath(KPLVectorPathEditPath);
        added = true;
    } else if (affectedKeyPaths.contains(QStringLiteral("bezierPath.elements"))) {
        editPath(KPLVectorPathEditPoints);
        added = true;
    }
    if (added)
        processEditingIfAllowed();
    Super::change(command, affectedKeyPaths);
}

KPLVectorPathPtr KPLVectorPath::oldVectorPath()
{
    if ((vectorPathEditFlags() & (KPLVectorPathEditPoints | KPLVectorPathEditPath)) && m_editing &&
        m_editing->oldPath)
        return m_editing->oldPath;
    // With no path change pending, the old path is this object itself, not a copy, so callers must
    // not modify the result. The object must be owned by a shared pointer, or shared_from_this
    // throws.
    return std::static_pointer_cast<KPLVectorPath>(shared_from_this());
}

VRNAffineTransformPtr KPLVectorPath::oldPointTransform() const
{
    if ((vectorPathEditFlags() & KPLVectorPathEditTransform) && m_editing &&
        m_editing->oldPointTransform)
        return m_editing->oldPointTransform;
    return pointTransform();
}

platform::Rect KPLVectorPath::oldBounds() const
{
    if (vectorPathEditFlags() & (KPLVectorPathEditPoints | KPLVectorPathEditPath))
        return m_editing ? m_editing->oldBounds : platform::ZeroRect;
    return bounds();
}

// ---- Coding and copying

void KPLVectorPath::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    coder.encodeValueOf(m_path, pathKey); // not copied: paths are the bulk of a document
    // A path that holds no transform object archives the identity as one.
    coder.encodeObject(m_pointTransform ? m_pointTransform : VRNAffineTransform::transform(),
                       transformKey);
}

bool KPLVectorPath::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    m_path = platform::BezierPath();
    bool found = false;
    QVariant value = coder.decodeValue(pathKey, &found);
    if (found) {
        if (coder.hasFailed())
            return false;
        // The cast below is unchecked, so a value of another type has to be refused here; the
        // archive is marked as failed with a reason.
        if (value.metaType() != QMetaType::fromType<platform::BezierPath>()) {
            coder.failWithReason(
                QStringLiteral("The \"Path\" of a %1 is not a path.").arg(className()));
            return false;
        }
        // Moved out of the decoded value (copied only when it is shared):
        // paths are the bulk of a document.
        m_path = std::move(*static_cast<platform::BezierPath *>(value.data()));
    }
    const auto transform = coder.decodeObjectOfClass<VRNAffineTransform>(transformKey);
    if (coder.hasFailed())
        return false;
    // A path changes its own transform in place: one that the archive
    // names for several paths is copied by all but the first.
    if (transform && !hasNaN(transform->transformStruct()) && !transform->isIdentity())
        m_pointTransform = coder.isSharedSoFar(transform) ? transform->copy() : transform;
    else
        m_pointTransform.reset();
    // A decoded path starts with no pending edit, whatever the object held before.
    m_editing.reset();
    pathDidChange();
    return true;
}

platform::ObjectPtr KPLVectorPath::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The base class may answer with this very object instead of a new one; then there is nothing
    // to fill in.
    if (result.get() != this) {
        auto *copied = static_cast<KPLVectorPath *>(result.get());
        copied->m_path = m_path;
        // Copied, not shared, because setBounds writes into the transform object and would
        // otherwise rescale both paths.
        copied->m_pointTransform = m_pointTransform ? m_pointTransform->copy() : nullptr;
        copied->pathDidChange();
    }
    return result;
}

QString KPLVectorPath::presentablePropertyNameForKey(const QString &key) const
{
    const QString text = VRNSorvinaCore::localizedString(key, QStringLiteral("KPLVectorPath"));
    // An empty text or the key itself counts as no translation, and the inherited name is tried
    // next.
    if (!text.isEmpty() && text != key)
        return text;
    const QString inherited = Super::presentablePropertyNameForKey(key);
    // A null string becomes an empty one, so callers never receive null.
    return inherited.isNull() ? QStringLiteral("") : inherited;
}

QString KPLVectorPath::description() const
{
    static const char *const kindNames[] = {
        "NSMoveToBezierPathElement", "NSLineToBezierPathElement", "NSCurveToBezierPathElement",
        "NSClosePathBezierPathElement"};
    QString text = QStringLiteral("KPLVectorPath (%1):\n")
                       .arg(QString::asprintf("%p", static_cast<const void *>(this)));
    platform::Point points[3];
    // Prints the stored points; the point transform is not applied, so the numbers can differ from
    // what is shown.
    for (int i = 0; i < m_path.elementCount(); ++i) {
        const platform::PathElement kind = m_path.elementAt(i, points);
        // The mask keeps the index within the four names, whatever kind number comes in.
        text += QStringLiteral("Element:%1 \n").arg(QLatin1String(kindNames[int(kind) & 3]));
        switch (kind) {
        case platform::PathElement::MoveTo:
        case platform::PathElement::LineTo:
            text += QStringLiteral("  %1 \n").arg(platform::stringFromPoint(points[0]));
            break;
        case platform::PathElement::CurveTo:
            text +=
                QStringLiteral("  %1 %2 %3 \n")
                    .arg(platform::stringFromPoint(points[0]), platform::stringFromPoint(points[1]),
                         platform::stringFromPoint(points[2]));
            break;
        case platform::PathElement::ClosePath:
            text += QStringLiteral("  close path \n");
            break;
        }
    }
    text +=
        QStringLiteral("current point:%1 \n").arg(platform::stringFromPoint(m_path.currentPoint()));
    text += QStringLiteral("path bounds:%1 \n")
                .arg(platform::stringFromRect(m_path.controlPointBounds()));
    return text;
}
