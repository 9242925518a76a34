/*
 * Implements a document object that ties a vector outline to optional content, styles and
 * overprint colours, and measures, draws, edits and decodes them as one. The outline is the
 * object's data, the content is found among its downlinks, and styles and colours are links looked
 * up by key, so the getters read those stores anew on each call. Outline, content and overprint
 * colour setters record an edit flag before they change anything, then run processEditing if it is
 * due. Drawing is split by phase: the interior in 0, the outline in 1, with the content between
 * them in drawForRasterizer. The stroked bounds are cached under the object's lock and invalidated
 * by the change callbacks.
 */
#include "KPLShapeRepresentation.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPLRenderingContext.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/VRNContext/VRNContext.h"
#include "AppKitExtensions/BezierPathStroking.h"
#include "Categories/GeometryExtensions.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QSet>

PLATFORM_DEFINE_CLASS(KPLShapeRepresentation, [](platform::Class &c) {
    c.setVersion(1);
    using Shape = KPLShapeRepresentation;
    // Casts to the base object type first, so that toVariant sees the same type whatever class the
    // getter returns.
    const auto object = [](const auto &value) {
        return platform::toVariant(std::static_pointer_cast<platform::Object>(value));
    };
    // Registers a property with a getter and no setter. The getter is copied into the accessor
    // because the accessor outlives this registration block.
    const auto read = [&c](const QString &key, std::function<QVariant(const Shape &)> get) {
        platform::PropertyAccessor accessor;
        accessor.get = [get](const platform::Object &o) {
            return get(static_cast<const Shape &>(o));
        };
        c.addProperty(key, std::move(accessor));
    };
    read(QStringLiteral("isRectangular"),
         [](const Shape &s) { return QVariant(s.isRectangular()); });
    read(QStringLiteral("isEmpty"), [](const Shape &s) { return QVariant(s.isEmpty()); });
    read(QStringLiteral("hasPipeableContent"),
         [](const Shape &s) { return QVariant(s.hasPipeableContent()); });
    read(QStringLiteral("contentType"),
         [object](const Shape &s) { return object(s.contentType()); });
    c.addProperty(QStringLiteral("shape"), &Shape::shape, &Shape::setShape);
    c.addProperty(QStringLiteral("contentRepresentation"), &Shape::contentRepresentation,
                  &Shape::setContentRepresentation);
    c.addProperty(QStringLiteral("lineStyle"), &Shape::lineStyle, &Shape::setLineStyle);
    c.addProperty(QStringLiteral("fillStyle"), &Shape::fillStyle, &Shape::setFillStyle);
    c.addProperty(QStringLiteral("lineOverprintColor"), &Shape::lineOverprintColor,
                  &Shape::setLineOverprintColor);
    c.addProperty(QStringLiteral("fillOverprintColor"), &Shape::fillOverprintColor,
                  &Shape::setFillOverprintColor);
    c.addProperty(QStringLiteral("contentOverprintColor"), &Shape::contentOverprintColor,
                  &Shape::setContentOverprintColor);
    // The winding rule is an enum and crosses the property system as an int, so it needs an
    // accessor written by hand instead of the member pointers used above.
    platform::PropertyAccessor winding;
    winding.get = [](const platform::Object &o) {
        return QVariant(int(static_cast<const Shape &>(o).windingRule()));
    };
    winding.set = [](platform::Object &o, const QVariant &value) {
        static_cast<Shape &>(o).setWindingRule(platform::WindingRule(value.toInt()));
    };
    c.addProperty(QStringLiteral("windingRule"), std::move(winding));
    // The rule is stored in the outline, not here, so a change made directly on the outline has to
    // count as a change of this property too.
    c.addKeyPathsAffecting(QStringLiteral("windingRule"), {QStringLiteral("shape.windingRule")});
})

const QString KPLShapeRepresentationLinkLineStyle = QStringLiteral("LineStyle");
// Each style or colour hangs on a key of its own. A getter and its setter must use the same
// constant, or the object set is not the one found.
const QString KPLShapeRepresentationLinkFillStyle = QStringLiteral("FillStyle");
const QString KPLShapeRepresentationLinkLineOverprintColor = QStringLiteral("LineOPColor");
const QString KPLShapeRepresentationLinkFillOverprintColor = QStringLiteral("FillOPColor");
const QString KPLShapeRepresentationLinkContentOverprintColor = QStringLiteral("ContentOpColor");
const QString KPLShapeRepresentationDidChangeNotificationName =
    QStringLiteral("KPLShapeRepresentationDidChangeNotification");
const QString KPLShapeRepresentationHitTestStroke = QStringLiteral("StrokeHitTest");
const QString KPLShapeRepresentationHitTestStrokePadding = QStringLiteral("StrokeHitTestPadding");

namespace {

// Runs during static initialisation. The lambda returns a value only to give the constant
// something to be initialised with, as nothing reads it.
[[maybe_unused]] const bool shapeRepresentationsRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLShapeRepresentation::staticClass());
    return true;
}();

// Joins the existing owners of the view, so a view passed here must already be held by a shared
// pointer. Null stays null.
std::shared_ptr<KPXAbstractView> viewPointer(KPXAbstractView *view)
{
    return view ? std::static_pointer_cast<KPXAbstractView>(view->shared_from_this()) : nullptr;
}

// The opacity the drawing context carries down the view tree.
double contextAlpha()
{
    // Built once and kept, since each call of drawContentsRect with a current context asks for
    // this state.
    static const QString key = QStringLiteral("alpha");
    const QVariant alpha = VRNContext::currentStateForKey(key);
    // With no alpha in the state the drawing is fully opaque.
    return alpha.isValid() ? alpha.toDouble() : 1.0;
}

// Runs an overprint drawing in a saved state, multiplying in PDF output.
template <typename Draw> void drawOverprint(Draw draw)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    // Without a current context the drawing still runs, just with no state saved around it. With
    // one, the save keeps the multiply mode from staying on for whatever is drawn next.
    if (gc) {
        gc->saveGState();
        if (gc->isPDFContext())
            gc->setBlendMode(platform::BlendMode::Multiply);
    }
    draw();
    if (gc)
        gc->restoreGState();
}

} // namespace

KPLShapeRepresentation::~KPLShapeRepresentation()
{
    // Tearing down announces nothing.
    lockEditing();
}

// A null shape leaves an object with its transform prefix only: no outline is stored and neither
// visibility flag is touched. The last parameter has no name because nothing here needs the
// document model.
void KPLShapeRepresentation::initWithShape(const std::shared_ptr<KPLVectorShape> &newShape,
                                           const VRNTransformPrefixPtr &prefix,
                                           const KPLObjectPtr &)
{
    initWithTransformPrefix(prefix);
    if (!newShape)
        return;
    setShape(newShape);
    changeRepresentationFlag(KPLRepresentationOutlineVisible, true);
    changeRepresentationFlag(KPLRepresentationInteriorVisible, true);
}

// Makes a rectangular outline and hands it to initWithShape, so the prefix and the visibility
// flags are set up in one place for both ways of creating a shape.
void KPLShapeRepresentation::initWithBounds(const platform::Rect &rect,
                                            const VRNTransformPrefixPtr &prefix,
                                            const KPLObjectPtr &documentModel)
{
    auto outline = std::make_shared<KPLVectorShape>();
    outline->init();
    outline->appendPathWithRect(rect);
    initWithShape(outline, prefix, documentModel);
}

void KPLShapeRepresentation::init()
{
    Super::init();
}

void KPLShapeRepresentation::initForDocument(const KPLObjectPtr &)
{
    // The null shape takes the early return of initWithShape, so the new object starts without an
    // outline.
    initWithShape(nullptr, nullptr, nullptr);
}

QString KPLShapeRepresentation::defaultModelChangeNotificationName() const
{
    return KPLShapeRepresentationDidChangeNotificationName;
}

QString KPLShapeRepresentation::controllerClassName() const
{
    return QStringLiteral("KPLShapeRepresentationController");
}

// ---- Outline

std::shared_ptr<KPLVectorShape> KPLShapeRepresentation::shape() const
{
    // The outline lives in the data slot, so there is no second field to keep in step. setData
    // raises on an object of any other type.
    return platform::cachedPointerCast<KPLVectorShape>(data());
}

// Null breaks the precondition and is not a way to remove the outline; setData is the method that
// accepts null.
void KPLShapeRepresentation::setShape(const std::shared_ptr<KPLVectorShape> &newShape)
{
    PLATFORM_ASSERT(newShape != nullptr, QStringLiteral("aShape != nil"));
    // An outline that is not valid is ignored without notice and the present one stays. Setting
    // the present one again also ends here, so no edit is recorded for it.
    if (!newShape->isValid() || newShape == shape())
        return;
    // processEditing drops the caches as well, but setData runs it only when shouldProcessEditing
    // allows. This call covers the time until then.
    invalidateAllCaches();
    setData(newShape);
}

void KPLShapeRepresentation::setData(const platform::ObjectPtr &object)
{
    // Null passes this test and clears the outline. Anything that is not a vector shape raises
    // before a flag is recorded or the data is touched.
    if (object && !platform::cachedPointerCast<KPLVectorShape>(object))
        platform::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    if (object == data())
        return;
    addEditFlag(KPLShapeRepresentationEditOutline, KPLShapeRepresentation::staticClass());
    KPLRepresentation::setData(object);
    if (shouldProcessEditing())
        processEditing();
}

bool KPLShapeRepresentation::isRectangular() const
{
    const auto outline = shape();
    // A missing or invalid outline counts as rectangular, so true does not promise that there is
    // an outline to ask.
    return !outline || !outline->isValid() || outline->isRectangular();
}

// Looks for content, then for its type handler, and lets the handler judge. If any link of that
// chain is missing the shape counts as empty, so the handler is never asked about null content.
bool KPLShapeRepresentation::isEmpty() const
{
    const auto representation = contentRepresentation();
    const auto content = representation ? representation->content() : nullptr;
    KPLContentTypeHandler *handler = content ? content->contentTypeHandler() : nullptr;
    return !handler || handler->isContentEmpty(content.get());
}

platform::WindingRule KPLShapeRepresentation::windingRule() const
{
    const auto outline = shape();
    return outline ? outline->windingRule() : platform::WindingRule::NonZero;
}

// Without an outline there is nowhere to keep the rule: the call does nothing and windingRule goes
// on answering NonZero.
void KPLShapeRepresentation::setWindingRule(platform::WindingRule rule)
{
    if (const auto outline = shape())
        outline->setWindingRule(rule);
}

// ---- Content

std::shared_ptr<KPLContentRepresentation> KPLShapeRepresentation::contentRepresentation() const
{
    // Asked for every frame a page command keeps for its undo or hands over:
    // the list is read where it stands, and only the content found is held.
    const KPLObjectList *listed = downlinks();
    if (!listed)
        return nullptr;
    // Points into the list itself, so no reference count is touched while searching. It stays
    // usable only as long as the list is not changed, which holds within this loop.
    const KPLObjectPtr *found = nullptr;
    KPLContentRepresentation *content = nullptr;
    for (const KPLObjectPtr &object : *listed) {
        auto *representation = platform::cachedCast<KPLContentRepresentation>(object.get());
        if (!representation)
            continue;
        // A second content representation makes the answer null, not the first one found. Methods
        // that build on this one, such as hasContent and isEmpty, then treat the shape as having
        // no content.
        if (found) {
            VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                             &objectClass(),
                             QStringLiteral("Document structure error: Multiple content "
                                            "representations found in shape representation!"));
            return nullptr;
        }
        found = &object;
        content = representation;
    }
    // The aliasing constructor shares ownership with the list entry while pointing to the type
    // already cast in the loop, so no second cast is needed.
    return found ? std::shared_ptr<KPLContentRepresentation>(*found, content) : nullptr;
}

void KPLShapeRepresentation::setContentRepresentation(
    const std::shared_ptr<KPLContentRepresentation> &representation)
{
    const auto current = contentRepresentation();
    // Also covers null given to a shape without content: nothing changes and no edit is recorded.
    if (representation == current)
        return;
    // Must come before the swap, because addEditFlag notes the present content as the old one at
    // this moment. Called later, it would note the new content.
    addEditFlag(KPLShapeRepresentationEditContent, KPLShapeRepresentation::staticClass());
    // The old content leaves before the new one enters. With both in the list,
    // contentRepresentation would report a structure error and return null to anyone asking in
    // between.
    if (current)
        removeSubRepresentationIdenticalTo(current.get());
    if (representation)
        addSubRepresentation(representation);
    if (shouldProcessEditing())
        processEditing();
}

// Collects the content, its handler and its pipe with a single search of the downlinks. Each out
// parameter may be null if the caller does not want it; those given are always written, with null
// or false when there is no content, so callers need not preset them.
std::shared_ptr<KPLContentRepresentation>
KPLShapeRepresentation::getContentInfo(std::shared_ptr<KPLContent> *content,
                                       KPLContentTypeHandler **handler, bool *isPipeable,
                                       std::shared_ptr<KPLContentPipe> *pipe) const
{
    const auto representation = contentRepresentation();
    const auto shown = representation ? representation->content() : nullptr;
    KPLContentTypeHandler *typeHandler = shown ? shown->contentTypeHandler() : nullptr;
    if (content)
        *content = shown;
    if (handler)
        *handler = typeHandler;
    // Judged by whether the type handler supports the protocol, whereas hasPipeableContent asks
    // the content representation.
    if (isPipeable)
        *isPipeable = platform::cachedCast<KPLPipeableContentTypeProtocol>(typeHandler) != nullptr;
    if (pipe)
        *pipe = representation ? representation->contentPipe() : nullptr;
    return representation;
}

bool KPLShapeRepresentation::hasPipeableContent() const
{
    const auto representation = contentRepresentation();
    return representation && representation->isPipeable();
}

std::shared_ptr<KPLContentType> KPLShapeRepresentation::contentType() const
{
    const auto representation = contentRepresentation();
    return representation ? representation->contentType() : nullptr;
}

KPLContentTypeHandler *KPLShapeRepresentation::contentTypeHandler() const
{
    const auto representation = contentRepresentation();
    return representation ? representation->contentTypeHandler() : nullptr;
}

bool KPLShapeRepresentation::hasContent() const
{
    // Content counts only if a type handler can be found for it. A content representation that
    // yields no handler gives false.
    return contentTypeHandler() != nullptr;
}

// Stricter than hasContent: the handler must exist and also accept the content itself.
bool KPLShapeRepresentation::hasValidContent() const
{
    std::shared_ptr<KPLContent> content;
    KPLContentTypeHandler *handler = nullptr;
    getContentInfo(&content, &handler, nullptr, nullptr);
    return content && handler && handler->isContentValid(content.get());
}

// ---- Styles and colours

std::shared_ptr<KPLLineStyle> KPLShapeRepresentation::lineStyle() const
{
    return platform::cachedPointerCast<KPLLineStyle>(
        linkedObjectForKey(KPLShapeRepresentationLinkLineStyle));
}

// Adds no edit flag here and hands a null style on as it is, unlike the overprint colours below,
// where null removes the link.
void KPLShapeRepresentation::setLineStyle(const std::shared_ptr<KPLLineStyle> &style)
{
    overlinkObjectForKey(KPLShapeRepresentationLinkLineStyle, style);
}

std::shared_ptr<KPLFillStyle> KPLShapeRepresentation::fillStyle() const
{
    return platform::cachedPointerCast<KPLFillStyle>(
        linkedObjectForKey(KPLShapeRepresentationLinkFillStyle));
}

void KPLShapeRepresentation::setFillStyle(const std::shared_ptr<KPLFillStyle> &style)
{
    overlinkObjectForKey(KPLShapeRepresentationLinkFillStyle, style);
}

namespace {
// Shared by the three overprint setters, which differ only in link key and edit flag. A null
// colour removes the link, and only if there is one. The flag is recorded in either case, before
// the link changes.
void setOverprintColor(KPLShapeRepresentation &shape, const QString &key, quint64 editFlag,
                       const std::shared_ptr<KPLColor> &color)
{
    shape.addEditFlag(editFlag, KPLShapeRepresentation::staticClass());
    if (color)
        shape.overlinkObjectForKey(key, color);
    else if (shape.linkedObjectForKey(key))
        shape.unlinkObjectForKey(key);
    if (shape.shouldProcessEditing())
        shape.processEditing();
}
} // namespace

std::shared_ptr<KPLColor> KPLShapeRepresentation::lineOverprintColor() const
{
    return platform::cachedPointerCast<KPLColor>(
        linkedObjectForKey(KPLShapeRepresentationLinkLineOverprintColor));
}

void KPLShapeRepresentation::setLineOverprintColor(const std::shared_ptr<KPLColor> &color)
{
    setOverprintColor(*this, KPLShapeRepresentationLinkLineOverprintColor,
                      KPLShapeRepresentationEditLineOverprint, color);
}

std::shared_ptr<KPLColor> KPLShapeRepresentation::fillOverprintColor() const
{
    return platform::cachedPointerCast<KPLColor>(
        linkedObjectForKey(KPLShapeRepresentationLinkFillOverprintColor));
}

void KPLShapeRepresentation::setFillOverprintColor(const std::shared_ptr<KPLColor> &color)
{
    setOverprintColor(*this, KPLShapeRepresentationLinkFillOverprintColor,
                      KPLShapeRepresentationEditFillOverprint, color);
}

std::shared_ptr<KPLColor> KPLShapeRepresentation::contentOverprintColor() const
{
    return platform::cachedPointerCast<KPLColor>(
        linkedObjectForKey(KPLShapeRepresentationLinkContentOverprintColor));
}

void KPLShapeRepresentation::setContentOverprintColor(const std::shared_ptr<KPLColor> &color)
{
    setOverprintColor(*this, KPLShapeRepresentationLinkContentOverprintColor,
                      KPLShapeRepresentationEditContentOverprint, color);
}

void KPLShapeRepresentation::createStylesIfNeeded()
{
    Super::createStylesIfNeeded();
    // Every change of a flag asks, and a shape mostly has its styles: the
    // model is looked for only when one is missing.
    if (interiorVisiblyState() && !fillStyle()) {
        // A style can be created only for a document. With no model at hand the visibility flag is
        // taken back instead, so the interior does not stay visible without a fill style.
        if (const KPLObjectPtr model = documentModel())
            setFillStyle(KPLObject::createForDocument<KPLFillStyle>(model));
        else
            dropRepresentationFlags(KPLRepresentationInteriorVisible);
    }
    // Decided apart from the interior. With no model, a shape that has a fill style but no line
    // style loses only its outline flag.
    if (outlineVisiblyState() && !lineStyle()) {
        if (const KPLObjectPtr model = documentModel())
            setLineStyle(KPLObject::createForDocument<KPLLineStyle>(model));
        else
            dropRepresentationFlags(KPLRepresentationOutlineVisible);
    }
}

// Tells whether replaceStyle may be called with this pair. Styles are compared by identity, and
// the replacement must be of the same kind: a line style offered for the present fill style gives
// false, as does a style this shape does not use.
bool KPLShapeRepresentation::shouldReplaceStyle(KPLGenericStyle *style,
                                                KPLGenericStyle *replacement)
{
    if (!style || !replacement)
        return false;
    if (style == fillStyle().get())
        return platform::cachedCast<KPLFillStyle>(replacement) != nullptr;
    if (style == lineStyle().get())
        return platform::cachedCast<KPLLineStyle>(replacement) != nullptr;
    return false;
}

// Relies on shouldReplaceStyle having agreed first. A replacement of the wrong kind would turn
// into null in the cast, and the setter would be called with that null.
void KPLShapeRepresentation::replaceStyle(KPLGenericStyle *style,
                                          const KPLGenericStylePtr &replacement)
{
    if (style && style == lineStyle().get())
        setLineStyle(platform::cachedPointerCast<KPLLineStyle>(replacement));
    else if (style && style == fillStyle().get())
        setFillStyle(platform::cachedPointerCast<KPLFillStyle>(replacement));
}

// ---- Geometry

platform::Rect KPLShapeRepresentation::bounds() const
{
    // The bounds of the outline as such, without stroke, shadow or content; boundsOversize adds
    // those. No outline gives a default rectangle.
    const auto outline = shape();
    return outline ? outline->bounds() : platform::Rect();
}

// The transform mode is not used here. setPathBounds is the variant that passes a mode on.
void KPLShapeRepresentation::setBounds(const platform::Rect &rect, KPLTransformMode)
{
    if (const auto outline = shape())
        outline->setBounds(rect);
}

void KPLShapeRepresentation::setPathBounds(const platform::Rect &rect, KPLTransformMode resizeMode)
{
    // The content's handler may answer with another rectangle than the one asked for, and that
    // answer is what the base class applies. Without content the rectangle goes through unchanged.
    KPLContentTypeHandler *handler = contentTypeHandler();
    Super::setPathBounds(handler ? handler->setBoundsOfShapeRepresentation(this, rect) : rect,
                         resizeMode);
}

void KPLShapeRepresentation::changePathBoundsSizeTo(const platform::Size &size,
                                                    const platform::Point &center,
                                                    KPLTransformMode resizeMode,
                                                    unsigned resizeFlags)
{
    platform::Size corrected = size;
    // Content needs an area to be placed in, so a side of exactly 0 becomes 1: 0 by 50 turns into
    // 1 by 50. Without content the size passes as it is, so a flat line can stay flat.
    if (contentRepresentation()) {
        if (corrected.width == 0)
            corrected.width = 1;
        if (corrected.height == 0)
            corrected.height = 1;
    }
    Super::changePathBoundsSizeTo(corrected, center, resizeMode, resizeFlags);
}

platform::Rect KPLShapeRepresentation::boundsOversize() const
{
    const auto outline = shape();
    // Without a valid outline the result is empty even if there is content, since the content is
    // only added further down.
    if (!outline || !outline->isValid())
        return {};
    platform::Rect result = strokedBoundsOversize(outline);
    // Content clipped by the outline cannot show beyond it and adds nothing. Otherwise its own
    // oversize is brought into this shape's coordinates before the union. addClip tests the same
    // state, so measuring and drawing agree.
    if (!outlineIsClippingPathState()) {
        if (const auto content = contentRepresentation())
            result = QORUnionRect(result, content->transformRect(content->boundsOversize()));
    }
    return result;
}

namespace {
// Whether the weak pointer was taken from this very object (and not from
// one freed since whose address the object reuses).
template <typename T>
bool sameOwner(const std::weak_ptr<platform::Object> &held, const std::shared_ptr<T> &object)
{
    // Compares owners, not addresses: two pointers share an owner when neither orders before the
    // other. A pointer never set matches a null object, so "no style then, no style now" is a
    // match. The last condition keeps a null object from matching a pointer whose object is still
    // alive.
    return !held.owner_before(object) && !object.owner_before(held) &&
           (object != nullptr) == !held.expired();
}
} // namespace

// Works in three steps. It gathers the styles and flags without the lock, then under the lock
// answers from the cache or measures the stroked outline, then releases the lock while the styles
// enlarge that figure and takes it again to store the result. The caller must pass an outline that
// is not null, as boundsOversize does.
platform::Rect
KPLShapeRepresentation::strokedBoundsOversize(const std::shared_ptr<KPLVectorShape> &outline) const
{
    // This object's lock guards the cache only: the styles are asked and
    // measured with it released. Objects share their locks in a small pool,
    // so a drawing thread that held it while taking a style's lock could
    // wait on a thread holding that style's pool lock and waiting for this
    // one's.
    const auto line = lineStyle();
    // A hidden shadow is treated as no shadow at all, so it neither enlarges the result nor counts
    // when the cache is compared.
    const auto shadow =
        shadowVisiblyState() ? platform::cachedPointerCast<KPLShadow>(shadowStyle()) : nullptr;
    // Only these two flags belong to the cache key. Changing another one, such as the interior's
    // visibility, does not make the comparison below fail.
    const quint64 flags =
        representationFlags() & (KPLRepresentationOutlineVisible | KPLRepresentationShadowVisible);
    // These three carry values out of the locked block, since the cache itself must not be read
    // once the lock is released.
    platform::Rect stroked;
    quint64 pathStamp = 0;
    quint64 invalidations = 0;
    {
        std::lock_guard lock(objectLock());
        // The outline's transformed path is made here, under the lock, when
        // it is not made yet.
        const platform::BezierPath &path = outline->transformedBezierPath();
        // Made on first use. invalidateStrokedBounds only marks it, and the last block of this
        // method relies on it still being there.
        if (!m_strokedBounds)
            m_strokedBounds = std::make_unique<StrokedBoundsCache>();
        StrokedBoundsCache &cache = *m_strokedBounds;
        // Stamps never repeat, not even between paths: an equal stamp is the
        // same transformed path.
        const bool samePath = cache.hasPath && cache.pathStamp == outline->pathStamp();
        // Everything that went into the figure has to be the same. A style edited in place keeps
        // its identity and would pass the comparison, which is why the change callbacks have to
        // clear the valid mark.
        if (samePath && cache.valid && cache.flags == flags && sameOwner(cache.outline, outline) &&
            sameOwner(cache.lineStyle, line) && sameOwner(cache.shadow, shadow))
            return cache.bounds;
        // The outline alone, stroked with its own width, depends on the path
        // only: a new style or flag measures the styles again, not the outline.
        if (!samePath) {
            cache.pathStamp = outline->pathStamp();
            cache.hasPath = true;
            cache.stroked = VRNAppKit::strokedPathBounds(path);
        }
        stroked = cache.stroked;
        pathStamp = cache.pathStamp;
        // Remembered to notice a change during the unlocked part. If the count is 7 here and a
        // callback raises it to 8 while the styles are measured, the result is still returned but
        // not stored.
        invalidations = cache.invalidations;
    }
    // The styles take a representation that is not const, while this measurement is const for its
    // callers.
    auto *self = const_cast<KPLShapeRepresentation *>(this);
    // The line style starts from the stroked figure. Without a line style the plain outline bounds
    // are used, with no stroke width added.
    platform::Rect result = line ? line->boundsOversize(self, stroked, false) : outline->bounds();
    if (shadow)
        result = result.united(shadow->boundsOversize(self, stroked, false));
    std::lock_guard lock(objectLock());
    StrokedBoundsCache &cache = *m_strokedBounds;
    // Kept unless the cache was invalidated, or given another path, meanwhile:
    // the figure may then be one of before the change.
    if (cache.invalidations != invalidations || cache.pathStamp != pathStamp)
        return result;
    cache.valid = true;
    cache.outline = outline;
    cache.lineStyle = line;
    cache.shadow = shadow;
    cache.flags = flags;
    cache.bounds = result;
    return result;
}

// Makes the next call measure the styles again. The stroked figure of the outline is left alone,
// because it depends on the path only and the path stamp guards it. Raising the count also stops a
// measurement already under way from storing its result. With no cache yet there is nothing to do.
void KPLShapeRepresentation::invalidateStrokedBounds()
{
    std::lock_guard lock(objectLock());
    if (m_strokedBounds) {
        m_strokedBounds->valid = false;
        ++m_strokedBounds->invalidations;
    }
}

// ---- Drawing

void KPLShapeRepresentation::addClip()
{
    const auto outline = shape();
    // Leaves the context unclipped unless the outline is set to clip and is valid, so callers may
    // call this without testing first.
    if (outlineIsClippingPathState() && outline && outline->isValid())
        outline->addClip();
}

// Draws one layer per call: phase 0 is the interior, phase 1 the outline, and any other value
// draws neither. The rectangle is ignored, so the whole outline is drawn whatever part was asked
// for.
void KPLShapeRepresentation::drawContentsRect(const platform::Rect &, quint64 flags, int phase,
                                              KPXAbstractView *view)
{
    // Set directly on the context with no save around it. A caller that needs its former alpha
    // afterwards must save the state itself, as drawForRasterizer does.
    if (platform::GraphicsContext *gc = platform::GraphicsContext::current())
        gc->setAlpha(contextAlpha());
    const auto outline = shape();
    const bool valid = outline && outline->isValid();
    const auto shown = viewPointer(view);
    const bool overprint = flags & KPXDrawingShowsOverprint;
    if (phase == 1) {
        if (!outlineVisiblyState() || !valid)
            return;
        const auto line = lineStyle();
        outline->strokeWithStyle(line.get(), flags, phase, shown);
        // The overprint colour is looked up only for output that shows it.
        if (const auto color = overprint ? lineOverprintColor() : nullptr) {
            // A second stroke over the first, with the same style but the overprint colour.
            drawOverprint([&] {
                outline->strokeWithStyle(line.get(), color->NSColorObject(), flags, phase, shown);
            });
        }
    } else if (phase == 0) {
        const auto fill = fillStyle();
        if (interiorVisiblyState() && valid)
            outline->fillWithStyle(fill.get(), flags, phase, shown);
        // Does not depend on the interior being visible: a valid outline with a fill overprint
        // colour gets this fill even if the normal one was skipped. In phase 1 a hidden outline
        // has already returned before its overprint.
        if (const auto color = overprint && valid ? fillOverprintColor() : nullptr) {
            drawOverprint([&] {
                outline->fillWithStyle(fill.get(), color->NSColorObject(), flags, phase, shown);
            });
        }
    }
}

void KPLShapeRepresentation::drawShadowRect(const platform::Rect &, quint64 flags, int phase,
                                            KPXAbstractView *view)
{
    // Both are needed, the visibility flag and a style that really is a shadow; otherwise nothing
    // is drawn.
    if (!shadowVisiblyState())
        return;
    auto shadow = platform::cachedPointerCast<KPLShadow>(shadowStyle());
    if (!shadow)
        return;
    KPLRenderingContext context(viewPointer(view), flags, phase);
    shadow->renderShadowInRenderingContext(context);
}

// ---- Rasterizers

bool KPLShapeRepresentation::rasterizerShapeIsValid() const
{
    const auto outline = shape();
    return outline && outline->isValid();
}

platform::BezierPath KPLShapeRepresentation::rasterizerTransformedPath() const
{
    const auto outline = shape();
    return outline ? outline->transformedBezierPath() : platform::BezierPath();
}

// Gives the same path as rasterizerTransformedPath but writes it into one the caller owns. Without
// an outline that path is emptied, so nothing of a shape handled before is left in it.
void KPLShapeRepresentation::assignRasterizerTransformedPath(platform::BezierPath &path) const
{
    if (const auto outline = shape())
        path = outline->transformedBezierPath();
    else
        path = platform::BezierPath();
}

// Draws the interior, the content and then the outline, so that the stroke lies over the edge of
// the content. drawContentsRect draws into the current context, so the context passed in has to be
// the current one for the saves here to protect it.
void KPLShapeRepresentation::drawForRasterizer(platform::GraphicsContext &context,
                                               const KPLRenderingContext &renderingContext,
                                               quint64 drawingFlags)
{
    KPXAbstractView *view = renderingContext.view().get();
    // Each layer has its own saved state, because drawContentsRect sets the alpha and the content
    // layer adds a clip and a transform. Without the restores these would carry over into the next
    // layer.
    context.saveGState();
    drawContentsRect({}, drawingFlags, 0, view);
    context.restoreGState();
    if (const auto content = contentRepresentation()) {
        context.saveGState();
        // The clip comes before the transform because the outline is in this shape's coordinates.
        // After the transform it would be moved and scaled along with the content.
        addClip();
        context.concatCTM(content->transform());
        // Both content phases run in one saved state, so the same clip and transform hold for
        // each.
        content->drawRect({}, drawingFlags, 0, view);
        content->drawRect({}, drawingFlags, 1, view);
        context.restoreGState();
    }
    context.saveGState();
    drawContentsRect({}, drawingFlags, 1, view);
    context.restoreGState();
}

// ---- Edits

void KPLShapeRepresentation::addEditFlag(quint64 flags, const platform::Class &cls)
{
    // Only flags of this class are filtered here. Those recorded for another class go straight to
    // the base class.
    if (&cls == &KPLShapeRepresentation::staticClass()) {
        const quint64 recorded = editFlagsForClass(cls);
        // Leaves only the flags that are new in this edit: with 1 recorded, a request for 3 goes
        // on as 2, and a request for 1 ends here.
        flags &= ~recorded;
        if (!flags)
            return;
        // Reached only for the first content change of an edit, thanks to the filter above. If A
        // is replaced by B and then B by C, the old content stays A.
        if (flags & KPLShapeRepresentationEditContent) {
            m_oldContentRepresentation = contentRepresentation();
            m_hasOldContentRepresentation = true;
        }
    }
    Super::addEditFlag(flags, cls);
}

// The recorded flag decides, not the pointer: null is a proper answer for a shape that had no
// content before the edit. With no content change recorded, old and present content are the same.
std::shared_ptr<KPLContentRepresentation> KPLShapeRepresentation::oldContentRepresentation() const
{
    if (editFlagsForClass(KPLShapeRepresentation::staticClass()) &
        KPLShapeRepresentationEditContent)
        return m_oldContentRepresentation;
    return contentRepresentation();
}

void KPLShapeRepresentation::performLiveUpdate()
{
    Super::performLiveUpdate();
    const quint64 own = editFlagsForClass(KPLShapeRepresentation::staticClass());
    const quint64 representationFlags = editFlagsForClass(KPLRepresentation::staticClass());
    const auto content = contentRepresentation();
    // Edits of this class go to the content and to the receivers of the propagation. If only the
    // transform or path bounds of the base class changed, the content alone is told. The else
    // keeps the content from being told twice when both kinds are recorded.
    if (own) {
        if (content)
            content->shapeRepresentationEdited(this);
        propagate([this](KPLObjectChangePropagation &receiver) {
            receiver.kplShapeRepresentationEdited(this);
        });
    } else if (representationFlags &
               (KPLRepresentationEditTransform | KPLRepresentationEditPathBounds)) {
        if (content)
            content->shapeRepresentationEdited(this);
    }
}

void KPLShapeRepresentation::processEditing()
{
    // Comes first, so that nothing done by the base class during the processing works from figures
    // of before the edit.
    invalidateAllCaches();
    Super::processEditing();
    // Released only after the base class is done, so oldContentRepresentation can still answer
    // during its processing.
    m_oldContentRepresentation.reset();
    m_hasOldContentRepresentation = false;
}

void KPLShapeRepresentation::abortEditing()
{
    // Puts back the content from before the edit, but only if a content change was recorded;
    // without one the remembered pointer means nothing.
    if (isEditing() && (editFlagsForClass(KPLShapeRepresentation::staticClass()) &
                        KPLShapeRepresentationEditContent)) {
        const auto old = m_oldContentRepresentation;
        const auto current = contentRepresentation();
        // Works on the list directly and not through setContentRepresentation, which would record
        // a new edit and might process it. As there, the present content is removed before the old
        // one is added.
        if (current != old) {
            if (current)
                removeSubRepresentationIdenticalTo(current.get());
            if (old)
                addSubRepresentation(old);
        }
    }
    Super::abortEditing();
    // The base class may leave editing still in progress. The old content is then kept, since the
    // rest of the edit may need it.
    if (!isEditing()) {
        m_oldContentRepresentation.reset();
        m_hasOldContentRepresentation = false;
    }
}

// ---- Callbacks

void KPLShapeRepresentation::kplVectorPathEdited(KPLVectorPath *path)
{
    if (!path)
        return;
    invalidateAllCaches();
    const quint64 pathFlags = path->vectorPathEditFlags();
    // This and the matching didChangeValueForKey must stay paired, so no return may be put between
    // them. Any path edit is announced, whether or not the answer really changes.
    willChangeValueForKey(QStringLiteral("isRectangular"));
    // Needs both the new and the old bounds. A call without path flags reports no geometry change
    // but still records an outline edit below.
    if (pathFlags)
        geometryChangedToBounds(path->bounds(), path->oldBounds(), KPLTransformMode::Keep);
    // An edit of the path itself is recorded with its own flag. Any other edit, including one
    // without flags, counts as a general outline edit.
    addEditFlag(pathFlags & KPLVectorPathEditPath ? KPLShapeRepresentationEditOutlinePath
                                                  : KPLShapeRepresentationEditOutline,
                KPLShapeRepresentation::staticClass());
    didChangeValueForKey(QStringLiteral("isRectangular"));
    if (shouldProcessEditing())
        processEditing();
}

void KPLShapeRepresentation::kplObjectChanged(KPLObject *object)
{
    // The changed object may be a style that keeps its identity, which the cache's comparison
    // cannot notice. Invalidating before the base class runs means bounds asked for during its
    // handling are measured afresh.
    invalidateStrokedBounds();
    Super::kplObjectChanged(object);
}

void KPLShapeRepresentation::kplDataDidChange(KPLObject *data)
{
    invalidateStrokedBounds();
    Super::kplDataDidChange(data);
}

// Both arguments are unused: whatever changed in the content, the caches are dropped and the shape
// redrawn. No edit flag is recorded here.
void KPLShapeRepresentation::kplContentRepresentationContentChanged(KPLObject *, KPLObject *)
{
    invalidateAllCaches();
    setNeedsDisplay();
}

// ---- Area operations

namespace {

// Merges shapes that overlap, directly or through others, by walking from one to the next. The
// visited set lasts across calls of outlineOf, so a shape merged into one cluster is not used
// again for another.
struct ClusterWalk
{
    // A reference, so the list must outlive the walk. It also keeps the shapes alive whose plain
    // pointers are in the visited set.
    const QList<KPLShapeRepresentationPtr> &members;
    int operation;
    QSet<const KPLShapeRepresentation *> visited;

    // Returns the outline of r merged with the unvisited shapes that overlap it, in the
    // coordinates of r. For a shape without a valid outline the answer is null and it is not
    // marked as visited.
    std::shared_ptr<KPLVectorShape> outlineOf(const KPLShapeRepresentationPtr &r)
    {
        const auto outline = r->shape();
        if (!outline || !outline->isValid())
            return nullptr;
        // The merging works on a copy, so the outlines in the document stay as they are.
        auto copy = platform::cachedPointerCast<KPLVectorShape>(outline->copy());
        if (!copy || !copy->isValid())
            return nullptr;
        copy->convertToUnmanaged();
        // Bakes the point transform into the path, and only then clears it. In the other order the
        // transformed path would have lost the transform it is meant to keep.
        copy->setBezierPath(copy->transformedBezierPath());
        copy->setPointTransform(nullptr);
        // Marked before the loop, or two overlapping shapes would call each other without end.
        visited.insert(r.get());
        for (const auto &other : members) {
            if (visited.contains(other.get()))
                continue;
            // Compares bounds, not outlines, so shapes whose rectangles overlap are joined into
            // one cluster even if their paths never touch.
            if (!other->transformedBounds().intersects(r->transformedBounds()))
                continue;
            // The inner outline arrives with its own neighbours already merged. If A overlaps B
            // and B overlaps C, the operation is applied to B and C first and then to A and that
            // result. The transform takes it from the coordinates of the other shape into those of
            // r.
            if (const auto inner = outlineOf(other))
                copy->areaOperation(operation, *inner, other->toRepresentationTransform(r.get()));
        }
        return copy;
    }
};

} // namespace

// Applies the requested operation within each cluster of overlapping shapes, then puts the
// separate clusters together into one outline. The result is in the coordinates of the first shape
// that gave a usable outline, and is null for an empty list or if no shape gave one.
std::shared_ptr<KPLVectorShape> KPLShapeRepresentation::resultingShapeForShapeRepresentations(
    const QList<KPLShapeRepresentationPtr> &representations, int areaOperation)
{
    ClusterWalk walk{representations, areaOperation, {}};
    std::shared_ptr<KPLVectorShape> result;
    KPLShapeRepresentationPtr reference;
    for (const auto &member : representations) {
        if (walk.visited.contains(member.get()))
            continue;
        const auto cluster = walk.outlineOf(member);
        if (!cluster)
            continue;
        if (!result) {
            result = cluster;
            reference = member;
        } else {
            // Clusters are joined with the combine operation, whatever operation was asked for,
            // since that one applies only among shapes that overlap.
            result->areaOperation(KPLAreaOperationCombine, *cluster,
                                  member->toRepresentationTransform(reference.get()));
        }
    }
    return result;
}

QString KPLShapeRepresentation::presentablePropertyNameForKey(const QString &key) const
{
    QString name = Super::presentablePropertyNameForKey(key);
    // A name that merely repeats the key counts as no name, and only then is the content's handler
    // asked.
    if (name.isEmpty() || name == key) {
        if (const KPLContentTypeHandler *handler = contentTypeHandler())
            name = handler->presentableShapeRepresentationPropertyNameForKey(key);
    }
    return name.isNull() || name == key ? QStringLiteral("") : name;
}

bool KPLShapeRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // The base class has to decode first, as the repairs below need the outline in place.
    if (!Super::initWithCoder(coder))
        return false;
    // A damaged outline is repaired, never reported.
    if (auto outline = shape(); outline && !outline->isValid()) {
        platform::BezierPath rect;
        rect.appendRect(platform::Rect(-100, -100, 200, 200));
        outline->setBezierPath(rect);
    }
    // No side of a decoded shape stays 0 (no content could be placed in it):
    // a collapsed outline becomes a rectangle of at least 1 by 1 there.
    const platform::Rect bounds = pathBounds();
    // Checked after the repair above, so a replaced outline is measured as the 200 by 200
    // rectangle and passes. Only the collapsed side changes: 0 by 40 becomes 1 by 40 at the same
    // origin. A shape whose keepsCollapsedOutline is true is left as decoded.
    if (auto outline = shape();
        outline && !keepsCollapsedOutline() && (bounds.width() == 0 || bounds.height() == 0)) {
        platform::BezierPath rect;
        rect.appendRect(
            platform::Rect(bounds.origin, {bounds.width() == 0 ? 1 : bounds.width(),
                                           bounds.height() == 0 ? 1 : bounds.height()}));
        // The old point transform has to go, or it would act on the new rectangle too and could
        // alter the size just chosen.
        outline->setPointTransform(nullptr);
        outline->setBezierPath(rect);
    }
    return true;
}
