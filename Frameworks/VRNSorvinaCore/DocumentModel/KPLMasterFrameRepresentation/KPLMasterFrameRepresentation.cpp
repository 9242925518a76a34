#include "KPLMasterFrameRepresentation.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "Runtime/CachedCast.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <span>

PLATFORM_DEFINE_CLASS(KPLMasterFrameRepresentation, [](platform::Class &c) { c.setVersion(1); })

const QString KPLMasterFrameRepPageRepAttributeName = QStringLiteral("KPLMasterFrameRepPageRep");

namespace {

[[maybe_unused]] const bool masterFramesInstalled = [] {
    // The way up from inside a master frame ends at it: the master's items
    // belong to the master spread, not to the pages that show them.
    KPLRepresentation::addPageContainerStopClass(KPLMasterFrameRepresentation::staticClass());
    KPLPageContainerLayer::setMasterElementFactory(
        [](const KPLPageContainerLayerPtr &masterLayer,
           const std::shared_ptr<KPLPageContainer> &masterContainer,
           const KPLPageRepresentationPtr &page, const KPLPageContainerLayerPtr &pageLayer,
           const KPLObjectPtr &documentModel) -> KPLRepresentationPtr {
            return KPLMasterFrameRepresentation::masterFrameRepresentationForMasterLayer(
                masterLayer, masterContainer, page, pageLayer, documentModel);
        });
    KPLPageContainerLayer::setMasterElementMatcher(
        [](const KPLRepresentation &element, const KPLPageContainerLayerPtr &masterLayer,
           const std::shared_ptr<KPLPageContainer> &masterContainer,
           const KPLPageRepresentationPtr &page, const KPLObjectPtr &documentModel) {
            const auto *frame = platform::cachedCast<const KPLMasterFrameRepresentation>(&element);
            return frame &&
                   frame->isMadeForMasterLayer(masterLayer, masterContainer, page, documentModel);
        });
    KPLPageContainerLayer::setMasterElementAdapter(
        [](KPLRepresentation &element, const KPLPageContainerLayerPtr &masterLayer,
           const std::shared_ptr<KPLPageContainer> &masterContainer,
           const KPLPageRepresentationPtr &page, const KPLObjectPtr &documentModel) {
            auto *frame = platform::cachedCast<KPLMasterFrameRepresentation>(&element);
            return frame && frame->adaptToPage(masterLayer, masterContainer, page, documentModel);
        });
    KPLPageContainerLayer::setMasterElementHandOver(
        [](KPLRepresentation &element, const KPLPageContainerLayerPtr &masterLayer,
           qint64 masterSinglePages, const KPLPageRepresentationPtr &page,
           const platform::Rect &pageBounds, const KPLObjectPtr &documentModel) {
            auto *frame = platform::cachedCast<KPLMasterFrameRepresentation>(&element);
            return frame && frame->handOverToPage(masterLayer, masterSinglePages, page, pageBounds,
                                                  documentModel);
        });
    return true;
}();

// A master of other than one single page lines up page by page: the master
// frame's content is shifted by this much along x.
double masterShiftX(qint64 masterSinglePages, const VRNTransformPrefixPtr &pagePrefix)
{
    if (masterSinglePages != 1)
        return -(pagePrefix ? pagePrefix->translation().x : 0);
    return 0;
}

double masterShiftX(const std::shared_ptr<KPLPageContainer> &masterContainer,
                    const VRNTransformPrefixPtr &pagePrefix)
{
    return masterContainer
               ? masterShiftX(masterContainer->numberOfPagesOfType(KPLPageTypeSingle), pagePrefix)
               : 0;
}

VRNTransformPrefixPtr masterShiftBy(double x)
{
    auto shift = VRNTransformPrefix::prefix();
    shift->translateRelativeBy({x, 0});
    return shift;
}

VRNTransformPrefixPtr masterShift(const std::shared_ptr<KPLPageContainer> &masterContainer,
                                  const VRNTransformPrefixPtr &pagePrefix)
{
    return masterShiftBy(masterShiftX(masterContainer, pagePrefix));
}

// The translation of a prefix of the base class that only translates, read
// at once (as isEqual would compare it); nothing for any other prefix. Nearly
// every page, master frame and master shift is one.
std::optional<platform::Point> plainTranslationOf(const VRNTransformPrefix &prefix)
{
    if (&prefix.objectClass() != &VRNTransformPrefix::staticClass())
        return std::nullopt;
    return prefix.plainTranslation();
}

// Whether the prefix equals the shift masterShiftBy(x) makes (as isEqual
// compares), without making one: fitting master frames to their pages asks
// this for every page of a spread that is re-paired.
bool isMasterShiftBy(const VRNTransformPrefixPtr &prefix, double x)
{
    if (!prefix)
        return false;
    if (const auto plain = plainTranslationOf(*prefix))
        return *plain == platform::Point{x, 0};
    return prefix->scaleFactors() == platform::Size{1, 1} && prefix->xShearAngle() == 0 &&
           prefix->yShearAngle() == 0 && prefix->translation() == platform::Point{x, 0} &&
           prefix->rotationAngle() == 0 && !prefix->isFlippedHorizontally() &&
           !prefix->isFlippedVertically();
}

// As isEqual compares; two plain translations are compared by one read of
// each.
bool samePrefix(const VRNTransformPrefixPtr &a, const VRNTransformPrefixPtr &b)
{
    if (!a || !b)
        return false;
    if (const auto plainA = plainTranslationOf(*a))
        if (const auto plainB = plainTranslationOf(*b))
            return *plainA == *plainB;
    return a->isEqual(*b);
}

// Whether the path equals what BezierPath::withRect(rect) makes, read without
// making one: fitting master frames asks this of every frame of a re-paired
// spread, and building the rectangle each time cost more than the reading.
bool isPathOfRect(const platform::BezierPath &path, const platform::Rect &rect)
{
    using platform::BezierPath;
    using platform::PathElement;
    static constexpr PathElement kinds[] = {PathElement::MoveTo, PathElement::LineTo,
                                            PathElement::LineTo, PathElement::LineTo,
                                            PathElement::ClosePath};
    const std::span<const uint8_t> ownKinds = path.elementKinds();
    const std::span<const platform::Point> points = path.points();
    if (ownKinds.size() != std::size(kinds) || points.size() != 4)
        return false;
    for (int i = 0; i < int(std::size(kinds)); ++i)
        if (ownKinds[i] != uint8_t(kinds[i]) || path.pointIndexOfElement(i) != std::min(i, 4))
            return false;
    const platform::Point corners[] = {{rect.minX(), rect.minY()},
                                       {rect.maxX(), rect.minY()},
                                       {rect.maxX(), rect.maxY()},
                                       {rect.minX(), rect.maxY()}};
    for (int i = 0; i < 4; ++i)
        if (!(points[i] == corners[i]))
            return false;
    return path.lineWidth() == BezierPath::defaultLineWidth() &&
           path.lineCapStyle() == BezierPath::defaultLineCapStyle() &&
           path.lineJoinStyle() == BezierPath::defaultLineJoinStyle() &&
           path.miterLimit() == BezierPath::defaultMiterLimit() &&
           path.flatness() == BezierPath::defaultFlatness() &&
           path.windingRule() == BezierPath::defaultWindingRule() &&
           path.lineDashPattern().empty() && path.lineDashPhase() == 0;
}

// Takes the representation's prefix, a plain translation, to the plain
// translation `to` by a translation edit, which keeps only the old
// translation for undo where a new prefix would keep a copy of the whole old
// one and make two more; false, and nothing changed, when the prefix is not
// plain or the move would not land on `to` to the bit.
bool translateExactlyTo(KPLRepresentation &representation, const platform::Point &to)
{
    const std::optional<platform::Point> from =
        representation.transformPrefix()->plainTranslation();
    if (!from)
        return false;
    const platform::Point delta{to.x - from->x, to.y - from->y};
    const auto same = [](double a, double b) {
        return a == b && std::signbit(a) == std::signbit(b);
    };
    if ((delta.x == 0 && delta.y == 0) || !same(from->x + delta.x, to.x) ||
        !same(from->y + delta.y, to.y))
        return false;
    representation.translateRelativeBy(delta, KPLTransformMode::Carry);
    return true;
}

// The outline and content of a master frame as the factory makes it for
// masterLayer: a plain outline (no stock shape, no point transform, not
// managed by its creator) and the master layer's content. Both null when
// the frame is not such a frame, which is then never adapted nor handed
// over.
struct FactoryParts
{
    std::shared_ptr<KPLVectorShape> shape;
    std::shared_ptr<KPLPageContainerLayerRepresentation> content;
};

FactoryParts factoryPartsOf(const KPLShapeRepresentation &frame,
                            const std::shared_ptr<KPLPageContainerLayer> &masterLayer)
{
    auto vectorShape = frame.shape();
    if (!vectorShape || vectorShape->isManagedByCreator() ||
        vectorShape->shapeIdentifier() != KPLVectorShapeNoIdentifier ||
        !vectorShape->pointTransformStruct().isIdentity())
        return {};
    auto content = platform::cachedPointerCast<KPLPageContainerLayerRepresentation>(
        frame.contentRepresentation());
    if (!content || content->pageContainerLayer() != masterLayer)
        return {};
    return {std::move(vectorShape), std::move(content)};
}

// factoryPartsOf read in place, for a frame that is only looked at: the
// hand-over asks it of every master frame of every spread that is re-paired,
// where holding the outline and the content cost more than the test. Null
// parts exactly where factoryPartsOf gives them; masterLayer is not null.
struct FactoryPartsInPlace
{
    const KPLVectorShape *shape = nullptr;
    std::shared_ptr<KPLContentRepresentation> content;
};

FactoryPartsInPlace factoryPartsInPlaceOf(const KPLShapeRepresentation &frame,
                                          const KPLPageContainerLayer &masterLayer)
{
    const platform::ObjectPtr &data = frame.data();
    const auto *vectorShape = data ? platform::cachedCast<KPLVectorShape>(data.get()) : nullptr;
    if (!vectorShape || vectorShape->isManagedByCreator() ||
        vectorShape->shapeIdentifier() != KPLVectorShapeNoIdentifier ||
        !vectorShape->pointTransformStruct().isIdentity())
        return {};
    auto content = frame.contentRepresentation();
    // The content shows the master layer when its data is that layer.
    if (!content || !platform::cachedCast<KPLPageContainerLayerRepresentation>(content.get()) ||
        content->data().get() != &masterLayer)
        return {};
    return {vectorShape, std::move(content)};
}

} // namespace

KPLMasterFrameRepresentationPtr
KPLMasterFrameRepresentation::masterFrameRepresentationForMasterLayer(
    const std::shared_ptr<KPLPageContainerLayer> &masterLayer,
    const std::shared_ptr<KPLPageContainer> &masterContainer,
    const std::shared_ptr<KPLPageRepresentation> &page,
    const std::shared_ptr<KPLPageContainerLayer> &, const KPLObjectPtr &documentModel)
{
    const VRNTransformPrefixPtr pagePrefix = page ? page->transformPrefix() : nullptr;
    const VRNTransformPrefixPtr prefix =
        pagePrefix ? pagePrefix->copy() : VRNTransformPrefix::prefix();
    const platform::Rect bounds = page ? page->pathBounds() : platform::Rect{};
    auto frame = unstyledFrameRepresentationOfShape<KPLMasterFrameRepresentation>(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(bounds)), prefix,
        documentModel);
    frame->setPageRepresentation(page);
    if (masterLayer)
        frame->setContentRepresentation(
            KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(
                masterLayer, masterShift(masterContainer, pagePrefix)));
    return frame;
}

bool KPLMasterFrameRepresentation::isMadeForMasterLayer(
    const std::shared_ptr<KPLPageContainerLayer> &masterLayer,
    const std::shared_ptr<KPLPageContainer> &masterContainer,
    const std::shared_ptr<KPLPageRepresentation> &page, const KPLObjectPtr &documentModel) const
{
    if (!page || pageRepresentation() != page || this->documentModel() != documentModel)
        return false;
    const VRNTransformPrefixPtr &pagePrefix = page->transformPrefix();
    if (!samePrefix(transformPrefix(), pagePrefix ? pagePrefix : VRNTransformPrefix::prefix()))
        return false;
    const auto vectorShape = shape();
    if (!vectorShape || vectorShape->isManagedByCreator() ||
        vectorShape->shapeIdentifier() != KPLVectorShapeNoIdentifier ||
        !isPathOfRect(vectorShape->bezierPath(), page->pathBounds()))
        return false;
    const auto content =
        platform::cachedPointerCast<KPLPageContainerLayerRepresentation>(contentRepresentation());
    return content && masterLayer && content->pageContainerLayer() == masterLayer &&
           isMasterShiftBy(content->transformPrefix(), masterShiftX(masterContainer, pagePrefix));
}

bool KPLMasterFrameRepresentation::adaptToPage(
    const std::shared_ptr<KPLPageContainerLayer> &masterLayer,
    const std::shared_ptr<KPLPageContainer> &masterContainer,
    const std::shared_ptr<KPLPageRepresentation> &page, const KPLObjectPtr &documentModel)
{
    if (!page || !masterLayer || pageRepresentation() != page ||
        this->documentModel() != documentModel)
        return false;
    const auto [vectorShape, content] = factoryPartsOf(*this, masterLayer);
    if (!vectorShape)
        return false;
    const VRNTransformPrefixPtr pagePrefix = page->transformPrefix();
    const VRNTransformPrefixPtr prefix = pagePrefix ? pagePrefix : VRNTransformPrefix::prefix();
    const double shift = masterShiftX(masterContainer, pagePrefix);
    const platform::Rect bounds = page->pathBounds();
    const bool placed = samePrefix(transformPrefix(), prefix);
    const bool outlined = isPathOfRect(vectorShape->bezierPath(), bounds);
    // Carrying the frame along leaves its content's own prefix as it is:
    // the shift is read once.
    const bool shifted = isMasterShiftBy(content->transformPrefix(), shift);
    // A frame that fits already is left alone, without an edit.
    if (placed && outlined && shifted)
        return true;
    KPLEditingScope bracket(*this);
    // The content is carried along, then given the shift the factory gives.
    // A page handed to the other side of a spread moves its frame and
    // changes its shift by translations alone: both are moved, not replaced.
    if (!placed) {
        const std::optional<platform::Point> to =
            pagePrefix ? pagePrefix->plainTranslation() : std::nullopt;
        if (!to || !translateExactlyTo(*this, *to))
            setTransformPrefix(prefix, KPLTransformMode::Carry);
    }
    // The shift as masterShiftBy makes it: added to a zero translation.
    if (!shifted && !translateExactlyTo(*content, {0.0 + shift, 0.0 + 0.0}))
        content->setTransformPrefix(masterShiftBy(shift), KPLTransformMode::Carry);
    if (!outlined)
        vectorShape->setBezierPath(platform::BezierPath::withRect(bounds));
    return true;
}

bool KPLMasterFrameRepresentation::handOverToPage(
    const std::shared_ptr<KPLPageContainerLayer> &masterLayer, qint64 masterSinglePages,
    const std::shared_ptr<KPLPageRepresentation> &page, const KPLObjectPtr &documentModel)
{
    return page &&
           handOverToPage(masterLayer, masterSinglePages, page, page->pathBounds(), documentModel);
}

bool KPLMasterFrameRepresentation::handOverToPage(
    const std::shared_ptr<KPLPageContainerLayer> &masterLayer, qint64 masterSinglePages,
    const std::shared_ptr<KPLPageRepresentation> &page, const platform::Rect &pageBounds,
    const KPLObjectPtr &documentModel)
{
    if (!page || !masterLayer || this->documentModel() != documentModel)
        return false;
    const auto shown = pageRepresentation();
    if (!shown || shown == page)
        return false;
    const auto [vectorShape, content] = factoryPartsInPlaceOf(*this, *masterLayer);
    if (!vectorShape)
        return false;
    // Only read: the page's placement is not changed here.
    const VRNTransformPrefixPtr &pagePrefix = page->transformPrefix();
    if (!samePrefix(transformPrefix(), pagePrefix ? pagePrefix : VRNTransformPrefix::prefix()) ||
        !isMasterShiftBy(content->transformPrefix(), masterShiftX(masterSinglePages, pagePrefix)) ||
        !isPathOfRect(vectorShape->bezierPath(), pageBounds))
        return false;
    // The page shown was read above and is another: stored without reading
    // it again.
    storePageRepresentation(page);
    return true;
}

QString KPLMasterFrameRepresentation::controllerClassName() const
{
    return QStringLiteral("KPLMasterFrameController");
}

std::shared_ptr<KPLPageRepresentation> KPLMasterFrameRepresentation::pageRepresentation() const
{
    // Asked for every frame a page command keeps for its undo or hands over:
    // the page this class stored last is taken while the attributes have not
    // changed since (their data is still the one kept with it). Otherwise the
    // attribute is read; the cast is the cached one, not a dynamic cast, and
    // the page is held by the very reference the attribute gave.
    if (attributes().isSharedWith(m_storedAttributes))
        return m_storedPage;
    platform::ObjectPtr object =
        platform::objectFromVariant(attribute(KPLMasterFrameRepPageRepAttributeName));
    auto *page = platform::cachedCast<KPLPageRepresentation>(object.get());
    return page ? std::shared_ptr<KPLPageRepresentation>(std::move(object), page) : nullptr;
}

void KPLMasterFrameRepresentation::setPageRepresentation(
    const std::shared_ptr<KPLPageRepresentation> &page)
{
    if (page == pageRepresentation())
        return;
    storePageRepresentation(page);
}

void KPLMasterFrameRepresentation::storePageRepresentation(
    const std::shared_ptr<KPLPageRepresentation> &page)
{
    // Let go of the kept data first: shared, the dictionary would be copied
    // to be changed.
    m_storedAttributes = QVariantMap();
    m_storedPage = nullptr;
    if (page)
        setAttribute(KPLMasterFrameRepPageRepAttributeName, platform::toVariant(page));
    else
        removeAttribute(KPLMasterFrameRepPageRepAttributeName);
    m_storedAttributes = attributes();
    m_storedPage = page;
}

QList<KPLRepresentationPtr> KPLMasterFrameRepresentation::subRepresentationsOfClass(
    const platform::Class *, const platform::Rect &, quint64, unsigned) const
{
    return {};
}

QList<KPLRepresentationPtr> KPLMasterFrameRepresentation::subRepresentationsWithRepresentedDataType(
    const KPLObjectType *, const platform::Rect &, quint64, unsigned) const
{
    return {};
}
