#pragma once

#include "Geometry/Rect.h"
#include "Geometry/Size.h"

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace platform {
class Cursor;
class Event;
class FileWrapper;
class View;
} // namespace platform

// The framework's named cursors and the arrow cursors with an adornment.
//
// A named cursor is drawn from a folder of the framework's "cursors"
// resource folder: "cursor.pdf" (a one-page PDF whose page size is the
// glyph's size in points) or "cursor.svg" (an SVG drawing of the glyph's
// size; the PDF is taken when a folder holds both), and "info.plist" with the hot spot ("hotx",
// "hoty", points from the top-left of the finished image), the drop shadow
// ("shadowoffsetx", "shadowoffsety", "blur", "shadowcolor" as four numbers)
// and nothing else. The glyph gets a white outline and a soft shadow and is
// rendered once per process at scales 1 and 2.
namespace VRNAppKit {

using CursorPtr = std::shared_ptr<platform::Cursor>;

// Each made on first use and kept for the process (a failure that gives no
// cursor is not kept, so the next call tries again).
CursorPtr zoomInCursor();
CursorPtr zoomOutCursor();
CursorPtr grayOpenHandCursor();
CursorPtr grayClosedHandCursor();
CursorPtr rotateCursor1();
CursorPtr rotateCursor2();
CursorPtr rotateCursor3();
CursorPtr rotateCursor4();
CursorPtr rotateCursor5();
CursorPtr rotateCursor6();
CursorPtr rotateCursor7();
CursorPtr rotateCursor8();
CursorPtr createFrameCursor();
CursorPtr createLineFrameCursor();
CursorPtr createPolylineFrameCursor();
CursorPtr createFreelineFrameCursor();
CursorPtr createFrameFromPasteboardCursor();
CursorPtr createTextFrameCursor();
CursorPtr convertToTextFrameCursor();
CursorPtr pathEditCursor();
CursorPtr pathEditMinusCursor();
CursorPtr pathEditPlusCursor();
CursorPtr pathConvertCursor();
CursorPtr insertLeftCursor();
CursorPtr insertRightCursor();
CursorPtr moveGrabpointCursor();
CursorPtr moveGrabpoint45DegreesRotatedCursor();
CursorPtr resizeGrabpointLeftRightCursor();
CursorPtr resizeGrabpointTopBottomCursor();
CursorPtr resizeGrabpointLeftTopRightBottomCursor();
CursorPtr resizeGrabpointLeftBottomRightTopCursor();
CursorPtr pipingCursor();
CursorPtr openPipingCursor();
CursorPtr createPasteFrameCursor();
CursorPtr createPipedTextFrameCursor();
CursorPtr createPipedTextFramesCursor();

// Cursors without a resource.
CursorPtr centerPointCursor();      // a new arrow with the crop-mark adornment at each call
CursorPtr pasteAndPlaceCursor();    // the same cursor as createPasteFrameCursor
CursorPtr hollowArrowCursor();      // the desktop's arrow
CursorPtr createTableFrameCursor(); // the desktop's crosshair

// A new cursor from the named folder: the arrow cursor when the folder
// cannot be found or read (with a log line), null when its contents give no
// cursor.
CursorPtr createCursorForResource(const QString &name);
// A cursor from a cursor folder; null when the glyph ("cursor.pdf" or
// "cursor.svg") or "info.plist" is missing or empty, or either cannot be read.
CursorPtr cursorWithDirectoryFileWrapper(const platform::FileWrapper &folder);
// The finished cursor image of a glyph at a scale (1 or 2): the glyph
// outlined in white, with its drop shadow, in an image of (w + 2m) x (h + 2m)
// points where m is the blur plus 2 rounded. The image's device pixel ratio
// is the scale.
QImage cursorImageRepresentation(const QImage &glyphAtScale, const platform::Size &glyphSize,
                                 double scale, const QVariantMap &parameters);
// The margin m of a cursor image for its parameters.
int cursorImageMargin(const QVariantMap &parameters);

// The arrow with a small shape at its lower right: 1 black square, 2 black
// circle, 3 white circle, 4 crop mark; other values draw nothing. The image
// is 3 points wider and taller than the arrow's.
CursorPtr arrowCursorWithAdornment(int adornment);
// Draws the adornment into the current graphics context.
void drawArrowAdornment(int adornment, const platform::Rect &rect);

// The event's movement converted from window units to the view's, signs kept.
platform::Size scaledDeltaForView(const platform::Event &event, const platform::View &view);

} // namespace VRNAppKit
