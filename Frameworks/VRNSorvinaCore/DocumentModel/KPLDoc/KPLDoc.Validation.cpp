#include "KPLDoc.h"

#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"

#include "Runtime/CachedCast.h"

#include <unordered_set>
#include <vector>

namespace {

struct PageSequence
{
    KPLPageLayoutManagerPtr manager;
    const char *name;
};

QString spreadName(const KPLPageContainer &spread)
{
    return spread.name().isEmpty() ? QStringLiteral("(unnamed)")
                                   : QStringLiteral("\u201C%1\u201D").arg(spread.name());
}

QString layerCount(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 layer") : QStringLiteral("%1 layers").arg(count);
}

// Whether the container holds anything but the master frames it is given.
bool holdsItems(const KPLPageContainerLayer &container)
{
    for (const KPLObjectPtr &object : container.objects())
        if (!platform::cachedCast<KPLMasterFrameRepresentation>(object.get()))
            return true;
    return false;
}

// The spread's document layer containers against the document's layers:
// container i belongs to layer i, one container per layer.
QString layerContainerFault(const KPLPageContainer &spread, qint64 spreadIndex,
                            const char *sequence, const QList<KPLLayerPtr> &layers)
{
    const QList<KPLPageContainerLayerRepresentationPtr> containers =
        spread.containerLayerRepresentationsOfDocumentLayers();
    const QString where = QStringLiteral("Spread %1 of the %2 pages")
                              .arg(spreadIndex + 1)
                              .arg(QLatin1String(sequence));
    for (qsizetype i = 0; i < containers.size(); ++i) {
        const KPLPageContainerLayerPtr container = containers.at(i)->pageContainerLayer();
        if (i >= layers.size())
            return QStringLiteral("%1 %2 layer index %3, which does not exist: the document "
                                  "has %4.")
                .arg(where, container && holdsItems(*container)
                                ? QStringLiteral("holds items on")
                                : QStringLiteral("has a container for"))
                .arg(i)
                .arg(layerCount(layers.size()));
        if (!container || container->layer() != layers.at(i))
            return QStringLiteral("%1 keeps layer index %2 for another layer than the "
                                  "document\u2019s layer %3 (\u201C%4\u201D).")
                .arg(where)
                .arg(i)
                .arg(i)
                .arg(layers.at(i)->name());
    }
    if (containers.size() < layers.size())
        return QStringLiteral("%1 has no container for layer index %2 (the document has %3).")
            .arg(where)
            .arg(containers.size())
            .arg(layerCount(layers.size()));
    return {};
}

} // namespace

void KPLDoc::finishDecodingWithCoder(VRNKeyedUnarchiver &coder)
{
    // A model read from a failed archive is still checked: the check cuts
    // the master links that could keep it alive.
    const QString fault = validatePageStructure();
    if (!fault.isEmpty())
        coder.failWithReason(fault);
}

QString KPLDoc::validatePageStructure()
{
    const auto masters = platform::cachedPointerCast<KPLPageLayoutManager>(masterPageManager());
    const PageSequence sequences[] = {
        {masters, "master"},
        {platform::cachedPointerCast<KPLPageLayoutManager>(layoutPageManager()), "layout"},
        {platform::cachedPointerCast<KPLPageLayoutManager>(coverPageManager()), "cover"},
    };

    // Masters. Every spread that serves as a master (the master sequence's,
    // and whatever spread a page names) is visited once; a page on one of
    // them must not name a master. Following those links too finds every
    // such page that the model reaches, including pages of cycles.
    std::unordered_set<const KPLPageContainer *> visited;
    std::vector<KPLPageContainerPtr> pending;
    const auto serveAsMaster = [&](const KPLPageContainerPtr &spread) {
        if (spread && visited.insert(spread.get()).second)
            pending.push_back(spread);
    };
    for (const PageSequence &sequence : sequences) {
        if (!sequence.manager)
            continue;
        for (const KPLPageContainerRepresentationPtr &spread :
             sequence.manager->pageContainerRepresentations()) {
            const KPLPageContainerPtr container = spread->pageContainer();
            if (!container)
                continue;
            if (sequence.manager == masters)
                serveAsMaster(container);
            else
                for (const KPLPageRepresentationPtr &page : container->pageRepresentations())
                    serveAsMaster(page->masterPageContainer());
        }
    }
    QString fault;
    std::vector<KPLPageRepresentationPtr> offending;
    while (!pending.empty()) {
        const KPLPageContainerPtr master = std::move(pending.back());
        pending.pop_back();
        const QList<KPLPageRepresentationPtr> pages = master->pageRepresentations();
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const KPLPageContainerPtr named = pages.at(i)->masterPageContainer();
            if (!named)
                continue;
            if (fault.isEmpty())
                fault = named == master
                            ? QStringLiteral("A master page names a master of its own: page %1 "
                                             "of the master %2 is based on its own spread.")
                                  .arg(i + 1)
                                  .arg(spreadName(*master))
                            : QStringLiteral("A master page names a master of its own: page %1 "
                                             "of the master %2 is based on the master %3.")
                                  .arg(i + 1)
                                  .arg(spreadName(*master), spreadName(*named));
            offending.push_back(pages.at(i));
            serveAsMaster(named);
        }
    }
    // The model is rejected: cut what could make a cycle.
    for (const KPLPageRepresentationPtr &page : offending)
        page->setMasterPageContainer(nullptr);
    if (!fault.isEmpty())
        return fault;

    // Layers: one index names one layer in every spread of every sequence
    // (the layout pages first: they hold most of what a user placed).
    const auto layerList = layerManager();
    const QList<KPLLayerPtr> layers = layerList ? layerList->layers() : QList<KPLLayerPtr>();
    for (const PageSequence &sequence : {sequences[1], sequences[0], sequences[2]}) {
        if (!sequence.manager)
            continue;
        const QList<KPLPageContainerRepresentationPtr> spreads =
            sequence.manager->pageContainerRepresentations();
        for (qsizetype s = 0; s < spreads.size(); ++s) {
            if (const KPLPageContainerPtr spread = spreads.at(s)->pageContainer()) {
                fault = layerContainerFault(*spread, s, sequence.name, layers);
                if (!fault.isEmpty())
                    return fault;
            }
        }
    }
    return {};
}
