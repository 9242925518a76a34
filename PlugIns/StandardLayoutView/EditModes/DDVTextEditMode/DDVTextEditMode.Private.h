#pragma once

// Text frames as the text tools meet them in a layout document view.

#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Runtime/Error.h"

#include <memory>

class KPLContentType;
class KPLDocView;
class KPLTextContainerView;

namespace ddvtext {

// The text content type of the document that the document view shows.
std::shared_ptr<KPLContentType> textContentType(const KPLDocView *docView);
// Whether the view is a frame view whose frame holds text.
bool isTextFrameView(const KPXAbstractView *view);
// The content type of the view's frame (null for a frame without content
// or a view that is no frame view).
std::shared_ptr<KPLContentType> contentTypeOfFrameView(const KPXAbstractView *view);
// The container view of the frame's first column, in text flow order.
std::shared_ptr<KPLTextContainerView>
initialTextContainerViewOfFrameView(const KPXAbstractView &frameView);
// The column under the point (frame view coordinates); outside every
// column, the nearest one. relPos (when given) receives the point in the
// container view's coordinates.
std::shared_ptr<KPLTextContainerView>
textContainerViewOfFrameView(KPXAbstractView &frameView, const platform::Point &point,
                             platform::Point *relPos = nullptr);
// Gives the frame of the view a new text content, as one undo step named
// "Convert to Text Frame"; false with the error when that fails.
bool convertFrameToTextFrame(const KPXAbstractView &frameView, const KPLDocView &docView,
                             platform::Error *error);
// A point of a container view in its text container's coordinates.
platform::Point containerPoint(const KPLTextContainerView &view, const platform::Point &viewPoint);

} // namespace ddvtext
