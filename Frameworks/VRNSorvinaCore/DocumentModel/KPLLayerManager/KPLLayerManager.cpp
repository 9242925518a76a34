/*
 * Keeps a document's ordered layers in the inherited object list and tracks the selected one by
 * its index. The editing methods bracket each list change with willChange and didChange for the
 * key "layers"; those that insert or remove layers also move the selection inside that bracket, so
 * whoever is told afterwards reads a list and an index that agree. clampSelection is the shared
 * guard for the index: the setter, the removals, decoding and copying run it once the list has its
 * final length.
 */
#include "KPLLayerManager.h"

#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "VRNSorvinaCore.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(KPLLayerManager, [](platform::Class &c) { c.setVersion(1); })

namespace {

// SelectedLayerKey is an archive key, so changing it would lose the selection of stored documents.
// LayersKey is only announced to observers; nothing is archived under it here.
const QString SelectedLayerKey = QStringLiteral("SelectedLayer");
const QString LayersKey = QStringLiteral("layers");

// Document archives may make layer managers (layers are lists, allowed as
// such).
[[maybe_unused]] const bool registered = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLLayerManager::staticClass());
    return true;
}();

} // namespace

platform::Color KPLLayerManager::nonLabeledColor()
{
    // The colour of a control knob: taken once.
    static const platform::Color color = platform::Color::calibratedGray(0.55);
    return color;
}

void KPLLayerManager::init()
{
    Super::init();
    addDefaultLayer();
}

void KPLLayerManager::initForDocument(const KPLObjectPtr &document)
{
    Super::initForDocument(document);
    // Only an empty list gets the default layer, so a manager that already has layers at this
    // point does not gain another.
    if (count() == 0)
        addDefaultLayer();
}

void KPLLayerManager::addDefaultLayer()
{
    auto layer = platform::create<KPLLayer>();
    layer->setName(VRNSorvinaCore::localizedString(QStringLiteral("LayerDefaultName"),
                                                   QStringLiteral("KPLLayerManager")));
    // addLayer already selects the new layer. In an empty list that is index 0 too, the value set
    // next.
    addLayer(layer);
    m_selectedLayerIndex = 0;
}

QList<KPLLayerPtr> KPLLayerManager::layers() const
{
    QList<KPLLayerPtr> layers;
    // Objects that are not layers are skipped, so a position in the result equals the list index
    // only while the list holds nothing but layers. initWithCoder enforces that for decoded lists.
    for (const KPLObjectPtr &object : objects())
        if (auto layer = platform::cachedPointerCast<KPLLayer>(object))
            layers.append(layer);
    return layers;
}

KPLLayerPtr KPLLayerManager::layerAtIndex(qint64 index) const
{
    return platform::cachedPointerCast<KPLLayer>(objectAtIndex(index));
}

QList<KPLLayerPtr> KPLLayerManager::layersAtIndexes(const platform::IndexSet &indexes) const
{
    QList<KPLLayerPtr> layers;
    for (const KPLObjectPtr &object : objectsAtIndexes(indexes))
        if (auto layer = platform::cachedPointerCast<KPLLayer>(object))
            layers.append(layer);
    return layers;
}

qint64 KPLLayerManager::indexOfLayer(const KPLLayer *layer) const
{
    const qint64 index = indexOfObjectIdenticalTo(layer);
    // The list has its own marker for absence, which is turned into -1 here so that callers need
    // not know it.
    return index == platform::Range::NotFound ? -1 : index;
}

QStringList KPLLayerManager::arrayOfLayerNames() const
{
    QStringList names;
    for (const KPLLayerPtr &layer : layers())
        names.append(layer->name());
    return names;
}

QList<KPLLayerPtr> KPLLayerManager::editableLayers() const
{
    QList<KPLLayerPtr> editable;
    for (const KPLLayerPtr &layer : layers())
        if (layer->isEditable())
            editable.append(layer);
    return editable;
}

void KPLLayerManager::clampSelection()
{
    const qint64 last = count() - 1;
    // The upper bound is held at 0 for an empty list, because std::clamp is undefined when the
    // upper bound lies below the lower one. With three layers, 5 becomes 2 and -1 becomes 0; with
    // none, any index becomes 0.
    m_selectedLayerIndex = std::clamp<qint64>(m_selectedLayerIndex, 0, std::max<qint64>(last, 0));
}

void KPLLayerManager::setSelectedLayerIndex(qint64 index)
{
    m_selectedLayerIndex = index;
    clampSelection();
}

KPLLayerPtr KPLLayerManager::selectedLayer() const
{
    // An empty list still has the selected index 0, which layerAtIndex would reject as out of
    // range.
    if (count() == 0)
        return nullptr;
    return layerAtIndex(m_selectedLayerIndex);
}

void KPLLayerManager::insertObjectInLayersAtIndex(const KPLLayerPtr &layer, qint64 index)
{
    const platform::IndexSet changed(index);
    willChange(platform::KeyValueChangeKind::Insertion, changed, LayersKey);
    insertObject(layer, index);
    // The inserted layer becomes the selection. No clamp is needed, as the index names the layer
    // just placed.
    m_selectedLayerIndex = index;
    didChange(platform::KeyValueChangeKind::Insertion, changed, LayersKey);
}

void KPLLayerManager::addLayer(const KPLLayerPtr &layer)
{
    insertObjectInLayersAtIndex(layer, count());
}

void KPLLayerManager::insertLayers(const QList<KPLLayerPtr> &layers,
                                   const platform::IndexSet &indexes)
{
    // Without layers there is nothing to announce, and the first index of an empty set could not
    // serve as a selection.
    if (layers.isEmpty())
        return;
    KPLObjectList objects;
    for (const KPLLayerPtr &layer : layers)
        objects.append(layer);
    willChange(platform::KeyValueChangeKind::Insertion, indexes, LayersKey);
    insertObjects(objects, indexes);
    m_selectedLayerIndex = indexes.firstIndex();
    didChange(platform::KeyValueChangeKind::Insertion, indexes, LayersKey);
}

void KPLLayerManager::removeObjectFromLayersAtIndex(qint64 index)
{
    const platform::IndexSet changed(index);
    willChange(platform::KeyValueChangeKind::Removal, changed, LayersKey);
    removeObjectAtIndex(index);
    // With 2 selected, removing 2 selects 1. Removing a selected layer 0 keeps the index at 0,
    // which then names the layer that followed it.
    if (index == m_selectedLayerIndex && index != 0)
        m_selectedLayerIndex = index - 1;
    // An index past the new end would name no layer.
    clampSelection();
    didChange(platform::KeyValueChangeKind::Removal, changed, LayersKey);
}

void KPLLayerManager::removeLayersAtIndexes(const platform::IndexSet &indexes)
{
    if (indexes.count() == 0)
        return;
    willChange(platform::KeyValueChangeKind::Removal, indexes, LayersKey);
    const qint64 first = indexes.firstIndex();
    removeObjectsAtIndexes(indexes);
    // The layer just before the lowest removed index is certain to survive and keeps its index.
    // Removing 2 and 4 while 4 is selected therefore selects 1.
    if (indexes.contains(m_selectedLayerIndex) && first != 0)
        m_selectedLayerIndex = first - 1;
    // An index past the new end would name no layer.
    clampSelection();
    didChange(platform::KeyValueChangeKind::Removal, indexes, LayersKey);
}

void KPLLayerManager::replaceObjectInLayersAtIndex(qint64 index, const KPLLayerPtr &layer)
{
    const platform::IndexSet changed(index);
    willChange(platform::KeyValueChangeKind::Replacement, changed, LayersKey);
    // A replacement leaves the length alone, so the selected index stays valid; if it names this
    // slot, the new layer is now the selected one.
    replaceObjectAtIndex(index, layer);
    didChange(platform::KeyValueChangeKind::Replacement, changed, LayersKey);
}

void KPLLayerManager::replaceLayersAtIndexes(const platform::IndexSet &indexes,
                                             const QList<KPLLayerPtr> &layers)
{
    KPLObjectList objects;
    for (const KPLLayerPtr &layer : layers)
        objects.append(layer);
    willChange(platform::KeyValueChangeKind::Replacement, indexes, LayersKey);
    replaceObjectsAtIndexes(indexes, objects);
    didChange(platform::KeyValueChangeKind::Replacement, indexes, LayersKey);
}

void KPLLayerManager::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    Super::encodeWithCoder(coder);
    coder.encodeInt64(m_selectedLayerIndex, SelectedLayerKey);
}

bool KPLLayerManager::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    for (const KPLObjectPtr &object : objects()) {
        // One foreign object fails the whole decoding. Otherwise layers() would skip it and
        // layerAtIndex would return null for it, and the two would disagree about positions.
        if (!platform::cachedPointerCast<KPLLayer>(object)) {
            coder.failWithError(platform::Error::withDescription(
                platform::PlatformErrorDomain, platform::CoderReadCorruptError,
                QStringLiteral("A layer list holds a %1, which is no layer.")
                    .arg(object->className())));
            return false;
        }
    }
    m_selectedLayerIndex = coder.decodeInt64(SelectedLayerKey);
    // The stored index may not fit the list, so it is clamped against the objects that the base
    // class has decoded by now.
    clampSelection();
    return !coder.hasFailed();
}

QORCopySpec KPLLayerManager::copySpec(QORCopySpec spec)
{
    return (spec == 3 || spec == 5) ? 4 : spec;
}

platform::ObjectPtr KPLLayerManager::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                  QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The result may be this very object, which needs no change, and for specs 1 and 4 the index
    // is not carried over here. The clamp covers a copy whose list came out shorter.
    if (result.get() != this && copySpec != 1 && copySpec != 4) {
        auto *copied = static_cast<KPLLayerManager *>(result.get());
        copied->m_selectedLayerIndex = m_selectedLayerIndex;
        copied->clampSelection();
    }
    return result;
}
