#pragma once

#include "Runtime/Object.h"

#include <QList>

class KPLVectorShape;
class VRNKPLVectorShapeViewModel;
class VRNShapeEditorWindowController;

namespace platform {
class ViewController;
}

// The application-wide entry to the shape parameter panel: owns the panel,
// shows and hides it, and answers whether shapes can be edited in it (their
// creator offers an editor). Made on first use; lives until the process
// ends. Main thread.
class VRNShapeEditorController : public platform::Object
{
    PLATFORM_OBJECT(VRNShapeEditorController, platform::Object)

    VRNShapeEditorController() = default;
    ~VRNShapeEditorController() override;
    void init() override;

    static const std::shared_ptr<VRNShapeEditorController> &sharedShapeEditorController();

    const std::shared_ptr<VRNShapeEditorWindowController> &windowController() const
    {
        return m_windowController;
    }
    bool isVisible() const;
    void setVisible(bool visible);
    // The action: shows a hidden panel, hides a shown one.
    void togglePanel(platform::Object *sender);

    // False for an empty list; otherwise whether the creator of the last
    // view model's shape offers an editor for it.
    bool
    canEditShapeViewModels(const QList<std::shared_ptr<VRNKPLVectorShapeViewModel>> &viewModels);
    // The editor of the view model's shape, from the class its creator
    // class name names; null when no such class is loaded.
    static std::shared_ptr<platform::ViewController>
    editorViewControllerForShapeViewModel(const VRNKPLVectorShapeViewModel &viewModel);
    // The same for a shape; null for an invalid shape.
    static std::shared_ptr<platform::ViewController>
    editorViewControllerForShape(KPLVectorShape &shape);

private:
    std::shared_ptr<VRNShapeEditorWindowController> m_windowController;
};
