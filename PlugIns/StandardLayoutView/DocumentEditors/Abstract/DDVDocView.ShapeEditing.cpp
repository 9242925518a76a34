#include "DDVDocView.h"

#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "EditModes/VRNShapeEditor/VRNShapeEditorController.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "Interface/Alert.h"

namespace {

KPLShapeRepresentationController *shapeControllerOf(const KPXAbstractViewPtr &view)
{
    return view ? dynamic_cast<KPLShapeRepresentationController *>(view->controller()) : nullptr;
}

} // namespace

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
    return !viewModels.isEmpty() &&
           VRNShapeEditorController::sharedShapeEditorController()->canEditShapeViewModels(
               viewModels);
}

void DDVDocView::editShapeParameters(platform::Object *)
{
    const auto selection = selectionDescriptor();
    const QList<KPXAbstractViewPtr> views =
        selection ? selection->selectedFrameViews() : QList<KPXAbstractViewPtr>();
    auto *controller = views.isEmpty() ? nullptr : shapeControllerOf(views.last());
    const auto representation = controller ? controller->shapeRepresentation() : nullptr;
    const auto shape = representation ? representation->shape() : nullptr;
    if (!shape || !shape->isValid()) {
        platform::beep();
        return;
    }
    VRNShapeEditorController::sharedShapeEditorController()->setVisible(true);
}
