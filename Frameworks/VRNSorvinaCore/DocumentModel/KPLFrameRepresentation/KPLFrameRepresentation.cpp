/*
 * Implements the document's frame: a shape with text-wrap settings, a link to a frame style and
 * two paths derived from its outline, the wrap path for other frames' text and the inflow path for
 * its own. Setters store a value, record an edit flag and start processing if editing allows it;
 * performLiveUpdate reads those flags, rebuilds the affected paths and then informs the spread's
 * flow registry. The paths also depend on the line width, so the frame observes its line style and
 * rebuilds them when the width changes. Entering or leaving content is reported to the spread, and
 * decoding, copying and styling must each leave the right line style observed.
 */
#include "KPLFrameRepresentation.h"
#include "KPLFrameContentFacts.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLPageContainer/KPLFlowableContentTypeProtocol.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLRepresentation/KPLPlacementBatch.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "VRNSorvinaCore.h"

#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "AppKitExtensions/BezierPathClipper.h"
#include "Categories/GeometryExtensions.h"
#include "Categories/ObjectCopying.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/RunLoop.h"
#include "Foundation/Threading.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLFrameRepresentation, [](platform::Class &c) {
    c.setVersion(1);
    using Frame = KPLFrameRepresentation;
    c.addProperty(QStringLiteral("contentFlowMode"),
                  platform::PropertyAccessor{
                      [](const platform::Object &o) {
                          return QVariant(quint64(static_cast<const Frame &>(o).contentFlowMode()));
                      },
                      [](platform::Object &o, const QVariant &value) {
                          // A number outside the modes leaves the frame as it is, so generic
                          // property access cannot store an invalid mode.
                          KPLContentFlowMode mode;
                          if (contentFlowModeFromNumber(value.toULongLong(), &mode))
                              static_cast<Frame &>(o).setContentFlowMode(mode);
                      }});
    // This property and the next have no setter: both are computed from the mode.
    c.addProperty(QStringLiteral("isRectangularFlowMode"), &Frame::isRectangularFlowMode);
    c.addProperty(QStringLiteral("isFlowAroundActive"), &Frame::isFlowAroundActive);
    c.addProperty(QStringLiteral("invertedContentFlow"), &Frame::invertedContentFlow,
                  &Frame::setInvertedContentFlow);
    c.addProperty(QStringLiteral("topContentFlowDistance"), &Frame::topContentFlowDistance,
                  &Frame::setTopContentFlowDistance);
    c.addProperty(QStringLiteral("bottomContentFlowDistance"), &Frame::bottomContentFlowDistance,
                  &Frame::setBottomContentFlowDistance);
    c.addProperty(QStringLiteral("leftContentFlowDistance"), &Frame::leftContentFlowDistance,
                  &Frame::setLeftContentFlowDistance);
    c.addProperty(QStringLiteral("rightContentFlowDistance"), &Frame::rightContentFlowDistance,
                  &Frame::setRightContentFlowDistance);
    c.addProperty(QStringLiteral("frameRepresentationFlags"), &Frame::frameRepresentationFlags,
                  &Frame::setFrameRepresentationFlags);
    c.addProperty(QStringLiteral("contentFlowPath"), &Frame::contentFlowPath,
                  &Frame::setContentFlowPath);
    c.addProperty(QStringLiteral("contentInflowPath"), &Frame::contentInflowPath,
                  &Frame::setContentInflowPath);
    c.addProperty(QStringLiteral("frameStyle"), &Frame::frameStyle, &Frame::setFrameStyle);
    // The four distances are parts of one stored rectangle, and changes are announced under its
    // key alone. These dependencies carry the news to observers of a single distance.
    const QStringList distances{QStringLiteral("contentFlowDistances")};
    for (const char *key : {"topContentFlowDistance", "bottomContentFlowDistance",
                            "leftContentFlowDistance", "rightContentFlowDistance"})
        c.addKeyPathsAffecting(QLatin1String(key), distances);
    const QStringList mode{QStringLiteral("contentFlowMode")};
    c.addKeyPathsAffecting(QStringLiteral("isRectangularFlowMode"), mode);
    c.addKeyPathsAffecting(QStringLiteral("isFlowAroundActive"), mode);
    // The inversion is one bit of the frame flags, so it changes whenever that bit does and needs
    // no announcement of its own.
    c.addKeyPathsAffecting(QStringLiteral("invertedContentFlow"),
                           {QStringLiteral("frameRepresentationFlags")});
})

const QString KPLFrameRepresentationFrameStyleLinkName = QStringLiteral("frameStyle");
// The link names equal the property names, which lets exchangeFramePath link a path and announce
// it with one string.
const QString KPLFrameRepresentationLinkContentFlowPath = QStringLiteral("contentFlowPath");
const QString KPLFrameRepresentationLinkContentInflowFlowPath = QStringLiteral("contentInflowPath");

namespace {

// The lambda runs once during static initialisation, for its side effects; the constant merely
// gives it a place to run.
[[maybe_unused]] const bool framesRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLFrameRepresentation::staticClass());
    // The spread asks whether a frame entering it is one text flows around.
    KPLContentFlowRegistry::setFlowAroundTest([](const KPLShapeRepresentation &shape) {
        // A shape of another class is not flowed around: the cast yields null and the test answers
        // false.
        const auto *frame = platform::cachedCast<const KPLFrameRepresentation>(&shape);
        return frame && frame->isFlowAroundActive();
    });
    return true;
}();

// The next four strings name fields in stored documents, so changing one would make existing
// values unreadable. The mode and distance keys also serve as announced property names.
const QString frameFlowModeKey = QStringLiteral("contentFlowMode");
const QString frameFlowDistancesKey = QStringLiteral("contentFlowDistances");
const QString frameInflowDistancesKey = QStringLiteral("contentInflowDistances");
const QString frameFlagsKey = QStringLiteral("FrameFlags");
// These two are keys of the line style, observed by the frame and not stored by it.
const QString frameLineWidthKey = QStringLiteral("lineWidth");
const QString frameStyleDisplayKey = QStringLiteral("needsDisplay");

// The private context of the line-width observation.
int frameLineWidthContext = 0;

// Transform and bounds edits of the representation that may reshape the
// paths; a pure translation (prefix flags exactly 1) does not.
bool isReshapingRepresentationEdit(quint64 representationFlags)
{
    const quint64 geometry =
        representationFlags & (KPLRepresentationEditTransform | KPLRepresentationEditPathBounds);
    // A bounds edit alone counts, as its transform part is 0 and so differs from a translation. A
    // translation that also marks the bounds does not count, and neither does an edit with no
    // geometry flag at all.
    return geometry != 0 && (representationFlags & KPLRepresentationEditTransform) !=
                                KPLRepresentationEditTranslation;
}

bool isFlowableHandler(KPLContentTypeHandler *handler)
{
    return platform::cachedCast<KPLFlowableContentTypeProtocol>(handler) != nullptr;
}

// Whether the content lists frames of its own. Asked at every edit of a
// frame: the list is read in place, not copied.
bool holdsSubFrames(const KPLContent *content)
{
    const KPLObjectList *listed = content ? content->downlinks() : nullptr;
    if (!listed)
        return false;
    // The first frame found settles the answer.
    for (const KPLObjectPtr &sub : *listed)
        if (platform::cachedCast<KPLFrameRepresentation>(sub.get()))
            return true;
    return false;
}

// Runs the work on the main thread and waits for it.
void onMainThread(const std::function<void()> &work)
{
    // Work already on the main thread is run directly. In both cases it has finished on return, so
    // callers may capture their locals by reference.
    if (platform::isMainThread())
        work();
    else
        platform::RunLoop::main().performAndWait(work);
}

} // namespace

KPLFrameRepresentation::~KPLFrameRepresentation()
{
    // The line style knows this frame as a plain observer pointer and may outlive it, so the
    // registration has to end here.
    stopObservingLineStyle();
}

// ---- Creation

void KPLFrameRepresentation::assertShape(const KPLVectorShape *shape)
{
    PLATFORM_ASSERT(shape != nullptr, QStringLiteral("aShape != nil"));
}

// The base class sets up the shape first, then the frame's own fields get their defaults. Both
// maintain flags must be set before a style is applied, because the path rebuilds triggered by the
// style check them.
void KPLFrameRepresentation::initWithShape(const std::shared_ptr<KPLVectorShape> &newShape,
                                           const std::shared_ptr<KPLFrameStyle> &style,
                                           const VRNTransformPrefixPtr &prefix,
                                           const KPLObjectPtr &documentModel)
{
    KPLShapeRepresentation::initWithShape(newShape, prefix, documentModel);
    m_frameRepFlags = KPLFrameFlagMaintainContentFlowPath | KPLFrameFlagMaintainContentInflowPath;
    m_contentFlowMode = KPLContentFlowNone;
    m_contentFlowDistances = {};
    m_contentInflowDistances = {};
    if (supportsFrameStyling()) {
        // Without a style the frame keeps the defaults just set and has no style link from here.
        if (style)
            applyFrameStyle(style);
    } else {
        setName(QStringLiteral(""));
    }
}

void KPLFrameRepresentation::initForDocument(const KPLObjectPtr &documentModel)
{
    // No shape is required here, unlike in the factory methods below, which assert one.
    initWithShape(nullptr, nullptr, nullptr, documentModel);
}

KPLFrameRepresentationPtr KPLFrameRepresentation::styledFrameRepresentationOfShape(
    const std::shared_ptr<KPLVectorShape> &shape, const std::shared_ptr<KPLFrameStyle> &frameStyle,
    const VRNTransformPrefixPtr &prefix, const KPLObjectPtr &documentModel)
{
    assertShape(shape.get());
    PLATFORM_ASSERT(frameStyle != nullptr, QStringLiteral("aFrameStyle != nil"));
    auto frame = platform::create<KPLFrameRepresentation>();
    frame->initWithShape(shape, frameStyle, prefix, documentModel);
    return frame;
}

KPLFrameRepresentationPtr KPLFrameRepresentation::frameRepresentationWithDefaultStyle(
    const std::shared_ptr<KPLVectorShape> &shape, const VRNTransformPrefixPtr &prefix,
    const KPLObjectPtr &documentModel, bool text)
{
    assertShape(shape.get());
    // A document of another class, a missing manager and a missing default style all end in a null
    // style, so the single assertion below covers the three cases.
    const auto model = platform::cachedPointerCast<KPLDoc>(documentModel);
    const auto manager = model ? model->frameStyleManager() : nullptr;
    const KPLFrameStylePtr style =
        manager ? (text ? manager->defaultTextFrameStyle() : manager->defaultGraphicsFrameStyle())
                : nullptr;
    PLATFORM_ASSERT(style != nullptr,
                    QStringLiteral("Could not apply frame style. No frame style found."));
    return styledFrameRepresentationOfShape(shape, style, prefix, documentModel);
}

KPLFrameRepresentationPtr KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
    const std::shared_ptr<KPLVectorShape> &shape, const VRNTransformPrefixPtr &prefix,
    const KPLObjectPtr &documentModel)
{
    return frameRepresentationWithDefaultStyle(shape, prefix, documentModel, false);
}

KPLFrameRepresentationPtr
KPLFrameRepresentation::textFrameRepresentationOfShape(const std::shared_ptr<KPLVectorShape> &shape,
                                                       const VRNTransformPrefixPtr &prefix,
                                                       const KPLObjectPtr &documentModel)
{
    return frameRepresentationWithDefaultStyle(shape, prefix, documentModel, true);
}

KPLFrameRepresentationPtr KPLFrameRepresentation::frameRepresentationWithTemplate(
    const KPLFrameRepresentationPtr &templateRep, const platform::Rect &bounds,
    const VRNTransformPrefixPtr &prefix, const KPLObjectPtr &)
{
    PLATFORM_ASSERT(templateRep != nullptr, QStringLiteral("templateRep != nil"));
    // For copy specification 4, copyWithZone returns the base class's copy without adding the
    // frame's own fields.
    auto copy = platform::cachedPointerCast<KPLFrameRepresentation>(
        QORFoundation::copyWithCopySpec(templateRep, 4));
    if (!copy)
        return nullptr;
    const auto templateContent = templateRep->contentRepresentation()
                                     ? templateRep->contentRepresentation()->content()
                                     : nullptr;
    // Only the content's type is taken over: the copy receives a newly made content of that type
    // in a new representation. If the template has no content, or the content no type, this step
    // is skipped.
    if (templateContent && templateContent->contentType())
        if (const auto content = KPLContent::contentOfContentType(templateContent->contentType()))
            copy->setContentRepresentation(
                KPLContentRepresentation::contentRepresentationOfContent(content));
    copy->setPathBounds(bounds, KPLTransformMode::Carry);
    if (prefix)
        copy->setTransformPrefix(prefix, KPLTransformMode::Carry);
    return copy;
}

QString KPLFrameRepresentation::controllerClassName() const
{
    // Given as a string, the controller class need not be known to the model.
    return QStringLiteral("KPLFrameController");
}

// ---- Text-wrap settings

void KPLFrameRepresentation::setContentFlowMode(KPLContentFlowMode mode)
{
    if (mode == m_contentFlowMode)
        return;
    // Both computed properties change with the mode, so they are announced before the field is
    // written and closed in reverse order afterwards.
    willChangeValueForKey(QStringLiteral("isRectangularFlowMode"));
    willChangeValueForKey(QStringLiteral("isFlowAroundActive"));
    // performLiveUpdate and informContentFlowRegistry look for this flag; without it the wrap path
    // would keep the shape of the old mode.
    addEditFlag(KPLFrameRepresentationEditContentFlowMode, KPLFrameRepresentation::staticClass());
    platform::Object::setValueNotifying(m_contentFlowMode, mode, frameFlowModeKey);
    // A frame that is on no spread has no registry and is skipped; the flow-around test installed
    // above lets the spread ask about it on entry. Going from one wrapping mode to another
    // registers the frame again.
    if (const auto registry = contentFlowRegistry()) {
        if (mode != KPLContentFlowNone)
            registry->registerFlowAroundFrameRepresentation(
                std::static_pointer_cast<KPLShapeRepresentation>(selfObject()));
        else
            registry->unregisterFlowAroundFrameRepresentation(this);
    }
    didChangeValueForKey(QStringLiteral("isFlowAroundActive"));
    didChangeValueForKey(QStringLiteral("isRectangularFlowMode"));
    // Processing comes last, so the registry already knows the frame when the edit is reported to
    // it.
    if (shouldProcessEditing())
        processEditing();
}

void KPLFrameRepresentation::setInvertedContentFlow(bool inverted)
{
    changeFrameRepresentationFlag(KPLFrameFlagInvertedContentFlow, inverted);
    // performLiveUpdate does not react to the frame-flags edit, so the paths are rebuilt here by
    // hand. The wrap path is the one whose signs depend on the inversion.
    rebuildPaths(false);
}

template <typename T>
void KPLFrameRepresentation::changeSetting(T &field, const T &value, const QString &key,
                                           quint64 editFlag)
{
    // An equal value records no edit, announces nothing and starts no processing.
    if (value == field)
        return;
    addEditFlag(editFlag, KPLFrameRepresentation::staticClass());
    platform::Object::setValueNotifying(field, value, key);
    // The flag and the value must both be in place by now, since processing works from them.
    if (shouldProcessEditing())
        processEditing();
}

// The rectangle is a carrier for four margins, not an area: origin.x is left, origin.y top,
// size.width right and size.height bottom. So {5, 10, 7, 3} means 5 left, 10 top, 7 right and 3
// bottom.
void KPLFrameRepresentation::setContentFlowDistances(const platform::Rect &distances)
{
    changeSetting(m_contentFlowDistances, distances, QStringLiteral("contentFlowDistances"),
                  KPLFrameRepresentationEditContentFlowDistances);
}

void KPLFrameRepresentation::setLeftContentFlowDistance(double distance)
{
    // This setter and its three siblings change one margin in a copy and pass the whole on, so the
    // comparison, the edit flag and the announcement stay in one place.
    platform::Rect d = m_contentFlowDistances;
    d.origin.x = distance;
    setContentFlowDistances(d);
}

void KPLFrameRepresentation::setTopContentFlowDistance(double distance)
{
    platform::Rect d = m_contentFlowDistances;
    d.origin.y = distance;
    setContentFlowDistances(d);
}

void KPLFrameRepresentation::setRightContentFlowDistance(double distance)
{
    platform::Rect d = m_contentFlowDistances;
    d.size.width = distance;
    setContentFlowDistances(d);
}

void KPLFrameRepresentation::setBottomContentFlowDistance(double distance)
{
    platform::Rect d = m_contentFlowDistances;
    d.size.height = distance;
    setContentFlowDistances(d);
}

// The margins are packed as in the wrap distances, but they count inwards from the outline.
void KPLFrameRepresentation::setContentInflowDistances(const platform::Rect &distances)
{
    changeSetting(m_contentInflowDistances, distances, QStringLiteral("contentInflowDistances"),
                  KPLFrameRepresentationEditContentInflowDistances);
}

// ---- Derived paths

std::shared_ptr<KPLVectorPath> KPLFrameRepresentation::contentFlowPath() const
{
    // The path is held as a link and not as a field; null means the frame has none.
    return platform::cachedPointerCast<KPLVectorPath>(
        linkedObjectForKey(KPLFrameRepresentationLinkContentFlowPath));
}

std::shared_ptr<KPLVectorPath> KPLFrameRepresentation::contentInflowPath() const
{
    return platform::cachedPointerCast<KPLVectorPath>(
        linkedObjectForKey(KPLFrameRepresentationLinkContentInflowFlowPath));
}

namespace {

// Links a non-empty path under the key, unlinks otherwise; announces the
// key and records the edit flag. False when nothing changed.
bool exchangeFramePath(KPLFrameRepresentation &frame, const QString &key,
                       const std::shared_ptr<KPLVectorPath> &current,
                       const std::shared_ptr<KPLVectorPath> &path, quint64 editFlag)
{
    // An empty path counts as no path, so nothing empty gets linked by this route.
    const std::shared_ptr<KPLVectorPath> next = path && !path->isEmpty() ? path : nullptr;
    // Catches the same object as well as null replacing null.
    if (next == current)
        return false;
    // A rebuild makes a new object even when the geometry is the same. Comparing the curves keeps
    // the old link then, so no edit or announcement results.
    if (next && current && next->bezierPath() == current->bezierPath())
        return false;
    frame.addEditFlag(editFlag, KPLFrameRepresentation::staticClass());
    frame.willChangeValueForKey(key);
    if (next)
        frame.overlinkObjectForKey(key, next);
    else
        frame.unlinkObjectForKey(key);
    frame.didChangeValueForKey(key);
    return true;
}

} // namespace

void KPLFrameRepresentation::setContentFlowPath(const std::shared_ptr<KPLVectorPath> &path)
{
    // Processing starts only if the link really changed and editing is not held back, as it is
    // during a rebuild.
    if (exchangeFramePath(*this, KPLFrameRepresentationLinkContentFlowPath, contentFlowPath(), path,
                          KPLFrameRepresentationEditContentFlowPath) &&
        shouldProcessEditing())
        processEditing();
}

void KPLFrameRepresentation::setContentInflowPath(const std::shared_ptr<KPLVectorPath> &path)
{
    if (exchangeFramePath(*this, KPLFrameRepresentationLinkContentInflowFlowPath,
                          contentInflowPath(), path, KPLFrameRepresentationEditContentInflowPath) &&
        shouldProcessEditing())
        processEditing();
}

double KPLFrameRepresentation::visibleLineWidth() const
{
    // A hidden outline takes up no room, so it adds nothing to either path.
    if (!outlineVisiblyState())
        return 0;
    const auto line = lineStyle();
    return line ? line->lineWidth() : 0;
}

void KPLFrameRepresentation::updateContentFlowPath()
{
    const auto outline = shape();
    platform::Rect d = m_contentFlowDistances;
    double w = visibleLineWidth();
    // Negating the margins and the width turns the outward growth into an inward one. With bounds
    // {100, 100, 200, 50}, margins {5, 10, 7, 3} and width 2 the rectangle becomes {106, 111, 186,
    // 35}.
    if (invertedContentFlow()) {
        d = {-d.origin.x, -d.origin.y, -d.size.width, -d.size.height};
        w = -w;
    }
    std::shared_ptr<KPLVectorPath> path;
    if (outline && outline->isValid()) {
        if (m_contentFlowMode == KPLContentFlowRectangular ||
            m_contentFlowMode == KPLContentFlowRectangularNoText) {
            // Half the line lies outside the bounds, hence w / 2 at the origin and a full w in the
            // size. Bounds {100, 100, 200, 50}, margins {5, 10, 7, 3} and width 2 give {94, 89,
            // 214, 65}: the right side lands at 308, which is 300 plus 1 plus 7. Both rectangular
            // modes build the same path.
            const platform::Rect b = pathBounds();
            path = KPLVectorPath::vectorPathWithRect(
                {b.origin.x - w / 2 - d.origin.x, b.origin.y - w / 2 - d.origin.y,
                 b.size.width + d.origin.x + d.size.width + w,
                 b.size.height + d.origin.y + d.size.height + w});
        } else if (m_contentFlowMode == KPLContentFlowContour) {
            // Only the left distance counts for a contour.
            try {
                // The outline is moved by one uniform amount: width 2 and a left margin of 5 shift
                // it by 6.
                const platform::BezierPath offset = VRNAppKit::bezierPathWithOffset(
                    outline->transformedBezierPath(), w / 2 + d.origin.x,
                    platform::LineJoinStyle::Round, 2);
                if (!offset.isEmpty()) {
                    path = KPLVectorPath::vectorPath();
                    path->setBezierPath(offset);
                }
            } catch (const platform::Exception &) {
                // Coordinates the clipper cannot take: no wrap path.
            }
        }
    }
    // The path is still null here for a missing or invalid outline, an empty offset or coordinates
    // the clipper refused; the setter then unlinks the old path.
    setContentFlowPath(path);
}

void KPLFrameRepresentation::updateContentInflowPath()
{
    const auto outline = shape();
    // Unlike the wrap path, the present inflow path stays linked when the outline is missing or
    // invalid.
    if (!outline || !outline->isValid())
        return;
    const platform::Rect i = m_contentInflowDistances;
    const double w = visibleLineWidth();
    std::shared_ptr<KPLVectorPath> path;
    if (isRectangular()) {
        // The same sum inwards: bounds {100, 100, 200, 50}, four margins of 4 and width 2 give
        // {105, 105, 190, 40}, so the right side is at 295, which is 300 minus 1 minus 4.
        const platform::Rect b = pathBounds();
        path = KPLVectorPath::vectorPathWithRect(
            {b.origin.x + w / 2 + i.origin.x, b.origin.y + w / 2 + i.origin.y,
             b.size.width - (i.origin.x + i.size.width + w),
             b.size.height - (i.origin.y + i.size.height + w)});
    } else {
        // Other outlines shrink uniformly by half the width plus the left margin, for example by 5
        // for width 2 and margin 4. If nothing remains of the outline, the setter treats the empty
        // path as none.
        path = KPLVectorPath::vectorPath();
        try {
            path->setBezierPath(VRNAppKit::bezierPathWithOffset(outline->transformedBezierPath(),
                                                                -(w / 2 + i.origin.x),
                                                                platform::LineJoinStyle::Round, 2));
        } catch (const platform::Exception &) {
            // With the path reset, the setter below unlinks whatever inflow path was there.
            path.reset();
        }
    }
    setContentInflowPath(path);
}

void KPLFrameRepresentation::rebuildContentFlowPathSilently()
{
    // In mode none a path from an earlier mode stays linked, so readers have to check the mode as
    // well. With the maintain flag cleared, a path that was set explicitly is not overwritten.
    if (m_contentFlowMode == KPLContentFlowNone ||
        !checkFrameRepresentationFlag(KPLFrameFlagMaintainContentFlowPath))
        return;
    // The lock keeps the path setter from starting another round of processing, which matters
    // because performLiveUpdate calls this in the middle of one. The setter still records its edit
    // flag and announces the path.
    lockEditing();
    updateContentFlowPath();
    unlockEditing();
}

void KPLFrameRepresentation::rebuildContentInflowPathSilently()
{
    // The inflow path serves the frame's own text, so it is rebuilt just for content whose handler
    // flows text.
    if (!hasFlowableContentHandler() ||
        !checkFrameRepresentationFlag(KPLFrameFlagMaintainContentInflowPath))
        return;
    lockEditing();
    updateContentInflowPath();
    unlockEditing();
}

void KPLFrameRepresentation::rebuildPaths(bool inflowFirst)
{
    // Neither path is computed from the other, so the argument decides merely which is rebuilt and
    // announced first. Each step still applies its own conditions.
    if (inflowFirst) {
        rebuildContentInflowPathSilently();
        rebuildContentFlowPathSilently();
    } else {
        rebuildContentFlowPathSilently();
        rebuildContentInflowPathSilently();
    }
}

// ---- Frame flags

void KPLFrameRepresentation::setFrameRepresentationFlags(quint64 flags)
{
    // Replaces the whole set of flags: a value without the maintain bits stops the automatic
    // rebuilds of the paths.
    changeSetting(m_frameRepFlags, flags, QStringLiteral("frameRepresentationFlags"),
                  KPLFrameRepresentationEditFlags);
}

void KPLFrameRepresentation::changeFrameRepresentationFlag(quint64 mask, bool state)
{
    if (mask == 0)
        return;
    addEditFlag(KPLFrameRepresentationEditFlags, KPLFrameRepresentation::staticClass());
    // Bits outside the mask keep their state, so several flags can share the field.
    const quint64 flags = state ? (m_frameRepFlags | mask) : (m_frameRepFlags & ~mask);
    if (flags == m_frameRepFlags)
        return;
    platform::Object::setValueNotifying(m_frameRepFlags, flags,
                                        QStringLiteral("frameRepresentationFlags"));
    if (shouldProcessEditing())
        processEditing();
}

// ---- Frame style

std::shared_ptr<KPLFrameStyle> KPLFrameRepresentation::frameStyle() const
{
    return platform::cachedPointerCast<KPLFrameStyle>(
        linkedObjectForKey(KPLFrameRepresentationFrameStyleLinkName));
}

void KPLFrameRepresentation::setFrameStyle(const std::shared_ptr<KPLFrameStyle> &style)
{
    // This exchanges the link alone and leaves the frame's look untouched; applyFrameStyle takes
    // over the values.
    if (style == frameStyle())
        return;
    willChangeValueForKey(KPLFrameRepresentationFrameStyleLinkName);
    if (style)
        overlinkObjectForKey(KPLFrameRepresentationFrameStyleLinkName, style);
    else
        unlinkObjectForKey(KPLFrameRepresentationFrameStyleLinkName);
    didChangeValueForKey(KPLFrameRepresentationFrameStyleLinkName);
    if (shouldProcessEditing())
        processEditing();
}

void KPLFrameRepresentation::applyFrameStyle(const std::shared_ptr<KPLFrameStyle> &style)
{
    if (!style)
        return;
    // The scope spans the setters below, so their many edits are handled together when it ends
    // instead of one by one.
    KPLEditingScope edit(*this);
    setFrameStyle(style);
    // The frame gets its own copies of the fill, line and shadow styles, so a later change to them
    // does not reach into the frame style. A missing part stays null.
    const auto copied = [](const platform::ObjectPtr &object) {
        return object ? QORFoundation::copyWithCopySpec(object, 3) : nullptr;
    };
    setFillStyle(platform::cachedPointerCast<KPLFillStyle>(copied(style->fillStyle())));
    setLineStyle(platform::cachedPointerCast<KPLLineStyle>(copied(style->lineStyle())));
    setShadowStyle(copied(style->shadowStyle()));
    setOutlineVisiblyState(style->outlineVisiblyState());
    setOutlineIsClippingPathState(style->outlineIsClippingPathState());
    setInteriorVisiblyState(style->interiorVisiblyState());
    setShadowVisiblyState(style->shadowVisiblyState());
    setWindingRule(platform::WindingRule(style->windingRule()));
    setContentFlowMode(style->contentFlowMode());
    setContentFlowDistances(style->contentFlowDistances());
    setContentInflowDistances(style->contentInflowDistances());
    // Comes after the mode and the distances because it rebuilds the paths at once and needs their
    // new values.
    setInvertedContentFlow(style->invertedContentFlow());
}

// This override and the next two cover the ways in which the base class can exchange the line
// style. Each must end by moving the observation, or width changes would be heard from the old
// style.
void KPLFrameRepresentation::setLineStyle(const std::shared_ptr<KPLLineStyle> &style)
{
    KPLShapeRepresentation::setLineStyle(style);
    syncLineStyleObservation();
}

void KPLFrameRepresentation::replaceStyle(KPLGenericStyle *style,
                                          const KPLGenericStylePtr &replacement)
{
    KPLShapeRepresentation::replaceStyle(style, replacement);
    // The replaced style may have been a fill or another kind; the call then finds the same line
    // style and does nothing.
    syncLineStyleObservation();
}

void KPLFrameRepresentation::createStylesIfNeeded()
{
    KPLShapeRepresentation::createStylesIfNeeded();
    syncLineStyleObservation();
}

void KPLFrameRepresentation::syncLineStyleObservation()
{
    const auto line = lineStyle();
    // The raw pointer alone could match a new style that happens to occupy the address of a
    // destroyed one. The weak pointer has expired in that case, so the frame registers with the
    // new style.
    if (line.get() == m_observedLineStyleRaw && !m_observedLineStyle.expired())
        return;
    // The old registration must go before the new one is noted, since the fields hold a single
    // style.
    stopObservingLineStyle();
    if (!line)
        return;
    // Observers are added and removed on the main thread, whichever thread made the edit. The
    // private context separates these notices from those meant for the base class.
    onMainThread([&] {
        for (const QString &key : {frameLineWidthKey, frameStyleDisplayKey})
            line->addObserver(this, key,
                              platform::KeyValueObservingOptionNew |
                                  platform::KeyValueObservingOptionOld,
                              &frameLineWidthContext);
    });
    m_observedLineStyle = line;
    m_observedLineStyleRaw = line.get();
    // The width is remembered as the reference for later notices, which may have nothing to do
    // with the width.
    m_observedLineWidth = line->lineWidth();
}

void KPLFrameRepresentation::stopObservingLineStyle()
{
    // If the style is already gone, there is nothing left to unregister from, and just the fields
    // are cleared.
    if (const auto line = m_observedLineStyle.lock())
        onMainThread([&] {
            for (const QString &key : {frameLineWidthKey, frameStyleDisplayKey})
                line->removeObserver(this, key, &frameLineWidthContext);
        });
    m_observedLineStyle.reset();
    m_observedLineStyleRaw = nullptr;
}

void KPLFrameRepresentation::observeValueForKeyPath(const QString &keyPath,
                                                    platform::Object *object,
                                                    const platform::KeyValueChange &change,
                                                    void *context)
{
    // Notices with a foreign context belong to the base class and are handed on unchanged.
    if (context != &frameLineWidthContext) {
        KPLShapeRepresentation::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    // The width is held by the line's stroke style, several styles down; a
    // change anywhere in the line style is announced as a need to redisplay,
    // so the width is compared with the one the paths were built with.
    const auto line = lineStyle();
    const double width = line ? line->lineWidth() : 0;
    // A change of colour, for instance, ends here. So does the second notice when one width change
    // arrives under both observed keys.
    if (width == m_observedLineWidth)
        return;
    // Stored before the rebuild, so a notice that arrives during it finds the width already up to
    // date.
    m_observedLineWidth = width;
    // With a visible outline, going from width 1 to 3 moves a rectangular wrap path out by 1 on
    // each side. With a hidden one the rebuild yields the same curves, and exchangeFramePath drops
    // them.
    rebuildPaths(true);
}

// ---- Content and structure

std::shared_ptr<KPLContentFlowRegistry> KPLFrameRepresentation::contentFlowRegistry() const
{
    // Null while the frame is on no spread; the callers here test for it.
    const auto spread = KPLPageContainer::pageContainerOfObject(*this);
    return spread ? spread->contentFlowRegistry() : nullptr;
}

platform::Rect KPLFrameRepresentation::contentFlowRegistryRect()
{
    // Expressed in the spread's coordinates, as is the old rectangle in informContentFlowRegistry,
    // so the two can be compared.
    return vrnappkit::transformRect(toPageContainerTransform(), boundsOversize());
}

bool KPLFrameRepresentation::hasFlowableContentHandler() const
{
    return isFlowableHandler(contentTypeHandler());
}

void KPLFrameRepresentation::setContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation)
{
    if (representation == contentRepresentation())
        return;
    // The spread is looked up once, before the exchange, so the messages before and after it go to
    // the same one.
    const auto spread = KPLPageContainer::pageContainerOfObject(*this);
    if (spread)
        spread->frameRepresentationWillChangeContentRepresentation(this);
    KPLShapeRepresentation::setContentRepresentation(representation);
    if (spread)
        spread->frameRepresentationHasChangedContentRepresentation(
            std::static_pointer_cast<KPLShapeRepresentation>(selfObject()));
}

KPLFrameContentFacts kplFrameContentFacts(const KPLFrameRepresentation &frame)
{
    const auto representation = frame.contentRepresentation();
    const auto content = representation ? representation->content() : nullptr;
    if (!content)
        return {};
    // The order follows the struct: flowable first, then nested. Without content, both facts are
    // false.
    return {isFlowableHandler(KPLPlacementBatch::contentTypeHandlerOf(*content)),
            holdsSubFrames(content.get())};
}

bool KPLFrameRepresentation::hasSubFrameRepresentations() const
{
    const auto representation = contentRepresentation();
    return holdsSubFrames(representation ? representation->content().get() : nullptr);
}

QList<KPLFrameRepresentationPtr> KPLFrameRepresentation::subFrameRepresentations() const
{
    QList<KPLFrameRepresentationPtr> frames;
    const auto representation = contentRepresentation();
    const auto content = representation ? representation->content() : nullptr;
    // A frame without content yields an empty list, so callers can loop over the result without a
    // test.
    if (!content)
        return frames;
    for (const auto &sub : content->subRepresentationsOfClass(
             &KPLFrameRepresentation::staticClass(), platform::Rect{}, 1))
        if (auto frame = platform::cachedPointerCast<KPLFrameRepresentation>(sub))
            frames.append(frame);
    return frames;
}

namespace {

bool isContentOrContentRepresentation(const KPLObject *object)
{
    return platform::cachedCast<const KPLContent>(object) ||
           platform::cachedCast<const KPLContentRepresentation>(object);
}

} // namespace

void KPLFrameRepresentation::hasBecomeSubObjectOf(KPLObject *owner, int mode)
{
    // The base class goes first, so that the owner counts below already include the new owner.
    KPLShapeRepresentation::hasBecomeSubObjectOf(owner, mode);
    if (mode != 0 || !isContentOrContentRepresentation(owner))
        return;
    // The spread should hear of a frame once, however many owners it has. A first content gives
    // counts of 1 and 0 and is announced; a second gives 2 and 0, and a content joined by a
    // representation gives 1 and 1, and both stay silent.
    const qint64 contents = ownersOfKind(KPLContent::staticClass()).size();
    const qint64 representations = ownersOfKind(KPLContentRepresentation::staticClass()).size();
    if (contents > 1 || representations > 1 || (contents > 0 && representations > 0))
        return;
    // The spread is found through the new owner, the object that ties the frame to it.
    if (const auto spread = KPLPageContainer::pageContainerOfObject(*owner))
        spread->frameRepresentationAdded(
            std::static_pointer_cast<KPLShapeRepresentation>(selfObject()));
}

void KPLFrameRepresentation::hasBeenRemovedFromOwner(KPLObject *owner)
{
    KPLShapeRepresentation::hasBeenRemovedFromOwner(owner);
    if (!owner || !isContentOrContentRepresentation(owner))
        return;
    // While another content or content representation still owns the frame it has not left, so the
    // spread is told when the last such owner goes.
    if (!ownersOfKind(KPLContent::staticClass()).isEmpty() ||
        !ownersOfKind(KPLContentRepresentation::staticClass()).isEmpty())
        return;
    // The search starts at the former owner, because the frame no longer leads to the spread
    // through it.
    if (const auto spread = KPLPageContainer::pageContainerOfObject(*owner))
        spread->frameRepresentationRemoved(this);
}

// ---- Geometry and drawing

platform::Rect KPLFrameRepresentation::boundsOversize() const
{
    // The flow registry's rectangles are built from this result, so including the wrap path lets
    // them cover the area text keeps clear of. With a hidden outline the base bounds are used
    // alone.
    platform::Rect result = KPLShapeRepresentation::boundsOversize();
    if (outlineVisiblyState())
        if (const auto path = contentFlowPath())
            result = QORUnionRect(result, path->bounds());
    return result;
}

void KPLFrameRepresentation::drawRect(const platform::Rect &rect, quint64 flags, int phase,
                                      KPXAbstractView *view)
{
    if (phase == 0 || phase == 1)
        KPLShapeRepresentation::drawRect(rect, flags, phase, view);
}

QString KPLFrameRepresentation::presentablePropertyNameForKey(const QString &key) const
{
    const QString name =
        VRNSorvinaCore::localizedString(key, QStringLiteral("KPLFrameRepresentation"));
    // An empty result or the key itself means there is no translation here, and the base class is
    // asked next.
    if (!name.isEmpty() && name != key)
        return name;
    const QString inherited = KPLShapeRepresentation::presentablePropertyNameForKey(key);
    // Turns a null string into an empty one that is not null, so callers can rely on that
    // difference.
    return inherited.isNull() ? QString(QLatin1String("")) : inherited;
}

// ---- Edits

void KPLFrameRepresentation::informContentFlowRegistry()
{
    const quint64 frameFlags = editFlagsForClass(KPLFrameRepresentation::staticClass());
    // A change of mode or distances counts whatever the mode is now: after a switch to none, the
    // text that ran around the frame has to be laid out again.
    bool update = (frameFlags & (KPLFrameRepresentationEditContentFlowMode |
                                 KPLFrameRepresentationEditContentFlowDistances)) != 0;
    const KPLFrameContentFacts facts = kplFrameContentFacts(*this);
    const bool flowable = facts.flowable;
    // A frame that neither wraps nor holds flowing text can move without affecting any text layout
    // by itself.
    if (m_contentFlowMode != KPLContentFlowNone || flowable) {
        const quint64 shapeFlags = editFlagsForClass(KPLShapeRepresentation::staticClass());
        const quint64 representationFlags = editFlagsForClass(KPLRepresentation::staticClass());
        // Shape edits matter only to text flowing around the frame. Transform, bounds and flag
        // edits matter also to the text inside it.
        if ((shapeFlags && m_contentFlowMode != KPLContentFlowNone) ||
            (representationFlags & (KPLRepresentationEditTransform |
                                    KPLRepresentationEditPathBounds | KPLRepresentationEditFlags)))
            update = true;
    }
    // A group is reported even when it does not wrap itself, since its inner frames may wrap or
    // hold text and move along with it.
    const bool nested = facts.nested;
    if (!update && !nested)
        return;
    const auto registry = contentFlowRegistry();
    if (!registry)
        return;
    // Both rectangles are passed on because text has to be renewed in two places: where the frame
    // was and where it now is. A frame moved from x 0 to x 200 frees the first spot and blocks the
    // second.
    const platform::Rect newRect = contentFlowRegistryRect();
    const platform::Rect oldRect =
        vrnappkit::transformRect(previousToPageContainerTransform(), previousBoundsOversize());
    const auto self = std::static_pointer_cast<KPLShapeRepresentation>(selfObject());
    if (update)
        registry->setNeedsUpdateOfFrameRepresentation(self, newRect, oldRect);
    // The inner frames are reported with the group's rectangles, not with their own.
    if (nested)
        for (const auto &frame : subFrameRepresentations())
            registry->setNeedsUpdateOfFrameRepresentation(frame, newRect, oldRect);
}

void KPLFrameRepresentation::performLiveUpdate()
{
    const quint64 frameFlags = editFlagsForClass(KPLFrameRepresentation::staticClass());
    const quint64 shapeFlags = editFlagsForClass(KPLShapeRepresentation::staticClass());
    const quint64 representationFlags = editFlagsForClass(KPLRepresentation::staticClass());
    // Moving a frame without reshaping it leaves the paths alone, which keeps dragging cheap.
    const bool reshaped = isReshapingRepresentationEdit(representationFlags);
    // The line width counts only while the outline is shown.
    const bool outlineToggled = (representationFlags & KPLRepresentationEditFlags) &&
                                ((oldRepresentationFlags() ^ this->representationFlags()) &
                                 KPLRepresentationOutlineVisible);
    // Showing or hiding the outline counts because visibleLineWidth switches between 0 and the
    // real width: a line of width 4 shifts the paths by 2.
    if (frameFlags & (KPLFrameRepresentationEditContentFlowMode |
                      KPLFrameRepresentationEditContentFlowDistances) ||
        shapeFlags || reshaped || outlineToggled)
        rebuildContentFlowPathSilently();
    // The inflow path ignores the wrap mode and the wrap distances, so those edits do not rebuild
    // it.
    if ((frameFlags & KPLFrameRepresentationEditContentInflowDistances) || shapeFlags || reshaped ||
        outlineToggled)
        rebuildContentInflowPathSilently();
    KPLShapeRepresentation::performLiveUpdate();
    // Has to follow the rebuilds: the rectangle it reports includes the wrap path, which would
    // otherwise still be the old one.
    informContentFlowRegistry();
}

// ---- Coding and copying

void KPLFrameRepresentation::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    KPLShapeRepresentation::encodeWithCoder(coder);
    // This method writes the settings as numbers and text. The derived paths and the frame style
    // are links and not among these fields.
    coder.encodeInt64(qint64(m_contentFlowMode), frameFlowModeKey);
    coder.encodeString(platform::stringFromRect(m_contentFlowDistances), frameFlowDistancesKey);
    coder.encodeString(platform::stringFromRect(m_contentInflowDistances), frameInflowDistancesKey);
    coder.encodeInt64(qint64(m_frameRepFlags), frameFlagsKey);
}

bool KPLFrameRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    // The base class reads its part first, and its failure ends the decoding before any frame
    // field is touched.
    if (!KPLShapeRepresentation::initWithCoder(coder))
        return false;
    // Kept as a plain number until it has been checked, so no invalid mode reaches the field. A
    // negative value turns into a huge one and is rejected as well.
    const quint64 flowMode = quint64(coder.decodeInt64(frameFlowModeKey));
    m_contentFlowDistances = platform::rectFromString(coder.decodeString(frameFlowDistancesKey));
    m_contentInflowDistances =
        platform::rectFromString(coder.decodeString(frameInflowDistancesKey));
    // The step through quint32 stops a set top bit from spreading: a decoded -1 becomes 0xFFFFFFFF
    // and leaves the upper 32 bits clear.
    m_frameRepFlags = quint64(quint32(coder.decodeInt32(frameFlagsKey)));
    // One check after the reads covers a failure in any of them.
    if (coder.hasFailed())
        return false;
    if (!contentFlowModeFromNumber(flowMode, &m_contentFlowMode)) {
        coder.failWithReason(
            QStringLiteral("A frame has the text-wrap mode %1, which does not exist.")
                .arg(flowMode));
        return false;
    }
    // The line style was not necessarily set through this class's setters while decoding, so its
    // observation is started here.
    syncLineStyleObservation();
    // A default style depends on the document and the content type, so the choice waits for the
    // message sent at the end of decoding. Other unarchivers offer no such message, and the frame
    // then stays without a style link.
    if (!frameStyle())
        if (auto *unarchiver = platform::cachedCast<VRNKeyedUnarchiver>(&coder))
            unarchiver->registerForFinishDecodingMessage(selfObject());
    return true;
}

void KPLFrameRepresentation::finishDecodingWithCoder(VRNKeyedUnarchiver &coder)
{
    auto model = platform::cachedPointerCast<KPLDoc>(coder.decodedDocumentModel());
    if (!model)
        model = platform::cachedPointerCast<KPLDoc>(documentModel());
    // The style is tested again, because the frame may have received one since it was registered.
    if (!model || !supportsFrameStyling() || frameStyle())
        return;
    const auto manager = model->frameStyleManager();
    const auto type = contentType();
    // Any other content, or none, counts as graphics.
    const bool text = type && type->typeIdentifier() == QStringLiteral("KPLTextContentType");
    const KPLFrameStylePtr style =
        manager ? (text ? manager->defaultTextFrameStyle() : manager->defaultGraphicsFrameStyle())
                : nullptr;
    PLATFORM_ASSERT(style != nullptr,
                    QStringLiteral("Cannot apply frame style. No frame style found."));
    // Only the link is added: the frame keeps the look it was stored with. The lock holds back
    // processing, as loading is not an edit by the user.
    lockEditing();
    setFrameStyle(style);
    unlockEditing();
}

platform::ObjectPtr KPLFrameRepresentation::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                         QORCopySpec copySpec,
                                                         QORCopySpec subCopySpec)
{
    platform::ObjectPtr copy =
        KPLShapeRepresentation::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // For these two specifications the base class's copy is returned as it is;
    // frameRepresentationWithTemplate uses 4.
    if (copySpec == 1 || copySpec == 4)
        return copy;
    // The base class may hand back this very frame or an object of another class; neither is
    // written to.
    if (auto frame = platform::cachedPointerCast<KPLFrameRepresentation>(copy);
        frame && frame.get() != this) {
        // The fields are written directly, without edit flags or announcements. The paths and the
        // frame style are links and are left to the base class.
        frame->m_contentFlowMode = m_contentFlowMode;
        frame->m_frameRepFlags = m_frameRepFlags;
        frame->m_contentFlowDistances = m_contentFlowDistances;
        frame->m_contentInflowDistances = m_contentInflowDistances;
        // An observation belongs to one frame and is not copied, so the copy registers with its
        // own line style.
        frame->syncLineStyleObservation();
    }
    return copy;
}
