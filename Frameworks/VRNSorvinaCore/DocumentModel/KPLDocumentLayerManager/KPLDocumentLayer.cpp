/*
 * Bundles one layer with the containers that represent it in the master, layout and cover page
 * sequences. The factories either create a fresh layer with fresh containers or collect the
 * existing ones for a layer index; looking up by layer first finds the index and then takes the
 * same path. Accessors copy the shared pointers and lists under one mutex, so callers work on
 * their own copies. The command manager is not stored but found by walking from the layer to its
 * document.
 */
#include "KPLDocumentLayer.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include "Categories/StringExtensions.h"
#include "Commands/VRNCommandProcessor/VRNCommandManager.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLDocumentLayer, [](platform::Class &c) {
    c.setVersion(1);
    // The layer behind the entry, announced when set through key-value
    // coding (property commands).
    c.addProperty(
        QStringLiteral("layer"),
        platform::PropertyAccessor{[](const platform::Object &object) {
                                       return platform::toVariant(
                                           static_cast<const KPLDocumentLayer &>(object).layer());
                                   },
                                   [](platform::Object &object, const QVariant &value) {
                                       auto &entry = static_cast<KPLDocumentLayer &>(object);
                                       // setLayer itself announces nothing, so the announcement is
                                       // wrapped around it here; code that calls setLayer directly
                                       // notifies no observer.
                                       entry.willChangeValueForKey(QStringLiteral("layer"));
                                       entry.setLayer(platform::objectFromVariant<KPLLayer>(value));
                                       entry.didChangeValueForKey(QStringLiteral("layer"));
                                   }});
})

namespace {

KPLPageLayoutManagerPtr sequenceOf(const KPLObjectPtr &manager)
{
    // The factories test this result for null. A null sequence leaves its container list empty
    // and, for the cover, also leaves m_hasCover false.
    return platform::cachedPointerCast<KPLPageLayoutManager>(manager);
}

} // namespace

KPLDocumentLayerPtr KPLDocumentLayer::documentLayerForDocument(const std::shared_ptr<KPLDoc> &model,
                                                               const QString &proposedName)
{
    auto layer = platform::create<KPLLayer>();
    const auto layers = model->layerManager();
    // The name is made unique against the names the layer manager holds now. Without a layer
    // manager there is nothing to collide with. The model itself must not be null here, unlike in
    // the two lookups below.
    layer->setName(QORFoundation::uniqueStringWithString(
        proposedName, layers ? layers->arrayOfLayerNames() : QStringList()));
    auto documentLayer = platform::create<KPLDocumentLayer>();
    documentLayer->setLayer(layer);
    if (const auto master = sequenceOf(model->masterPageManager()))
        documentLayer->setMasterPageContainerLayers(
            master->createPageContainerLayerRepresentationsForLayer(layer));
    if (const auto layout = sequenceOf(model->layoutPageManager()))
        documentLayer->setLayoutPageContainerLayers(
            layout->createPageContainerLayerRepresentationsForLayer(layer));
    // The default argument sets m_hasCover to true, even if the cover sequence returns an empty
    // list. An absent cover and a cover without containers thus stay distinguishable.
    if (const auto cover = sequenceOf(model->coverPageManager()))
        documentLayer->setCoverPageContainerLayers(
            cover->createPageContainerLayerRepresentationsForLayer(layer));
    return documentLayer;
}

KPLDocumentLayerPtr
KPLDocumentLayer::documentLayerWithLayerAtIndex(qint64 index, const std::shared_ptr<KPLDoc> &model)
{
    const auto layers = model ? model->layerManager() : nullptr;
    // Valid indexes run from 0 to the count minus one. The same index is then used for the layer
    // manager and for the three page sequences, which relies on all of them keeping their layers
    // in the same order.
    if (!layers || index < 0 || index >= layers->countOfLayers())
        return nullptr;
    auto documentLayer = platform::create<KPLDocumentLayer>();
    documentLayer->setLayer(layers->layerAtIndex(index));
    if (const auto master = sequenceOf(model->masterPageManager()))
        documentLayer->setMasterPageContainerLayers(
            master->pageContainerLayerRepresentationsOfLayerIndex(index));
    if (const auto layout = sequenceOf(model->layoutPageManager()))
        documentLayer->setLayoutPageContainerLayers(
            layout->pageContainerLayerRepresentationsOfLayerIndex(index));
    if (const auto cover = sequenceOf(model->coverPageManager()))
        documentLayer->setCoverPageContainerLayers(
            cover->pageContainerLayerRepresentationsOfLayerIndex(index));
    return documentLayer;
}

KPLDocumentLayerPtr KPLDocumentLayer::documentLayerWithLayer(const std::shared_ptr<KPLLayer> &layer,
                                                             const std::shared_ptr<KPLDoc> &model)
{
    const auto layers = model ? model->layerManager() : nullptr;
    const qint64 index = layers && layer ? layers->indexOfLayer(layer.get()) : -1;
    // Both -1, used above for a missing manager or layer, and NotFound mean that there is no such
    // layer.
    if (index < 0 || index == platform::Range::NotFound)
        return nullptr;
    return documentLayerWithLayerAtIndex(index, model);
}

std::shared_ptr<KPLLayer> KPLDocumentLayer::layer() const
{
    std::lock_guard guard(m_lock);
    return m_layer;
}

void KPLDocumentLayer::setLayer(const std::shared_ptr<KPLLayer> &layer)
{
    std::lock_guard guard(m_lock);
    m_layer = layer;
}

QList<KPLPageContainerLayerRepresentationPtr> KPLDocumentLayer::masterPageContainerLayers() const
{
    std::lock_guard guard(m_lock);
    return m_master;
}

void KPLDocumentLayer::setMasterPageContainerLayers(
    const QList<KPLPageContainerLayerRepresentationPtr> &layers)
{
    std::lock_guard guard(m_lock);
    m_master = layers;
}

QList<KPLPageContainerLayerRepresentationPtr> KPLDocumentLayer::layoutPageContainerLayers() const
{
    std::lock_guard guard(m_lock);
    return m_layout;
}

void KPLDocumentLayer::setLayoutPageContainerLayers(
    const QList<KPLPageContainerLayerRepresentationPtr> &layers)
{
    std::lock_guard guard(m_lock);
    m_layout = layers;
}

QList<KPLPageContainerLayerRepresentationPtr> KPLDocumentLayer::coverPageContainerLayers() const
{
    std::lock_guard guard(m_lock);
    return m_cover;
}

void KPLDocumentLayer::setCoverPageContainerLayers(
    const QList<KPLPageContainerLayerRepresentationPtr> &layers, bool hasCover)
{
    // The list and its flag change under one lock. Callers copying from another document layer
    // must pass that layer's flag, because the default would mark a missing cover as present.
    std::lock_guard guard(m_lock);
    m_cover = layers;
    m_hasCover = hasCover;
}

QList<KPLPageContainerLayerRepresentationPtr>
KPLDocumentLayer::allPageContainerLayerRepresentations() const
{
    // One lock covers all three lists, so the result cannot mix states from before and after a
    // setter call. The members are read directly because the getters would lock the same
    // non-recursive mutex again.
    std::lock_guard guard(m_lock);
    return m_master + m_layout + m_cover;
}

platform::ObjectPtr KPLDocumentLayer::commandManager() const
{
    // layer() takes and releases the lock, so the walk to the document runs without holding it. A
    // null at any step, such as a layer that belongs to no layer manager, ends in a null result.
    const auto documentLayer = layer();
    const auto layers = documentLayer ? documentLayer->layerManager() : nullptr;
    const auto model =
        layers ? platform::cachedPointerCast<KPLDoc>(layers->documentModel()) : nullptr;
    platform::ObjectPtr document = model ? model->baseDocument() : nullptr;
    // The document is returned as it is, but only when it is also a VRNCommandManager.
    return platform::cachedCast<VRNCommandManager>(document.get()) ? document : nullptr;
}
