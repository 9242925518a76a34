// Automatic piping: finding, for a content representation that is to be
// chained automatically, the one to chain it to along the page sequence.

#include "KPLPageLayoutManager.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "Runtime/CachedCast.h"

namespace {

using ContentRepresentationMatch = bool (*)(const KPLContentRepresentation &);

// A source takes the new content after its own, so it must be the tail of its pipe: one from the
// middle of a chain is refused even if it has the discharge flag.
bool dischargesAtTheEnd(const KPLContentRepresentation &candidate)
{
    return candidate.hasAutoPipeDischarge() && candidate.isLastInPipe();
}

// The mirror of dischargesAtTheEnd: a destination is entered at its head, so only the first
// representation of a pipe qualifies, and only with the supply flag.
bool isSuppliedAtTheStart(const KPLContentRepresentation &candidate)
{
    return candidate.hasAutoPipeSupply() && candidate.isFirstInPipe();
}

// The order of contentRepresentationsOnPage decides between several matches: the first one wins,
// and the rest are not looked at.
std::shared_ptr<KPLContentRepresentation>
firstCandidateOnPage(const KPLPageContainerLayer &layer, const KPLPageRepresentation &page,
                     const KPLContentRepresentation &representation,
                     ContentRepresentationMatch matches)
{
    // Candidates of the representation's own pipe are passed over. This leaves out the
    // representation itself, and keeps a chain from being joined to its own other end as a loop.
    const auto pipe = representation.contentPipe();
    for (const auto &candidate : KPLPageLayoutManager::contentRepresentationsOnPage(layer, page))
        if (candidate->contentPipe() != pipe && matches(*candidate))
            return candidate;
    return nullptr;
}

// The page itself first, then the pages before it (or after it, forwards)
// on their spreads' containers of the same document layer.
std::shared_ptr<KPLContentRepresentation> searchAlongPages(
    const KPLPageLayoutManager &manager, const KPLContentRepresentation &representation,
    const KPLPageRepresentationPtr &page, const KPLPageContainerPtr &spread,
    const KPLPageContainerLayerPtr &layer, bool forwards, ContentRepresentationMatch matches)
{
    // Without a page, spread or layer there is no starting point, so the result is null, the same
    // as for a search without a match.
    if (!page || !spread || !layer)
        return nullptr;
    // The starting page is searched on the layer handed in; only the other pages need theirs
    // looked up.
    if (auto found = firstCandidateOnPage(*layer, *page, representation, matches))
        return found;
    // Each spread has its own container layer, so the document layer is the key that leads from
    // one spread to the matching layer of another.
    const auto documentLayer = layer->layer();
    // Returns the neighbouring page in the chosen direction and reports the spread holding it
    // through the pointer, which the loop needs to find the layer there.
    const auto step = [&](const KPLPageRepresentation &from,
                          KPLPageContainerRepresentationPtr *spreadOfPage) {
        return forwards ? manager.nextPageRepresentationOfPageRepresentation(from, spreadOfPage)
                        : manager.prevPageRepresentationOfPageRepresentation(from, spreadOfPage);
    };
    KPLPageContainerRepresentationPtr spreadOfPage;
    // Each step starts from the page just visited, so the nearest match wins. Backwards from the
    // third page, the second is searched before the first; the walk ends when step gives null.
    for (auto other = step(*page, &spreadOfPage); other; other = step(*other, &spreadOfPage)) {
        const KPLPageContainerPtr container =
            spreadOfPage ? spreadOfPage->pageContainer() : nullptr;
        const auto layerRepresentation =
            container ? container->containerLayerRepresentationForLayer(documentLayer, nullptr)
                      : nullptr;
        const auto spreadLayer =
            layerRepresentation ? layerRepresentation->pageContainerLayer() : nullptr;
        // A page whose spread lacks this document layer is skipped, but the walk goes on past it
        // to pages further away.
        if (!spreadLayer)
            continue;
        if (auto found = firstCandidateOnPage(*spreadLayer, *other, representation, matches))
            return found;
    }
    return nullptr;
}

} // namespace

// Gathers candidates from two levels: the items of the layer found by the page's rectangle, and
// the content representations inside those items. Items without content add nothing.
QList<std::shared_ptr<KPLContentRepresentation>>
KPLPageLayoutManager::contentRepresentationsOnPage(const KPLPageContainerLayer &layer,
                                                   const KPLPageRepresentation &page)
{
    const platform::Class *masterElement = KPLPageContainerLayer::masterElementClass();
    QList<std::shared_ptr<KPLContentRepresentation>> result;
    // No class is asked for here, since content usually has to be reached through the item that
    // holds it.
    for (const KPLRepresentationPtr &item : layer.subRepresentationsOfClass(
             nullptr, QList<platform::Rect>{page.transformedBounds()}, 0)) {
        // Elements that come from a master are left out together with their content, so automatic
        // chaining does not pick them. Without a master element class nothing is filtered.
        if (masterElement && item->isKindOf(*masterElement))
            continue;
        if (auto content = platform::cachedPointerCast<KPLContentRepresentation>(item))
            result.append(content);
        // The request names the content class, which is what the static cast below relies on. The
        // empty list of rectangles means the page's area is not applied again to nested content.
        for (const KPLRepresentationPtr &nested :
             item->subRepresentationsOfClass(&KPLContentRepresentation::staticClass(), {}, 1))
            result.append(std::static_pointer_cast<KPLContentRepresentation>(nested));
    }
    return result;
}

// Answers for this one page only, without walking to others; the container plays no part in the
// choice.
std::shared_ptr<KPLContentRepresentation> KPLPageLayoutManager::autoPipeSourceOnPageContainer(
    const KPLPageContainer &, const KPLPageContainerLayer &layer, const KPLPageRepresentation &page,
    const KPLContentRepresentation &representation)
{
    return firstCandidateOnPage(layer, page, representation, dischargesAtTheEnd);
}

// The counterpart of autoPipeSourceOnPageContainer, differing only in the test: heads of pipes
// with a supply instead of tails with a discharge.
std::shared_ptr<KPLContentRepresentation> KPLPageLayoutManager::autoPipeDestinationOnPageContainer(
    const KPLPageContainer &, const KPLPageContainerLayer &layer, const KPLPageRepresentation &page,
    const KPLContentRepresentation &representation)
{
    return firstCandidateOnPage(layer, page, representation, isSuppliedAtTheStart);
}

// Looks backwards, as content flows on from an earlier place: null means that neither this page
// nor one before it offers a source.
std::shared_ptr<KPLContentRepresentation>
KPLPageLayoutManager::getAutoPipeSourceForContentRepresentation(
    const KPLContentRepresentation &representation, const KPLPageRepresentationPtr &page,
    const KPLPageContainerPtr &spread, const KPLPageContainerLayerPtr &layer) const
{
    return searchAlongPages(*this, representation, page, spread, layer, false, dischargesAtTheEnd);
}

// Looks forwards with the head-of-pipe test, so the result is the nearest place onwards where the
// content can continue.
std::shared_ptr<KPLContentRepresentation>
KPLPageLayoutManager::getAutoPipeDestinationForContentRepresentation(
    const KPLContentRepresentation &representation, const KPLPageRepresentationPtr &page,
    const KPLPageContainerPtr &spread, const KPLPageContainerLayerPtr &layer) const
{
    return searchAlongPages(*this, representation, page, spread, layer, true, isSuppliedAtTheStart);
}
