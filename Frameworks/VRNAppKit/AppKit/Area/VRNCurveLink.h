#pragma once

#include "AppKit/Area/VRNCurve.h"

// A stretch [ytop, ybot] of a piece that bounds the result of a sweep, entering
// (edge tag 1) or exiting (-1) it, chained to the next link of its loop. Links
// live for one sweep; the piece and the next link are not owned.
class VRNCurveLink
{
public:
    // Raises "internal error" when the stretch leaves the piece.
    VRNCurveLink(const VRNCurve *curve, double ystart, double yend, qint64 edgeTag);

    // Widens this link by the other when both are of the same piece and tag and
    // their stretches touch or overlap.
    bool absorb(const VRNCurveLink &link);
    bool absorb(const VRNCurve *curve, double ystart, double yend, qint64 edgeTag);
    bool isEmpty() const { return m_ytop == m_ybot; }
    // The stretch as a piece of the link's direction; null when it would be a
    // single point or have no height.
    VRNCurvePtr subCurve() const;
    VRNCurvePtr getMoveto() const;
    double getXTop() const { return m_curve->XforY(m_ytop); }
    double getYTop() const { return m_ytop; }
    double getXBot() const { return m_curve->XforY(m_ybot); }
    double getYBot() const { return m_ybot; }
    double getX() const { return m_curve->XforY(m_ytop); }
    qint64 edgeTag() const { return m_edgeTag; }
    const VRNCurve *curve() const { return m_curve; }
    VRNCurveLink *next() const { return m_next; }
    void setNext(VRNCurveLink *next) { m_next = next; }

private:
    const VRNCurve *m_curve;
    double m_ytop;
    double m_ybot;
    qint64 m_edgeTag;
    VRNCurveLink *m_next = nullptr;
};
