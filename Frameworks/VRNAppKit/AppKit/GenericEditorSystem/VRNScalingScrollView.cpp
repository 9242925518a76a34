/*
 * Zooms a scroll view by menu action, by wheel or to fit a rectangle, keeping magnifications
 * between MinimumMagnification and MaximumMagnification. The base class's actions and wheel
 * handling compute a target and pass it to setMagnificationPreserveCenter, which clamps it and
 * zooms about the middle of the visible part. The document editor variant adds direct setters, and
 * after each of its zoom calls tells the document view, if that is a document editor view. It also
 * converts between magnification and a zoom factor that allows for the screen.
 */
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Interface/Window.h"
#include "Runtime/CachedCast.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNScalingScrollView, [](Class &c) {
    c.addAction(QStringLiteral("zoomToActualSize:"), &VRNScalingScrollView::zoomToActualSize);
    c.addAction(QStringLiteral("zoomIn:"), &VRNScalingScrollView::zoomIn);
    c.addAction(QStringLiteral("zoomOut:"), &VRNScalingScrollView::zoomOut);
})
PLATFORM_DEFINE_CLASS(VRNDocumentEditorScrollView, [](Class &) {})

namespace {

// The grab-point operations Ctrl+Alt+wheel zooms to (move, resize, rotate
// and their kin).
constexpr unsigned long long zoomToSelectionMask = 0x1FC;

} // namespace

Point VRNScalingScrollView::currentCenterPoint() const
{
    return documentVisibleRect().center();
}

void VRNScalingScrollView::setMagnificationPreserveCenter(double magnification, bool)
{
    const double clamped = std::clamp(magnification, MinimumMagnification, MaximumMagnification);
    // The centre is read before the magnification changes, so the point in the middle of the view
    // stays there.
    ScrollView::setMagnification(clamped, currentCenterPoint());
}

double VRNScalingScrollView::zoomedInMagnification(double m)
{
    // Doubles, but snaps to exactly 1 near one half, since wheel zooming leaves uneven values:
    // 0.45 gives 1.0 rather than 0.9. The bounds are exclusive, so 0.4 gives 0.8.
    return (m > 0.4 && m < 0.6) ? 1.0 : 2.0 * m;
}

double VRNScalingScrollView::zoomedOutMagnification(double m)
{
    // The counterpart when halving: 2.1 gives 1.0 rather than 1.05, while 2.2 lies outside the
    // range and gives 1.1.
    return (m > 1.8 && m < 2.2) ? 1.0 : m / 2.0;
}

void VRNScalingScrollView::zoomToActualSize(Object *)
{
    setMagnificationPreserveCenter(1.0, true);
}

void VRNScalingScrollView::zoomIn(Object *)
{
    setMagnificationPreserveCenter(zoomedInMagnification(effectiveMagnification()), true);
}

void VRNScalingScrollView::zoomOut(Object *)
{
    setMagnificationPreserveCenter(zoomedOutMagnification(effectiveMagnification()), true);
}

void VRNScalingScrollView::scrollWheel(const Event &event)
{
    // The platform's Control key, and Ctrl (the platform's Command key here),
    // which is what zooms with the wheel on this desktop.
    const EventModifierFlags flags = event.modifierFlags();
    const bool zoom = flags & (ControlKeyMask | CommandKeyMask);
    if (!zoom) {
        VRNScrollView::scrollWheel(event);
        return;
    }
    const double m = effectiveMagnification();
    // The step is added, not multiplied: from 1.0 a delta of 2 leads to 1.5. A large negative
    // delta can take the target below zero; the clamp in setMagnificationPreserveCenter catches
    // that.
    const double target = m + 0.25 * event.scrollingDeltaY();
    if (flags & AlternateKeyMask) {
        auto *documentView = dynamic_cast<VRNDocumentEditorProtocol *>(this->documentView().get());
        if (!documentView)
            return;
        const auto selected =
            documentView->selectedGrabpointsForOperationMask(zoomToSelectionMask, false);
        // With nothing selected the event is used up: it neither zooms nor scrolls.
        if (selected.isEmpty())
            return;
        QVariantList items;
        for (const auto &grabpoint : selected)
            items.append(toVariant(std::static_pointer_cast<Object>(grabpoint)));
        // Comes before the zoom, which reads the visible centre afresh, so any scrolling done here
        // decides the point zoomed about.
        documentView->displayItems(items, false);
    }
    setMagnificationPreserveCenter(target, true);
}

// --- document editor scroll view

void VRNDocumentEditorScrollView::tellDocumentView()
{
    if (auto *documentView = dynamic_cast<VRNDocumentEditorProtocol *>(this->documentView().get()))
        documentView->magnificationDidChange();
}

void VRNDocumentEditorScrollView::setMagnificationPreserveCenter(double magnification,
                                                                 bool preserve)
{
    VRNScalingScrollView::setMagnificationPreserveCenter(magnification, preserve);
    // Told after the change, so a document view that asks for the magnification gets the new
    // value.
    tellDocumentView();
}

void VRNDocumentEditorScrollView::setDocumentMagnification(double magnification)
{
    // Calls the platform's setter directly, bypassing setMagnificationPreserveCenter, so the
    // document view is told once.
    ScrollView::setMagnification(
        std::clamp(magnification, MinimumMagnification, MaximumMagnification));
    tellDocumentView();
}

void VRNDocumentEditorScrollView::setDocumentMagnification(double magnification,
                                                           const Point &centre)
{
    ScrollView::setMagnification(
        std::clamp(magnification, MinimumMagnification, MaximumMagnification), centre);
    tellDocumentView();
}

void VRNDocumentEditorScrollView::magnifyToFitRect(const Rect &rect)
{
    auto clip = contentView();
    if (clip && rect.size.width > 0 && rect.size.height > 0) {
        const Size visible = clip->frame().size;
        // The smaller ratio makes the whole rectangle fit: a visible size of 800 by 600 and a
        // rectangle of 400 by 200 give min(2, 3) = 2. An empty rectangle is skipped above,
        // avoiding a division by zero, yet the document view is still told.
        const double m =
            std::min(visible.width / rect.size.width, visible.height / rect.size.height);
        ScrollView::setMagnification(std::clamp(m, MinimumMagnification, MaximumMagnification),
                                     rect.center());
    }
    tellDocumentView();
}

double VRNDocumentEditorScrollView::backingScaleFactor() const
{
    return widget() ? widget()->devicePixelRatioF() : 1.0;
}

double VRNDocumentEditorScrollView::screenResolutionScaleFactor() const
{
    // Falls back from the widget's screen to the primary one, then to 1.0. At 96 dots per inch the
    // factor is 96 / 72, about 1.33.
    QScreen *screen =
        widget() && widget()->screen() ? widget()->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() / 72.0 : 1.0;
}

double VRNDocumentEditorScrollView::zoomFactorForMagnification(double magnification) const
{
    // With magnification 1.5, a backing scale of 2 and 96 dots per inch this is 1.5 * 2 / 1.333 =
    // 2.25.
    return magnification * backingScaleFactor() / screenResolutionScaleFactor();
}

double VRNDocumentEditorScrollView::magnificationForZoomFactor(double zoomFactor) const
{
    // The exact inverse, to be kept in step with the method above: 2.25 / (2 / 1.333) = 1.5.
    return zoomFactor / (backingScaleFactor() / screenResolutionScaleFactor());
}

namespace VRNAppKit {

VRNScalingScrollView *enclosingScalingScrollView(const View &view)
{
    // Starts at the superview, so a scaling scroll view passed in does not find itself; the
    // nearest one outwards wins.
    for (auto super = view.superview(); super; super = super->superview())
        if (auto *scroll = cachedCast<VRNScalingScrollView>(super.get()))
            return scroll;
    return nullptr;
}

} // namespace VRNAppKit

void VRNDocumentEditorScrollView::setDocumentCursor(const std::shared_ptr<Cursor> &cursor)
{
    // Stored before the rectangles are invalidated, so rebuilding them sees the new cursor.
    // Without a document view in a window it is only stored.
    m_documentCursor = cursor;
    // The document view shows it through its cursor rectangle.
    auto document = documentView();
    if (auto window = document ? document->window() : nullptr)
        window->invalidateCursorRectsForView(document.get());
}
