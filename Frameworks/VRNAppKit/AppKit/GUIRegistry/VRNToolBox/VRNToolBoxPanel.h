#pragma once

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButtonCollectionView.h"
#include "Documents/ViewController.h"
#include "Documents/WindowController.h"
#include "Foundation/NotificationCenter.h"

extern const QString VRNToolBoxNumberOfColumnsKey; // "VRNToolBoxNumberOfColumnsKey"

// Builds the tool tree from the edit-mode manager (one section per display
// group number from 0 to the highest used, empty ones included; tools of a
// group by display order) and serves the collection view. A click makes the
// button's tool current: a non-base tool on top is popped first. It follows
// the manager's stack and tool list.
class VRNToolButtonCollectionViewController : public platform::ViewController,
                                              public VRNToolButtonCollectionViewDataSource,
                                              public VRNToolButtonCollectionViewDelegate
{
    PLATFORM_OBJECT(VRNToolButtonCollectionViewController, platform::ViewController)

    VRNToolButtonCollectionViewController() = default;
    explicit VRNToolButtonCollectionViewController(
        const std::shared_ptr<VRNToolButtonCollectionViewLayout> &layout)
        : m_layout(layout)
    {
    }
    ~VRNToolButtonCollectionViewController() override;
    void init() override;

    std::shared_ptr<VRNToolButtonCollectionView> collectionView() const { return m_collectionView; }
    void reloadToolTree();
    // The tools of each section, in order.
    const QList<QList<VRNEditModePtr>> &toolTree() const { return m_tree; }
    VRNEditModePtr currentTool() const;
    void reflectSelectedTool(const VRNEditModePtr &tool);
    VRNIndexPath indexPathForTool(const VRNEditModePtr &tool);

    qint64 numberOfSectionsInToolButtonCollectionView(VRNToolButtonCollectionView &view) override;
    qint64 toolButtonCollectionViewNumberOfItemsInSection(VRNToolButtonCollectionView &view,
                                                          qint64 section) override;
    VRNToolButtonPtr
    toolButtonCollectionViewButtonForItemAtIndexPath(VRNToolButtonCollectionView &view,
                                                     const VRNIndexPath &path) override;
    void didSelectItemAtIndexPath(VRNToolButtonCollectionView &view,
                                  const VRNIndexPath &path) override;
    void performAction(VRNToolButtonCollectionView &view, const QString &action,
                       const VRNIndexPath &path, platform::Object *sender) override;

    void handleDoubleClick(platform::Object *sender);
    // "%1 (%2)" with the key equivalent for a selected tool that has one.
    QString toolTipForButton(const VRNToolButton &button) const;
    void validateToolButtons();

private:
    void validateToolButton(VRNToolButton &button);
    std::shared_ptr<VRNToolButtonCollectionViewLayout> m_layout;
    std::shared_ptr<VRNToolButtonCollectionView> m_collectionView;
    QList<QList<VRNEditModePtr>> m_tree;
    QList<platform::NotificationCenter::ObserverToken> m_tokens;
    std::weak_ptr<platform::NotificationCenter> m_center;
};

// The floating tool box: every tool as a button, in one or two columns (the
// choice is kept under VRNToolBoxNumberOfColumnsKey). Escape does not close
// it; its close button does.
class VRNToolBoxPanel : public platform::WindowController
{
    PLATFORM_OBJECT(VRNToolBoxPanel, platform::WindowController)

    static std::shared_ptr<VRNToolBoxPanel> sharedToolBoxPanel();
    static void showToolboxPanel(platform::Object *sender);
    static void toggleToolboxPanel(platform::Object *sender);
    static QString defaultWindowIdentifier();
    // Lets window restoration hand the shared panel back for its identifier.
    static void registerRestorationClass();
    // Registers the default of VRNToolBoxNumberOfColumnsKey (2).
    static void registerDefaults();

    void init() override;
    std::shared_ptr<platform::Window> panel() { return window(); }
    // The close button and the column switch in the panel's title bar.
    std::shared_ptr<platform::View> closeButton() const { return m_closeButton; }
    std::shared_ptr<platform::View> changeLayoutButton() const { return m_changeLayoutButton; }
    std::shared_ptr<VRNToolButtonCollectionViewController> collectionViewController() const
    {
        return m_controller;
    }
    quint64 numberOfColumns() const { return m_columns; }
    // Switches between one and two columns.
    void titleBarButtonAction(platform::Object *sender);
    bool windowShouldClose(platform::Window &window) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;

private:
    void fitPanelSize();
    quint64 m_columns = 2;
    std::shared_ptr<VRNToolButtonCollectionViewController> m_controller;
    std::shared_ptr<platform::View> m_changeLayoutButton;
    std::shared_ptr<platform::View> m_closeButton;
    bool m_loaded = false;
};
