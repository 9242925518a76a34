// Re-pairing pages into spreads, splitting spreads, cutting and moving
// pages, new pages and settings of many pages.

#include "KPLPageLayoutManager.h"

#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLRepresentation/KPLPlacementBatch.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The spread that holds the page, inserted in a sequence or not.
KPLPageContainerPtr spreadOfPage(const KPLPageRepresentation &page)
{
    for (const KPLObjectPtr &layer : page.ownersOfKind(KPLPageContainerLayer::staticClass()))
        for (const KPLObjectPtr &layerRepresentation :
             layer->ownersOfKind(KPLPageContainerLayerRepresentation::staticClass()))
            for (const KPLObjectPtr &container :
                 layerRepresentation->ownersOfKind(KPLPageContainer::staticClass()))
                return std::static_pointer_cast<KPLPageContainer>(container);
    return nullptr;
}

platform::Point pointForPageType(const KPLPageRepresentation &page, KPLPageType type)
{
    const double w = page.pageBounds().size.width;
    switch (type) {
    case KPLPageTypeRight:
        return {w / 2, 0};
    case KPLPageTypeLeft:
        return {-w / 2, 0};
    default:
        return {0, 0};
    }
}

// The number of a spread's pages and the first two of them, read where they
// are listed: re-pairing asks for them at every spread.
struct LeadingPages
{
    qsizetype count = 0;
    KPLPageRepresentationPtr first;
    KPLPageRepresentationPtr second;
};

LeadingPages leadingPagesOf(const KPLPageContainer &container)
{
    LeadingPages found;
    const auto layer = container.pageLayerContainer();
    const KPLObjectList *listed = layer ? layer->downlinks() : nullptr;
    if (!listed)
        return found;
    for (const KPLObjectPtr &object : *listed) {
        if (!object || !object->isKindOf(KPLPageRepresentation::staticClass()))
            continue;
        if (found.count == 0)
            found.first = std::static_pointer_cast<KPLPageRepresentation>(object);
        else if (found.count == 1)
            found.second = std::static_pointer_cast<KPLPageRepresentation>(object);
        ++found.count;
    }
    return found;
}

QString typeIdentifierOf(const KPLPageContainerLayerPtr &container)
{
    const auto type = container ? container->contentType() : nullptr;
    return type ? type->typeIdentifier() : QString();
}

} // namespace

// ---- Re-pairing

class KPLPageLayoutManager::RepairingScope
{
public:
    explicit RepairingScope(KPLPageLayoutManager &manager)
        : m_manager(manager), m_exceptions(std::uncaught_exceptions())
    {
        ++m_manager.m_repairingDepth;
    }
    ~RepairingScope() noexcept(false)
    {
        if (--m_manager.m_repairingDepth != 0)
            return;
        if (std::uncaught_exceptions() == m_exceptions) {
            m_manager.renewStaleMasterElements();
            return;
        }
        // Leaving by an exception: the spreads still get their elements,
        // and a second failure does not end the program.
        try {
            m_manager.renewStaleMasterElements();
        } catch (...) {
            m_manager.m_staleMasterElements.clear();
        }
    }
    RepairingScope(const RepairingScope &) = delete;
    RepairingScope &operator=(const RepairingScope &) = delete;

private:
    KPLPageLayoutManager &m_manager;
    int m_exceptions;
};

void KPLPageLayoutManager::masterElementsAreStale(const KPLPageContainerPtr &container)
{
    if (container && !m_staleMasterElements.contains(container))
        m_staleMasterElements.append(container);
}

void KPLPageLayoutManager::masterElementsAreRenewed(const KPLPageContainer *container)
{
    m_staleMasterElements.removeIf(
        [container](const KPLPageContainerPtr &stale) { return stale.get() == container; });
}

void KPLPageLayoutManager::renewStaleMasterElements()
{
    // Renewing may not re-pair, but each one is taken off before it runs.
    while (!m_staleMasterElements.isEmpty())
        m_staleMasterElements.takeFirst()->updateMasterElements();
}

void KPLPageLayoutManager::placePage(const KPLPageContainerRepresentationPtr &spread,
                                     const KPLPageRepresentationPtr &page, KPLPageType type)
{
    // The master elements are made once all the spread's pages stand.
    spread->pageContainer()->shiftPageRepresentation(page, pointForPageType(*page, type), false);
}

void KPLPageLayoutManager::readSpreadsAhead(qint64 index) const
{
    // Re-pairing a spread reads the next one: the one after that is due at
    // the next step, and its objects are asked for a level of links deeper
    // at every step before it.
    constexpr int levels = 10;
    const KPLObjectList *listed = downlinks();
    if (!listed)
        return;
    for (int level = 0; level <= levels; ++level) {
        const qint64 ahead = index + 2 + levels - level;
        if (ahead < listed->size())
            KPLPageContainer::readAhead(listed->at(ahead).get(), level);
    }
}

void KPLPageLayoutManager::reformatPageContainers()
{
    KPLEditingScope bracket(*this);
    RepairingScope repairing(*this);
    // Every page that changes sides moves with what stands on it: the moves
    // are processed together at the end.
    KPLPlacementBatch placements;
    // Re-pairing keeps the pages in their order. Numbers owed by an
    // insertion before it are given on the way, while each spread's pages
    // are at hand, not in a walk of their own through every spread again.
    // A spread may take the first page of the next one: once the next one
    // is owed its numbers, this one is numbered after its re-pairing.
    // Re-pairing adds and removes spreads: the count is read every time.
    qint64 next = 0;
    for (qint64 i = 0; i < count(); ++i) {
        readSpreadsAhead(i);
        reformatPageContainerAtIndex(i);
        const auto spread = pageContainerRepresentationAtIndex(i);
        const auto container = spread ? spread->pageContainer() : nullptr;
        if (!container)
            continue;
        if (m_pageNumbersOwedFrom <= i + 1) {
            next = numberPagesOfSpread(*container, next);
            m_pageNumbersOwedFrom = i + 1;
        } else {
            next += container->numberOfPageRepresentations();
        }
    }
    if (m_pageNumbersOwedFrom >= count())
        pageNumbersGiven();
}

void KPLPageLayoutManager::reformatPageContainers(
    const QList<KPLPageContainerRepresentationPtr> &spreads)
{
    RepairingScope repairing(*this);
    KPLPlacementBatch placements;
    for (const auto &spread : spreads) {
        const qint64 index = indexOfObjectIdenticalTo(spread.get());
        if (index != platform::Range::NotFound)
            reformatPageContainerAtIndex(index);
    }
}

void KPLPageLayoutManager::reformatExcludedPageContainerAtIndex(qint64 index)
{
    const auto container = pageContainerRepresentationAtIndex(index)->pageContainer();
    masterElementsAreRenewed(container.get());
    container->updateMasterElements();
    container->updateContainerBounds();
}

void KPLPageLayoutManager::reformatPageContainerAtIndex(qint64 index)
{
    const auto spread = pageContainerRepresentationAtIndex(index);
    const auto container = spread ? spread->pageContainer() : nullptr;
    if (!container)
        return;
    if (container->excludeFromPageFlow()) {
        reformatExcludedPageContainerAtIndex(index);
        return;
    }
    if (index == 0 && doublePages()) {
        reformatFirstPageContainer();
        return;
    }
    RepairingScope repairing(*this);
    const LeadingPages pages = leadingPagesOf(*container);
    const qsizetype c = pages.count;
    if (c > 0 && doublePages()) {
        if (c > 2)
            splitPageContainerRepresentationAfterPage(spread, pages.second.get());
        placePage(spread, pages.first, KPLPageTypeLeft);
        if (c < 2)
            appendFirstPageOfNextContainerRepresentationAtIndex(index, KPLPageTypeRight);
        else
            placePage(spread, pages.second, KPLPageTypeRight);
    } else if (c > 0) {
        if (c > 1)
            splitPageContainerRepresentationAfterPage(spread, pages.first.get());
        placePage(spread, pages.first, KPLPageTypeSingle);
    }
    if (c > 0) {
        masterElementsAreRenewed(container.get());
        container->updateMasterElements();
    }
    container->updateContainerBounds();
    checkReformattedStructure(spread, false);
}

void KPLPageLayoutManager::reformatFirstPageContainer()
{
    const auto spread = pageContainerRepresentationAtIndex(0);
    const auto container = spread ? spread->pageContainer() : nullptr;
    if (!container || container->excludeFromPageFlow())
        return;
    auto pages = container->pageRepresentations();
    if (pages.isEmpty())
        return;
    RepairingScope repairing(*this);
    if (rightFirstPage()) {
        if (pages.size() > 1)
            insertPageContainerRepresentations(cutPageRepresentations(pages.mid(1), false), 1);
        placePage(spread, pages.at(0), KPLPageTypeRight);
    } else {
        if (pages.size() > 2) {
            insertPageContainerRepresentations(cutPageRepresentations(pages.mid(2), false), 1);
            pages = pages.mid(0, 2);
        }
        placePage(spread, pages.at(0), KPLPageTypeLeft);
        if (pages.size() == 2)
            placePage(spread, pages.at(1), KPLPageTypeRight);
        else if (count() > 1)
            appendFirstPageOfNextContainerRepresentationAtIndex(0, KPLPageTypeRight);
    }
    masterElementsAreRenewed(container.get());
    container->updateMasterElements();
    container->updateContainerBounds();
    checkReformattedStructure(spread, true);
}

void KPLPageLayoutManager::checkReformattedStructure(
    const KPLPageContainerRepresentationPtr &spread, bool missingTypeIsWrong) const
{
    const auto container = spread->pageContainer();
    // The layer types are registered under their own names.
    const auto expected = [](const QString &key) { return key; };
    const auto pageLayer = container->pageLayerRepresentation();
    if (!pageLayer)
        platform::raise(KPLPageStructureErrorException,
                        QStringLiteral("Page layer representation is missing."));
    const auto pages = pageLayer->pageContainerLayer();
    if (!pages)
        platform::raise(KPLPageStructureErrorException, QStringLiteral("Page layer is missing."));
    const QString pageType = typeIdentifierOf(pages);
    if (pageType.isEmpty() && !missingTypeIsWrong)
        platform::raise(KPLPageStructureErrorException,
                        QStringLiteral("Missing page layer content type."));
    if (pageType != expected(KPLPageLayerContentType))
        platform::raise(KPLPageStructureErrorException,
                        QStringLiteral("Wrong page layer content type."));
    const auto guideLayer = container->guideLayerRepresentation();
    if (!guideLayer)
        platform::raise(KPLPageStructureErrorException,
                        QStringLiteral("Guide layer representation is missing."));
    const auto guides = guideLayer->pageContainerLayer();
    if (!guides)
        platform::raise(KPLPageStructureErrorException, QStringLiteral("Guide layer is missing."));
    if (typeIdentifierOf(guides) != expected(KPLGuideLayerContentType))
        platform::raise(KPLPageStructureErrorException,
                        QStringLiteral("Wrong guide layer content type."));
}

void KPLPageLayoutManager::setExcludeFromPageFlowOf(const QList<KPLPageContainerPtr> &containers,
                                                    bool state)
{
    KPLEditingScope bracket(*this);
    for (const auto &container : containers)
        container->setExcludeFromPageFlow(state);
}

void KPLPageLayoutManager::setExcludeFromPageFlowOf(const QList<KPLPageContainerPtr> &containers,
                                                    const QList<bool> &states)
{
    KPLEditingScope bracket(*this);
    for (qsizetype i = 0; i < std::min(containers.size(), states.size()); ++i)
        containers.at(i)->setExcludeFromPageFlow(states.at(i));
}

// ---- Splitting and joining

KPLPageContainerRepresentationPtr KPLPageLayoutManager::splitPageContainerRepresentationAtPageIndex(
    const KPLPageContainerRepresentationPtr &spread, qint64 pageIndex)
{
    if (pageIndex < 0 || pageIndex >= countOfPageRepresentations())
        return nullptr;
    KPLEditingScope bracket(*this);
    auto part = KPLPageContainerRepresentation::pageContainerRepresentationForContainer(
        spread->pageContainer()->splitAtGlobalPageIndex(pageIndex));
    spread->pageContainer()->updateContainerBounds();
    insertPageContainerRepresentation(part, indexOfObjectIdenticalTo(spread.get()) + 1);
    return part;
}

KPLPageContainerRepresentationPtr KPLPageLayoutManager::splitPageContainerRepresentationAfterPage(
    const KPLPageContainerRepresentationPtr &spread, const KPLPageRepresentation *page)
{
    const auto container = spread->pageContainer()->splitAfterPageRepresentation(page);
    if (!container)
        return nullptr;
    KPLEditingScope bracket(*this);
    auto part = KPLPageContainerRepresentation::pageContainerRepresentationForContainer(container);
    spread->pageContainer()->updateContainerBounds();
    insertPageContainerRepresentation(part, indexOfObjectIdenticalTo(spread.get()) + 1);
    return part;
}

void KPLPageLayoutManager::appendFirstPageOfNextContainerRepresentationOf(
    const KPLPageContainerRepresentationPtr &spread, KPLPageType type)
{
    const qint64 index = indexOfObjectIdenticalTo(spread.get());
    if (index != platform::Range::NotFound)
        appendFirstPageOfNextContainerRepresentationAtIndex(index, type);
}

void KPLPageLayoutManager::appendFirstPageOfNextContainerRepresentationAtIndex(qint64 index,
                                                                               KPLPageType type)
{
    if (index + 1 >= count())
        return;
    const auto spread = pageContainerRepresentationAtIndex(index);
    const auto next = pageContainerRepresentationAtIndex(index + 1);
    const auto nextContainer = next->pageContainer();
    const auto page = nextContainer->firstPageRepresentation();
    if (!page)
        return;
    RepairingScope repairing(*this);
    spread->pageContainer()->takePageRepresentation(page, *nextContainer,
                                                    pointForPageType(*page, type), false);
    masterElementsAreStale(nextContainer);
    masterElementsAreStale(spread->pageContainer());
    if (nextContainer->numberOfPageRepresentations() == 0)
        removePageContainerRepresentationsAtIndexes(platform::IndexSet(index + 1));
}

// ---- Cutting and moving

QList<KPLPageContainerRepresentationPtr>
KPLPageLayoutManager::cutPageRepresentations(const QList<KPLPageRepresentationPtr> &pages,
                                             bool updatePageIndices)
{
    QList<KPLPageContainerRepresentationPtr> result;
    QSet<const KPLPageRepresentation *> cut;
    for (const auto &page : pages)
        if (page && pageContainerRepresentationOfPage(*page))
            cut.insert(page.get());
    // A sequence keeps at least one page.
    if (cut.isEmpty() || cut.size() >= countOfPageRepresentations())
        return result;
    KPLEditingScope bracket(*this);
    ensureGlobalPageIndices();
    // Whole spreads are recognised by their pages, not by indexes: removing
    // a spread renumbers the pages after it.
    // The pages after the first cut change their numbers: they are owed
    // from its spread on, also inside a page transaction, where the next
    // re-pairing pass gives only the numbers owed.
    qint64 firstChanged = NoPageNumbersOwed;
    for (const auto &page : sortedPageRepresentations(pages)) {
        const auto spread = pageContainerRepresentationOfPage(*page);
        if (!spread || !cut.contains(page.get()))
            continue;
        firstChanged = std::min(firstChanged, indexOfObjectIdenticalTo(spread.get()));
        const auto container = spread->pageContainer();
        const auto spreadPages = container->pageRepresentations();
        const bool whole = std::all_of(spreadPages.cbegin(), spreadPages.cend(),
                                       [&](const auto &p) { return cut.contains(p.get()); });
        if (whole) {
            result.append(spread);
            removeObjectIdenticalTo(spread.get());
            continue;
        }
        const auto part = container->pageContainerForPageRepresentation(page, true, 0);
        checkSpreadStructure(part.get());
        container->updateContainerBounds();
        result.append(
            KPLPageContainerRepresentation::pageContainerRepresentationForContainer(part));
    }
    if (firstChanged != NoPageNumbersOwed)
        pageNumbersOwedFrom(firstChanged);
    if (updatePageIndices)
        ensureGlobalPageIndices();
    return result;
}

QList<KPLRepresentationPtr> KPLPageLayoutManager::representationsGoingWithPageRepresentations(
    const QList<KPLPageRepresentationPtr> &pages) const
{
    // Spreads in the order of their first given page, each with the rects
    // of its given pages.
    QList<KPLPageContainerPtr> spreads;
    QHash<const KPLPageContainer *, QList<platform::Rect>> rects;
    QHash<const KPLPageContainer *, QSet<const KPLPageRepresentation *>> given;
    for (const auto &page : pages) {
        const auto spread = page ? spreadOfPage(*page) : nullptr;
        if (!spread || given[spread.get()].contains(page.get()))
            continue;
        if (!rects.contains(spread.get()))
            spreads.append(spread);
        given[spread.get()].insert(page.get());
        rects[spread.get()].append(page->transformedBounds());
    }
    const platform::Class *master = KPLPageContainerLayer::masterElementClass();
    QList<KPLRepresentationPtr> result;
    for (const auto &spread : spreads) {
        const bool whole =
            given.value(spread.get()).size() >= spread->numberOfPageRepresentations();
        for (const auto &layerRepresentation :
             spread->containerLayerRepresentationsOfDocumentLayers()) {
            const auto layer = layerRepresentation->pageContainerLayer();
            if (!layer)
                continue;
            const QList<KPLRepresentationPtr> items =
                whole ? layer->subRepresentations()
                      : layer->subRepresentationsOfClass(nullptr, rects.value(spread.get()), 0);
            for (const KPLRepresentationPtr &item : items)
                if (!master || !item->isKindOf(*master))
                    result.append(item);
        }
    }
    return result;
}

platform::IndexSet
KPLPageLayoutManager::movePageRepresentations(const QList<KPLPageRepresentationPtr> &pages,
                                              qint64 pageIndex)
{
    KPLEditingScope bracket(*this);
    ensureGlobalPageIndices();
    const auto sorted = sortedPageRepresentations(pages);
    const platform::IndexSet before = globalPageIndexesForPageRepresentations(sorted);
    const qint64 below =
        before.countOfIndexesInRange(platform::Range{0, std::max<qint64>(pageIndex, 0)});
    const auto spreads = cutPageRepresentations(sorted, false);
    if (spreads.isEmpty())
        return {};
    insertPageContainerRepresentationsAtPageIndex(spreads, pageIndex - below);
    return before;
}

platform::IndexSet
KPLPageLayoutManager::movePageRepresentations(const QList<KPLPageRepresentationPtr> &pages,
                                              const platform::IndexSet &pageIndexes)
{
    KPLEditingScope bracket(*this);
    ensureGlobalPageIndices();
    const auto sorted = sortedPageRepresentations(pages);
    const platform::IndexSet before = globalPageIndexesForPageRepresentations(sorted);
    const auto spreads = cutPageRepresentations(sorted, false);
    if (spreads.isEmpty())
        return {};
    ensureGlobalPageIndices();
    QList<qint64> destinations;
    pageIndexes.enumerateIndexes([&](qint64 index, bool &) { destinations.append(index); });
    const auto destinationOfRank = [&](qsizetype rank) {
        return rank < destinations.size() ? destinations.at(rank) : countOfPageRepresentations();
    };
    qsizetype rank = 0;
    for (const auto &spread : spreads) {
        // A spread cut whole goes back whole only to consecutive places;
        // otherwise each of its pages goes on its own.
        QList<KPLPageContainerRepresentationPtr> parts{spread};
        const qsizetype pageCount = spread->pageContainer()->numberOfPageRepresentations();
        bool consecutive = true;
        for (qsizetype i = 1; i < pageCount; ++i)
            consecutive = consecutive && destinationOfRank(rank + i) == destinationOfRank(rank) + i;
        while (!consecutive && parts.last()->pageContainer()->numberOfPageRepresentations() > 1) {
            const auto container = parts.last()->pageContainer();
            const auto rest =
                container->splitAfterPageRepresentation(container->firstPageRepresentation().get());
            container->updateContainerBounds();
            parts.append(
                KPLPageContainerRepresentation::pageContainerRepresentationForContainer(rest));
        }
        for (const auto &part : parts) {
            const qsizetype partPages = part->pageContainer()->numberOfPageRepresentations();
            insertPageContainerRepresentationAtPageIndex(part, destinationOfRank(rank));
            rank += partPages;
        }
    }
    return before;
}

// ---- New pages and layouts

QList<KPLPageContainerRepresentationPtr> KPLPageLayoutManager::createNewPages(
    quint64 count, const std::shared_ptr<KPLPageFormat> &format, const KPLPageContainerPtr &master,
    const platform::Range &templateRange, quint64 layoutFlags, const KPLPageBorderInsets &insets,
    quint64 columnCount, double columnBarWidth)
{
    QList<KPLPageRepresentationPtr> templates;
    if (templateRange.length > 0)
        templates = pageRepresentationsForGlobalPageIndexRange(templateRange);
    QList<KPLPageContainerRepresentationPtr> result;
    const bool doubles = doublePages();
    for (quint64 p = 0; p < count;) {
        const quint64 pages = doubles && p != count - 1 ? 2 : 1;
        auto container = KPLPageContainer::pageContainerWithPageCount(
            pages, format, doubles, doubles ? KPLPageTypeLeft : KPLPageTypeSingle, master,
            noPageFlow(), modelRoot(), insets, columnCount, columnBarWidth);
        auto spread =
            KPLPageContainerRepresentation::pageContainerRepresentationForContainer(container);
        if (!templates.isEmpty())
            transferLayoutOfPageRepresentations(templates, qint64(p),
                                                container->pageRepresentations(), layoutFlags);
        else if (master)
            applyMasterContainer(master, container->pageRepresentations());
        result.append(spread);
        p += pages;
    }
    return result;
}

void KPLPageLayoutManager::transferLayoutOfPageRepresentations(
    const QList<KPLPageRepresentationPtr> &templates, qint64 startIndex,
    const QList<KPLPageRepresentationPtr> &pages, quint64 layoutFlags)
{
    if (templates.isEmpty())
        return;
    qint64 s = startIndex;
    for (const auto &page : pages) {
        if (s >= templates.size())
            s = 0;
        const auto &pattern = templates.at(s);
        const auto destination = spreadOfPage(*page);
        const auto source = spreadOfPage(*pattern);
        if (destination && source) {
            const auto part =
                source->pageContainerForPageRepresentation(pattern, false, layoutFlags);
            if (const auto copied = part->lastPageRepresentation())
                part->shiftPageRepresentation(copied, page->transformPoint({0, 0}));
            // Only the layers' items join the destination, not the copied page.
            part->setPageLayerRepresentation(nullptr);
            destination->mergeWithPageContainer(*part);
            page->setMasterPageContainer(pattern->masterPageContainer());
            destination->updateMasterElements();
        }
        ++s;
    }
}

void KPLPageLayoutManager::applyMasterContainer(const KPLPageContainerPtr &master,
                                                const QList<KPLPageRepresentationPtr> &pages)
{
    for (const auto &page : pages)
        applyMasterContainer(master, page);
}

// ---- Settings of many pages

QList<KPLPageContainerRepresentationPtr> KPLPageLayoutManager::pageContainerRepresentationsForPages(
    const QList<KPLPageRepresentationPtr> &pages) const
{
    QList<KPLPageContainerRepresentationPtr> spreads;
    for (const auto &page : pages)
        if (auto spread = pageContainerRepresentationOfPage(*page);
            spread && !spreads.contains(spread))
            spreads.append(spread);
    return spreads;
}

void KPLPageLayoutManager::pageFormatsOfPageRepresentationsDidChange(
    const QList<KPLPageRepresentationPtr> &pages)
{
    reformatPageContainers(pageContainerRepresentationsForPages(pages));
}

void KPLPageLayoutManager::setPageFormat(const std::shared_ptr<KPLPageFormat> &format,
                                         const QList<KPLPageRepresentationPtr> &pages)
{
    setPageFormats(QList<std::shared_ptr<KPLPageFormat>>(pages.size(), format), pages);
}

void KPLPageLayoutManager::setPageFormats(const QList<std::shared_ptr<KPLPageFormat>> &formats,
                                          const QList<KPLPageRepresentationPtr> &pages)
{
    KPLEditingScope bracket(*this);
    addEditFlag(KPLPageLayoutEditPageFormats, KPLPageLayoutManager::staticClass());
    // Only spreads whose pages changed their size are paired and laid out
    // again: a format of the same size moves nothing.
    QList<KPLPageRepresentationPtr> resized;
    for (qsizetype i = 0; i < std::min(formats.size(), pages.size()); ++i) {
        const KPLPageRepresentationPtr &page = pages.at(i);
        const platform::Rect before = page->pageBounds();
        page->setPageFormat(formats.at(i));
        if (page->pageBounds() != before)
            resized.append(page);
    }
    pageFormatsOfPageRepresentationsDidChange(resized);
}

void KPLPageLayoutManager::setBorderInsets(const KPLPageBorderInsets &insets,
                                           const QList<KPLPageRepresentationPtr> &pages)
{
    KPLEditingScope bracket(*this);
    for (const auto &page : pages)
        page->setBorderInsets(insets);
}

void KPLPageLayoutManager::setBorderInsets(const QList<KPLPageBorderInsets> &insets,
                                           const QList<KPLPageRepresentationPtr> &pages)
{
    KPLEditingScope bracket(*this);
    for (qsizetype i = 0; i < std::min(insets.size(), pages.size()); ++i)
        pages.at(i)->setBorderInsets(insets.at(i));
}

void KPLPageLayoutManager::setColumnCount(quint64 count,
                                          const QList<KPLPageRepresentationPtr> &pages)
{
    KPLEditingScope bracket(*this);
    for (const auto &page : pages)
        page->setColumnCount(count);
}

void KPLPageLayoutManager::setColumnCounts(const QList<quint64> &counts,
                                           const QList<KPLPageRepresentationPtr> &pages)
{
    KPLEditingScope bracket(*this);
    for (qsizetype i = 0; i < std::min(counts.size(), pages.size()); ++i)
        pages.at(i)->setColumnCount(counts.at(i));
}

void KPLPageLayoutManager::setColumnBarWidth(double width,
                                             const QList<KPLPageRepresentationPtr> &pages)
{
    KPLEditingScope bracket(*this);
    for (const auto &page : pages)
        page->setColumnBarWidth(width);
}

void KPLPageLayoutManager::setColumnBarWidths(const QList<double> &widths,
                                              const QList<KPLPageRepresentationPtr> &pages)
{
    KPLEditingScope bracket(*this);
    for (qsizetype i = 0; i < std::min(widths.size(), pages.size()); ++i)
        pages.at(i)->setColumnBarWidth(widths.at(i));
}

// ---- Structure states

namespace {

// Restoring a structure asks of every list of every spread whether an object
// stands in it and where: most of them hold a few items, which are searched
// through, as a table would cost more to build than all the searches. Longer
// lists (the spreads of a sequence) are put in a table.
constexpr qsizetype searchedThrough = 16;

// The identities of objects at one moment.
class IdentitySet
{
public:
    explicit IdentitySet(const KPLObjectList &objects)
    {
        for (const KPLObjectPtr &object : objects)
            m_listed.append(object.get());
        if (m_listed.size() > searchedThrough)
            for (const KPLObject *object : m_listed)
                m_table.insert(object);
    }
    bool contains(const KPLObject *object) const
    {
        if (m_listed.size() > searchedThrough)
            return m_table.contains(object);
        return std::find(m_listed.cbegin(), m_listed.cend(), object) != m_listed.cend();
    }

private:
    QVarLengthArray<const KPLObject *, searchedThrough> m_listed;
    QSet<const KPLObject *> m_table;
};

// Where each object of a list stands, kept up to date by the caller.
class Positions
{
public:
    explicit Positions(const KPLObject &owner)
    {
        for (qint64 i = 0; i < owner.count(); ++i)
            insert(owner.objectAtIndex(i).get(), i);
    }
    qint64 value(const KPLObject *object, qint64 otherwise) const
    {
        if (!m_table.isEmpty())
            return m_table.value(object, otherwise);
        for (const auto &[listed, at] : m_listed)
            if (listed == object)
                return at;
        return otherwise;
    }
    void insert(const KPLObject *object, qint64 at)
    {
        if (m_table.isEmpty()) {
            for (auto &[listed, position] : m_listed) {
                if (listed == object) {
                    position = at;
                    return;
                }
            }
            if (m_listed.size() < searchedThrough) {
                m_listed.append({object, at});
                return;
            }
            for (const auto &[listed, position] : m_listed)
                m_table.insert(listed, position);
        }
        m_table.insert(object, at);
    }

private:
    QVarLengthArray<std::pair<const KPLObject *, qint64>, searchedThrough> m_listed;
    QHash<const KPLObject *, qint64> m_table;
};

// Calls `f` with each layer of the spread (a pointer it may keep), the
// document layers as the spread lists them, then the guide layer and the page
// layer last, as containerLayerRepresentations() and pageLayerRepresentation()
// give them. The spread's list is read in place: no list of the layers is
// made for each spread, nor a shared count taken for every object tested.
template <typename F> void forEachLayerOfSpread(const KPLPageContainer &container, F &&f)
{
    if (const KPLObjectList *listed = container.downlinks()) {
        const platform::Class &layerClass = KPLPageContainerLayerRepresentation::staticClass();
        for (const KPLObjectPtr &object : *listed)
            if (object && object->isKindOf(layerClass))
                f(KPLPageContainerLayerRepresentationPtr(
                    object, static_cast<KPLPageContainerLayerRepresentation *>(object.get())));
    }
    if (KPLPageContainerLayerRepresentationPtr guides = container.guideLayerRepresentation())
        f(std::move(guides));
    if (KPLPageContainerLayerRepresentationPtr pages = container.pageLayerRepresentation())
        f(std::move(pages));
}

// The casts of a walk over every item of a sequence, answered from tables of
// its own: a cast answered from the thread's tables looks the thread's
// storage up first, which cost as much again as the answer, four or five
// times for every item.
struct ItemCasts
{
    platform::CastCache<KPLRepresentation, KPLObject> representation;
    platform::CastCache<KPLShapeRepresentation, KPLRepresentation> frame;
    platform::CastCache<const KPLMasterFrameRepresentation, const KPLShapeRepresentation> master;
    platform::CastCache<KPLContentRepresentation, KPLObject> content;
};

// The frame's content representation, as contentRepresentation() answers it,
// found through the walk's casts.
KPLRepresentationPtr contentRepresentationOf(const KPLShapeRepresentation &frame, ItemCasts &casts)
{
    const KPLObjectList *listed = frame.downlinks();
    if (!listed)
        return nullptr;
    const KPLObjectPtr *found = nullptr;
    KPLContentRepresentation *content = nullptr;
    for (const KPLObjectPtr &object : *listed) {
        auto *representation = casts.content(object.get());
        if (!representation)
            continue;
        // More than one is a structure error, which the frame reports.
        if (found)
            return frame.contentRepresentation();
        found = &object;
        content = representation;
    }
    return found ? KPLRepresentationPtr(*found, content) : nullptr;
}

// Puts the owner's list in the order of the objects (all of which it holds)
// by exchanges: nothing leaves it on the way.
void orderList(KPLObject &owner, const KPLObjectList &objects)
{
    Positions at(owner);
    for (qint64 i = 0; i < objects.size() && i < owner.count(); ++i) {
        const KPLObject *object = objects.at(i).get();
        const qint64 j = at.value(object, i);
        if (j == i)
            continue;
        const KPLObjectPtr displaced = owner.objectAtIndex(i);
        owner.exchangeObjectAtIndex(i, j);
        at.insert(object, i);
        at.insert(displaced.get(), j);
    }
}

// Whether the owner lists the objects, in their order: read in place, without
// a copy of the list that takes and gives back a shared count.
bool listStandsAs(const KPLObject &owner, const KPLObjectList &objects)
{
    const KPLObjectList *listed = owner.downlinks();
    return listed ? *listed == objects : objects.isEmpty();
}

// Whether an owner is one of those whose lists a state keeps. The owners are
// asked for in the order the sequence walks its spreads, which is the order
// the state keeps their lists in: each is looked for from the one found last
// on, and through all the lists only when it is not there (a list of a spread
// the state does not know). Once the lists searched through add up to a few
// times as many as there are, a table answers.
template <typename List> class KnownOwners
{
public:
    explicit KnownOwners(const std::vector<List> &lists) : m_lists(lists) {}
    bool contains(const KPLObject *owner)
    {
        if (m_tabled)
            return m_table.contains(owner);
        const size_t count = m_lists.size();
        for (size_t k = 0; k < count; ++k) {
            size_t i = m_next + k;
            if (i >= count)
                i -= count;
            if (m_lists[i].owner.get() == owner) {
                m_next = i + 1;
                m_searched += k + 1;
                return true;
            }
        }
        m_searched += count;
        if (m_searched > 4 * count + size_t(searchedThrough)) {
            for (const List &list : m_lists)
                m_table.insert(list.owner.get());
            m_tabled = true;
        }
        return false;
    }

private:
    const std::vector<List> &m_lists;
    size_t m_next = 0;
    size_t m_searched = 0;
    bool m_tabled = false;
    QSet<const KPLObject *> m_table;
};

// Whether an object stands in one of the lists of a state, asked of the
// objects of a few owners' lists: those objects (as they are listed when it
// is made) are looked for in the state's lists once. An object that joined
// one of those lists since is looked for in a table of every object the state
// lists, made when first needed.
template <typename List> class PlacedAmong
{
public:
    PlacedAmong(const std::vector<List> &lists, const std::vector<const KPLObjectPtr *> &owners)
        : m_lists(lists), m_asked(listedBy(owners))
    {
        for (const List &list : lists)
            for (const KPLObjectPtr &object : list.objects)
                if (m_asked.contains(object.get()))
                    m_placed.insert(object.get());
    }
    bool contains(const KPLObject *object)
    {
        if (m_placed.contains(object))
            return true;
        if (m_asked.contains(object))
            return false;
        if (!m_all) {
            m_all.emplace();
            for (const List &list : m_lists)
                for (const KPLObjectPtr &object : list.objects)
                    m_all->insert(object.get());
        }
        return m_all->contains(object);
    }

private:
    static KPLObjectList listedBy(const std::vector<const KPLObjectPtr *> &owners)
    {
        KPLObjectList listed;
        for (const KPLObjectPtr *owner : owners)
            if (const KPLObjectList *objects = (*owner)->downlinks())
                listed.append(*objects);
        return listed;
    }

    const std::vector<List> &m_lists;
    const IdentitySet m_asked;
    QSet<const KPLObject *> m_placed;
    std::optional<QSet<const KPLObject *>> m_all;
};

} // namespace

void KPLPageLayoutManager::restoreRegistries(const KPLPageStructureState &state,
                                             const KPLPageStructureState &current)
{
    QSet<const KPLObject *> wanted;
    QSet<const KPLObject *> registered;
    for (const auto &entry : state.m_registries) {
        wanted.insert(entry.registry.get());
        for (const KPLObjectList *list : {&entry.flowAround, &entry.flowable})
            for (const KPLObjectPtr &frame : *list)
                registered.insert(frame.get());
    }
    // Registries the state does not know give up the frames it registers.
    for (const auto &entry : current.m_registries) {
        if (wanted.contains(entry.registry.get()))
            continue;
        auto *registry = static_cast<KPLContentFlowRegistry *>(entry.registry.get());
        for (const KPLObjectList *list : {&entry.flowAround, &entry.flowable})
            for (const KPLObjectPtr &frame : *list)
                if (registered.contains(frame.get()))
                    registry->unregisterFrameRepresentation(
                        static_cast<const KPLShapeRepresentation *>(frame.get()));
    }
    for (const auto &entry : state.m_registries) {
        auto *registry = static_cast<KPLContentFlowRegistry *>(entry.registry.get());
        const auto around = registry->framesToFlowAround();
        const auto flowable = registry->framesWithFlowableContent();
        if (!around || !flowable)
            continue;
        const IdentitySet wantedAround(entry.flowAround);
        const IdentitySet wantedFlowable(entry.flowable);
        for (const KPLObjectPtr &frame : around->objects())
            if (!wantedAround.contains(frame.get()))
                registry->unregisterFlowAroundFrameRepresentation(
                    static_cast<const KPLShapeRepresentation *>(frame.get()));
        for (const KPLObjectPtr &frame : flowable->objects())
            if (!wantedFlowable.contains(frame.get()))
                registry->unregisterFlowableContentFrameRepresentation(
                    static_cast<const KPLShapeRepresentation *>(frame.get()));
        for (const KPLObjectPtr &frame : entry.flowAround)
            registry->registerFlowAroundFrameRepresentation(
                std::static_pointer_cast<KPLShapeRepresentation>(frame));
        for (const KPLObjectPtr &frame : entry.flowable)
            registry->registerFlowableContentFrameRepresentation(
                std::static_pointer_cast<KPLShapeRepresentation>(frame));
        orderList(*around, entry.flowAround);
        orderList(*flowable, entry.flowable);
    }
}

bool KPLPageLayoutManager::standsInPageStructureState(const KPLPageStructureState &state) const
{
    if (state.isEmpty() || !listStandsAs(*this, state.m_lists.front().objects))
        return false;
    // The state keeps the lists of its spreads in their order, and the
    // sequence lists those very spreads in that order: each page layer's list
    // is looked for from the one found last on, not from the front (which
    // went through the thousand lists of five hundred spreads for every
    // spread), and from the front only when it is not there. An owner's list
    // is kept once, or else each time as read at the same moment: whichever
    // is found answers the same.
    const auto &lists = state.m_lists;
    auto from = lists.cbegin();
    for (const auto &spread : pageContainerRepresentations()) {
        const auto container = spread->pageContainer();
        const auto pages = container ? container->pageLayerContainer() : nullptr;
        if (!pages)
            return false;
        const auto ownedByPages = [&pages](const KPLPageStructureState::List &list) {
            return list.owner == pages;
        };
        auto found = std::find_if(from, lists.cend(), ownedByPages);
        if (found == lists.cend()) {
            found = std::find_if(lists.cbegin(), from, ownedByPages);
            if (found == from)
                return false;
        }
        if (!listStandsAs(*pages, found->objects))
            return false;
        from = std::next(found);
    }
    return true;
}

namespace {

// How many entries the last structure state of a sequence held. A page
// command keeps one before and one after its first do, of nearly the same
// size: the second is given room for as many entries as the first held, so
// that its lists of thousands of entries are not copied again and again as
// they grow.
struct StructureSizes
{
    const void *manager = nullptr;
    qsizetype lists = 0;
    qsizetype registries = 0;
    qsizetype bounds = 0;
    qsizetype placements = 0;
    qsizetype shownPages = 0;
};

StructureSizes &lastStructureSizes()
{
    thread_local StructureSizes sizes;
    return sizes;
}

} // namespace

KPLPageStructureState KPLPageLayoutManager::pageStructureState() const
{
    KPLPageStructureState state;
    StructureSizes &last = lastStructureSizes();
    if (last.manager == this) {
        state.m_lists.reserve(size_t(last.lists));
        state.m_registries.reserve(size_t(last.registries));
        state.m_bounds.reserve(size_t(last.bounds));
        state.m_placements.reserve(size_t(last.placements));
        state.m_shownPages.reserve(size_t(last.shownPages));
    }
    const auto listOf = [&state](const KPLObjectPtr &owner) {
        if (owner)
            state.m_lists.push_back({owner, owner->objects()});
    };
    // Takes the pointer it keeps: a caller done with its own hands it over,
    // and the entry holds it without another shared count. The placement is
    // read where it stands; only one that is more than a translation is
    // copied.
    const auto place = [&state](KPLRepresentationPtr representation) {
        if (!representation)
            return;
        const VRNTransformPrefix &prefix = *representation->transformPrefix();
        if (const auto plain = KPLPlacementBatch::plainTranslationOf(prefix))
            state.m_placements.push_back({std::move(representation), nullptr, *plain});
        else
            state.m_placements.push_back({std::move(representation), prefix.copy(), {}});
    };
    const auto bound = [&state](const std::shared_ptr<KPLContent> &content) {
        if (content)
            state.m_bounds.push_back({content, content->bounds()});
    };
    // Some sixteen kilobytes of tables: not on the stack.
    const auto casts = std::make_unique<ItemCasts>();
    listOf(std::const_pointer_cast<KPLObject>(
        std::static_pointer_cast<const KPLObject>(shared_from_this())));
    for (const auto &spread : pageContainerRepresentations()) {
        place(spread);
        const auto container = spread->pageContainer();
        if (!container)
            continue;
        bound(container);
        listOf(container);
        if (const auto registry = container->contentFlowRegistry()) {
            const auto around = registry->framesToFlowAround();
            const auto flowable = registry->framesWithFlowableContent();
            state.m_registries.push_back({registry, around ? around->objects() : KPLObjectList(),
                                          flowable ? flowable->objects() : KPLObjectList()});
        }
        forEachLayerOfSpread(
            *container, [&](KPLPageContainerLayerRepresentationPtr layerRepresentation) {
                const auto layer = layerRepresentation->pageContainerLayer();
                place(std::move(layerRepresentation));
                if (!layer)
                    return;
                bound(layer);
                listOf(layer);
                // The items are read from the list just kept, not copied again
                // (read as const: the list shares its data with the layer's).
                // Each item is held once, by its entry: it is cast and read
                // through the list's pointer.
                for (const KPLObjectPtr &object : std::as_const(state.m_lists.back().objects)) {
                    auto *item = casts->representation(object.get());
                    if (!item)
                        continue;
                    // A master frame carries the master's shift in its content;
                    // master frames are frames, and only frames are asked
                    // whether they are one.
                    const auto *frame = casts->frame(item);
                    const auto *master = frame ? casts->master(frame) : nullptr;
                    if (master)
                        state.m_shownPages.push_back(
                            {KPLRepresentationPtr(object, item), master->pageRepresentation()});
                    place(KPLRepresentationPtr(object, item));
                    if (frame)
                        place(contentRepresentationOf(*frame, *casts));
                }
            });
    }
    last = {this,
            qsizetype(state.m_lists.size()),
            qsizetype(state.m_registries.size()),
            qsizetype(state.m_bounds.size()),
            qsizetype(state.m_placements.size()),
            qsizetype(state.m_shownPages.size())};
    return state;
}

void KPLPageLayoutManager::restorePageStructureState(const KPLPageStructureState &state)
{
    if (state.isEmpty())
        return;
    KPLEditingScope bracket(*this);
    // Pages that change sides and what stands on them only move: they are
    // moved back as re-pairing moved them, an edit that keeps no copy of the
    // old placement and leaves the outlines of frames as they are. The
    // placement is the very one kept, to the last bit. The moves and the
    // changes of the lists are processed together when the structure stands.
    KPLPlacementBatch placements;
    // The lists and registries as they are: those the state does not know
    // give up what it places elsewhere. Placements and bounds are not
    // needed for that.
    KPLPageStructureState current;
    const auto listOf = [&current](const KPLObjectPtr &owner) {
        if (owner)
            current.m_lists.push_back({owner, owner->objects()});
    };
    listOf(std::const_pointer_cast<KPLObject>(
        std::static_pointer_cast<const KPLObject>(shared_from_this())));
    for (const auto &spread : pageContainerRepresentations()) {
        const auto container = spread->pageContainer();
        if (!container)
            continue;
        listOf(container);
        if (const auto registry = container->contentFlowRegistry()) {
            const auto around = registry->framesToFlowAround();
            const auto flowable = registry->framesWithFlowableContent();
            current.m_registries.push_back({registry, around ? around->objects() : KPLObjectList(),
                                            flowable ? flowable->objects() : KPLObjectList()});
        }
        forEachLayerOfSpread(
            *container, [&](const KPLPageContainerLayerRepresentationPtr &layerRepresentation) {
                if (const auto layer = layerRepresentation->pageContainerLayer())
                    listOf(layer);
            });
    }

    // A list that stands as kept (most lists of a spread that keeps its
    // pages) is passed over: nothing joins or leaves it and its order holds.
    // It is asked at every step, as what the lists announce may change any.
    const auto standsAsKept = [](const KPLPageStructureState::List &list) {
        return listStandsAs(*list.owner, list.objects);
    };

    // Every object joins the lists it is missing from...
    for (const auto &list : state.m_lists) {
        if (standsAsKept(list))
            continue;
        const KPLObjectList *listed = list.owner->downlinks();
        const IdentitySet present(listed ? *listed : KPLObjectList());
        for (const KPLObjectPtr &object : list.objects)
            if (!present.contains(object.get()))
                list.owner->insertObject(object, list.owner->count());
    }
    // ...before any leaves one, the sequence's own list last.
    const auto removeFrom = [](const KPLObjectPtr &owner, const auto &leaves) {
        for (qint64 i = owner->count() - 1; i >= 0; --i)
            if (leaves(owner->objectAtIndex(i).get()))
                owner->removeObjectAtIndex(i);
    };
    // Only the few objects of the lists the state does not know (those of a
    // spread that came or went) are looked for among all it places: no table
    // of every owner and every object it keeps is made.
    KnownOwners known(state.m_lists);
    std::vector<const KPLObjectPtr *> unknown;
    for (const auto &list : current.m_lists)
        if (!known.contains(list.owner.get()))
            unknown.push_back(&list.owner);
    if (!unknown.empty()) {
        PlacedAmong placed(state.m_lists, unknown);
        for (const KPLObjectPtr *owner : unknown)
            removeFrom(*owner, [&](const KPLObject *o) { return placed.contains(o); });
    }
    for (qsizetype n = qsizetype(state.m_lists.size()) - 1; n >= 0; --n) {
        const auto &list = state.m_lists.at(size_t(n));
        if (standsAsKept(list))
            continue;
        const IdentitySet kept(list.objects);
        removeFrom(list.owner, [&](const KPLObject *o) { return !kept.contains(o); });
    }
    // Each list takes its order by exchanges: nothing leaves it on the way.
    for (const auto &list : state.m_lists)
        if (!standsAsKept(list))
            orderList(*list.owner, list.objects);
    restoreRegistries(state, current);
    for (const auto &entry : state.m_bounds)
        if (entry.content->bounds() != entry.bounds)
            entry.content->KPLContent::setBounds(entry.bounds);
    for (const auto &entry : state.m_placements) {
        if (entry.prefix)
            placements.place(*entry.representation, *entry.prefix);
        else
            placements.placeAt(*entry.representation, entry.translation);
    }
    for (const auto &entry : state.m_shownPages) {
        auto *master = static_cast<KPLMasterFrameRepresentation *>(entry.element.get());
        master->setPageRepresentation(std::static_pointer_cast<KPLPageRepresentation>(entry.page));
    }
    pageNumbersOwedFrom(0);
    ensureGlobalPageIndices();
}
