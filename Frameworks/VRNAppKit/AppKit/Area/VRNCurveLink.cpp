/*
 * Holds the y stretch over which a piece bounds the result. The sweep makes such links band by
 * band; when loops are stitched, absorb merges neighbours of one piece and tag, and subCurve then
 * cuts the widened stretch out in one go.
 */
#include "AppKit/Area/VRNCurveLink.h"

#include "AppKit/Area/VRNOrder0Curve.h"
#include "Runtime/Exception.h"

#include <algorithm>

VRNCurveLink::VRNCurveLink(const VRNCurve *curve, double ystart, double yend, qint64 edgeTag)
    : m_curve(curve), m_ytop(ystart), m_ybot(yend), m_edgeTag(edgeTag)
{
    if (m_ytop < curve->getYTop() || m_ybot > curve->getYBot())
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("a link from y %1 to %2 reaches outside its piece %3")
                            .arg(m_ytop)
                            .arg(m_ybot)
                            .arg(curve->description()));
}

bool VRNCurveLink::absorb(const VRNCurveLink &link)
{
    return absorb(link.m_curve, link.m_ytop, link.m_ybot, link.m_edgeTag);
}

bool VRNCurveLink::absorb(const VRNCurve *curve, double ystart, double yend, qint64 edgeTag)
{
    // Stretches that only touch still merge: [0, 5] takes in [5, 8] and becomes [0, 8], while [6,
    // 8] is refused since 5 < 6. Pieces are compared by address, not by shape.
    if (m_curve != curve || m_edgeTag != edgeTag || m_ybot < ystart || m_ytop > yend)
        return false;
    if (ystart < curve->getYTop() || yend > curve->getYBot())
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("a link widened to y %1 to %2 reaches outside its piece %3")
                            .arg(ystart)
                            .arg(yend)
                            .arg(curve->description()));
    m_ytop = std::min(m_ytop, ystart);
    m_ybot = std::max(m_ybot, yend);
    return true;
}

VRNCurvePtr VRNCurveLink::subCurve() const
{
    VRNCurvePtr sub = m_curve->getSubCurveWithYStart(m_ytop, m_ybot, m_edgeTag);
    // The stitching skips a null result, so stretches without height add nothing to the loop.
    if (!sub || sub->isSingular() || sub->isHorizontal())
        return nullptr;
    return sub;
}

VRNCurvePtr VRNCurveLink::getMoveto() const
{
    return std::make_shared<VRNOrder0Curve>(platform::Point(getXTop(), getYTop()));
}
