#pragma once

#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNSplitViewStructureNode.h"
#include "AppKit/Windows/VRNWindow/VRNWindow.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/SplitView.h"

#include <QList>

namespace platform {
class Document;
class Error;
} // namespace platform

// Posted (object: the window) whenever the window's panes change.
extern const QString
    VRNEditorWindowEditorViewControllersDidChangeNotification; // "VRNEditorWindowEditorViewControllersDidChange"

// A window of editor panes in nested split views. It keeps its panes in list
// order (order of addition; a replacing pane goes to the end; restored panes
// in tree order), the current pane, adds panes beside or below (the tree
// grows at its root), removes, replaces and restores them, and stores its
// split layout under "splitViewTreeDescription" in its restorable state.
//
// The window owns its panes; the main split view is the root of the split
// tree (owned by the view tree, linked weakly).
class VRNEditorWindow : public VRNWindow
{
    PLATFORM_OBJECT(VRNEditorWindow, VRNWindow)

    VRNEditorWindow();
    VRNEditorWindow(const platform::Rect &contentRect, unsigned styleMask);
    ~VRNEditorWindow() override;
    void init() override;

    // A copy of the pane list.
    QList<VRNEditorViewControllerPtr> editorViewControllers() const { return m_panes; }

    std::shared_ptr<platform::SplitView> mainSplitView() const { return m_mainSplitView.lock(); }
    void setMainSplitView(const std::shared_ptr<platform::SplitView> &view)
    {
        m_mainSplitView = view;
    }

    // Makes the pane the only one (not prepared, no insertion hook).
    void setEditorViewController(const VRNEditorViewControllerPtr &pane);
    // Below the others (horizontal dividers) / to the right (vertical).
    void addHorizontalEditorViewController(const VRNEditorViewControllerPtr &pane);
    void addVerticalEditorViewController(const VRNEditorViewControllerPtr &pane);
    // Null (and no error) when the registry has no such editor.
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
    // Loads the pane's view and readies a document pane for the window
    // controller's document; false for any other pane or without controller.
    virtual bool setupEditorViewController(const VRNEditorViewControllerPtr &pane);

    VRNEditorViewControllerPtr currentEditorViewController() const { return m_current; }
    // The document of the window controller (observable: its controller
    // announces changes).
    std::shared_ptr<platform::Document> document() const;
    void setCurrentEditorViewController(const VRNEditorViewControllerPtr &pane);

    // Hooks: after a pane went in; before a pane leaves (a document pane
    // loses its document).
    virtual void didInsertEditorViewController(const VRNEditorViewControllerPtr &pane);
    virtual void willRemoveEditorViewController(const VRNEditorViewControllerPtr &pane);
    // Announces a change of the panes.
    void editorViewControllersDidChange();

    // A document view becoming first responder makes its pane current.
    bool makeFirstResponder(const std::shared_ptr<platform::Responder> &responder) override;
    // A grab-point event of subtype 0 (a click on a grab point that no edit
    // mode handled itself) goes to the first responder's grabpointClicked,
    // along the responder chain to the effective edit mode; grab-point events
    // of other subtypes are dropped; every other event is dispatched as usual.
    void sendEvent(const platform::Event &event) override;

    // The layout tree as it stands.
    VRNSplitViewStructureNodePtr splitViewTree() const;
    QVariantMap encodeRestorableState() const override;
    // The platform hands the saved state over when it restores the window.
    void restoreState(const QVariantMap &state) override;
    void restoreEditorsWithState(const QVariantMap &state);

    // The pane whose view this is, or null.
    VRNEditorViewControllerPtr editorViewControllerForEditorView(const platform::View *view) const;

private:
    void addEditorViewController(const VRNEditorViewControllerPtr &pane, bool vertical);
    bool prepareEditorViewController(const VRNEditorViewControllerPtr &pane,
                                     const platform::SplitView &splitView);
    void appendEditorViewController(const VRNEditorViewControllerPtr &pane,
                                    platform::SplitView &splitView, bool makeCurrent);
    VRNSplitViewStructureNodePtr nodeForSplitView(const platform::SplitView &splitView) const;
    void restoreSplitView(platform::SplitView &splitView, const VRNSplitViewStructureNode &node);
    VRNEditorViewControllerPtr editorViewControllerForIdentifier(const QString &identifier) const;
    void classRemoved(const platform::NotificationPtr &notification);

    QList<VRNEditorViewControllerPtr> m_panes;
    VRNEditorViewControllerPtr m_current;
    std::weak_ptr<platform::SplitView> m_mainSplitView;
    platform::NotificationCenter::ObserverToken m_token;
    // Weak: objects that live until the process ends outlive the centre.
    std::weak_ptr<platform::NotificationCenter> m_center;
};

using VRNEditorWindowPtr = std::shared_ptr<VRNEditorWindow>;

namespace VRNAppKit {
// Half of an extent, as new panes and split views take it: rounded to a whole
// number in single precision, halves away from zero.
double halfExtent(double extent);
} // namespace VRNAppKit
