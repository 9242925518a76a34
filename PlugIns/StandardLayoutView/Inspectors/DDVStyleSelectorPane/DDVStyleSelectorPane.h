#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"
#include "Foundation/NotificationCenter.h"

#include <QHash>
#include <QMap>
#include <QVariantMap>

#include <memory>

class DDVKeyPathWatcher;
class KPLDoc;
class VRNAbstractSubPaneViewController;

namespace platform {
class Button;
class PopUpButton;
} // namespace platform

// The shared part of the outline and shadow panes: a menu of the prepared
// styles of a style server above an editor for the style the selected
// frames use (their line style's stroke, their shadow's fill). Styles are
// told apart by their style info (creator class name and style identifier;
// a style without creator counts as the default provider's style 0):
// nothing to edit shows the no-selection placeholder, several different
// styles the multiple-selection placeholder, a style whose creator has no
// editor here the not-applicable placeholder, else the editor registered
// under the creator's name or, without one, the editor that the creator's
// provider makes for the style's identifier; the editor inspects the edited
// styles themselves. With no frame selected the document's current
// frame style is inspected.
class DDVStyleSelectorPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(DDVStyleSelectorPane, VRNInspectorPaneController)

    DDVStyleSelectorPane();
    ~DDVStyleSelectorPane() override;
    void init() override;

    const platform::Class &inspectsClass() const override;
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    bool inspectsFrameStyle() const { return m_inspectsFrameStyle; }
    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_documentModel; }

    // Editors by identifier. Adding replaces one of the same identifier; a
    // null editor is a programming error.
    QMap<QString, std::shared_ptr<VRNAbstractSubPaneViewController>> styleViewControllers() const
    {
        return m_editors;
    }
    void addStyleViewController(const std::shared_ptr<VRNAbstractSubPaneViewController> &editor);
    void removeStyleViewController(const std::shared_ptr<VRNAbstractSubPaneViewController> &editor);
    std::shared_ptr<VRNAbstractSubPaneViewController>
    styleViewControllerWithIdentifier(const QString &identifier) const;
    // The editor of the styles one creator class makes (registered too).
    void setStyleViewControllerForCreator(
        const QString &creatorClassName,
        const std::shared_ptr<VRNAbstractSubPaneViewController> &editor);

    std::shared_ptr<VRNAbstractSubPaneViewController> activeStyleViewController() const
    {
        return m_active;
    }
    std::shared_ptr<platform::PopUpButton> styleSelector() const { return m_selector; }
    // Whether the frames show their outline (shadow).
    std::shared_ptr<platform::Button> visibleButton() const { return m_visible; }
    void changeVisible(platform::Object *sender);
    // The distinct styles of the inspected objects (line styles, shadows).
    const QList<platform::ObjectPtr> &inspectedStyles() const { return m_styles; }

    // The action of the style menu's items: gives every inspected style a new
    // style of the chosen entry, in one undo step.
    void selectStyle(platform::Object *sender);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    // Chooses and feeds the editor for the inspected objects now.
    void updateStyleUI();

protected:
    void loadView() override;

    // What each kind fills in.
    virtual QString styleKey() const = 0;       // "lineStyle", "shadowStyle"
    virtual QString editedStyleKey() const = 0; // "lineStrokeStyle", "shadowFillStyle"
    virtual QString defaultCreatorClassName() const = 0;
    // The frames' flag ("outlineVisiblyState", "shadowVisiblyState") and its
    // checkbox title.
    virtual QString visibilityKey() const = 0;
    virtual QString visibilityTitle() const = 0;
    // A new editor of the styles of a creator class and identifier, from the
    // creator's provider (null without one).
    virtual std::shared_ptr<VRNAbstractSubPaneViewController>
    providerEditor(const QString &creatorClassName, quint64 styleIdentifier) const = 0;
    // The server's entries by list: title and style info of each entry.
    struct Entry
    {
        QString title;
        QVariantMap info;
        platform::ObjectPtr entry;
    };
    virtual QList<QList<Entry>> serverEntries() const = 0;
    // What the server posts when a list comes or goes.
    virtual QString serverListDidChangeNotification() const = 0;
    virtual platform::ObjectPtr createStyleForEntry(const platform::ObjectPtr &entry) const = 0;
    virtual QString warningPrefix() const = 0;

private:
    void rebuildStyleMenu();
    void setActive(const std::shared_ptr<VRNAbstractSubPaneViewController> &controller,
                   const QList<platform::ObjectPtr> &objects);
    void disableSelector();
    QVariantMap styleInfoOf(const platform::ObjectPtr &editedStyle) const;
    std::shared_ptr<VRNAbstractSubPaneViewController>
    editorForStyle(const QString &creatorClassName, quint64 styleIdentifier);

    std::shared_ptr<KPLDoc> m_documentModel;
    bool m_inspectsFrameStyle = false;
    QList<platform::ObjectPtr> m_styles;
    // The providers' editors by creator class name and style identifier.
    QHash<QString, std::shared_ptr<VRNAbstractSubPaneViewController>> m_providerEditors;
    QMap<QString, std::shared_ptr<VRNAbstractSubPaneViewController>> m_editors;
    QMap<QString, QString> m_editorOfCreator;
    std::shared_ptr<VRNAbstractSubPaneViewController> m_noSelection;
    std::shared_ptr<VRNAbstractSubPaneViewController> m_multiSelection;
    std::shared_ptr<VRNAbstractSubPaneViewController> m_notApplicable;
    std::shared_ptr<VRNAbstractSubPaneViewController> m_active;
    std::shared_ptr<platform::PopUpButton> m_selector;
    std::shared_ptr<platform::Button> m_visible;
    std::shared_ptr<platform::View> m_container;
    std::unique_ptr<DDVKeyPathWatcher> m_watcher;
    platform::NotificationCenter::ObserverToken m_listObserver;
};
