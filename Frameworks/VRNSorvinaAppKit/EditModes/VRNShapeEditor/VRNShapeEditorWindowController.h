#pragma once

#include "Documents/WindowController.h"

#include "Foundation/NotificationCenter.h"

#include <QList>

class VRNInspectorRegistry;
class VRNKPLVectorShapeViewModel;

namespace platform {
class Button;
class ViewController;
class UndoManager;
class View;
} // namespace platform

// The shape parameter panel: a floating panel that hosts the parameter
// editor of the inspected frames' parametric outlines. It follows the
// inspector registry (from its first load on, shown or not): of the
// inspected frame views it keeps those whose outline is managed by the
// creator and has the shape identifier of the first such frame, and hands
// their outlines' view models to that creator's editor. Without such
// frames it shows a no-selection view. The panel issues no command of its
// own: the editor changes the shapes through their view models, and the
// panel's window answers the inspected document's undo manager, so undo in
// the panel undoes the last parameter change.
class VRNShapeEditorWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNShapeEditorWindowController, platform::WindowController)

    VRNShapeEditorWindowController();
    ~VRNShapeEditorWindowController() override;

    using ViewModels = QList<std::shared_ptr<VRNKPLVectorShapeViewModel>>;

    const ViewModels &inspectedObjects() const { return m_inspectedObjects; }
    std::shared_ptr<platform::UndoManager> undoManager() const { return m_undoManager.lock(); }
    std::shared_ptr<platform::ViewController> currentViewController() const
    {
        return m_currentViewController;
    }
    std::shared_ptr<platform::ViewController> noSelectionViewController() const
    {
        return m_noSelectionViewController;
    }
    std::shared_ptr<platform::Button> resetButton() const { return m_resetButton; }

    // Shows the panel with what the main window's selection holds now.
    void showWindow(platform::Object *sender) override;

    // The reset button's action: resetToDefaults of the current editor,
    // when it has one.
    void resetToDefaults(platform::Object *sender);

    // Inspects the registry's objects and takes its undo manager; an
    // exception on the way is logged and leaves the panel inspecting
    // nothing. Then shows the editor for what is inspected.
    void updateUsingInspectorRegistry(VRNInspectorRegistry &registry);
    // Keeps the view models of the editable frame views among the objects.
    void inspectObjects(const QList<platform::ObjectPtr> &objects);
    void inspectNothing();
    // Shows the editor of the first view model's shape with all of them, or
    // the no-selection view. An editor already shown only gets the new view
    // models.
    void updateEditorViewControllerForInspectedObjects(const ViewModels &viewModels);

    std::shared_ptr<platform::UndoManager> windowWillReturnUndoManager(platform::Window &) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void setEditorRepresentedObject(platform::ViewController &controller,
                                    const ViewModels &viewModels) const;

    ViewModels m_inspectedObjects;
    std::weak_ptr<platform::UndoManager> m_undoManager;
    std::shared_ptr<platform::ViewController> m_currentViewController;
    std::shared_ptr<platform::ViewController> m_noSelectionViewController;
    std::shared_ptr<platform::View> m_containerView;
    std::shared_ptr<platform::Button> m_resetButton;
    platform::NotificationCenter::ObserverToken m_inspectionObserver{};
    // Set while the panel has the registry collect what it inspects.
    bool m_collecting = false;
};
