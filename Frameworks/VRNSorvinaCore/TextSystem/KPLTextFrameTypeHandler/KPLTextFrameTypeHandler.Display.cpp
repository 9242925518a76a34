// Stand-in until the text frame branch defines the handler's drawing; it
// draws what the table handler draws.
#include "KPLTextFrameTypeHandler.h"

void KPLTextFrameTypeHandler::displayWillBegin(quint64, int, KPXAbstractView *,
                                               KPLContentRepresentation *)
{
}

void KPLTextFrameTypeHandler::drawContentsRect(const platform::Rect &rect, quint64 flags,
                                               int phase, KPXAbstractView *view,
                                               KPLContentRepresentation *table)
{
    KPLCoreTableFrameTypeHandler::drawContentsRect(rect, flags, phase, view, table);
}
