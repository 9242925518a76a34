#pragma once

#include "AppKit/GenericEditorSystem/VRNEditorWindow.h"
#include "Documents/WindowController.h"

class VRNEditorWindowController;

namespace VRNAppKit {
// Every window controller's current pane: an editor window controller's, or
// null for any other.
VRNEditorViewControllerPtr currentEditorViewController(platform::WindowController &controller);
} // namespace VRNAppKit

// The controller of an editor window: it names the main split view, shows a
// first pane of its editor identifier when the window loads, forwards the
// pane operations to its window and offers the actions that add panes.
class VRNEditorWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNEditorWindowController, platform::WindowController)

    VRNEditorWindowController() = default;
    explicit VRNEditorWindowController(const QString &viewControllerIdentifier)
        : m_viewControllerIdentifier(viewControllerIdentifier)
    {
    }
    // A window that is not an editor window fails an assertion.
    void setEditorWindow(const std::shared_ptr<VRNEditorWindow> &window);
    void setWindowChecked(const platform::WindowPtr &window);

    QString viewControllerIdentifier() const { return m_viewControllerIdentifier; }
    std::shared_ptr<VRNEditorWindow> editorWindow();

    QString windowTitleForDocumentDisplayName(const QString &displayName) const override;

    QList<VRNEditorViewControllerPtr> editorViewControllers();
    void setEditorViewController(const VRNEditorViewControllerPtr &pane);
    void addHorizontalEditorViewController(const VRNEditorViewControllerPtr &pane);
    void addVerticalEditorViewController(const VRNEditorViewControllerPtr &pane);
    VRNEditorViewControllerPtr
    addHorizontalEditorControllerWithIdentifier(const QString &identifier, platform::Error *error);
    VRNEditorViewControllerPtr addVerticalEditorControllerWithIdentifier(const QString &identifier,
                                                                         platform::Error *error);
    void removeEditorViewController(const VRNEditorViewControllerPtr &pane);
    void removeAllEditorViewControllers();
    void replaceEditorViewController(const VRNEditorViewControllerPtr &oldPane,
                                     const VRNEditorViewControllerPtr &newPane);
    VRNEditorViewControllerPtr
    replaceEditorViewController(const VRNEditorViewControllerPtr &oldPane,
                                const QString &identifier);
    VRNEditorViewControllerPtr currentEditorViewController();
    void setCurrentEditorViewController(const VRNEditorViewControllerPtr &pane);
    void restoreEditorsWithState(const QVariantMap &state);

    // Actions: the sender is a menu item or a structure node whose represented
    // object is an editor identifier.
    void addHorizontalView(platform::Object *sender);
    void addVerticalView(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    void windowWillClose(platform::Window &window) override;

protected:
    void loadWindow() override;
    // Runs editorWindowDidLoad once per window (the platform may announce the
    // same window more than once).
    void windowDidLoad() final;
    // Names the main split view and shows the first pane.
    virtual void editorWindowDidLoad();

private:
    void addView(platform::Object *sender, bool vertical);
    QString m_viewControllerIdentifier;
    std::weak_ptr<platform::Window> m_loadedWindow;
};

using VRNEditorWindowControllerPtr = std::shared_ptr<VRNEditorWindowController>;
