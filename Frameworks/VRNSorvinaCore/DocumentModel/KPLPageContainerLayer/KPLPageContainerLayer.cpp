#include "KPLPageContainerLayer.h"

#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Categories/ObjectCopying.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QSet>
#include <atomic>

PLATFORM_DEFINE_CLASS(KPLPageContainerLayer, [](platform::Class &c) { c.setVersion(1); })

const QString KPLPageContainerLayerLinkLayer = QStringLiteral("KPLPageContainerLayerLinkLayer");

namespace {

[[maybe_unused]] const bool containerLayersRegisteredForDocuments = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLPageContainerLayer::staticClass());
    KPLRepresentation::addPageContainerStopClass(KPLPageContainerLayer::staticClass());
    return true;
}();

KPLPageContainerLayer::MasterElementFactory &masterElementFactory()
{
    static KPLPageContainerLayer::MasterElementFactory factory;
    return factory;
}

KPLPageContainerLayer::MasterElementMatcher &masterElementMatcher()
{
    static KPLPageContainerLayer::MasterElementMatcher matcher;
    return matcher;
}

KPLPageContainerLayer::MasterElementAdapter &masterElementAdapter()
{
    static KPLPageContainerLayer::MasterElementAdapter adapter;
    return adapter;
}

KPLPageContainerLayer::MasterElementHandOver &masterElementHandOver()
{
    static KPLPageContainerLayer::MasterElementHandOver handOver;
    return handOver;
}

bool isKindOfNamedClass(const KPLObject &object, const QString &name)
{
    const platform::Class *cls = platform::Class::named(name);
    return cls && object.isKindOf(*cls);
}

} // namespace

KPLPageContainerLayerPtr KPLPageContainerLayer::containerLayerWithBounds(
    const platform::Rect &bounds, const std::shared_ptr<KPLLayer> &layer,
    const std::shared_ptr<KPLContentType> &type, const KPLPageContainerLayerPtr &pageLayerContainer,
    const KPLObjectPtr &documentModel)
{
    auto container = platform::create<KPLPageContainerLayer>();
    container->initWithBounds(bounds, type);
    if (layer)
        container->setLayer(layer);
    if (pageLayerContainer)
        container->applyMasterElementsForPageLayerContainer(*pageLayerContainer, documentModel);
    return container;
}

std::shared_ptr<KPLLayer> KPLPageContainerLayer::layer() const
{
    return platform::cachedPointerCast<KPLLayer>(
        linkedObjectForKey(KPLPageContainerLayerLinkLayer));
}

void KPLPageContainerLayer::setLayer(const std::shared_ptr<KPLLayer> &newLayer)
{
    const std::shared_ptr<KPLLayer> old = layer();
    if (old == newLayer)
        return;
    if (newLayer)
        overlinkObjectForKey(KPLPageContainerLayerLinkLayer, newLayer);
    else
        unlinkObjectForKey(KPLPageContainerLayerLinkLayer);
    relay<KPLPageContainerLayerChangeReceiver>([&](KPLPageContainerLayerChangeReceiver &r) {
        r.kplPageContainerLayerLayerChanged(this, old, newLayer);
    });
}

// ---- Master elements

void KPLPageContainerLayer::setMasterElementFactory(MasterElementFactory factory)
{
    masterElementFactory() = std::move(factory);
}

const platform::Class *KPLPageContainerLayer::masterElementClass()
{
    // Asked for every spread re-paired and every page moved. Classes stay
    // registered once they are: the class found is kept; until then (the
    // library that has it not loaded) it is looked up again.
    static std::atomic<const platform::Class *> found{nullptr};
    if (const platform::Class *cls = found.load(std::memory_order_acquire))
        return cls;
    const platform::Class *cls =
        platform::Class::named(QStringLiteral("KPLMasterFrameRepresentation"));
    if (cls)
        found.store(cls, std::memory_order_release);
    return cls;
}

void KPLPageContainerLayer::removeMasterElements()
{
    if (const platform::Class *cls = masterElementClass())
        removeSubRepresentationsOfKind(cls);
}

void KPLPageContainerLayer::setMasterElementMatcher(MasterElementMatcher matcher)
{
    masterElementMatcher() = std::move(matcher);
}

void KPLPageContainerLayer::setMasterElementAdapter(MasterElementAdapter adapter)
{
    masterElementAdapter() = std::move(adapter);
}

void KPLPageContainerLayer::setMasterElementHandOver(MasterElementHandOver handOver)
{
    masterElementHandOver() = std::move(handOver);
}

void KPLPageContainerLayer::applyMasterElementsForPageLayerContainer(
    const KPLPageContainerLayer &pageLayerContainer, const KPLObjectPtr &documentModel)
{
    if (!masterElementFactory()) {
        removeMasterElements();
        return;
    }
    applyMasterElementsForMasterPages(masterPagesOf(pageLayerContainer), pageLayerContainer,
                                      documentModel);
}

KPLPageContainerLayer::MasterPages
KPLPageContainerLayer::masterPagesOf(const KPLPageContainerLayer &pageLayerContainer)
{
    MasterPages pages;
    const KPLObjectList *listed = pageLayerContainer.downlinks();
    if (!listed)
        return pages;
    // The pages of a spread mostly share their master: its single pages are
    // counted once for a run of pages with the same master.
    const KPLPageContainer *lastMaster = nullptr;
    qint64 lastMasterSinglePages = 0;
    for (const KPLObjectPtr &object : *listed) {
        auto page = object ? platform::cachedPointerCast<KPLPageRepresentation>(object) : nullptr;
        auto master = page ? page->masterPageContainer() : nullptr;
        if (!master)
            continue;
        if (master.get() != lastMaster) {
            lastMaster = master.get();
            lastMasterSinglePages = master->numberOfPagesOfType(KPLPageTypeSingle);
        }
        const platform::Rect bounds = page->pathBounds();
        pages.append({std::move(page), std::move(master), lastMasterSinglePages, bounds});
    }
    return pages;
}

void KPLPageContainerLayer::applyMasterElementsForMasterPages(
    const MasterPages &pages, const KPLPageContainerLayer &pageLayerContainer,
    const KPLObjectPtr &documentModel)
{
    const MasterElementFactory &factory = masterElementFactory();
    if (!factory) {
        removeMasterElements();
        return;
    }
    WantedMasterElements wanted;
    // The layer and its type are this layer's own: read once, not per page.
    const std::shared_ptr<KPLLayer> ownLayer = layer();
    const std::shared_ptr<KPLContentType> ownType = contentType();
    // The master's layer is looked up once for a run of pages with the same
    // master (nothing changes the masters while the pages are read).
    const KPLPageContainer *lastMaster = nullptr;
    KPLPageContainerLayerPtr lastMasterLayer;
    for (const MasterPage &page : pages) {
        if (page.master.get() != lastMaster) {
            const auto masterLayerRepresentation =
                page.master->containerLayerRepresentationForLayer(ownLayer, ownType);
            lastMasterLayer = masterLayerRepresentation
                                  ? masterLayerRepresentation->pageContainerLayer()
                                  : nullptr;
            lastMaster = page.master.get();
        }
        if (lastMasterLayer)
            wanted.append({&page, lastMasterLayer});
    }
    const auto pageLayer = std::const_pointer_cast<KPLPageContainerLayer>(
        std::static_pointer_cast<const KPLPageContainerLayer>(
            pageLayerContainer.shared_from_this()));
    // Re-pairing spreads and changing page formats ask again and again for
    // elements that are mostly right already: only those that are not are
    // made again, in their places.
    if (renewMasterElementsInPlace(wanted, pageLayer, documentModel))
        return;
    removeMasterElements();
    for (const WantedMasterElement &item : wanted)
        if (KPLRepresentationPtr element = factory(item.masterLayer, item.page->master,
                                                   item.page->page, pageLayer, documentModel))
            insertSubRepresentation(element, 0, &KPLRepresentation::staticClass());
}

bool KPLPageContainerLayer::renewMasterElementsInPlace(const WantedMasterElements &wanted,
                                                       const KPLPageContainerLayerPtr &pageLayer,
                                                       const KPLObjectPtr &documentModel)
{
    const MasterElementFactory &factory = masterElementFactory();
    const MasterElementMatcher &matcher = masterElementMatcher();
    const MasterElementAdapter &adapter = masterElementAdapter();
    const MasterElementHandOver &handOver = masterElementHandOver();
    const platform::Class *cls = masterElementClass();
    if (!factory || !matcher || !cls)
        return false;
    // Made one after the other at the front, the elements stand first and
    // in the reverse order of their pages; no other stands further back.
    // Anything but items in the list is left to the remake.
    // A spread holds a few: the working lists stay on the stack, as this
    // runs for every layer of every spread that is re-paired.
    QVarLengthArray<KPLRepresentationPtr, 8> existing;
    bool behind = true;
    if (const KPLObjectList *listed = downlinks()) {
        for (const KPLObjectPtr &object : *listed) {
            auto *representation =
                object ? platform::cachedCast<KPLRepresentation>(object.get()) : nullptr;
            if (!representation)
                return false;
            const bool isElement = representation->isKindOf(*cls);
            if (behind && isElement)
                existing.append(KPLRepresentationPtr(object, representation));
            else if (isElement)
                return false;
            else
                behind = false;
        }
    }
    // Re-pairing hands pages from spread to spread while the elements stay
    // where they stand: a spread keeps its left and right elements, and a
    // page that comes to a side shows itself through the element standing
    // there, of the same master, which is neither moved nor refitted. So an
    // element is first looked for (where it stands, then among the others)
    // that is right for the page as it stands: made for it, or standing at
    // its place for another page and handed over to it. Only then does a
    // page that changed its format or side keep an element made for it,
    // given the new outline and shift, and only a page left without one
    // gets a new one: making it costs many times more.
    QVarLengthArray<bool, 8> taken(existing.size(), false);
    // An element is handed over only when it shows another page, and is
    // made for the page only when it shows that page: the hand-over is asked
    // first, as re-pairing hands over nearly every element it asks about.
    const auto standsFor = [&](qsizetype j, const WantedMasterElement &item) {
        KPLRepresentation &element = *existing.at(j);
        return (handOver && handOver(element, item.masterLayer, item.page->masterSinglePages,
                                     item.page->page, item.page->pageBounds, documentModel)) ||
               matcher(element, item.masterLayer, item.page->master, item.page->page,
                       documentModel);
    };
    const auto adapts = [&](qsizetype j, const WantedMasterElement &item) {
        return adapter && adapter(*existing.at(j), item.masterLayer, item.page->master,
                                  item.page->page, documentModel);
    };
    const auto find = [&](qsizetype position, const WantedMasterElement &item,
                          const auto &accepts) -> qsizetype {
        if (position < existing.size() && !taken.at(position) && accepts(position, item))
            return position;
        for (qsizetype j = 0; j < existing.size(); ++j)
            if (j != position && !taken.at(j) && accepts(j, item))
                return j;
        return -1;
    };
    QVarLengthArray<KPLRepresentationPtr, 8> target(wanted.size());
    QVarLengthArray<bool, 8> made(wanted.size(), false);
    for (qsizetype position = 0; position < wanted.size(); ++position) {
        const WantedMasterElement &item = wanted.at(wanted.size() - 1 - position);
        qsizetype found = find(position, item, standsFor);
        if (found < 0)
            found = find(position, item, adapts);
        if (found >= 0) {
            taken[found] = true;
            target[position] = existing.at(found);
            continue;
        }
        // Without an element the ones behind would move up: made all again.
        target[position] =
            factory(item.masterLayer, item.page->master, item.page->page, pageLayer, documentModel);
        if (!target.at(position))
            return false;
        made[position] = true;
    }
    // The elements no page wants leave; the others take their places at
    // the back by exchanges, the new ones put in between.
    for (qsizetype j = existing.size() - 1; j >= 0; --j)
        if (!taken.at(j))
            removeObjectAtIndex(j);
    for (qint64 position = 0; position < wanted.size(); ++position) {
        const KPLRepresentationPtr &element = target.at(position);
        // Read where it stands, without taking a count of the entry.
        const KPLObjectList *listed = downlinks();
        if (listed && position < listed->size() && listed->at(position).get() == element.get())
            continue;
        if (made.at(position))
            insertObject(element, position);
        else
            exchangeObjectAtIndex(position, indexOfObjectIdenticalTo(element.get()));
    }
    return true;
}

// ---- Copying and merging

QList<KPLRepresentationPtr>
KPLPageContainerLayer::getCopyOfSubRepresentationsInRects(const QList<platform::Rect> &rects,
                                                          quint64 layoutFlags)
{
    QList<KPLRepresentationPtr> sources;
    QList<KPLRepresentationPtr> copies;
    QSet<const KPLRepresentation *> seen;
    const platform::Class *masterClass = masterElementClass();
    for (const KPLRepresentationPtr &item : subRepresentationsOfClass(nullptr, rects, 0)) {
        QORCopySpec spec = 3;
        if (layoutFlags & 1) {
            if (!platform::cachedCast<KPLShapeRepresentation>(item.get()) ||
                (masterClass && item->isKindOf(*masterClass)))
                continue;
            if (isKindOfNamedClass(*item, QStringLiteral("KPLFrameRepresentation"))) {
                const auto shape = std::static_pointer_cast<KPLShapeRepresentation>(item);
                const auto type = shape->contentType();
                const bool group =
                    type && type->typeIdentifier() == QStringLiteral("KPLGroupContentType");
                spec = group ? 3 : 5;
            }
        }
        auto copy = platform::cachedPointerCast<KPLRepresentation>(
            QORFoundation::copyWithCopySpec(item, spec));
        if (!copy)
            continue;
        if (seen.contains(copy.get()))
            platform::raise(
                QStringLiteral("doublette representation!"),
                QStringLiteral("Representation has been found twice on layer. Strange."));
        seen.insert(copy.get());
        sources.append(item);
        copies.append(copy);
    }
    // Pipes between copied frames are carried over by the content pipes when
    // they join this class; links to frames outside the copied set are not.
    return copies;
}

void KPLPageContainerLayer::mergeWithPageContainerLayer(KPLPageContainerLayer &other)
{
    const QList<KPLRepresentationPtr> items = other.subRepresentations();
    if (items.isEmpty())
        return;
    other.removeSubRepresentationsOfArray(items);
    insertSubRepresentationsFromArray(items, 0, &KPLShapeRepresentation::staticClass());
}

KPLPageContainerLayerPtr KPLPageContainerLayer::pageContainerLayerOfObject(const KPLObject &object)
{
    if (auto self = platform::cachedCast<const KPLPageContainerLayer>(&object))
        return std::const_pointer_cast<KPLPageContainerLayer>(
            std::static_pointer_cast<const KPLPageContainerLayer>(self->shared_from_this()));
    QList<const platform::Class *> stops{&KPLPageRepresentation::staticClass(),
                                         &KPLPageContainerLayerRepresentation::staticClass(),
                                         &KPLList::staticClass()};
    if (const platform::Class *master = masterElementClass())
        stops.append(master);
    const QList<KPLStructurePath> paths =
        object.structurePathsWithObjectsOfKind(KPLPageContainerLayer::staticClass(), stops);
    if (paths.isEmpty())
        return nullptr;
    if (paths.size() > 1)
        platform::raise(QStringLiteral("document structure error"),
                        QStringLiteral("+pageContainerLayerOfObject: %1 is shared within a page "
                                       "container!")
                            .arg(object.description()));
    const KPLStructurePath &path = paths.first();
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (auto container = platform::cachedPointerCast<KPLPageContainerLayer>(path.at(i)))
            return container;
    return nullptr;
}

QString KPLPageContainerLayer::recursiveDescription() const
{
    QString text = description();
    for (const KPLRepresentationPtr &item : subRepresentations())
        text += QStringLiteral("\n %1 \n").arg(item->description());
    return text;
}

// ---- Relays

void KPLPageContainerLayer::kplPageRepresentationMasterContainerChanged(
    KPLObject *page, const platform::ObjectPtr &old, const platform::ObjectPtr &master)
{
    relay<KPLPageChangeReceiver>([&](KPLPageChangeReceiver &r) {
        r.kplPageRepresentationMasterContainerChanged(page, old, master);
    });
}

void KPLPageContainerLayer::kplPageRepresentationMasterLayerInserted(KPLObject *page,
                                                                     KPLObject *layerRepresentation,
                                                                     qint64 index)
{
    relay<KPLPageChangeReceiver>([&](KPLPageChangeReceiver &r) {
        r.kplPageRepresentationMasterLayerInserted(page, layerRepresentation, index);
    });
}

void KPLPageContainerLayer::kplPageRepresentationMasterLayerRemoved(KPLObject *page,
                                                                    KPLObject *layerRepresentation)
{
    relay<KPLPageChangeReceiver>([&](KPLPageChangeReceiver &r) {
        r.kplPageRepresentationMasterLayerRemoved(page, layerRepresentation);
    });
}

void KPLPageContainerLayer::kplPageRepresentationBorderShapeChanged(
    KPLObject *page, const platform::ObjectPtr &old, const platform::ObjectPtr &shape)
{
    relay<KPLPageChangeReceiver>([&](KPLPageChangeReceiver &r) {
        r.kplPageRepresentationBorderShapeChanged(page, old, shape);
    });
}

void KPLPageContainerLayer::kplPageRepresentationColumnsShapeChanged(KPLObject *page)
{
    relay<KPLPageChangeReceiver>(
        [&](KPLPageChangeReceiver &r) { r.kplPageRepresentationColumnsShapeChanged(page); });
}

void KPLPageContainerLayer::kplLayerFlagChanged(KPLObject *layer, quint64 mask, bool oldState,
                                                bool newState)
{
    relay<KPLLayerChangeReceiver>(
        [&](KPLLayerChangeReceiver &r) { r.kplLayerFlagChanged(layer, mask, oldState, newState); });
}

void KPLPageContainerLayer::kplLayerColorLabelChanged(KPLObject *layer, quint64 from, quint64 to)
{
    relay<KPLLayerChangeReceiver>(
        [&](KPLLayerChangeReceiver &r) { r.kplLayerColorLabelChanged(layer, from, to); });
}

void KPLPageContainerLayer::kplLayerBlendModeChanged(KPLObject *layer, platform::BlendMode from,
                                                     platform::BlendMode to)
{
    relay<KPLLayerChangeReceiver>(
        [&](KPLLayerChangeReceiver &r) { r.kplLayerBlendModeChanged(layer, from, to); });
}
