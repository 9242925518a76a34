/*
 * Draws the canvas and builds its context menu. A drawing pass fills the desk, passes the visible
 * area to the inner document view, lets that view draw its sheets and grab points, and then has
 * the active edit mode draw on top in document coordinates. What the inner view shows is worked
 * out anew for each pass from the view model's settings, the user defaults and the canvas's own
 * draw flags, where the later sources can only take display bits away. A resize noticed while
 * drawing is put off to the run loop, so the document's size stays fixed during the pass.
 */
#include "VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "DocumentModel/KPLSpotColor/VRNCTOpaqueSpotColorsOnly.h"
#include "DocumentModel/KPLView/VRNKPLViewDrawingContext.h"
#include "VRNSorvinaAppKit.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GUIRegistry/VRNGUIContextMenu/VRNGUIContextMenu.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"

#include "Foundation/RunLoop.h"
#include "Foundation/UserDefaults.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"

#include <QCursor>
#include <QMenu>

#include <cmath>

using namespace platform;

namespace {

// Bits of the display-flag word the inner document view draws with.
constexpr quint64 DisplayHelplines = 0x1;
constexpr quint64 DisplayGrid = 0x2;
constexpr quint64 DisplayHelplinesBehind = 0x10;
constexpr quint64 DisplayGridBehind = 0x20;
constexpr quint64 DisplayFrameHelplines = 0x40;
constexpr quint64 DisplayOverprint = 0x80;
constexpr quint64 DisplayPageShadow = 0x100;
// Marks drawing that does not go to the screen. It is set from the context alone, and the
// overprint step below tests it.
constexpr quint64 DisplayOffScreen = quint64(1) << 28;

} // namespace

// Unchanged flags cause neither a redraw nor a call into the inner view. With new flags, the
// grab-point bit is also handed on as the inner view's editable state, so grab points that are not
// drawn cannot be edited either.
void VRNSorvinaDocumentView::setDrawFlags(quint64 flags)
{
    if (flags == m_drawFlags)
        return;
    m_drawFlags = flags;
    if (const auto view = documentView())
        view->setGrabpointsEditable(flags & VRNDrawGrabpoints);
    platform::View::setNeedsDisplay(true);
}

// Starts from the full set for the kind of context and clears bits one source at a time, so a
// feature shows only if every source allows it. With all own flags set, a model that shows
// everything behind the pages and no overprint preview, the screen gets 0x1FF without 0x80, which
// is 0x17F, plus any pass-through bits.
quint64
VRNSorvinaDocumentView::displayFlagsForContext(const GraphicsContext &context,
                                               std::shared_ptr<ValueTransformer> *transformer) const
{
    const auto model = documentViewModel();
    // 0x1BC is 0x1FF without 0x1, 0x2 and 0x40: helplines, grid and frame helplines are left out
    // of anything not drawn to the screen, whatever the model says.
    quint64 flags = context.isDrawingToScreen() ? 0x1FF : (0x1BC | DisplayOffScreen);
    if (model) {
        if (model->displayDocumentGridInFront())
            flags &= ~DisplayGridBehind;
        if (model->displayHelplinesInFront())
            flags &= ~DisplayHelplinesBehind;
        if (!model->displayDocumentGrid())
            flags &= ~DisplayGrid;
        if (!model->displayHelplines())
            flags &= ~DisplayHelplines;
        if (!model->displayFrameHelplines())
            flags &= ~DisplayFrameHelplines;
    }
    const auto defaults = UserDefaults::standardUserDefaults();
    // A missing key counts as yes. Only a stored value of false removes the shadow, which is why
    // the key's presence is tested before its value.
    if (defaults && defaults->objectForKey(VRNSVDrawPageShadowKey).isValid() &&
        !defaults->boolForKey(VRNSVDrawPageShadowKey))
        flags &= ~DisplayPageShadow;
    // Callers that need only the flags may pass null for the transformer.
    if (transformer)
        *transformer = m_colorTransformer;
    // Off-screen drawing skips this step, so it keeps the canvas's own colour transformer whether
    // or not the model previews overprint.
    if (!(flags & DisplayOffScreen) && !(model && model->displayOverprint())) {
        // Without overprint preview the screen shows spot colours opaque.
        if (transformer)
            *transformer = std::make_shared<VRNCTOpaqueSpotColorsOnly>();
        flags &= ~DisplayOverprint;
    }
    const quint64 own = m_drawFlags;
    if (!(own & VRNDrawDocumentGrid))
        flags &= ~DisplayGrid;
    if (!(own & VRNDrawPageGuides))
        flags &= ~DisplayHelplines;
    if (!(own & VRNDrawFrameGuides))
        flags &= ~DisplayFrameHelplines;
    if (!(own & VRNDrawOverprint))
        flags &= ~DisplayOverprint;
    if (!(own & VRNDrawPageShadow))
        flags &= ~DisplayPageShadow;
    // Pass-through bits go from the canvas's flags into the result unchanged, so they must have
    // the same values in both flag words.
    return flags | (own & VRNDrawPassThrough);
}

// Works in canvas coordinates until the dirty rectangle is mapped into the document's. The desk is
// painted even without an inner view, so a canvas whose layer is being rebuilt shows plain grey.
void VRNSorvinaDocumentView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    const auto view = documentView();
    if (!dirtyRect.intersects(bounds()))
        return;
    if (context.isDrawingToScreen()) {
        // The desk around the sheets.
        context.setFillColor(Color::calibratedGray(0.62));
        context.fillRect(dirtyRect);
    }
    if (!view)
        return;
    // The visible sheets follow every scroll and magnification; a window
    // that changed size refits the document after this pass.
    if (const auto shown = visibleRect()) {
        documentVisibleRectChanged(*shown);
        const Size window = clipSize();
        // Narrow means the window has outgrown the canvas, wide that the canvas is larger than
        // both sheets and window need. With sheets 600 wide and a window of 800.6, the target is
        // 800: a canvas of 700 is narrow and one of 900 is wide. The target matches the one in
        // fitToVisibleArea, so a fitted canvas schedules nothing more.
        const bool narrow = std::floor(window.width) > bounds().width() ||
                            std::floor(window.height) > bounds().height();
        const bool wide =
            bounds().width() > std::max(m_sheetsSize.width, std::floor(window.width)) ||
            bounds().height() > std::max(m_sheetsSize.height, std::floor(window.height));
        // One fit is queued at a time, however many passes run before it. The flag is cleared just
        // before the fit, so a later resize can queue another.
        if ((narrow || wide) && !m_fitScheduled) {
            m_fitScheduled = true;
            const std::weak_ptr<VRNSorvinaDocumentView> weakSelf =
                std::static_pointer_cast<VRNSorvinaDocumentView>(self());
            RunLoop::current().perform([weakSelf] {
                if (auto canvas = weakSelf.lock()) {
                    canvas->m_fitScheduled = false;
                    canvas->fitToVisibleArea();
                }
            });
        }
    }
    context.saveGState();
    context.clipToRect(dirtyRect);
    const Rect documentRect = view->inverseTransformRect(dirtyRect);
    const auto model = documentViewModel();
    const auto drawing =
        model ? VRNKPLViewDrawingContext::contextWithDocumentViewModel(toVariant(model)) : nullptr;
    if (!drawing) {
        // Balances the save above, as this path leaves before the restores at the end.
        context.restoreGState();
        return;
    }
    std::shared_ptr<ValueTransformer> transformer;
    const quint64 flags = displayFlagsForContext(context, &transformer);
    drawing->setColorTransformer(transformer);
    VRNContext::setCurrentContext(drawing);
    view->displayRect(documentRect, flags);
    if (m_drawFlags & VRNDrawGrabpoints) {
        // The size passed is one window unit converted to canvas units, which tells the grab
        // points how large a window unit is at the current magnification.
        view->displayGrabpointsRect(documentRect, convertSizeFromView(Size(1, 1), nullptr));
        if (!isGrabpointCacheValid())
            setGrabpointCacheValid(true);
    }
    VRNContext::restoreContextStateOfCurrent();
    context.saveGState();
    // The edit mode draws in document coordinates, so the inner view's transform is applied for it
    // alone. The first restore below drops that transform, the second the clip.
    context.concatCTM(view->transform());
    VRNEditModeManager::sharedEditModeManager()->drawRect(documentRect);
    context.restoreGState();
    context.restoreGState();
}

bool VRNSorvinaDocumentView::grabpointsEditable() const
{
    const auto view = documentView();
    return VRNDocumentEditorDocumentView::grabpointsEditable() && view &&
           view->grabpointsEditable();
}

void VRNSorvinaDocumentView::setGrabpointsEditable(bool editable)
{
    if (const auto view = documentView())
        view->setGrabpointsEditable(editable);
    VRNDocumentEditorDocumentView::setGrabpointsEditable(editable);
}

// Three sources are asked in turn: the grab point under the pointer, the active edit mode, and the
// general editor menu. The first that has a menu wins.
std::shared_ptr<Menu> VRNSorvinaDocumentView::menuForEvent(const Event &event)
{
    const auto view = documentView();
    if (view) {
        // From window to canvas coordinates first, then through the inverse document transform,
        // since the inner view looks up points in its own space.
        const Point point = inverseOriginTransform().transformPoint(
            convertPointFromView(event.locationInWindow(), nullptr));
        const auto position = view->createPosDescriptorForPoint(point, 17);
        KPXAbstractViewPtr owner;
        const auto grabpoint =
            position ? position->grabpointWithBiasOffset(nullptr, &owner) : nullptr;
        if (grabpoint && owner) {
            // A grab point's own menu is a plain Qt menu: shown here.
            if (QMenu *own = grabpoint->contextMenuForEvent(&event)) {
                // The call returns once the menu is closed. Null then tells the caller that there
                // is nothing left to show.
                own->exec(QCursor::pos());
                return nullptr;
            }
            // An unselected grab point becomes the only selection before a menu is built. One that
            // is already selected keeps the others selected with it.
            if (grabpoint->isSelectable() && !grabpoint->isSelected()) {
                view->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
                grabpoint->setSelected(true);
            }
        }
    }
    if (const auto mode = VRNEditModeManager::sharedEditModeManager()->activeEditMode())
        if (auto menu = mode->contextMenuForEvent(event))
            return menu;
    return VRNGUIContextMenuManager::sharedGUIContextMenuManager()->buildContextMenuForEditor(
        this, QVariant());
}
