/*
 * Helpers that recognise text frames, find the text column to use in one, and turn another frame
 * into a text frame. A frame view leads through its controller to its shape representation, which
 * holds the content type and its handler. Column searches gather the container views within the
 * frame and pick the first in flow order, or the one at or nearest to a point. Conversion is
 * carried out as a command, not by changing the frame directly.
 */
#include "DDVTextEditMode.Private.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "Commands/ApplicationCommands.h"

#include <cmath>
#include <limits>

using namespace platform;

namespace ddvtext {

// A null view and a view without a model both give null, so callers may pass a view they have not
// checked.
std::shared_ptr<KPLContentType> textContentType(const KPLDocView *docView)
{
    const auto model = docView ? docView->documentModel() : nullptr;
    return model ? model->contentTypeForKey(KPLTextContentType) : nullptr;
}

namespace {

// The casts do the checking: a null view, a view that is no frame view and a controller of another
// kind all end in null.
std::shared_ptr<KPLShapeRepresentation> frameOfView(const KPXAbstractView *view)
{
    const auto *frameView = dynamic_cast<const KPLFrameView *>(view);
    const auto *controller =
        frameView ? dynamic_cast<KPLShapeRepresentationController *>(frameView->controller())
                  : nullptr;
    return controller ? controller->shapeRepresentation() : nullptr;
}

} // namespace

std::shared_ptr<KPLContentType> contentTypeOfFrameView(const KPXAbstractView *view)
{
    const auto frame = frameOfView(view);
    return frame ? frame->contentType() : nullptr;
}

bool isTextFrameView(const KPXAbstractView *view)
{
    // Decided by the handler of the content type, so every type served by a text handler counts,
    // not only the one textContentType returns.
    const auto frame = frameOfView(view);
    return frame && dynamic_cast<KPLTextFrameTypeHandler *>(frame->contentTypeHandler());
}

namespace {

QList<std::shared_ptr<KPLTextContainerView>> containerViewsOf(const KPXAbstractView &frameView)
{
    QList<std::shared_ptr<KPLTextContainerView>> views;
    for (const KPXAbstractViewPtr &view :
         frameView.subviewsOfKind(&KPLTextContainerView::staticClass(), 1))
        if (auto container = std::dynamic_pointer_cast<KPLTextContainerView>(view))
            views.append(container);
    return views;
}

} // namespace

std::shared_ptr<KPLTextContainerView>
initialTextContainerViewOfFrameView(const KPXAbstractView &frameView)
{
    // Columns flow row by row, left to right: the first in flow order is
    // the one whose container comes first in its layout manager.
    std::shared_ptr<KPLTextContainerView> first;
    qint64 firstIndex = std::numeric_limits<qint64>::max();
    for (const auto &view : containerViewsOf(frameView)) {
        VRNLayoutManager *manager = view->textLayoutManager();
        auto *container = view->textContainer();
        // A view whose place cannot be found ranks behind every placed column. With places 2,
        // unknown and 0, the third view is chosen; if none has a place, the first view stays, as
        // later ones are not smaller.
        qint64 index = std::numeric_limits<qint64>::max() - 1;
        if (manager && container) {
            const auto &containers = manager->textContainers();
            for (std::size_t i = 0; i < containers.size(); ++i)
                if (containers.at(i).get() == container)
                    index = qint64(i);
        }
        if (!first || index < firstIndex) {
            first = view;
            firstIndex = index;
        }
    }
    // Null when the frame holds no container views.
    return first;
}

// Gives the column under the point, or else the nearest one, with the point in that column's
// coordinates. When the frame has no columns the result is null and relPos is left untouched.
std::shared_ptr<KPLTextContainerView>
textContainerViewOfFrameView(KPXAbstractView &frameView, const Point &point, Point *relPos)
{
    QList<Point> positions;
    const auto hits =
        frameView.hitViewsOfClass(&KPLTextContainerView::staticClass(), point, &positions, 1);
    // The positions run parallel to the hits, so the last of each belong together.
    if (!hits.isEmpty()) {
        if (relPos)
            *relPos = positions.last();
        return std::dynamic_pointer_cast<KPLTextContainerView>(hits.last());
    }
    // Between columns or in the frame's inset: the nearest column.
    std::shared_ptr<KPLTextContainerView> nearest;
    double best = std::numeric_limits<double>::max();
    for (const auto &view : containerViewsOf(frameView)) {
        const Point local = view->convertPointFromView(point, &frameView);
        const Rect bounds = view->pathBounds();
        // The gap to the column is 0 within its span and otherwise the distance to the closer
        // edge. For a column from 0 to 100, x = 112 gives max(-112, 0, 12) = 12; with a vertical
        // gap of 5 the distance is 13.
        const double dx = std::max({bounds.minX() - local.x, 0.0, local.x - bounds.maxX()});
        const double dy = std::max({bounds.minY() - local.y, 0.0, local.y - bounds.maxY()});
        const double distance = std::hypot(dx, dy);
        // On a tie the earlier column stays. relPos is written together with nearest, so the two
        // always match.
        if (distance < best) {
            best = distance;
            nearest = view;
            if (relPos)
                *relPos = local;
        }
    }
    return nearest;
}

// Returns false without setting an error when the text type, the frame or the model is missing, so
// a caller must not count on an error to show.
bool convertFrameToTextFrame(const KPXAbstractView &frameView, const KPLDocView &docView,
                             Error *error)
{
    const auto textType = textContentType(&docView);
    const auto frame = frameOfView(&frameView);
    const auto model = docView.documentModel();
    if (!textType || !frame || !model)
        return false;
    // The command is prepared in the callback, which reports a failed preparation through its own
    // error argument.
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNSetContentCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *failure) {
            // The command is aimed at the document being edited.
            auto set = std::static_pointer_cast<VRNSetContentCmd>(command);
            // Names the command for the undo menu.
            set->setName(ddvLocalizedString(QStringLiteral("ConvertToTextFrame"),
                                            QStringLiteral("UndoAction"),
                                            QStringLiteral("Convert to Text Frame")));
            return set->prepareWithContent(KPLContent::contentOfContentType(textType), frame,
                                           failure);
        },
        error);
}

// Shifts a point from the view's coordinates to ones that start at the corner of its path bounds:
// with the origin at (10, 20), the point (15, 50) becomes (5, 30).
Point containerPoint(const KPLTextContainerView &view, const Point &viewPoint)
{
    const Point origin = view.pathBounds().origin;
    return Point(viewPoint.x - origin.x, viewPoint.y - origin.y);
}

} // namespace ddvtext
