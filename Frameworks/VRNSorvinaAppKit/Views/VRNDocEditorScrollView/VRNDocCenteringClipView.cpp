/*
 * Paints the area round the document in the enclosing scroll view's colour, read at each draw so
 * that a change needs only a redraw, or in the default colour under any other superview.
 */
#include "Views/VRNDocEditorScrollView/VRNDocCenteringClipView.h"

#include "Views/VRNDocEditorScrollView/VRNDocEditorScrollView.h"

#include "Graphics/GraphicsContext.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDocCenteringClipView, [](Class &c) { c.setVersion(1); })

void VRNDocCenteringClipView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    if (!drawsBackground())
        return;
    auto *scroll = dynamic_cast<VRNDocEditorScrollView *>(superview().get());
    context.setFillColor(scroll ? scroll->backgroundColor()
                                : VRNDocEditorScrollView::defaultBackgroundColor());
    context.fillRect(dirtyRect);
}
