#include "KPLMasterFrameRepresentation.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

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
    return true;
}();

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
    // A master of other than one single page lines up page by page.
    auto shift = VRNTransformPrefix::prefix();
    if (masterContainer && masterContainer->numberOfPagesOfType(KPLPageTypeSingle) != 1)
        shift->translateRelativeBy({-(pagePrefix ? pagePrefix->translation().x : 0), 0});
    if (masterLayer)
        frame->setContentRepresentation(
            KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(masterLayer,
                                                                                  shift));
    return frame;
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
