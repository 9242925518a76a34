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
    return 0;
}

qint64 VRNGenericAreaOperator::getState() const
{
    return -1;
}

VRNCurveList VRNGenericAreaOperator::calculateWithLeft(const VRNCurveList &left,
                                                       const VRNCurveList &right)
{
    checkFinite(left);
    checkFinite(right);
    std::vector<VRNEdge> edges;
    edges.reserve(left.size() + right.size());
    addEdges(edges, left, 0);
    addEdges(edges, right, 1);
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

VRNCurveList VRNGenericAreaOperator::pruneEdges(std::vector<VRNEdge *> &edges)
{
    const qint64 numedges = static_cast<qint64>(edges.size());
    if (numedges < 2) {
        // A closed outline never leaves a single edge: nothing bounds a region.
        return {};
    }
    std::vector<VRNEdge *> edgelist = edges;
    std::stable_sort(edgelist.begin(), edgelist.end(),
                     [](const VRNEdge *a, const VRNEdge *b) { return a->compareCurves(*b) < 0; });

    std::deque<VRNCurveLink> linkStore;
    std::deque<VRNChainEnd> chainStore;
    std::vector<VRNCurveLink *> subcurves;
    std::vector<VRNChainEnd *> chains;
    std::vector<VRNCurveLink *> links;
    qint64 left = 0;
    qint64 right = 0;
    double yrange[2] = {0, 0};

    // Every band moves y0 strictly down, so the sweep ends; the bound guards
    // against pathological inputs that would make it crawl through countless
    // tiny bands.
    const qint64 bandLimit = 4 * numedges * numedges + 100000;
    qint64 bands = 0;

    while (left < numedges) {
        if (++bands > bandLimit)
            platform::raise(VRNAreaInternalErrorException,
                            QStringLiteral("VRNGenericAreaOperator: sweep does not progress"));
        double y = yrange[0];
        // Drop the active edges that end at or above y.
        qint64 cur;
        qint64 next;
        for (cur = next = right - 1; cur >= left; --cur) {
            VRNEdge *e = edgelist[cur];
            if (e->curve()->getYBot() > y) {
                if (next > cur)
                    edgelist[next] = e;
                --next;
            }
        }
        left = next + 1;
        // With no active edge, start at the top of the next one.
        if (left >= right) {
            if (right >= numedges)
                break;
            y = edgelist[right]->curve()->getYTop();
            if (y > yrange[0])
                finalizeSubCurves(subcurves, chains);
            yrange[0] = y;
        }
        // Take in the edges that begin at or above y.
        while (right < numedges) {
            if (edgelist[right]->curve()->getYTop() > y)
                break;
            ++right;
        }
        // The band ends at the first bottom of the leftmost edge or the first
        // top of an edge still to come, and wherever the order changes.
        yrange[1] = edgelist[left]->curve()->getYBot();
        if (right < numedges) {
            y = edgelist[right]->curve()->getYTop();
            if (yrange[1] > y)
                yrange[1] = y;
        }
        qint64 nexteq = 1;
        for (cur = left; cur < right; ++cur) {
            VRNEdge *e = edgelist[cur];
            e->setEquivalence(0);
            for (next = cur; next > left; --next) {
                VRNEdge *prevedge = edgelist[next - 1];
                const int ordering = e->compareToEdge(*prevedge, yrange);
                if (yrange[1] <= yrange[0])
                    platform::raise(VRNAreaInternalErrorException,
                                    QStringLiteral("VRNGenericAreaOperator: backstepping to %1 "
                                                   "from %2")
                                        .arg(yrange[1])
                                        .arg(yrange[0]));
                if (ordering >= 0) {
                    if (ordering == 0) {
                        // Coinciding edges form a group, of which at most one
                        // contributes to the result.
                        qint64 eq = prevedge->equivalence();
                        if (eq == 0) {
                            eq = nexteq++;
                            prevedge->setEquivalence(eq);
                        }
                        e->setEquivalence(eq);
                    }
                    break;
                }
                edgelist[next] = prevedge;
            }
            edgelist[next] = e;
        }

        // Classify the band's crossings from left to right.
        newRow();
        const double ystart = yrange[0];
        const double yend = yrange[1];
        for (cur = left; cur < right; ++cur) {
            VRNEdge *e = edgelist[cur];
            qint64 etag;
            const qint64 eq = e->equivalence();
            if (eq != 0) {
                // Of a group of equal edges prefer the one that bounded the
                // result just above, else the one reaching furthest down.
                const qint64 origstate = getState();
                etag = origstate == 1 ? -1 : 1;
                VRNEdge *activematch = nullptr;
                VRNEdge *longestmatch = e;
                double furthesty = yend;
                do {
                    classifyEdge(*e);
                    if (!activematch && e->isActiveForY(ystart, etag))
                        activematch = e;
                    y = e->curve()->getYBot();
                    if (y > furthesty) {
                        longestmatch = e;
                        furthesty = y;
                    }
                } while (++cur < right && (e = edgelist[cur])->equivalence() == eq);
                --cur;
                if (getState() == origstate)
                    etag = 0;
                else
                    e = activematch ? activematch : longestmatch;
            } else {
                etag = classifyEdge(*e);
            }
            if (etag != 0) {
                e->record(yend, etag);
                links.push_back(&linkStore.emplace_back(e->curve(), ystart, yend, etag));
            }
        }
        if (getState() != -1) {
            platform::log(QStringLiteral("Still inside at end of active edge list!"));
            platform::log(QStringLiteral("num curves = %1").arg(right - left));
            platform::log(QStringLiteral("num of links = %1").arg(links.size()));
            platform::log(QStringLiteral("y top = %1").arg(yrange[0]));
            if (right < numedges)
                platform::log(QStringLiteral("y top of next curve = %1")
                                  .arg(edgelist[right]->curve()->getYTop()));
            else
                platform::log(QStringLiteral("no more curves"));
            for (cur = left; cur < right; ++cur) {
                VRNEdge *e = edgelist[cur];
                platform::log(QStringLiteral("edge:%1").arg(e->description()));
                if (e->equivalence() != 0)
                    platform::log(QStringLiteral("  was equal to %1...").arg(e->equivalence()));
            }
        }
        resolveLinks(subcurves, chains, links, chainStore);
        links.clear();
        yrange[0] = yend;
    }
    finalizeSubCurves(subcurves, chains);

    VRNCurveList result;
    // A loop cannot hold more links than were made; the bound keeps a broken
    // chain from walking in circles.
    const std::size_t linkCount = linkStore.size();
    for (VRNCurveLink *head : subcurves) {
        result.push_back(head->getMoveto());
        VRNCurveLink *link = head;
        VRNCurveLink *nextlink = link;
        std::size_t walked = 0;
        while ((nextlink = nextlink->next()) != nullptr) {
            if (++walked > linkCount)
                platform::raise(VRNAreaInternalErrorException,
                                QStringLiteral("VRNGenericAreaOperator: chain of links loops"));
            if (!link->absorb(*nextlink)) {
                if (VRNCurvePtr sub = link->subCurve())
                    result.push_back(std::move(sub));
                link = nextlink;
            }
        }
        if (VRNCurvePtr sub = link->subCurve())
            result.push_back(std::move(sub));
    }
    return result;
}

void VRNGenericAreaOperator::finalizeSubCurves(std::vector<VRNCurveLink *> &subcurves,
                                               std::vector<VRNChainEnd *> &chains)
{
    const std::size_t numchains = chains.size();
    if (numchains == 0)
        return;
    if (numchains & 1)
        platform::raise(VRNAreaInternalErrorException, QStringLiteral("Odd number of chains!"));
    for (std::size_t i = 1; i < numchains; i += 2) {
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
    const QString internalError = QStringLiteral("Internal Error");
    if (links.size() & 1)
        platform::raise(internalError, QStringLiteral("Odd number of new curves!"));
    if (chains.size() & 1)
        platform::raise(internalError, QStringLiteral("Odd number of new chains!"));
    std::vector<VRNCurveLink *> linklist = links;
    linklist.push_back(nullptr);
    linklist.push_back(nullptr);
    std::vector<VRNChainEnd *> endlist = chains;
    endlist.push_back(nullptr);
    endlist.push_back(nullptr);
    chains.clear();

    std::size_t curchain = 0;
    std::size_t curlink = 0;
    VRNChainEnd *chain = endlist[0];
    VRNChainEnd *nextchain = endlist[1];
    VRNCurveLink *link = linklist[0];
    VRNCurveLink *nextlink = linklist[1];
    while (chain || link) {
        // What is left alone is connected among itself.
        bool connectchains = !link;
        bool connectlinks = !chain;
        if (!connectchains && !connectlinks) {
            // Pairs that close off an open area are connected.
            connectchains = (curchain & 1) == 0 && chain->getX() == nextchain->getX();
            connectlinks = (curlink & 1) == 0 && link->getX() == nextlink->getX();
            if (!connectchains && !connectlinks) {
                // Pairs whose successor lies between them and the other
                // candidate are connected.
                const double cx = chain->getX();
                const double lx = link->getX();
                connectchains =
                    nextchain && cx < lx &&
                    obstructsWithV1(nextchain->getX(), lx, static_cast<qint64>(curchain));
                connectlinks = nextlink && lx < cx &&
                               obstructsWithV1(nextlink->getX(), cx, static_cast<qint64>(curlink));
            }
        }
        if (connectchains) {
            if (!nextchain)
                platform::raise(internalError, QStringLiteral("Odd number of new chains!"));
            if (VRNCurveLink *subcurve = chain->linkTo(*nextchain))
                subcurves.push_back(subcurve);
            curchain += 2;
            chain = endlist[curchain];
            nextchain = endlist[curchain + 1];
        }
        if (connectlinks) {
            if (!nextlink)
                platform::raise(internalError, QStringLiteral("Odd number of new curves!"));
            VRNChainEnd *openend = &store.emplace_back(link, nullptr);
            VRNChainEnd *closeend = &store.emplace_back(nextlink, openend);
            openend->setOtherEnd(closeend);
            chains.push_back(openend);
            chains.push_back(closeend);
            curlink += 2;
            link = linklist[curlink];
            nextlink = linklist[curlink + 1];
        }
        if (!connectchains && !connectlinks) {
            chain->addLink(link);
            chains.push_back(chain);
            ++curchain;
            chain = nextchain;
            nextchain = endlist[curchain + 1];
            ++curlink;
            link = nextlink;
            nextlink = linklist[curlink + 1];
        }
    }
    if (chains.size() & 1)
        platform::log(QStringLiteral("Odd number of chains!"));
}

bool VRNGenericAreaOperator::obstructsWithV1(double v1, double v2, qint64 phase)
{
    return (phase & 1) == 0 ? v1 <= v2 : v1 < v2;
}
