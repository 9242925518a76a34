#include "KPLContentFlowRegistry.h"

#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLPageContainer/KPLFlowableContentTypeProtocol.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

PLATFORM_DEFINE_CLASS(KPLContentFlowRegistry, [](platform::Class &c) { c.setVersion(1); })

const QString KPLContentFlowRegistryLinkFlowAround = QStringLiteral("_flowAround");
const QString KPLContentFlowRegistryLinkFlow = QStringLiteral("_contentFlow");

namespace {

[[maybe_unused]] const bool flowRegistriesRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLContentFlowRegistry::staticClass());
    return true;
}();

KPLContentFlowRegistry::FlowAroundTest &flowAroundTest()
{
    static KPLContentFlowRegistry::FlowAroundTest test;
    return test;
}

} // namespace

KPLContentFlowRegistryPtr KPLContentFlowRegistry::registry()
{
    auto registry = platform::create<KPLContentFlowRegistry>();
    registry->linkObject(KPLFrameRegistry::registry(), KPLContentFlowRegistryLinkFlowAround);
    registry->linkObject(KPLFrameRegistry::registry(), KPLContentFlowRegistryLinkFlow);
    return registry;
}

KPLFrameRegistryPtr KPLContentFlowRegistry::framesToFlowAround() const
{
    return std::dynamic_pointer_cast<KPLFrameRegistry>(
        linkedObjectForKey(KPLContentFlowRegistryLinkFlowAround));
}

KPLFrameRegistryPtr KPLContentFlowRegistry::framesWithFlowableContent() const
{
    return std::dynamic_pointer_cast<KPLFrameRegistry>(
        linkedObjectForKey(KPLContentFlowRegistryLinkFlow));
}

std::shared_ptr<KPLPageContainer> KPLContentFlowRegistry::pageContainer() const
{
    return std::static_pointer_cast<KPLPageContainer>(
        singleOwnerOfClass(KPLPageContainer::staticClass()));
}

void KPLContentFlowRegistry::registerFlowAroundFrameRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    if (const auto frames = framesToFlowAround())
        frames->registerFrameRepresentation(frame);
}

void KPLContentFlowRegistry::unregisterFlowAroundFrameRepresentation(
    const KPLShapeRepresentation *frame)
{
    if (const auto frames = framesToFlowAround())
        frames->unregisterFrameRepresentation(frame);
}

void KPLContentFlowRegistry::registerFlowableContentFrameRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    if (const auto frames = framesWithFlowableContent())
        frames->registerFrameRepresentation(frame);
}

void KPLContentFlowRegistry::unregisterFlowableContentFrameRepresentation(
    const KPLShapeRepresentation *frame)
{
    if (const auto frames = framesWithFlowableContent())
        frames->unregisterFrameRepresentation(frame);
}

void KPLContentFlowRegistry::unregisterFrameRepresentation(const KPLShapeRepresentation *frame)
{
    unregisterFlowAroundFrameRepresentation(frame);
    unregisterFlowableContentFrameRepresentation(frame);
}

void KPLContentFlowRegistry::setFlowAroundTest(FlowAroundTest test)
{
    flowAroundTest() = std::move(test);
}

bool KPLContentFlowRegistry::flowsAround(const KPLShapeRepresentation &frame)
{
    const FlowAroundTest &test = flowAroundTest();
    return test && test(frame);
}

bool KPLContentFlowRegistry::hasFlowableContent(const KPLShapeRepresentation &frame)
{
    return dynamic_cast<KPLFlowableContentTypeProtocol *>(frame.contentTypeHandler()) != nullptr;
}
