#pragma once

#include "AppKit/Area/VRNCurve.h"

#include <QString>

// A piece taking part in one sweep, with its operand (curve tag 0 left,
// 1 right), the classification of its last recorded link and a memo of its
// last comparison. Edges live for one sweep; the memo's other edge is not
// owned.
class VRNEdge
{
public:
    VRNEdge(const VRNCurve *curve, qint64 curveTag, qint64 edgeTag = VRNEdgeTagNone);

    const VRNCurve *curve() const { return m_curve; }
    qint64 curveTag() const { return m_curveTag; }
    qint64 edgeTag() const { return m_edgeTag; }
    void setEdgeTag(qint64 tag) { m_edgeTag = tag; }
    qint64 equivalence() const { return m_equivalence; }
    void setEquivalence(qint64 equivalence) { m_equivalence = equivalence; }
    double lastLimit() const { return m_lastLimit; }
    const VRNEdge *lastEdge() const { return m_lastEdge; }
    qint64 lastResult() const { return m_lastResult; }

    // The sort order by top: top y, then top x.
    int compareCurves(const VRNEdge &other) const;
    // Left-to-right order against another edge over yrange, memoised while the
    // range starts above the y up to which the last answer holds.
    int compareToEdge(VRNEdge &other, double *yrange);
    void record(double yend, qint64 edgeTag);
    // True when the edge recorded a link of that tag reaching down to y.
    bool isActiveForY(double y, qint64 edgeTag) const;
    QString description() const;

private:
    const VRNCurve *m_curve;
    qint64 m_curveTag;
    qint64 m_edgeTag;
    double m_activey = 0;
    qint64 m_equivalence = 0;
    const VRNEdge *m_lastEdge = nullptr;
    qint64 m_lastResult = 0;
    double m_lastLimit = 0;
};
