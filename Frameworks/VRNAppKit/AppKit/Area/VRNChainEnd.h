#pragma once

#include <QtGlobal>

class VRNCurveLink;

// One open end of a partly stitched loop: the chain of links from head to
// tail and the chain end at its other end. Chain ends live for one sweep and
// own none of what they point to.
class VRNChainEnd
{
public:
    VRNChainEnd(VRNCurveLink *first, VRNChainEnd *partner);

    VRNCurveLink *getChain() const { return m_head; }
    VRNCurveLink *head() const { return m_head; }
    void setHead(VRNCurveLink *head) { m_head = head; }
    VRNCurveLink *tail() const { return m_tail; }
    void setTail(VRNCurveLink *tail) { m_tail = tail; }
    VRNChainEnd *partner() const { return m_partner; }
    void setPartner(VRNChainEnd *partner) { m_partner = partner; }
    void setOtherEnd(VRNChainEnd *partner) { m_partner = partner; }
    qint64 edgeTag() const { return m_edgeTag; }
    void setEdgeTag(qint64 tag) { m_edgeTag = tag; }

    // An entering end appends after its tail, any other end prepends.
    void addLink(VRNCurveLink *link);
    // The x at the bottom of the chain where it continues.
    double getX() const;
    // Joins this end with another of the opposite kind; answers the head of the
    // loop when that closes one, else null. Raises "internal error" when either
    // end has been linked already or both are of the same kind.
    VRNCurveLink *linkTo(VRNChainEnd &that);

private:
    VRNCurveLink *m_head;
    VRNCurveLink *m_tail;
    VRNChainEnd *m_partner;
    qint64 m_edgeTag;
};
