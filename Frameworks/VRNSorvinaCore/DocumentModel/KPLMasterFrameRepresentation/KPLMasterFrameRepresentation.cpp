#include "KPLMasterFrameRepresentation.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "Runtime/CachedCast.h"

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
    return true;
}();

// A master of other than one single page lines up page by page.
VRNTransformPrefixPtr masterShift(const std::shared_ptr<KPLPageContainer> &masterContainer,
                                  const VRNTransformPrefixPtr &pagePrefix)
{
    auto shift = VRNTransformPrefix::prefix();
    if (masterContainer && masterContainer->numberOfPagesOfType(KPLPageTypeSingle) != 1)
        shift->translateRelativeBy({-(pagePrefix ? pagePrefix->translation().x : 0), 0});
    return shift;
}

bool samePrefix(const VRNTransformPrefixPtr &a, const VRNTransformPrefixPtr &b)
{
    return a && b && a->isEqual(*b);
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
    const VRNTransformPrefixPtr pagePrefix = page->transformPrefix();
    if (!samePrefix(transformPrefix(), pagePrefix ? pagePrefix : VRNTransformPrefix::prefix()))
        return false;
    const auto vectorShape = shape();
    if (!vectorShape || vectorShape->isManagedByCreator() ||
        vectorShape->shapeIdentifier() != KPLVectorShapeNoIdentifier ||
        vectorShape->bezierPath() != platform::BezierPath::withRect(page->pathBounds()))
        return false;
    const auto content =
        platform::cachedPointerCast<KPLPageContainerLayerRepresentation>(contentRepresentation());
    return content && masterLayer && content->pageContainerLayer() == masterLayer &&
           samePrefix(content->transformPrefix(), masterShift(masterContainer, pagePrefix));
}

bool KPLMasterFrameRepresentation::adaptToPage(
    const std::shared_ptr<KPLPageContainerLayer> &masterLayer,
    const std::shared_ptr<KPLPageContainer> &masterContainer,
    const std::shared_ptr<KPLPageRepresentation> &page, const KPLObjectPtr &documentModel)
{
    if (!page || !masterLayer || pageRepresentation() != page ||
        this->documentModel() != documentModel)
        return false;
    const auto vectorShape = shape();
    if (!vectorShape || vectorShape->isManagedByCreator() ||
        vectorShape->shapeIdentifier() != KPLVectorShapeNoIdentifier ||
        !vectorShape->pointTransformStruct().isIdentity())
        return false;
    const auto content =
        platform::cachedPointerCast<KPLPageContainerLayerRepresentation>(contentRepresentation());
    if (!content || content->pageContainerLayer() != masterLayer)
        return false;
    const VRNTransformPrefixPtr pagePrefix = page->transformPrefix();
    const VRNTransformPrefixPtr prefix = pagePrefix ? pagePrefix : VRNTransformPrefix::prefix();
    const VRNTransformPrefixPtr shift = masterShift(masterContainer, pagePrefix);
    const platform::BezierPath outline = platform::BezierPath::withRect(page->pathBounds());
    const bool placed = samePrefix(transformPrefix(), prefix);
    const bool outlined = vectorShape->bezierPath() == outline;
    // A frame that fits already is left alone, without an edit.
    if (placed && outlined && samePrefix(content->transformPrefix(), shift))
        return true;
    KPLEditingScope bracket(*this);
    // The content is carried along, then given the shift the factory gives.
    if (!placed)
        setTransformPrefix(prefix, KPLTransformMode::Carry);
    if (!samePrefix(content->transformPrefix(), shift))
        content->setTransformPrefix(shift, KPLTransformMode::Carry);
    if (!outlined)
        vectorShape->setBezierPath(outline);
    return true;
}

QString KPLMasterFrameRepresentation::controllerClassName() const
{
    return QStringLiteral("KPLMasterFrameController");
}

std::shared_ptr<KPLPageRepresentation> KPLMasterFrameRepresentation::pageRepresentation() const
{
    return platform::objectFromVariant<KPLPageRepresentation>(
        attribute(KPLMasterFrameRepPageRepAttributeName));
}

void KPLMasterFrameRepresentation::setPageRepresentation(
    const std::shared_ptr<KPLPageRepresentation> &page)
{
    if (page == pageRepresentation())
        return;
    if (page)
        setAttribute(KPLMasterFrameRepPageRepAttributeName, platform::toVariant(page));
    else
        removeAttribute(KPLMasterFrameRepPageRepAttributeName);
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
