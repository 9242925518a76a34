#include "AppKit/Area/VRNChainEnd.h"

#include "AppKit/Area/VRNCurveLink.h"
#include "Runtime/Exception.h"

VRNChainEnd::VRNChainEnd(VRNCurveLink *first, VRNChainEnd *partner)
    : m_head(first), m_tail(first), m_partner(partner), m_etag(first->edgeTag())
{
}

void VRNChainEnd::addLink(VRNCurveLink *link)
{
    if (m_etag == 1) {
        m_tail->setNext(link);
        m_tail = link;
    } else {
        link->setNext(m_head);
        m_head = link;
    }
}

double VRNChainEnd::getX() const
{
    return m_etag == 1 ? m_tail->getXBot() : m_head->getXBot();
}

VRNCurveLink *VRNChainEnd::linkTo(VRNChainEnd &that)
{
    if (m_etag == 0 || that.m_etag == 0)
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("ChainEnd linked more than once!"));
    if (m_etag == that.m_etag)
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("Linking chains of the same type!"));
    VRNChainEnd *enter;
    VRNChainEnd *exit;
    if (m_etag == 1) {
        enter = this;
        exit = &that;
    } else {
        enter = &that;
        exit = this;
    }
    m_etag = 0;
    that.m_etag = 0;
    enter->m_tail->setNext(exit->m_head);
    enter->m_tail = exit->m_tail;
    if (m_partner == &that)
        return enter->m_head;

    VRNChainEnd *otherenter = exit->m_partner;
    VRNChainEnd *otherexit = enter->m_partner;
    if (!otherenter || !otherexit)
        platform::raise(VRNAreaInternalErrorException, QStringLiteral("ChainEnd without partner!"));
    otherenter->m_partner = otherexit;
    otherexit->m_partner = otherenter;
    if (enter->m_head->getYTop() < otherenter->m_head->getYTop()) {
        enter->m_tail->setNext(otherenter->m_head);
        otherenter->m_head = enter->m_head;
    } else {
        otherexit->m_tail->setNext(enter->m_head);
        otherexit->m_tail = enter->m_tail;
    }
    return nullptr;
}
