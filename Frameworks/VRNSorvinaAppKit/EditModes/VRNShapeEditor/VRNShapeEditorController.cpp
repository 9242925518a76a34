#include "VRNShapeEditorController.h"

#include "VRNShapeEditorWindowController.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "Documents/ViewController.h"
#include "Interface/Window.h"
#include "Runtime/SharedInstance.h"

#include <QCoreApplication>

PLATFORM_DEFINE_CLASS(VRNShapeEditorController, [](platform::Class &c) {
    c.addAction(QStringLiteral("togglePanel:"), &VRNShapeEditorController::togglePanel);
})

VRNShapeEditorController::~VRNShapeEditorController()
{
    // The shared controller goes at process exit, possibly after the
    // application: only a panel that still has its application is closed.
    if (m_windowController && m_windowController->isWindowLoaded() && QCoreApplication::instance())
        m_windowController->close();
}

void VRNShapeEditorController::init()
{
    platform::Object::init();
    m_windowController = platform::create<VRNShapeEditorWindowController>();
}

const std::shared_ptr<VRNShapeEditorController> &
VRNShapeEditorController::sharedShapeEditorController()
{
    return platform::sharedInstance<VRNShapeEditorController>();
}

bool VRNShapeEditorController::isVisible() const
{
    return m_windowController->isWindowLoaded() && m_windowController->window()->isVisible();
}

void VRNShapeEditorController::setVisible(bool visible)
{
    if (visible)
        m_windowController->showWindow(this);
    else if (m_windowController->isWindowLoaded())
        m_windowController->window()->performClose(this);
}

void VRNShapeEditorController::togglePanel(platform::Object *)
{
    setVisible(!isVisible());
}

bool VRNShapeEditorController::canEditShapeViewModels(
    const QList<std::shared_ptr<VRNKPLVectorShapeViewModel>> &viewModels)
{
    return !viewModels.isEmpty() && viewModels.last() &&
           editorViewControllerForShapeViewModel(*viewModels.last()) != nullptr;
}

std::shared_ptr<platform::ViewController>
VRNShapeEditorController::editorViewControllerForShapeViewModel(
    const VRNKPLVectorShapeViewModel &viewModel)
{
    const auto shape = viewModel.vectorShape();
    KPLVectorShapeCreatorProtocol *creator =
        shape ? KPLVectorShape::creatorNamed(viewModel.creatorClassName()) : nullptr;
    return creator ? std::dynamic_pointer_cast<platform::ViewController>(
                         creator->editorViewControllerForShape(*shape))
                   : nullptr;
}

std::shared_ptr<platform::ViewController>
VRNShapeEditorController::editorViewControllerForShape(KPLVectorShape &shape)
{
    if (!shape.isValid())
        return nullptr;
    KPLVectorShapeCreatorProtocol *creator = KPLVectorShape::creatorNamed(shape.creatorClassName());
    return creator ? std::dynamic_pointer_cast<platform::ViewController>(
                         creator->editorViewControllerForShape(shape))
                   : nullptr;
}
