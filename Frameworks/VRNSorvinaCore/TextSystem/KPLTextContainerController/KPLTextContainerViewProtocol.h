#pragma once

#include "DocumentModel/KPLContentPipe/KPLPipeableContentTypeProtocol.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Geometry/Rect.h"

#include <memory>

class KPLContentPipe;
class VRNLayoutManager;
class VRNTextContainer;

// What the view of a text container representation (the text container
// view) offers its controller and representation: the text system it shows
// (the layout manager of the pipe's view sharing and its own container), its
// redisplay and drawing, and following the pipe of its representation. The
// model asks views only through this interface.
class KPLTextContainerViewProtocol
{
public:
    virtual ~KPLTextContainerViewProtocol() = default;

    // The view as this interface, or null.
    static KPLTextContainerViewProtocol *ofView(KPXAbstractView *view)
    {
        return dynamic_cast<KPLTextContainerViewProtocol *>(view);
    }

    // The layout manager of the view's shared data, or null.
    virtual VRNLayoutManager *textLayoutManager() const = 0;
    // The view's text container, or null.
    virtual VRNTextContainer *textContainer() const = 0;
    // Whether the view has a text view of its own (a view built only for
    // output has none).
    virtual bool hasTextView() const = 0;
    // Draws the text of the rectangle (view coordinates), not clipped to
    // the view's frame.
    virtual void drawTextRect(const platform::Rect &rect) = 0;
    virtual void setNeedsDisplayInRect(const platform::Rect &rect, bool avoidAdditionalLayout) = 0;
    // What the view shows of its pipe's text.
    virtual KPLContentFlowState flowState() const = 0;
    // The representation's pipe changed: without one the view drops its
    // shared data; otherwise, once the view is in a document view, it joins
    // the pipe's view sharing of that document view (made when there is
    // none).
    virtual void associatedContentPipeDidChange(const std::shared_ptr<KPLContentPipe> &pipe) = 0;
};
