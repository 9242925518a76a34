/*
 * Carries out the commands on the outlines of the selected frames: editing shape parameters,
 * converting shapes to editable paths, and joining, opening, closing and reversing paths. Most of
 * them start from shapeEditingValidShapes, which reduces the selection to its valid outlines,
 * whereas joining works on the selected path elements. The can... methods only read the selection,
 * and the actions pass their work on to undoables, commands or the shape editor. The actions do
 * not call the can... methods, so each makes its own check for a selection it cannot use.
 */
#include "DDVDocView.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLVectorShapeUndoables/KPLVectorShapeUndoables.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/VectorPaths/VRNCloseVectorPathCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNJoinVectorPathCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNOpenVectorPathCmd.h"
#include "DocumentModelCommands/VectorPaths/VRNReverseVectorPathCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "EditModes/VRNShapeEditor/VRNShapeEditorController.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"

#include <functional>

using namespace platform;

namespace {

// Gives null for a null view and for a view with another kind of controller, so callers need just
// one test.
KPLShapeRepresentationController *shapeControllerOf(const KPXAbstractViewPtr &view)
{
    return view ? dynamic_cast<KPLShapeRepresentationController *>(view->controller()) : nullptr;
}

// The valid outlines of the selected frames, in selection order.
QList<KPLVectorShapePtr> shapeEditingValidShapes(const DDVDocView &docView)
{
    QList<KPLVectorShapePtr> shapes;
    const auto selection = docView.selectionDescriptor();
    if (!selection)
        return shapes;
    for (const KPXAbstractViewPtr &view : selection->selectedFrameViews()) {
        auto *controller = shapeControllerOf(view);
        const auto frame = controller ? controller->shapeRepresentation() : nullptr;
        auto shape = frame ? frame->shape() : nullptr;
        // Frames without an outline, or with an invalid one, drop out here, so the list can be
        // shorter than the selection or empty.
        if (shape && shape->isValid())
            shapes.append(shape);
    }
    return shapes;
}

// A single close element is enough: a path made of an open line and a closed ring counts as
// closed. A path without elements counts as open.
bool shapeEditingIsClosed(const BezierPath &path)
{
    // Room for the three points of a curve element, the most that elementAt has to fill in. The
    // points themselves are not used, only the kind of element.
    Point points[3];
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i, points) == PathElement::ClosePath)
            return true;
    return false;
}

// Whether a selected valid outline that no creator manages passes the test.
bool shapeEditingAnyPlainPath(const DDVDocView &docView,
                              const std::function<bool(const KPLVectorShape &)> &test)
{
    for (const auto &shape : shapeEditingValidShapes(docView))
        if (!shape->isManagedByCreator() && test(*shape))
            return true;
    return false;
}

} // namespace

void DDVDocView::addShapeEditingActions(Class &c)
{
    c.addAction(QStringLiteral("editShapeParameters:"), &DDVDocView::editShapeParameters);
    c.addAction(QStringLiteral("convertShapeToEditablePath:"),
                &DDVDocView::convertShapeToEditablePath);
    c.addAction(QStringLiteral("connectVectorPath:"), &DDVDocView::connectVectorPath);
    c.addAction(QStringLiteral("openVectorPath:"), &DDVDocView::openVectorPath);
    c.addAction(QStringLiteral("closeVectorPath:"), &DDVDocView::closeVectorPath);
    c.addAction(QStringLiteral("reverseVectorPath:"), &DDVDocView::reverseVectorPath);
}

// Frames without a valid shape are left out and do not make the answer false by themselves. The
// shape editor then judges the remaining view models together.
bool DDVDocView::canEditShapeParameters() const
{
    const auto selection = selectionDescriptor();
    if (!selection)
        return false;
    QList<std::shared_ptr<VRNKPLVectorShapeViewModel>> viewModels;
    for (const KPXAbstractViewPtr &view : selection->selectedFrameViews()) {
        auto *controller = shapeControllerOf(view);
        const auto viewModel = controller ? controller->shapeViewModel() : nullptr;
        const auto shape = viewModel ? viewModel->vectorShape() : nullptr;
        if (shape && shape->isValid())
            viewModels.append(viewModel);
    }
    // An empty list is answered here, so the shape editor is asked only about at least one shape.
    return !viewModels.isEmpty() &&
           VRNShapeEditorController::sharedShapeEditorController()->canEditShapeViewModels(
               viewModels);
}

void DDVDocView::editShapeParameters(Object *)
{
    const auto selection = selectionDescriptor();
    const QList<KPXAbstractViewPtr> views =
        selection ? selection->selectedFrameViews() : QList<KPXAbstractViewPtr>();
    // The last view of the selection decides. If it has no valid shape, the action beeps, whatever
    // the views before it hold.
    auto *controller = views.isEmpty() ? nullptr : shapeControllerOf(views.last());
    const auto representation = controller ? controller->shapeRepresentation() : nullptr;
    const auto shape = representation ? representation->shape() : nullptr;
    if (!shape || !shape->isValid()) {
        platform::beep();
        return;
    }
    // Only shows the editor; no shape is handed over here.
    VRNShapeEditorController::sharedShapeEditorController()->setVisible(true);
}

// One outline that a creator still manages is enough, even when the others are plain paths
// already.
bool DDVDocView::canConvertShapeToEditablePath() const
{
    for (const auto &shape : shapeEditingValidShapes(*this))
        if (shape->isManagedByCreator())
            return true;
    return false;
}

void DDVDocView::convertShapeToEditablePath(Object *)
{
    const auto docView = documentView();
    const auto model = docView ? docView->documentModel() : nullptr;
    const auto document =
        model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocument()) : nullptr;
    const auto undo = document ? document->undoManager() : nullptr;
    const QList<KPLVectorShapePtr> shapes = shapeEditingValidShapes(*this);
    // The undo manager is reached through the document view, its model and the document. If any
    // link is missing, or there is no valid outline, the method returns before a group is opened.
    if (!undo || shapes.isEmpty())
        return;
    // One step for all outlines, also where the undo manager does not
    // group by event.
    undo->beginUndoGrouping();
    // All valid outlines pass through here, including those that no creator manages, since the
    // loop does not test isManagedByCreator.
    for (const auto &shape : shapes)
        KPLVectorShapeUndoables::setCreatorClassName(*document, shape, QString(),
                                                     KPLVectorShapeNoIdentifier);
    undo->setActionName(ddvLocalizedString(QStringLiteral("DDVCTMConvertToEditablePath"),
                                           QStringLiteral("ContextMenu"), QString()));
    // Closes the group opened above. There must be no early return between the two calls, or the
    // group would stay open and take in later changes.
    undo->endUndoGrouping();
}

bool DDVDocView::canConnectVectorPath() const
{
    const auto selection = selectionDescriptor();
    const auto descriptor = selection ? selection->vectorPathElementDescriptor() : std::nullopt;
    if (!descriptor)
        return false;
    const QList<KPLVectorPathPtr> &paths = descriptor->vectorPaths();
    // Joining needs two elements in all: two on the same path or one on each of two paths. Three
    // elements on one path, or two on one and one on another, give false. Only the numbers are
    // checked here, not which elements they are.
    if (paths.size() == 1)
        return descriptor->elementIndexesOfVectorPath(paths.first().get()).count() == 2;
    if (paths.size() == 2)
        return descriptor->elementIndexesOfVectorPath(paths.first().get()).count() == 1 &&
               descriptor->elementIndexesOfVectorPath(paths.last().get()).count() == 1;
    return false;
}

void DDVDocView::connectVectorPath(Object *)
{
    const auto selection = selectionDescriptor();
    const auto descriptor = selection ? selection->vectorPathElementDescriptor() : std::nullopt;
    if (!descriptor) {
        platform::beep();
        return;
    }
    Error error;
    const bool done = VRNAppKit::createAndProcessCommandOfClass(
        VRNJoinVectorPathCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *e) {
            // The unchecked cast holds because the command is made from the VRNJoinVectorPathCmd
            // class passed just above.
            return std::static_pointer_cast<VRNJoinVectorPathCmd>(command)
                ->prepareWithElementSelectionDescriptor(*descriptor, e);
        },
        &error);
    // A command can fail without filling in the error, and then nothing is shown.
    if (!done && !error.isNull())
        presentError(error);
}

bool DDVDocView::canOpenVectorPath() const
{
    return shapeEditingAnyPlainPath(*this, [](const KPLVectorShape &shape) {
        return shapeEditingIsClosed(shape.bezierPath());
    });
}

// Can be true together with canOpenVectorPath: with one closed and one open plain outline
// selected, each test finds its match.
bool DDVDocView::canCloseVectorPath() const
{
    return shapeEditingAnyPlainPath(*this, [](const KPLVectorShape &shape) {
        return !shapeEditingIsClosed(shape.bezierPath());
    });
}

// The test accepts any path, so one valid outline that no creator manages is enough, open or
// closed.
bool DDVDocView::canReverseVectorPath() const
{
    return shapeEditingAnyPlainPath(*this, [](const KPLVectorShape &) { return true; });
}

namespace {

// Every valid selected outline goes to the command, which decides what to
// change.
void shapeEditingProcessPathCommand(DDVDocView &docView, const Class &commandClass)
{
    // Outlines managed by a creator are included too, although the can... tests pass over them.
    QList<KPLVectorPathPtr> paths;
    for (const auto &shape : shapeEditingValidShapes(docView))
        paths.append(shape);
    if (paths.isEmpty())
        return;
    Error error;
    const bool done = VRNAppKit::createAndProcessCommandOfClass(
        commandClass,
        [&](const VRNCommandPtr &command, Error *e) {
            // The cast is unchecked, so commandClass must be derived from
            // VRNVectorPathOperationCmd, as the open, close and reverse commands passed below have
            // to be.
            return std::static_pointer_cast<VRNVectorPathOperationCmd>(command)
                ->prepareWithVectorPaths(paths, e);
        },
        &error);
    if (!done && !error.isNull())
        docView.presentError(error);
}

} // namespace

void DDVDocView::openVectorPath(Object *)
{
    shapeEditingProcessPathCommand(*this, VRNOpenVectorPathCmd::staticClass());
}

void DDVDocView::closeVectorPath(Object *)
{
    shapeEditingProcessPathCommand(*this, VRNCloseVectorPathCmd::staticClass());
}

void DDVDocView::reverseVectorPath(Object *)
{
    shapeEditingProcessPathCommand(*this, VRNReverseVectorPathCmd::staticClass());
}
