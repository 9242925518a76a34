#pragma once

#include <QList>

class KPLShapeRepresentation;

// Adopted by content type handlers whose contents flow around other frames
// (text): the spread's text-wrap registry asks them to lay a frame's content
// out anew when the frames it flows around change.
class KPLFlowableContentTypeProtocol
{
public:
    virtual ~KPLFlowableContentTypeProtocol() = default;

    // Whether the frame's content is to flow around others now.
    virtual bool hasFlowableContent(KPLShapeRepresentation *shape) = 0;
    // Lays the frame's content out anew, avoiding the flow-around frames
    // (none: it flows around nothing), and recomputes what it keeps of the
    // changed ones.
    virtual void updateContentFlowOfShapeRepresentation(
        KPLShapeRepresentation *shape, const QList<KPLShapeRepresentation *> &flowAround,
        const QList<KPLShapeRepresentation *> &invalidFlowAround) = 0;
};
