#include "AppKit/Area/VRNGenericAreaOperator.h"

#include "AppKit/Area/VRNChainEnd.h"
#include "AppKit/Area/VRNCurveLink.h"
#include "AppKit/Area/VRNEdge.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <algorithm>
#include <cmath>

namespace {

void checkFinite(const VRNCurveList &curves)
{
    for (const VRNCurvePtr &c : curves) {
        if (!c->isFinite())
            platform::raise(VRNAreaInternalErrorException,
                            QStringLiteral("curve with coordinates that are not finite"));
    }
}

} // namespace

VRNGenericAreaOperator::VRNGenericAreaOperator() = default;

VRNGenericAreaOperator::~VRNGenericAreaOperator() = default;

void VRNGenericAreaOperator::newRow() {}

qint64 VRNGenericAreaOperator::classifyEdge(const VRNEdge &)
{
    return VRNEdgeTagNone;
}

qint64 VRNGenericAreaOperator::getState() const
{
    return VRNAreaStateOutside;
}

VRNCurveList VRNGenericAreaOperator::calculateWithLeft(const VRNCurveList &left,
                                                       const VRNCurveList &right)
{
    checkFinite(left);
    checkFinite(right);
    std::vector<VRNEdge> edges;
    edges.reserve(left.size() + right.size());
    addEdges(edges, left, VRNCurveTagLeft);
    addEdges(edges, right, VRNCurveTagRight);
    std::vector<VRNEdge *> pointers;
    pointers.reserve(edges.size());
    for (VRNEdge &edge : edges)
        pointers.push_back(&edge);
    return pruneEdges(pointers);
}

void VRNGenericAreaOperator::addEdges(std::vector<VRNEdge> &edges, const VRNCurveList &curves,
                                      qint64 curveTag)
{
    for (const VRNCurvePtr &curve : curves) {
        if (curve->getOrder() > 0)
            edges.emplace_back(curve.get(), curveTag);
    }
}

namespace {

// Edges that coincide over a band form an equivalence group, numbered from 1;
// an edge in no group has this number.
constexpr qint64 NoEquivalenceGroup = 0;

// Every band moves the sweep strictly down, so the sweep ends; this bound on
// the number of bands (quadratic in the edge count, since each pair of edges
// can split a band where they cross, plus a floor for small inputs) guards
// against inputs that would make it crawl through countless tiny bands.
constexpr qint64 BandsPerEdgePair = 4;
constexpr qint64 MinimumBandLimit = 100000;

// One top-to-bottom sweep over a set of edges for an operator. The edges are
// kept sorted by their tops; the active ones, those crossing the current band
// [top, bottom), are the window [m_first, m_end), kept in left-to-right order.
// Links and chain ends live in the stores for the length of the sweep.
class Sweep
{
public:
    Sweep(VRNGenericAreaOperator &areaOperator, std::vector<VRNEdge *> edges)
        : m_operator(areaOperator), m_edges(std::move(edges)),
          m_edgeCount(static_cast<qint64>(m_edges.size()))
    {
        std::stable_sort(m_edges.begin(), m_edges.end(), [](const VRNEdge *a, const VRNEdge *b) {
            return a->compareCurves(*b) < 0;
        });
    }

    VRNCurveList run()
    {
        const qint64 bandLimit = BandsPerEdgePair * m_edgeCount * m_edgeCount + MinimumBandLimit;
        for (qint64 bands = 1; m_first < m_edgeCount; ++bands) {
            if (bands > bandLimit)
                platform::raise(VRNAreaInternalErrorException,
                                QStringLiteral("the area sweep made %1 bands for %2 edges without "
                                               "reaching the bottom")
                                    .arg(bandLimit)
                                    .arg(m_edgeCount));
            if (!beginBand())
                break;
            endBand();
            orderBand();
            classifyBand();
            if (m_operator.getState() != VRNAreaStateOutside)
                reportUnbalancedBand();
            VRNGenericAreaOperator::resolveLinks(m_loops, m_chains, m_links, m_chainStore);
            m_links.clear();
            m_top = m_bottom;
        }
        VRNGenericAreaOperator::finalizeSubCurves(m_loops, m_chains);
        return stitchLoops();
    }

private:
    // Drops the active edges that end at or above the band's top and takes in
    // those that begin there; with no active edge left, the band moves down to
    // the top of the next edge. False when no edge is left.
    bool beginBand()
    {
        qint64 kept = m_end - 1;
        for (qint64 index = m_end - 1; index >= m_first; --index) {
            VRNEdge *edge = m_edges[index];
            if (edge->curve()->getYBot() > m_top) {
                if (kept > index)
                    m_edges[kept] = edge;
                --kept;
            }
        }
        m_first = kept + 1;
        if (m_first >= m_end) {
            if (m_end >= m_edgeCount)
                return false;
            const double nextTop = m_edges[m_end]->curve()->getYTop();
            // A gap between stretches of the outline closes what is open.
            if (nextTop > m_top)
                VRNGenericAreaOperator::finalizeSubCurves(m_loops, m_chains);
            m_top = nextTop;
        }
        while (m_end < m_edgeCount && m_edges[m_end]->curve()->getYTop() <= m_top)
            ++m_end;
        return true;
    }

    // The band ends at the bottom of the leftmost active edge or the top of
    // the next edge to come, whichever is higher; ordering the band may end
    // it higher still, where two edges cross.
    void endBand()
    {
        m_bottom = m_edges[m_first]->curve()->getYBot();
        if (m_end < m_edgeCount) {
            const double nextTop = m_edges[m_end]->curve()->getYTop();
            if (m_bottom > nextTop)
                m_bottom = nextTop;
        }
    }

    // Insertion sort of the active edges from left to right over the band;
    // edges that coincide over it are put in one equivalence group.
    void orderBand()
    {
        qint64 nextGroup = NoEquivalenceGroup + 1;
        for (qint64 index = m_first; index < m_end; ++index) {
            VRNEdge *edge = m_edges[index];
            edge->setEquivalence(NoEquivalenceGroup);
            qint64 slot = index;
            for (; slot > m_first; --slot) {
                VRNEdge *previous = m_edges[slot - 1];
                double band[2] = {m_top, m_bottom};
                const int ordering = edge->compareToEdge(*previous, band);
                m_bottom = band[1];
                if (m_bottom <= m_top)
                    platform::raise(VRNAreaInternalErrorException,
                                    QStringLiteral("ordering two edges ended the band at %1, not "
                                                   "below its top at %2")
                                        .arg(m_bottom)
                                        .arg(m_top));
                if (ordering >= 0) {
                    if (ordering == 0) {
                        qint64 group = previous->equivalence();
                        if (group == NoEquivalenceGroup) {
                            group = nextGroup++;
                            previous->setEquivalence(group);
                        }
                        edge->setEquivalence(group);
                    }
                    break;
                }
                m_edges[slot] = previous;
            }
            m_edges[slot] = edge;
        }
    }

    // Classifies the band's crossings from left to right and makes a link for
    // each one that bounds the result.
    void classifyBand()
    {
        m_operator.newRow();
        for (qint64 index = m_first; index < m_end; ++index) {
            VRNEdge *edge = m_edges[index];
            qint64 tag;
            if (edge->equivalence() != NoEquivalenceGroup)
                edge = classifyGroup(index, tag);
            else
                tag = m_operator.classifyEdge(*edge);
            if (tag != VRNEdgeTagNone) {
                edge->record(m_bottom, tag);
                m_links.push_back(&m_linkStore.emplace_back(edge->curve(), m_top, m_bottom, tag));
            }
        }
    }

    // Classifies the group of coinciding edges starting at index, which is
    // left at the group's last edge. At most one edge of the group bounds
    // the result: the one that bounded it just above, else the one reaching
    // furthest down. Answers that edge and its tag (VRNEdgeTagNone when the
    // group leaves the state as it was).
    VRNEdge *classifyGroup(qint64 &index, qint64 &tag)
    {
        VRNEdge *edge = m_edges[index];
        const qint64 group = edge->equivalence();
        const qint64 stateBefore = m_operator.getState();
        tag = stateBefore == VRNAreaStateInside ? VRNEdgeTagExit : VRNEdgeTagEnter;
        VRNEdge *activeMatch = nullptr;
        VRNEdge *longestMatch = edge;
        double furthestBottom = m_bottom;
        do {
            m_operator.classifyEdge(*edge);
            if (!activeMatch && edge->isActiveForY(m_top, tag))
                activeMatch = edge;
            const double bottom = edge->curve()->getYBot();
            if (bottom > furthestBottom) {
                longestMatch = edge;
                furthestBottom = bottom;
            }
        } while (++index < m_end && (edge = m_edges[index])->equivalence() == group);
        --index;
        if (m_operator.getState() == stateBefore) {
            tag = VRNEdgeTagNone;
            return edge;
        }
        return activeMatch ? activeMatch : longestMatch;
    }

    // A band must end outside the result; when it does not, the operands
    // were not closed outlines. Logged with the band's edges for diagnosis.
    void reportUnbalancedBand() const
    {
        platform::log(QStringLiteral("Area sweep: the band from y %1 ends inside the result "
                                     "(%2 edges, %3 links)")
                          .arg(m_top)
                          .arg(m_end - m_first)
                          .arg(m_links.size()));
        if (m_end < m_edgeCount)
            platform::log(QStringLiteral("  next edge begins at y %1")
                              .arg(m_edges[m_end]->curve()->getYTop()));
        else
            platform::log(QStringLiteral("  no edge begins below"));
        for (qint64 index = m_first; index < m_end; ++index) {
            const VRNEdge *edge = m_edges[index];
            platform::log(QStringLiteral("  edge: %1").arg(edge->description()));
            if (edge->equivalence() != NoEquivalenceGroup)
                platform::log(
                    QStringLiteral("    coincides with group %1").arg(edge->equivalence()));
        }
    }

    // Walks each closed loop from its head and merges consecutive links of
    // one piece into one sub-piece.
    VRNCurveList stitchLoops() const
    {
        VRNCurveList result;
        // A loop cannot hold more links than were made; the bound keeps a
        // broken chain from walking in circles.
        const std::size_t linkCount = m_linkStore.size();
        for (VRNCurveLink *head : m_loops) {
            result.push_back(head->getMoveto());
            VRNCurveLink *link = head;
            VRNCurveLink *next = link;
            std::size_t walked = 0;
            while ((next = next->next()) != nullptr) {
                if (++walked > linkCount)
                    platform::raise(VRNAreaInternalErrorException,
                                    QStringLiteral("a loop of links does not come back to its "
                                                   "head within %1 links")
                                        .arg(linkCount));
                if (!link->absorb(*next)) {
                    if (VRNCurvePtr sub = link->subCurve())
                        result.push_back(std::move(sub));
                    link = next;
                }
            }
            if (VRNCurvePtr sub = link->subCurve())
                result.push_back(std::move(sub));
        }
        return result;
    }

    VRNGenericAreaOperator &m_operator;
    std::vector<VRNEdge *> m_edges;
    const qint64 m_edgeCount;
    qint64 m_first = 0;
    qint64 m_end = 0;
    double m_top = 0;
    double m_bottom = 0;
    std::deque<VRNCurveLink> m_linkStore;
    std::deque<VRNChainEnd> m_chainStore;
    // Heads of the closed loops.
    std::vector<VRNCurveLink *> m_loops;
    // Open chain ends, in left-to-right order.
    std::vector<VRNChainEnd *> m_chains;
    // The current band's links, in left-to-right order.
    std::vector<VRNCurveLink *> m_links;
};

} // namespace

VRNCurveList VRNGenericAreaOperator::pruneEdges(std::vector<VRNEdge *> &edges)
{
    // A closed outline never leaves a single edge: nothing bounds a region.
    if (edges.size() < 2)
        return {};
    return Sweep(*this, edges).run();
}

void VRNGenericAreaOperator::finalizeSubCurves(std::vector<VRNCurveLink *> &subcurves,
                                               std::vector<VRNChainEnd *> &chains)
{
    const std::size_t chainCount = chains.size();
    if (chainCount == 0)
        return;
    if (chainCount & 1)
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("%1 chain ends are open where a stretch of the outline "
                                       "ends; they must pair up")
                            .arg(chainCount));
    for (std::size_t i = 1; i < chainCount; i += 2) {
        if (VRNCurveLink *subcurve = chains[i - 1]->linkTo(*chains[i]))
            subcurves.push_back(subcurve);
    }
    chains.clear();
}

void VRNGenericAreaOperator::resolveLinks(std::vector<VRNCurveLink *> &subcurves,
                                          std::vector<VRNChainEnd *> &chains,
                                          const std::vector<VRNCurveLink *> &links,
                                          std::deque<VRNChainEnd> &store)
{
    // Links and chain ends are joined in pairs.
    const auto oddLinks = [count = links.size()] {
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("a band made %1 links; they must pair up").arg(count));
    };
    const auto oddChains = [count = chains.size()] {
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("%1 chain ends are open; they must pair up").arg(count));
    };
    if (links.size() & 1)
        oddLinks();
    if (chains.size() & 1)
        oddChains();
    std::vector<VRNCurveLink *> linkList = links;
    linkList.push_back(nullptr);
    linkList.push_back(nullptr);
    std::vector<VRNChainEnd *> chainList = chains;
    chainList.push_back(nullptr);
    chainList.push_back(nullptr);
    chains.clear();

    std::size_t chainIndex = 0;
    std::size_t linkIndex = 0;
    VRNChainEnd *chain = chainList[0];
    VRNChainEnd *nextChain = chainList[1];
    VRNCurveLink *link = linkList[0];
    VRNCurveLink *nextLink = linkList[1];
    while (chain || link) {
        // What is left alone is connected among itself.
        bool connectChains = !link;
        bool connectLinks = !chain;
        if (!connectChains && !connectLinks) {
            // Pairs that close off an open area are connected.
            connectChains = (chainIndex & 1) == 0 && chain->getX() == nextChain->getX();
            connectLinks = (linkIndex & 1) == 0 && link->getX() == nextLink->getX();
            if (!connectChains && !connectLinks) {
                // Pairs whose successor lies between them and the other
                // candidate are connected.
                const double cx = chain->getX();
                const double lx = link->getX();
                connectChains =
                    nextChain && cx < lx &&
                    obstructsWithV1(nextChain->getX(), lx, static_cast<qint64>(chainIndex));
                connectLinks =
                    nextLink && lx < cx &&
                    obstructsWithV1(nextLink->getX(), cx, static_cast<qint64>(linkIndex));
            }
        }
        if (connectChains) {
            if (!nextChain)
                oddChains();
            if (VRNCurveLink *subcurve = chain->linkTo(*nextChain))
                subcurves.push_back(subcurve);
            chainIndex += 2;
            chain = chainList[chainIndex];
            nextChain = chainList[chainIndex + 1];
        }
        if (connectLinks) {
            if (!nextLink)
                oddLinks();
            VRNChainEnd *openEnd = &store.emplace_back(link, nullptr);
            VRNChainEnd *closeEnd = &store.emplace_back(nextLink, openEnd);
            openEnd->setOtherEnd(closeEnd);
            chains.push_back(openEnd);
            chains.push_back(closeEnd);
            linkIndex += 2;
            link = linkList[linkIndex];
            nextLink = linkList[linkIndex + 1];
        }
        if (!connectChains && !connectLinks) {
            chain->addLink(link);
            chains.push_back(chain);
            ++chainIndex;
            chain = nextChain;
            nextChain = chainList[chainIndex + 1];
            ++linkIndex;
            link = nextLink;
            nextLink = linkList[linkIndex + 1];
        }
    }
    if (chains.size() & 1)
        platform::log(QStringLiteral("Area sweep: a band left %1 chain ends open, an odd number")
                          .arg(chains.size()));
}

bool VRNGenericAreaOperator::obstructsWithV1(double v1, double v2, qint64 phase)
{
    return (phase & 1) == 0 ? v1 <= v2 : v1 < v2;
}
