/*
 * Presents a document's layers as one list and applies each edit to the layer manager, the page
 * sequences and that list at the same index. Reads and edits first go through setUpDocumentLayers,
 * which builds the list or brings it up to date with the model; only the layer names come straight
 * from the layer manager. insertIntoModel and removeFromModel change the model side, and the
 * public methods change m_documentLayers and announce the "documentLayers" key. The list must be
 * current before the model side is touched, because a refresh afterwards would already contain the
 * edit.
 */
#include "KPLDocumentLayerManager.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include "Commands/VRNModelChangeNotification/VRNModelChangeNotification.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPLDocumentLayerManager, [](platform::Class &c) { c.setVersion(1); })

namespace {

const QString documentLayersKey = QStringLiteral("documentLayers");

// The order master, layout, cover matches the container lists built by the callers, which pair the
// two by position. A null sequence keeps its place for that reason; dropping it would put cover
// containers into the wrong sequence.
QList<KPLPageLayoutManagerPtr> sequencesOf(const KPLDoc &model)
{
    QList<KPLPageLayoutManagerPtr> sequences;
    for (const KPLObjectPtr &manager :
         {model.masterPageManager(), model.layoutPageManager(), model.coverPageManager()})
        sequences.append(platform::cachedPointerCast<KPLPageLayoutManager>(manager));
    return sequences;
}

} // namespace

KPLDocumentLayerManagerPtr
KPLDocumentLayerManager::documentLayerManagerForDocument(const std::shared_ptr<KPLDoc> &model)
{
    auto manager = platform::create<KPLDocumentLayerManager>();
    // The model is held weakly, so this manager does not keep it alive; each method locks the
    // pointer again when it needs the model.
    manager->m_model = model;
    return manager;
}

QString KPLDocumentLayerManager::defaultModelChangeNotificationName() const
{
    return QStringLiteral("KPLDocumentLayerManagerDidChangeNotificationName");
}

QSet<QString> KPLDocumentLayerManager::observableKeyPaths() const
{
    QSet<QString> paths = Super::observableKeyPaths();
    paths.insert(documentLayersKey);
    return paths;
}

void KPLDocumentLayerManager::change(const std::shared_ptr<VRNCommand> &command,
                                     const QStringList &affectedKeyPaths)
{
    // The base class looks for the document through the object's document
    // model, which run-time objects do not carry: the model root this
    // manager serves names the document instead. Without one the
    // announcement falls back to the application, as the base class does.
    const auto model = m_model.lock();
    const platform::ObjectPtr document = model ? model->baseDocument() : nullptr;
    // A null command is not announced at all and ends in the same logged warning as a failed
    // announcement.
    if (!command || !VRNModelChangeNotification::announceChange(shared_from_this(), document,
                                                                command, affectedKeyPaths))
        platform::log(QStringLiteral("Warning: KPLObject Cannot send model change note. No "
                                     "notification center provider found."));
}

void KPLDocumentLayerManager::setUpDocumentLayers() const
{
    if (m_documentLayers) {
        refreshDocumentLayers();
        return;
    }
    const auto model = m_model.lock();
    // A model that has gone ends up here too: refreshDocumentLayers then finds no layer manager,
    // drops the list and calls back into this method.
    PLATFORM_ASSERT(model != nullptr,
                    QStringLiteral("Cannot update document layers. No document model available."));
    const auto layers = model->layerManager();
    PLATFORM_ASSERT(layers != nullptr,
                    QStringLiteral("Cannot update document layers. No layer manager available."));
    QList<KPLDocumentLayerPtr> list;
    list.reserve(layers->countOfLayers());
    for (qint64 i = 0; i < layers->countOfLayers(); ++i)
        if (auto documentLayer = KPLDocumentLayer::documentLayerWithLayerAtIndex(i, model))
            list.append(documentLayer);
    // Stored only once complete, since a set value is what sends later calls to the refresh
    // instead of the build.
    m_documentLayers = list;
}

void KPLDocumentLayerManager::refreshDocumentLayers() const
{
    // Inserting, cutting and moving pages replace spreads, and with them the
    // containers of every layer: each document layer takes the containers
    // the spreads hold now, so that a layer removed or moved later puts back
    // the containers of the spreads it was taken from, not those of spreads
    // that the page structure has left behind.
    const auto model = m_model.lock();
    const auto layers = model ? model->layerManager() : nullptr;
    // The kept list is reusable only if it has as many layers as the layer manager and holds the
    // same layer objects in the same order. A layer inserted, removed or moved directly in the
    // layer manager therefore leads to a rebuild.
    bool same = layers && layers->countOfLayers() == m_documentLayers->size();
    for (qint64 i = 0; same && i < m_documentLayers->size(); ++i)
        same = m_documentLayers->at(i)->layer() == layers->layerAtIndex(i);
    if (!same) {
        // The list has to be cleared first: with a value still set, setUpDocumentLayers would call
        // this method again without end.
        m_documentLayers.reset();
        setUpDocumentLayers();
        return;
    }
    for (qint64 i = 0; i < m_documentLayers->size(); ++i) {
        const auto current = KPLDocumentLayer::documentLayerWithLayerAtIndex(i, model);
        // The existing KPLDocumentLayer objects stay and only their containers are exchanged, so
        // pointers handed out earlier remain members of the list. The flag is passed along so that
        // a document without a cover is not marked as having one.
        const KPLDocumentLayerPtr &kept = m_documentLayers->at(i);
        kept->setMasterPageContainerLayers(current->masterPageContainerLayers());
        kept->setLayoutPageContainerLayers(current->layoutPageContainerLayers());
        kept->setCoverPageContainerLayers(current->coverPageContainerLayers(),
                                          current->hasCoverPageContainerLayers());
    }
}

QList<KPLDocumentLayerPtr> KPLDocumentLayerManager::documentLayers() const
{
    // Each call refreshes the containers, and countOfDocumentLayers comes through here as well, so
    // a loop is better off keeping the returned list than asking again on each pass.
    setUpDocumentLayers();
    return *m_documentLayers;
}

KPLDocumentLayerPtr KPLDocumentLayerManager::objectInDocumentLayersAtIndex(qint64 index) const
{
    setUpDocumentLayers();
    // The index must lie within the list; it is not checked here.
    return m_documentLayers->at(index);
}

QStringList KPLDocumentLayerManager::arrayOfDocumentLayerNames() const
{
    const auto model = m_model.lock();
    const auto layers = model ? model->layerManager() : nullptr;
    return layers ? layers->arrayOfLayerNames() : QStringList();
}

void KPLDocumentLayerManager::insertIntoModel(const KPLDocumentLayer &documentLayer, qint64 index)
{
    const auto model = m_model.lock();
    model->layerManager()->insertLayer(documentLayer.layer(), index);
    const auto sequences = sequencesOf(*model);
    const QList<QList<KPLPageContainerLayerRepresentationPtr>> containers{
        documentLayer.masterPageContainerLayers(), documentLayer.layoutPageContainerLayers(),
        documentLayer.coverPageContainerLayers()};
    // Each sequence receives its own containers at the index the layer manager just used, which
    // keeps the layer order equal everywhere.
    for (qsizetype i = 0; i < sequences.size(); ++i)
        if (sequences.at(i))
            sequences.at(i)->insertPageContainerLayerRepresentations(containers.at(i), index);
}

void KPLDocumentLayerManager::removeFromModel(qint64 index)
{
    const auto model = m_model.lock();
    // Nothing is saved here. A caller that wants to put the layer back must hold its
    // KPLDocumentLayer, which still carries the layer and its containers.
    model->layerManager()->removeLayerAtIndex(index);
    for (const auto &sequence : sequencesOf(*model))
        if (sequence)
            sequence->removePageContainerLayerRepresentationsByLayerIndex(index);
}

void KPLDocumentLayerManager::insertObjectInDocumentLayersAtIndex(const KPLDocumentLayerPtr &layer,
                                                                  qint64 index)
{
    PLATFORM_PARAMETER_ASSERT(layer != nullptr);
    PLATFORM_PARAMETER_ASSERT(index != platform::Range::NotFound);
    // Must come before the model edit. With three layers, the list holds three, the model grows to
    // four and the insertion below makes the list four. Refreshed after the edit, the list would
    // already hold four and the insertion would make it five.
    setUpDocumentLayers();
    insertIntoModel(*layer, index);
    willChangeValueForKey(documentLayersKey);
    m_documentLayers->insert(index, layer);
    didChangeValueForKey(documentLayersKey);
}

void KPLDocumentLayerManager::insertDocumentLayers(const QList<KPLDocumentLayerPtr> &layers,
                                                   const platform::IndexSet &indexes)
{
    PLATFORM_PARAMETER_ASSERT(layers.size() == indexes.count());
    setUpDocumentLayers();
    qsizetype next = 0;
    willChangeValueForKey(documentLayersKey);
    // Each index counts the layers inserted before it, so indexes are positions in the finished
    // list. Inserting X and Y at 1 and 3 into A, B, C gives A, X, B, C and then A, X, B, Y, C.
    indexes.enumerateIndexes([&](qint64 index, bool &) {
        insertIntoModel(*layers.at(next), index);
        m_documentLayers->insert(index, layers.at(next));
        ++next;
    });
    didChangeValueForKey(documentLayersKey);
}

void KPLDocumentLayerManager::removeObjectFromDocumentLayersAtIndex(qint64 index)
{
    // Brings the containers up to date while the layer is still in the model, so that its document
    // layer leaves with those of the current spreads.
    setUpDocumentLayers();
    removeFromModel(index);
    willChangeValueForKey(documentLayersKey);
    m_documentLayers->removeAt(index);
    didChangeValueForKey(documentLayersKey);
}

void KPLDocumentLayerManager::removeDocumentLayersAtIndexes(const platform::IndexSet &indexes)
{
    setUpDocumentLayers();
    QList<qint64> descending;
    // Prepending reverses the ascending enumeration. Removing 0 and 2 from A, B, C, D takes C and
    // then A, leaving B, D; in ascending order the second step would take D instead of C.
    indexes.enumerateIndexes([&](qint64 index, bool &) { descending.prepend(index); });
    willChangeValueForKey(documentLayersKey);
    for (const qint64 index : descending) {
        removeFromModel(index);
        m_documentLayers->removeAt(index);
    }
    didChangeValueForKey(documentLayersKey);
}

void KPLDocumentLayerManager::replaceDocumentLayersAtIndexes(
    const platform::IndexSet &indexes, const QList<KPLDocumentLayerPtr> &layers)
{
    PLATFORM_PARAMETER_ASSERT(layers.size() == indexes.count());
    setUpDocumentLayers();
    const auto model = m_model.lock();
    const auto sequences = sequencesOf(*model);
    qsizetype next = 0;
    // One announcement encloses the whole batch, so observers hear of a single change however many
    // layers are replaced.
    willChangeValueForKey(documentLayersKey);
    indexes.enumerateIndexes([&](qint64 index, bool &) {
        // A replacement shifts no other layer, so the indexes stay valid in any order; next only
        // pairs each index with its layer.
        const KPLDocumentLayerPtr &documentLayer = layers.at(next++);
        model->layerManager()->replaceLayerAtIndex(index, documentLayer->layer());
        const QList<QList<KPLPageContainerLayerRepresentationPtr>> containers{
            documentLayer->masterPageContainerLayers(), documentLayer->layoutPageContainerLayers(),
            documentLayer->coverPageContainerLayers()};
        for (qsizetype i = 0; i < sequences.size(); ++i)
            if (sequences.at(i))
                sequences.at(i)->replacePageContainerLayerRepresentationsOfLayerAtIndex(
                    index, containers.at(i));
        m_documentLayers->replace(index, documentLayer);
    });
    didChangeValueForKey(documentLayersKey);
}
