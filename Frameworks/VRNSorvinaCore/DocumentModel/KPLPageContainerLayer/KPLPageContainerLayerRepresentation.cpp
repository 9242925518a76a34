/*
 * Stands between a layer container, held as the representation's data, and the spread that owns
 * the representation. The document layer is looked up through the container on every request, so
 * blend mode and name always come from the layer currently attached. Changes announced from below
 * are first turned into the representation's own flags where that applies and then relayed to
 * those receivers that implement the matching interface. Being added to or removed from an owner
 * makes that owner look up its linked objects again.
 */
#include "KPLPageContainerLayerRepresentation.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLPageContainerLayerRepresentation, [](platform::Class &c) {
    c.setVersion(1);
    // Read by the handles of the objects on the layer, for their colour.
    c.addProperty(QStringLiteral("layer"), &KPLPageContainerLayerRepresentation::layer);
})

namespace {
// The initializer runs once at program start and exists for its side effect: the class becomes
// known to the unarchiver before a document is read. The constant itself is not used, hence
// maybe_unused.
[[maybe_unused]] const bool layerRepresentationsRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(
        KPLPageContainerLayerRepresentation::staticClass());
    return true;
}();
} // namespace

KPLPageContainerLayerRepresentationPtr
KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(
    const KPLPageContainerLayerPtr &container, const VRNTransformPrefixPtr &prefix)
{
    auto representation = platform::create<KPLPageContainerLayerRepresentation>();
    representation->initWithContent(container, prefix, nullptr);
    // The mode a spread layer reads back from an archive: a new spread and
    // the same spread reopened archive alike.
    representation->setBlendMode(platform::BlendMode::Normal);
    return representation;
}

QString KPLPageContainerLayerRepresentation::controllerClassName() const
{
    return QStringLiteral("KPLPageContainerLayerController");
}

void KPLPageContainerLayerRepresentation::hasBecomeSubObjectOf(KPLObject *owner, int mode)
{
    KPLPageContainer::linkedObjectsChangedOf(owner);
    Super::hasBecomeSubObjectOf(owner, mode);
}

void KPLPageContainerLayerRepresentation::willBeRemovedFromOwner(KPLObject *owner)
{
    KPLPageContainer::linkedObjectsChangedOf(owner);
    Super::willBeRemovedFromOwner(owner);
}

// The owner is told a second time here, now after the base class has finished the removal. The
// call in willBeRemovedFromOwner comes while the representation is still attached, so links looked
// up between the two calls could still find it.
void KPLPageContainerLayerRepresentation::hasBeenRemovedFromOwner(KPLObject *owner)
{
    Super::hasBeenRemovedFromOwner(owner);
    KPLPageContainer::linkedObjectsChangedOf(owner);
}

KPLPageContainerLayerPtr KPLPageContainerLayerRepresentation::pageContainerLayer() const
{
    return kplObjectOfClass<KPLPageContainerLayer>(data());
}

void KPLPageContainerLayerRepresentation::setPageContainerLayer(
    const KPLPageContainerLayerPtr &container)
{
    setData(container);
}

// setPageContainerLayer ends up here as well, so this check guards both ways of setting the data.
// A null object fails the cast too: it is reported and the former container stays in place.
void KPLPageContainerLayerRepresentation::setData(const platform::ObjectPtr &object)
{
    if (!platform::cachedPointerCast<KPLPageContainerLayer>(object)) {
        VRN_REPORT_ERROR(std::const_pointer_cast<platform::Object>(shared_from_this()),
                         &objectClass(),
                         QStringLiteral("represented page container is no page container layer."));
        return;
    }
    Super::setData(object);
}

std::shared_ptr<KPLLayer> KPLPageContainerLayerRepresentation::layer() const
{
    const auto container = pageContainerLayer();
    return container ? container->layer() : nullptr;
}

platform::BlendMode KPLPageContainerLayerRepresentation::layerBlendMode() const
{
    const auto documentLayer = layer();
    return documentLayer ? documentLayer->blendMode() : platform::BlendMode::Normal;
}

// Writes through to the document layer, not to the representation's own blend mode, so whatever
// else shows the same layer is affected. A page or guide container has no layer and the call does
// nothing.
void KPLPageContainerLayerRepresentation::setLayerBlendMode(platform::BlendMode mode)
{
    if (const auto documentLayer = layer())
        documentLayer->setBlendMode(mode);
}

bool KPLPageContainerLayerRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!Super::initWithCoder(coder))
        return false;
    // Runs after the base class has decoded its part, since only then is it known whether the
    // archive supplied a mode. One that did is left untouched.
    if (!blendMode())
        setBlendMode(platform::BlendMode::Normal);
    return true;
}

// This and the two methods below pass the page's arguments on unchanged. Receivers that do not
// implement KPLPageChangeReceiver are skipped by the cast inside relay().
void KPLPageContainerLayerRepresentation::kplPageRepresentationMasterContainerChanged(
    KPLObject *page, const platform::ObjectPtr &old, const platform::ObjectPtr &master)
{
    relay<KPLPageChangeReceiver>([&](KPLPageChangeReceiver &r) {
        r.kplPageRepresentationMasterContainerChanged(page, old, master);
    });
}

void KPLPageContainerLayerRepresentation::kplPageRepresentationMasterLayerInserted(
    KPLObject *page, KPLObject *layerRepresentation, qint64 index)
{
    relay<KPLPageChangeReceiver>([&](KPLPageChangeReceiver &r) {
        r.kplPageRepresentationMasterLayerInserted(page, layerRepresentation, index);
    });
}

void KPLPageContainerLayerRepresentation::kplPageRepresentationMasterLayerRemoved(
    KPLObject *page, KPLObject *layerRepresentation)
{
    relay<KPLPageChangeReceiver>([&](KPLPageChangeReceiver &r) {
        r.kplPageRepresentationMasterLayerRemoved(page, layerRepresentation);
    });
}

void KPLPageContainerLayerRepresentation::kplLayerFlagChanged(KPLObject *documentLayer,
                                                              quint64 mask, bool oldState,
                                                              bool newState)
{
    // Visible is the one flag that is stored inverted: a layer switched to invisible arrives with
    // newState false and sets the hidden flag to true. Protected and non-printing are taken over
    // as they are.
    if (mask & KPLLayerVisible)
        changeRepresentationFlag(KPLRepresentationHidden, !newState);
    if (mask & KPLLayerProtected)
        changeRepresentationFlag(KPLRepresentationProtected, newState);
    if (mask & KPLLayerNonPrinting)
        changeRepresentationFlag(KPLRepresentationNonprinting, newState);
    // The relay must come after the flags above. A receiver that reads representationFlags() in
    // its handler, as the layer controller does, would otherwise get the old values.
    relay<KPLLayerChangeReceiver>([&](KPLLayerChangeReceiver &r) {
        r.kplLayerFlagChanged(documentLayer, mask, oldState, newState);
    });
}
