/*
 * Stitches links into closed loops from their open ends. An entering end grows at its tail and an
 * exiting one at its head; partners refer to each other, so that two chains can merge when their
 * ends meet.
 */
#include "AppKit/Area/VRNChainEnd.h"

#include "AppKit/Area/VRNCurveLink.h"
#include "Runtime/Exception.h"

// first must not be null: its tag decides at which side the chain grows.
VRNChainEnd::VRNChainEnd(VRNCurveLink *first, VRNChainEnd *partner)
    : m_head(first), m_tail(first), m_partner(partner), m_edgeTag(first->edgeTag())
{
}

void VRNChainEnd::addLink(VRNCurveLink *link)
{
    if (m_edgeTag == VRNEdgeTagEnter) {
        m_tail->setNext(link);
        m_tail = link;
    } else {
        link->setNext(m_head);
        m_head = link;
    }
}

double VRNChainEnd::getX() const
{
    return m_edgeTag == VRNEdgeTagEnter ? m_tail->getXBot() : m_head->getXBot();
}

VRNCurveLink *VRNChainEnd::linkTo(VRNChainEnd &that)
{
    if (m_edgeTag == VRNEdgeTagNone || that.m_edgeTag == VRNEdgeTagNone)
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("a chain end was linked a second time"));
    if (m_edgeTag == that.m_edgeTag)
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("two entering or two exiting chain ends were to be linked"));
    VRNChainEnd *enter;
    VRNChainEnd *exit;
    if (m_edgeTag == VRNEdgeTagEnter) {
        enter = this;
        exit = &that;
    } else {
        enter = &that;
        exit = this;
    }
    // Clearing both tags makes a second linking of either end raise.
    m_edgeTag = VRNEdgeTagNone;
    that.m_edgeTag = VRNEdgeTagNone;
    enter->m_tail->setNext(exit->m_head);
    enter->m_tail = exit->m_tail;
    // Partners are the two ends of one chain, so joining them closes the loop.
    if (m_partner == &that)
        return enter->m_head;

    VRNChainEnd *otherenter = exit->m_partner;
    VRNChainEnd *otherexit = enter->m_partner;
    if (!otherenter || !otherexit)
        platform::raise(VRNAreaInternalErrorException,
                        QStringLiteral("a chain end has no end at its other side"));
    otherenter->m_partner = otherexit;
    otherexit->m_partner = otherenter;
    // The joined links go before the remaining entering end if they start at a smaller y, else
    // after the remaining exiting end. Tops 1 and 3 take the first branch, equal tops the second.
    if (enter->m_head->getYTop() < otherenter->m_head->getYTop()) {
        enter->m_tail->setNext(otherenter->m_head);
        otherenter->m_head = enter->m_head;
    } else {
        otherexit->m_tail->setNext(enter->m_head);
        otherexit->m_tail = enter->m_tail;
    }
    return nullptr;
}
