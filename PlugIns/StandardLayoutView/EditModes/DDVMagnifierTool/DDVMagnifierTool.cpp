/*
 * Zooms the document view by click or by marquee. A click changes the magnification by one step,
 * inwards or, with Option, outwards, and brings the clicked point to the middle. A drag paints a
 * translucent rectangle from the dragging descriptor it shares with the base class, and at its end
 * fits that area into the window. Both paths clamp the magnification to the scroll view's limits
 * and scroll only after zooming. Handles are off while the tool is first responder.
 */
#include "DDVMagnifierTool.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "AppKit/Cursors/VRNCursors.h"

#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Event.h"
#include "Interface/ScrollView.h"

#include <algorithm>

using namespace platform;

const QString DDVMagnifierToolIdentifier = QStringLiteral("DDVMagnifierToolIdentifier");
const QString VRNMagnifierToolStatePlus = QStringLiteral("VRNMagnifierToolStatePlus");
const QString VRNMagnifierToolStateMinus = QStringLiteral("VRNMagnifierToolStateMinus");

PLATFORM_DEFINE_CLASS(DDVMagnifierTool, [](Class &c) { c.setVersion(1); })

DDVMagnifierTool::DDVMagnifierTool() = default;

void DDVMagnifierTool::init()
{
    VRNGenericEditMode::init();
    setIdentifier(DDVMagnifierToolIdentifier);
    setSubIdentifier(VRNMagnifierToolStatePlus);
    setDisplayGroupNumber(2);
    setDisplayOrderInGroup(2);
    setTitle(ddvLocalizedString(QStringLiteral("DDVToolMagnifierTitle"), QStringLiteral("Tool")));
    setToolTip(
        ddvLocalizedString(QStringLiteral("DDVToolMagnifierToolTip"), QStringLiteral("Tool")));
    setToolImage(DDVSelectTool::toolImageNamed(QStringLiteral("ToolMagnifier.pdf")));
    setKeyEquivalent(QStringLiteral("Z"));
    setKeyEquivalentModifierMask(0);
    setDefaultCursor(VRNAppKit::zoomInCursor());
}

void DDVMagnifierTool::flagsChanged(const Event &event)
{
    // Updates only what the user sees, the tool's state and cursor. The click itself reads Option
    // from its own event, so the zoom direction does not depend on this method having run.
    const bool out = event.modifierFlags() & AlternateKeyMask;
    setSubIdentifier(out ? VRNMagnifierToolStateMinus : VRNMagnifierToolStatePlus);
    setCursor(out ? VRNAppKit::zoomOutCursor() : VRNAppKit::zoomInCursor());
}

void DDVMagnifierTool::handleFirstClick(const Event &event)
{
    zoomAtClick(event);
}

void DDVMagnifierTool::handleMultiClick(const Event &event)
{
    zoomAtClick(event);
}

bool DDVMagnifierTool::prepareForCreationDragging(const Event &event, Error *error)
{
    // The base class goes first: the marquee is redrawn from the dragging descriptor only once the
    // drag has been accepted.
    if (!VRNGenericEditMode::prepareForCreationDragging(event, error))
        return false;
    redrawMarquee(*draggingDescriptor());
    return true;
}

void DDVMagnifierTool::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::handleCreationDragging(descriptor);
    redrawMarquee(*descriptor);
}

void DDVMagnifierTool::abortCreationDragging(VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::abortCreationDragging(descriptor);
    // An abort may arrive without a descriptor, and then there is no rectangle to erase.
    if (descriptor)
        redrawMarquee(*descriptor);
}

void DDVMagnifierTool::redrawMarquee(const VRNDraggingDescriptor &descriptor) const
{
    // The previous rectangle is included so that a shrinking marquee leaves no paint behind: going
    // from 100 to 60 points wide, the strip of 40 lies only in the old one.
    setNeedsDisplayInDocRect(descriptor.mouseDraggedRect.united(descriptor.previousDraggingRect));
}

void DDVMagnifierTool::drawRect(const Rect &)
{
    const VRNDraggingDescriptor *drag = draggingDescriptor();
    auto *context = GraphicsContext::current();
    // Outside a drag the descriptor is not valid and nothing is painted, which is also how the
    // marquee disappears after the next redraw.
    if (!drag->valid || !context)
        return;
    context->saveGState();
    context->setFillColor(Color::calibratedRGB(0, 0, 1.0, 0.3));
    context->fillRect(drag->mouseDraggedRect);
    context->restoreGState();
}

void DDVMagnifierTool::finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::finishCreationDraggingWithDescriptor(descriptor);
    const auto host = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(currentDocumentView());
    VRNScalingScrollView *scroll = host ? VRNAppKit::enclosingScalingScrollView(*host) : nullptr;
    const auto clip = host ? std::dynamic_pointer_cast<ClipView>(host->superview()) : nullptr;
    if (!scroll || !clip)
        return;
    const auto root = host->documentView();
    // The marquee is in coordinates of the inner document view, while scrolling happens in the
    // host, so it is converted first. With a clip frame of 800 by 600 and a marquee of 200 by 100
    // the quotients are 4 and 6; the smaller, 4, keeps the whole marquee in sight.
    const Rect r = root ? root->transformRect(descriptor->mouseDraggedRect) : Rect();
    const Rect frame = clip->frame();
    const Point centre(r.minX() + r.width() * 0.5, r.minY() + r.height() * 0.5);
    // A marquee of no height is fitted by its width alone (and the other
    // way round): the other quotient is infinite.
    const double wanted = std::min(frame.width() / r.width(), frame.height() / r.height());
    scroll->setMagnificationPreserveCenter(std::clamp(wanted,
                                                      VRNScalingScrollView::MinimumMagnification,
                                                      VRNScalingScrollView::MaximumMagnification),
                                           true);
    // Read after the zoom, because the visible part changes size with the magnification. In the
    // example above it is 200 by 150, so the scroll origin lies 100 and 75 before the centre.
    const Rect visible = clip->documentVisibleRect();
    host->scrollPoint(Point(centre.x - visible.width() * 0.5, centre.y - visible.height() * 0.5));
    host->setNeedsDisplay();
}

void DDVMagnifierTool::setHostGrabpointsEditable(bool editable) const
{
    if (const auto host = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(currentDocumentView()))
        host->setGrabpointsEditable(editable);
}

bool DDVMagnifierTool::becomeFirstResponder()
{
    // The handles change only if the base class agrees; resigning follows the same pattern and
    // turns them on again.
    if (!VRNGenericEditMode::becomeFirstResponder())
        return false;
    setHostGrabpointsEditable(false);
    return true;
}

bool DDVMagnifierTool::resignFirstResponder()
{
    if (!VRNGenericEditMode::resignFirstResponder())
        return false;
    setHostGrabpointsEditable(true);
    return true;
}

bool DDVMagnifierTool::abort()
{
    // Answers false while a marquee drag is running and true otherwise; it cancels nothing itself.
    return !draggingDescriptor()->valid;
}

void DDVMagnifierTool::doActionForDoubleClickOnToolIcon()
{
    if (const auto host = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(currentDocumentView()))
        host->zoomFullSize(this);
}

void DDVMagnifierTool::zoomAtClick(const Event &event)
{
    const auto host = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(currentDocumentView());
    VRNScalingScrollView *scroll = host ? VRNAppKit::enclosingScalingScrollView(*host) : nullptr;
    const auto root = host ? host->documentView() : nullptr;
    if (!scroll || !root)
        return;
    // The gradation is a percentage: 150 would give a factor of 1.5, taking a magnification of 1
    // to 1.5, or with Option to about 0.67. Multiplying and dividing by the same factor lets a
    // step out cancel a step in, unless the limits cut one of them short.
    const double factor = VRNSorvinaDocumentView::zoomInOutGradation() / 100;
    const double now = scroll->magnification();
    const double wanted = (event.modifierFlags() & AlternateKeyMask) ? now / factor : now * factor;
    scroll->setMagnificationPreserveCenter(std::clamp(wanted,
                                                      VRNScalingScrollView::MinimumMagnification,
                                                      VRNScalingScrollView::MaximumMagnification),
                                           false);
    // The clicked point of the document comes to the middle of the window.
    const Point clicked = root->transformPoint(mouseDescriptor()->mouseUpPoint);
    // Without a clip view as parent the host's own visible rectangle serves, or an empty one,
    // which puts the clicked point at the scroll origin instead of the middle.
    const auto *clip = dynamic_cast<ClipView *>(host->superview().get());
    const Rect visible = clip ? clip->documentVisibleRect() : host->visibleRect().value_or(Rect());
    host->scrollPoint(Point(clicked.x - visible.width() * 0.5, clicked.y - visible.height() * 0.5));
}
