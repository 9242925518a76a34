/*
 * Drags a new guide over the document and adds it to the spread under the pointer as one undoable
 * command. Each move refreshes a shared position descriptor, which drawRect reads to find how far
 * the line reaches, and shifts a marker in the ruler that measures the guide's coordinate. The
 * modifier keys decide whether the guide spans the page or the sheet, and may change during the
 * drag. At the end the mode clears its marker and takes itself off the mode stack, except when
 * adding the guide fails.
 */
#include "DDVHelplineCreationEditMode.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXViewGeometry.h"
#include "DocumentModelCommands/Pages/VRNAddHelplineShapeRepresentationCmd.h"

#include "AppKit/GenericEditorSystem/VRNDocumentRulerView.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKitExtensions/BezierPathDrawing.h"
#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommand/VRNCommand.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/Event.h"
#include "Interface/ScrollView.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVHelplineCreationEditMode, [](Class &c) { c.setVersion(1); })

namespace {

// The pointer's hit test while a guide is dragged: the spread, its page and
// the sheet under the point.
constexpr quint64 kGuideSearchFlags = 1;

// Room around the drawn line when its band is redrawn (document units).
constexpr double kBandMargin = 2;

} // namespace

QString DDVHelplineCreationEditMode::undoNameKey() const
{
    return m_horizontal ? QStringLiteral("DDVHelplineToolAddHorHelpline")
                        : QStringLiteral("DDVHelplineToolAddVerHelpline");
}

bool DDVHelplineCreationEditMode::prepareForCreationDragging(const Event &event, Error *error)
{
    // The base class may refuse the drag, and then the flag keeps its old value.
    if (!VRNGenericEditMode::prepareForCreationDragging(event, error))
        return false;
    // Read at the start too, so that a key held down before the drag counts without a further key
    // event.
    m_additionalRepFlag = additionalRepFlagForModifiers(quint64(event.modifierFlags()));
    return true;
}

// A modifier changes the length of the line while the pointer rests, so the redraw can't wait for
// the next move.
void DDVHelplineCreationEditMode::flagsChanged(const Event &event)
{
    m_additionalRepFlag = additionalRepFlagForModifiers(quint64(event.modifierFlags()));
    redrawBand(*draggingDescriptor());
}

// Keeps one descriptor for the mode: the first call creates it, later ones move it to the new
// point. drawRect uses the same object through posDescriptor(), so a call here also changes what
// is drawn next. Null comes back only when there is neither a descriptor nor a document view to
// make one, or when the view makes none.
std::shared_ptr<KPLDocViewPosDescriptor> DDVHelplineCreationEditMode::positionAt(const Point &point)
{
    if (auto descriptor = posDescriptor()) {
        descriptor->updateForPoint(point, kGuideSearchFlags);
        return descriptor;
    }
    const auto docView = hostedDocView();
    if (!docView)
        return nullptr;
    setPosDescriptor(docView->createPosDescriptorForPoint(point, kGuideSearchFlags));
    return posDescriptor();
}

void DDVHelplineCreationEditMode::redrawBand(const VRNDraggingDescriptor &descriptor) const
{
    const auto docView = hostedDocView();
    if (!docView)
        return;
    const Rect b = docView->pathBounds();
    // A band runs across the whole document in the guide's direction, since the line may be as
    // long as that. The margin also keeps it from being empty: a horizontal guide with a rectangle
    // of height 0 at y 100 gives a band from 98 to 102.
    const auto band = [&](const Rect &r) {
        return m_horizontal
                   ? Rect(b.minX(), r.minY() - kBandMargin, b.width(), r.height() + 2 * kBandMargin)
                   : Rect(r.minX() - kBandMargin, b.minY(), r.width() + 2 * kBandMargin,
                          b.height());
    };
    // The previous rectangle is included to wipe the line from its old position.
    setNeedsDisplayInDocRect(
        band(descriptor.previousDraggingRect).united(band(descriptor.mouseDraggedRect)));
}

// A point over the ruler can still map to a part of the spread that is scrolled out of sight, so
// finding a spread is not proof of a drop in the document. The mouse-up point is taken to the host
// view's coordinates and tested against the part the clip view shows.
bool DDVHelplineCreationEditMode::dropIsVisible()
{
    const auto host = hostingView();
    const auto docView = hostedDocView();
    const auto clip = host ? std::dynamic_pointer_cast<ClipView>(host->superview()) : nullptr;
    // Without a clip view nothing can be scrolled out of sight, so the drop counts as visible.
    if (!clip || !docView)
        return true;
    const Point inHost = docView->transform().transformPoint(mouseDescriptor()->mouseUpPoint);
    return clip->documentVisibleRect().containsPoint(inHost);
}

std::shared_ptr<VRNDocumentRulerView> DDVHelplineCreationEditMode::markerRuler() const
{
    const auto host = hostingView();
    ScrollView *scroll = host ? host->enclosingScrollView() : nullptr;
    if (!scroll)
        return nullptr;
    // The ruler that measures the guide's coordinate.
    if (m_horizontal)
        return scroll->hasVerticalRuler()
                   ? std::dynamic_pointer_cast<VRNDocumentRulerView>(scroll->verticalRulerView())
                   : nullptr;
    return scroll->hasHorizontalRuler()
               ? std::dynamic_pointer_cast<VRNDocumentRulerView>(scroll->horizontalRulerView())
               : nullptr;
}

// Goes from document to host view to ruler coordinates and returns the one coordinate the ruler
// measures: y for a horizontal guide, x for a vertical one. If a view or the ruler is missing the
// result is -1, the same value removeMarker passes for no new line.
double DDVHelplineCreationEditMode::rulerLocation(const Point &documentPoint) const
{
    const auto ruler = markerRuler();
    const auto host = hostingView();
    const auto docView = hostedDocView();
    if (!ruler || !host || !docView)
        return -1;
    const Point inHost = docView->transform().transformPoint(documentPoint);
    const Point inRuler = ruler->convertPointFromView(inHost, host.get());
    return m_horizontal ? inRuler.y : inRuler.x;
}

void DDVHelplineCreationEditMode::removeMarker(const VRNDraggingDescriptor &descriptor) const
{
    // Moves the marker from its last drawn place to nowhere. The old location is worked out afresh
    // from the last dragged point, so this has to use the descriptor of the same drag.
    if (const auto ruler = markerRuler())
        ruler->moveRulerline(rulerLocation(descriptor.mouseDraggedPoint), -1);
}

void DDVHelplineCreationEditMode::handleCreationDragging(VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::handleCreationDragging(descriptor);
    // Called for its effect on the shared descriptor, so its result is dropped. Without it
    // drawRect would measure the line by the page under an earlier point.
    positionAt(descriptor->mouseDraggedPoint);
    redrawBand(*descriptor);
    // The ruler needs the old location as well, to take away the marker drawn by the previous
    // move.
    if (const auto ruler = markerRuler())
        ruler->moveRulerline(rulerLocation(descriptor->previousDraggedPoint),
                             rulerLocation(descriptor->mouseDraggedPoint));
}

void DDVHelplineCreationEditMode::abortCreationDragging(VRNDraggingDescriptor *descriptor)
{
    VRNGenericEditMode::abortCreationDragging(descriptor);
    // An abort may come without a descriptor; then there is no band or marker to clear and the
    // mode is only popped.
    if (descriptor) {
        redrawBand(*descriptor);
        removeMarker(*descriptor);
    }
    popFromStack();
}

void DDVHelplineCreationEditMode::drawRect(const Rect &)
{
    const VRNDraggingDescriptor *drag = draggingDescriptor();
    const auto descriptor = posDescriptor();
    const auto docView = hostedDocView();
    auto *context = GraphicsContext::current();
    // The descriptor is still null until the first move, so nothing is drawn before that.
    if (!drag->valid || !descriptor || !docView || !context)
        return;
    Point relPos;
    const auto spread = std::dynamic_pointer_cast<KPLPageContainerView>(
        descriptor->pageContainerViewWithRelPos(&relPos));
    const auto page = spread ? spread->pageViewAtPoint(relPos) : nullptr;
    const auto sheet = descriptor->sheetViewWithRelPos();
    // The line spans the whole document unless a narrower extent applies: the page under the
    // pointer with flag 0, or the sheet with flag 32. Work areas are mapped to document
    // coordinates, because the pointer position that places the line is in them.
    Rect extent = docView->pathBounds();
    if (page && m_additionalRepFlag == 0)
        extent = kplview::mapRect(page->toDocTransform(), page->boundsWithWorkArea());
    else if (sheet && m_additionalRepFlag == 32)
        extent = kplview::mapRect(sheet->toDocTransform(), sheet->boundsWithWorkArea());
    const Point at = drag->mouseDraggedPoint;
    BezierPath line;
    if (m_horizontal) {
        line.moveTo(Point(extent.minX(), at.y));
        line.lineTo(Point(extent.maxX(), at.y));
    } else {
        line.moveTo(Point(at.x, extent.minY()));
        line.lineTo(Point(at.x, extent.maxY()));
    }
    context->saveGState();
    context->setStrokeColor(Color::deviceRGB(0.0, 0.55, 0.95));
    VRNAppKit::strokeAsHelpPathWithLineWidth(line, 0, false);
    context->restoreGState();
}

void DDVHelplineCreationEditMode::finishCreationDraggingWithDescriptor(
    VRNDraggingDescriptor *descriptor)
{
    // The base class finishes first; the guide is then built from the last dragged point, with
    // relPos as that point in the spread's coordinates.
    VRNGenericEditMode::finishCreationDraggingWithDescriptor(descriptor);
    const auto docView = hostedDocView();
    const auto position = docView ? positionAt(descriptor->mouseDraggedPoint) : nullptr;
    Point relPos;
    const auto spread = position ? std::dynamic_pointer_cast<KPLPageContainerView>(
                                       position->pageContainerViewWithRelPos(&relPos))
                                 : nullptr;
    // Steps from the view to the model object that it shows, because the command adds the guide to
    // the page container and not to a view.
    const auto spreadRep = spread && spread->controller()
                               ? std::dynamic_pointer_cast<KPLPageContainerRepresentation>(
                                     spread->controller()->controlledObject())
                               : nullptr;
    const auto pageContainer = spreadRep ? spreadRep->pageContainer() : nullptr;
    // Getting past this test means that position and spread are not null, which the code below
    // relies on without asking again.
    if (!pageContainer || !dropIsVisible()) {
        // Dropped beside every spread, or back into the ruler (over a part
        // of the spread that is scrolled out of sight): no guide.
        removeMarker(*descriptor);
        popFromStack();
        beep();
        return;
    }
    // The page under the point, unless Option asks for the whole sheet; a
    // guide beside the pages spans the sheet.
    const auto page = spread->pageViewAtPoint(relPos);
    const auto sheet = position->sheetViewWithRelPos();
    // Wanted in the spread's coordinates, unlike in drawRect, since relPos and the new guide are
    // expressed in them.
    Rect extent;
    if (!page || m_additionalRepFlag != 0) {
        if (sheet)
            extent = sheet->convertRectToView(sheet->boundsWithWorkArea(), spread.get());
    } else {
        extent = page->convertRectToView(page->boundsWithWorkArea(), spread.get());
    }

    // The outline lies on the axis and the prefix carries the position, so moving the guide later
    // need not touch its shape. For a horizontal guide with an extent from x -20 to 600 and
    // relPos.y 300, the line runs from (-20, 0) to (600, 0) and is shifted by (0, 300).
    BezierPath outline;
    const auto prefix = VRNTransformPrefix::prefix();
    if (m_horizontal) {
        outline.moveTo(Point(extent.minX(), 0));
        outline.lineTo(Point(extent.maxX(), 0));
        prefix->translateTo(Point(0, relPos.y));
    } else {
        outline.moveTo(Point(0, extent.minY()));
        outline.lineTo(Point(0, extent.maxY()));
        prefix->translateTo(Point(relPos.x, 0));
    }
    // The span flag and the orientation are bits joined into one value, so the guide itself
    // records both.
    const auto guide = KPLHelplineShapeRepresentation::helplineShapeWithShape(
        KPLVectorShape::shapeWithBezierPath(outline), KPLHelplineUserType,
        m_additionalRepFlag | orientationFlags(), prefix, docView->documentModel());
    const QString name = ddvLocalizedString(undoNameKey(), QStringLiteral("UndoAction"));
    Error error;
    // No command is created without a guide. The callback names and prepares the command before it
    // is processed, and its failure ends up in error.
    const bool added =
        guide &&
        VRNAppKit::createAndProcessCommandOfClass(
            VRNAddHelplineShapeRepresentationCmd::staticClass(),
            [&](const VRNCommandPtr &command, Error *e) {
                auto add = std::static_pointer_cast<VRNAddHelplineShapeRepresentationCmd>(command);
                add->setName(name);
                return add->prepareWithPageContainer(pageContainer, guide, e);
            },
            &error);
    if (!added) {
        // The mode stays until Escape or another tool.
        presentErrorOnHost(error);
        return;
    }
    // The new guide is drawn as guides are, in the document's guide colour:
    // it is moved by its handle on the spread, never selected as a frame
    // (a selected guide shows a frame's grey outline and points).
    for (const auto &guideView :
         KPXAbstractView::viewsOfControlledRepresentation(*guide, docView.get()))
        if (guideView->isSelected())
            guideView->setSelected(false);
    // The feedback and the marker are cleared before the pop, because both calls find their views
    // through this mode.
    redrawBand(*descriptor);
    removeMarker(*descriptor);
    popFromStack();
}
