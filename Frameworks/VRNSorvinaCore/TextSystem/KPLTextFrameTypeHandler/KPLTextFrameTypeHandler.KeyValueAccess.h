#pragma once

#include "Geometry/Rect.h"

#include <QString>

class KPLContentPipe;
class KPLContentRepresentation;
class KPLFrameController;
class KPLFrameRepresentation;

// The text-frame settings as key-value properties, for inspectors.
//
// Model side: content representations ("hyphenationFactor",
// "textColumnNumber", "hasFixedTextColumnWidth", "textFrameBarWidth",
// "textColumnWidth", "localeIdentifier"), frame representations
// ("doNotFlowAround", "isMultiColumnTextFrame", read only) and content pipes
// ("hyphenationFactor"). They forward to the text frame type handler when the
// content is text; otherwise the getters answer neutral values (factor 1, 1
// column, no fixed width, gutter 0, column width 100, no locale, flowing
// around, single column) and the setters do nothing.
//
// Inspector side: the same keys on KPLFrameController plus the four inflow
// distances ("topContentInflowDistance", ...). Each setter is one undoable
// set-property command on the content representation (or the frame); a
// failing command is logged and changes nothing.
namespace TextFrameTypeHandler_KeyValueAccess {

// Adds the properties to the four classes; run once when the text frame
// type handler's class registers.
void registerProperties();

// ---- Model side
double hyphenationFactor(const KPLContentRepresentation &representation);
void setHyphenationFactor(KPLContentRepresentation &representation, double factor);
quint64 textColumnNumber(const KPLContentRepresentation &representation);
void setTextColumnNumber(KPLContentRepresentation &representation, quint64 count);
bool hasFixedTextColumnWidth(const KPLContentRepresentation &representation);
void setHasFixedTextColumnWidth(KPLContentRepresentation &representation, bool fixed);
double textFrameBarWidth(const KPLContentRepresentation &representation);
void setTextFrameBarWidth(KPLContentRepresentation &representation, double width);
double textColumnWidth(const KPLContentRepresentation &representation);
void setTextColumnWidth(KPLContentRepresentation &representation, double width);
QString localeIdentifier(const KPLContentRepresentation &representation);
void setLocaleIdentifier(KPLContentRepresentation &representation, const QString &identifier);
bool doNotFlowAround(const KPLFrameRepresentation &frame);
void setDoNotFlowAround(KPLFrameRepresentation &frame, bool state);
bool isMultiColumnTextFrame(const KPLFrameRepresentation &frame);
double pipeHyphenationFactor(const KPLContentPipe &pipe);
void setPipeHyphenationFactor(KPLContentPipe &pipe, double factor);

// ---- Inspector side (each setter: one command, or nothing without its
// object)
bool setFrameControllerValue(KPLFrameController &controller, const QString &key,
                             const QVariant &value);
// The inflow distance of the side ("top", "bottom", "left", "right"); 0
// without a representation.
double contentInflowDistance(const KPLFrameController &controller, const QString &side);
bool setContentInflowDistance(KPLFrameController &controller, const QString &side, double distance);

} // namespace TextFrameTypeHandler_KeyValueAccess
