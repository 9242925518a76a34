#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include <QMap>

#include <memory>

class DDVContentSubPane;
class VRNAbstractSubPaneViewController;

extern const QString DDVFrameContentInspectorPaneIdentifier; // "DDVFrameContentInspectorPane"

// The settings of the selected frames' contents. Each kind of content (by
// the class name of its content type handler) has its sub-pane; the pane
// shows the one that fits the selection: the no-selection placeholder
// without frames that have a valid content, the multiple-selection
// placeholder for contents of several kinds or for several frames whose
// sub-pane edits one frame only. A selection whose kind has no sub-pane
// leaves the pane as it was.
class DDVFrameContentInspectorPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(DDVFrameContentInspectorPane, VRNInspectorPaneController)

    DDVFrameContentInspectorPane();
    ~DDVFrameContentInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    const platform::Class &inspectsClass() const override;
    // The frame controllers of the frame views that show a valid content.
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    // Sub-panes by identifier; a second one of an identifier replaces the
    // first; a null sub-pane is a programming error.
    void addContentViewController(const std::shared_ptr<DDVContentSubPane> &controller);
    void removeContentViewController(const std::shared_ptr<DDVContentSubPane> &controller);
    std::shared_ptr<DDVContentSubPane>
    contentViewControllerWithIdentifier(const QString &identifier) const
    {
        return m_subPanes.value(identifier);
    }
    QMap<QString, std::shared_ptr<DDVContentSubPane>> contentViewControllers() const
    {
        return m_subPanes;
    }
    std::shared_ptr<VRNAbstractSubPaneViewController> activeContentViewController() const
    {
        return m_active;
    }

protected:
    void loadView() override;

private:
    void setActive(const std::shared_ptr<VRNAbstractSubPaneViewController> &controller,
                   const QList<platform::ObjectPtr> &objects);

    QMap<QString, std::shared_ptr<DDVContentSubPane>> m_subPanes;
    std::shared_ptr<VRNAbstractSubPaneViewController> m_noContent;
    std::shared_ptr<VRNAbstractSubPaneViewController> m_multiContent;
    std::shared_ptr<VRNAbstractSubPaneViewController> m_active;
};
