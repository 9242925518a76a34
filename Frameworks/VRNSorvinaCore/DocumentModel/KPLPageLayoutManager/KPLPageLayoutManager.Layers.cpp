// The spread layers of every spread of a sequence, kept in step with the
// document's layers.

#include "KPLPageLayoutManager.h"

#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

// The list has one entry for each spread, in sequence order, with nothing filtered out. Entry i
// therefore belongs to spread i, the pairing that insertion and replacement count on.
QList<KPLPageContainerLayerRepresentationPtr>
KPLPageLayoutManager::pageContainerLayerRepresentationsOfLayerIndex(qint64 layerIndex) const
{
    QList<KPLPageContainerLayerRepresentationPtr> layers;
    for (const auto &spread : pageContainerRepresentations())
        layers.append(
            spread->pageContainer()->containerLayerRepresentationForLayerIndex(layerIndex));
    return layers;
}

// Pairs layers and spreads by position, so the list must follow the order of the sequence.
void KPLPageLayoutManager::insertPageContainerLayerRepresentations(
    const QList<KPLPageContainerLayerRepresentationPtr> &layers, qint64 layerIndex)
{
    const auto spreads = pageContainerRepresentations();
    const KPLObjectPtr model = modelRoot();
    // The shorter list sets the end: with three spreads and two layers, the third spread gets no
    // layer.
    for (qsizetype i = 0; i < std::min(spreads.size(), layers.size()); ++i) {
        const auto container = spreads.at(i)->pageContainer();
        container->insertContainerLayerRepresentation(layers.at(i), layerIndex);
        // The containers of a new layer are made before the master spreads
        // hold theirs: each page shows the master's items on the layer once
        // both are in place (the master elements are made anew, never added
        // to those a container already has).
        const auto pages = container->pageLayerContainer();
        const auto inserted = layers.at(i) ? layers.at(i)->pageContainerLayer() : nullptr;
        if (pages && inserted)
            inserted->applyMasterElementsForPageLayerContainer(*pages, model);
    }
}

// Takes the layer at the same index out of every spread, so that the spreads' layer lists keep
// matching each other.
void KPLPageLayoutManager::removePageContainerLayerRepresentationsByLayerIndex(qint64 layerIndex)
{
    for (const auto &spread : pageContainerRepresentations())
        spread->pageContainer()->removeContainerLayerRepresentationByLayerIndex(layerIndex);
}

void KPLPageLayoutManager::replacePageContainerLayerRepresentationsOfLayerAtIndex(
    qint64 layerIndex, const QList<KPLPageContainerLayerRepresentationPtr> &layers)
{
    const auto spreads = pageContainerRepresentations();
    // Unlike insertion, replacement demands equal lengths, and checks before the first spread is
    // changed. The loop counts spreads only: with three spreads and two layers, index 2 would lie
    // past the end of the list.
    PLATFORM_PARAMETER_ASSERT(spreads.size() == layers.size());
    for (qsizetype i = 0; i < spreads.size(); ++i)
        spreads.at(i)->pageContainer()->replaceContainerLayerRepresentationOfLayerAtIndex(
            layerIndex, layers.at(i));
}

// Only builds the layers, each with its own spread's bounds and page layer; putting them into the
// spreads is left to insertPageContainerLayerRepresentations.
QList<KPLPageContainerLayerRepresentationPtr>
KPLPageLayoutManager::createPageContainerLayerRepresentationsForLayer(
    const std::shared_ptr<KPLLayer> &layer) const
{
    const KPLObjectPtr model = modelRoot();
    const auto doc = platform::cachedPointerCast<KPLDoc>(model);
    // Looked up once and shared by all the new layers; it is null when the model root is not a
    // KPLDoc.
    const auto type = doc ? doc->contentTypeForKey(KPLDocumentLayerContentType) : nullptr;
    QList<KPLPageContainerLayerRepresentationPtr> layers;
    for (const auto &spread : pageContainerRepresentations()) {
        const auto container = spread->pageContainer();
        layers.append(KPLPageContainerLayerRepresentation::pageContainerLayerRepresentation(
            KPLPageContainerLayer::containerLayerWithBounds(container->bounds(), layer, type,
                                                            container->pageLayerContainer(), model),
            nullptr));
    }
    return layers;
}

void KPLPageLayoutManager::applyMasterContainer(const KPLPageContainerPtr &master,
                                                const KPLPageRepresentationPtr &page)
{
    // The master is set before the spread renews its elements, so that the renewal sees the new
    // one. If no spread of this sequence holds the page, only the assignment happens.
    page->setMasterPageContainer(master);
    if (const auto spread = pageContainerRepresentationOfPage(*page))
        spread->pageContainer()->updateMasterElements();
}
