#pragma once

#include "AppKit/Area/VRNCurve.h"

#include <deque>
#include <memory>
#include <vector>

class VRNChainEnd;
class VRNCurveLink;
class VRNEdge;

// The top-to-bottom sweep behind every area operation. For each horizontal
// band it orders the pieces left to right, lets the operator classify each
// crossing (entering the result, leaving it, or neither), and stitches the
// bounding stretches back into closed loops. Subclasses supply only the
// classification rule. An operator serves one calculation.
//
// Broken invariants raise platform::Exception named "internal error"
// (VRNAreaInternalErrorException) with a reason saying which one broke; the
// area object catches them.
class VRNGenericAreaOperator
{
public:
    VRNGenericAreaOperator();
    virtual ~VRNGenericAreaOperator();
    VRNGenericAreaOperator(const VRNGenericAreaOperator &) = delete;
    VRNGenericAreaOperator &operator=(const VRNGenericAreaOperator &) = delete;

    // Resets the classification at the left end of a band.
    virtual void newRow();
    // Updates the classification for one crossing and answers its edge tag
    // (VRNEdgeTagEnter, VRNEdgeTagExit or VRNEdgeTagNone).
    virtual qint64 classifyEdge(const VRNEdge &edge);
    // VRNAreaStateInside or VRNAreaStateOutside the result.
    virtual qint64 getState() const;

    // The region of the two operands (pieces in area order) under this
    // operator's rule, as pieces in area order.
    VRNCurveList calculateWithLeft(const VRNCurveList &left, const VRNCurveList &right);
    // Adds an edge for every piece of order above 0.
    static void addEdges(std::vector<VRNEdge> &edges, const VRNCurveList &curves, qint64 curveTag);
    // The sweep itself over the edges (in any order): the pieces that bound
    // the result, in area order.
    VRNCurveList pruneEdges(std::vector<VRNEdge *> &edges);

    // Joins the open chain ends pairwise, collecting completed loops.
    static void finalizeSubCurves(std::vector<VRNCurveLink *> &subcurves,
                                  std::vector<VRNChainEnd *> &chains);
    // Joins a band's new links to the open chains; new chain ends are made in
    // store (which owns them for the sweep).
    static void resolveLinks(std::vector<VRNCurveLink *> &subcurves,
                             std::vector<VRNChainEnd *> &chains,
                             const std::vector<VRNCurveLink *> &links,
                             std::deque<VRNChainEnd> &store);
    static bool obstructsWithV1(double v1, double v2, qint64 phase);
};
