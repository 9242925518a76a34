#pragma once

#include "AppKit/GenericEditorSystem/VRNEditorViewController.h"
#include "AppKit/Inspectors/VRNInspectedObjectsController.h"
#include "Documents/Document.h"
#include "Documents/ViewController.h"
#include "Interface/Cursor.h"
#include "Interface/View.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QVariantAnimation;
class VRNInspectorController;
class VRNInspectorPaneBodyView;
class VRNInspectorPaneController;
class VRNInspectorPaneListView;
class VRNInspectorPaneView;
class VRNInspectedWindowFollower;
class VRNModelChangeNotificationCenterProvider;

namespace platform {
class Control;
class Document;
} // namespace platform

// Where a data-source pane reads and writes its values by key: the document
// view of the inspected document pane, the inspected editor pane or the
// inspected document, whichever answers this first.
class VRNInspectorPaneDataSource
{
public:
    virtual ~VRNInspectorPaneDataSource() = default;
    // An invalid QVariant: no value for the key.
    virtual QVariant getValueForKey(const QString &key, VRNInspectorPaneController &pane) = 0;
    virtual void setValueForKeyOfPane(const QVariant &value, const QString &key,
                                      VRNInspectorPaneController &pane,
                                      platform::Object *sender) = 0;
};

// A validator (the inspected document view, editor pane or document) that
// decides itself whether a pane is enabled; others are asked through
// validateUserInterfaceItem with the pane as the item.
class VRNInspectorPaneValidations
{
public:
    virtual ~VRNInspectorPaneValidations() = default;
    virtual bool validateInspectorPane(VRNInspectorPaneController &pane) = 0;
};

// One pane of an inspector: a titled part that shows the inspected objects it
// accepts (by default all of them).
//
// Once its view has loaded it follows the registry's inspected window: the
// window's document and current editor pane (inspectDocument,
// inspectEditorViewController). A data-source pane also keeps a dictionary of
// values, read by key from the current data source whenever it inspects.
class VRNInspectorPaneController : public platform::ViewController,
                                   public platform::UserInterfaceItem,
                                   public platform::Editor
{
    PLATFORM_OBJECT(VRNInspectorPaneController, platform::ViewController)

    // Every pane is this wide.
    static constexpr double PaneWidth = 264;

    VRNInspectorPaneController();
    ~VRNInspectorPaneController() override;

    virtual QString paneIdentifier() const { return className(); }
    std::shared_ptr<VRNInspectorController> inspectorController() const
    {
        return m_inspector.lock();
    }
    void setInspectorController(const std::shared_ptr<VRNInspectorController> &inspector)
    {
        m_inspector = inspector;
    }
    // Told by the inspector before and after the pane joins it (the
    // inspector) or leaves it (null). The base does nothing.
    virtual void inspectorPaneControllerWillMoveToInspectorController(VRNInspectorController *) {}
    virtual void inspectorPaneControllerDidMoveToInspectorController(VRNInspectorController *) {}
    // The class of the objects this pane shows; the base shows every object.
    virtual const platform::Class &inspectsClass() const;
    // The objects of the inspection set this pane shows; the base takes all.
    virtual QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects)
    {
        return objects;
    }
    // Keeps the objects (selected in the array controller when the list
    // changed); a data-source pane then refreshes its values.
    virtual void inspectObjects(const QList<platform::ObjectPtr> &objects);
    const QList<platform::ObjectPtr> &inspectedObjects() const { return m_inspected; }
    bool inspectedObjectListHasChanged() const { return m_listHasChanged; }
    // Null until the view loads (unless set before).
    std::shared_ptr<VRNInspectedObjectsController> inspectedObjectsController() const
    {
        return m_objectsController;
    }
    void
    setInspectedObjectsController(const std::shared_ptr<VRNInspectedObjectsController> &controller)
    {
        m_objectsController = controller;
    }

    // Asks the inspected document view, editor pane or document (the first
    // there is) whether the pane is enabled; without one it is disabled.
    virtual bool validate();
    bool isEnabled() const { return m_enabled; }
    // As an interface item a pane has no action and the tag -1.
    QString action() const override { return {}; }
    long tag() const override { return -1; }

    // --- the inspected window
    std::shared_ptr<platform::Document> inspectedDocument() const { return m_document.lock(); }
    VRNEditorViewControllerPtr inspectedEditorViewController() const
    {
        return m_editorViewController.lock();
    }
    // The inspected editor pane when it is a document pane.
    std::shared_ptr<class VRNDocumentEditorViewController>
    inspectedDocumentEditorViewController() const;
    // A different document (or pane) first commits the pending edit of the
    // previous one.
    virtual void inspectDocument(const std::shared_ptr<platform::Document> &document);
    virtual void inspectEditorViewController(const VRNEditorViewControllerPtr &controller);
    // Applies a value still being typed (through the array controller);
    // false refuses.
    bool commitEditing() override;
    virtual void discardEditing();

    // The inspected document's undo manager; without a document, the
    // application's.
    std::shared_ptr<platform::UndoManager> undoManager() const override;
    // Where the pane hears model changes: the inspected document when it
    // supplies the centres, else the application when it does, else none.
    VRNModelChangeNotificationCenterProvider *modelChangeNotificationCenterProvider() const;
    // An editor (this pane or one of its controls) began or ended an edit:
    // the inspected document hears it, so that saving applies the edit first.
    void objectDidBeginEditing(const std::shared_ptr<platform::Editor> &editor);
    void objectDidEndEditing(const std::shared_ptr<platform::Editor> &editor);

    // --- data-source mode
    bool usesDataSource() const { return m_usesDataSource; }
    void setUsesDataSource(bool uses) { m_usesDataSource = uses; }
    // Null unless the pane uses a data source.
    VRNInspectorPaneDataSource *currentDataSource() const;
    void registerDataKeys(const QStringList &keys);
    void unregisterDataKeys(const QStringList &keys);
    const QStringList &dataKeys() const { return m_dataKeys; }
    // The values read last, by key; a key without a value is absent.
    const QVariantMap &values() const { return m_values; }
    // Reads every registered key; the content holds those keys only.
    void updateValues();
    // Reads these keys again; the values of other keys are kept.
    void updateValuesForKeys(const QStringList &keys);
    // Writes through the current data source; nothing without one. The
    // two-argument form is the object's own key-value coding.
    using platform::Object::setValueForKey;
    void setValueForKey(const QVariant &value, const QString &key, platform::Object *sender);

    // --- controls validated and updated by identifier
    using ControlTable = QMap<QString, platform::ObjectPtr>;
    ControlTable inspectorControls() const { return m_controls; }
    void registerInspectorControls(const ControlTable &controls);
    // Removes the entries with the table's identifiers.
    void unregisterInspectorControls(const ControlTable &controls);
    // Every registered control (objects that are no controls are skipped):
    // the validation hook, then the update hook, in identifier order.
    void updateInspectorControls();
    void updateInspectorControlsForInspectedObjects(const QList<platform::ObjectPtr> &objects);
    // Both hooks for each identifier, in order; a missing control is null.
    void updateInspectorControlsWithIdentifiers(const QStringList &identifiers);
    // The validation hook, then the value becomes the control's object value.
    void
    updateInspectorControlsWithIdentifiersAndValues(const QList<QPair<QString, QVariant>> &pairs);
    // Hooks: the base validates nothing and updates nothing.
    virtual bool validateInspectorControl(platform::Control *control, const QString &identifier,
                                          const QList<platform::ObjectPtr> &objects);
    virtual void updateInspectorControl(platform::Control *control, const QString &identifier,
                                        const QList<platform::ObjectPtr> &objects);

protected:
    void viewDidLoad() override;

private:
    // Reads the keys into the given values (a key without value is removed)
    // and makes the result the content.
    void replaceValues(QVariantMap values, const QStringList &keys);
    std::weak_ptr<VRNInspectorController> m_inspector;
    QList<platform::ObjectPtr> m_inspected;
    bool m_hasInspectedList = false;
    bool m_listHasChanged = false;
    bool m_enabled = false;
    std::shared_ptr<VRNInspectedObjectsController> m_objectsController;
    ControlTable m_controls;
    std::weak_ptr<platform::Document> m_document;
    std::weak_ptr<VRNEditorViewController> m_editorViewController;
    bool m_usesDataSource = false;
    QStringList m_dataKeys;
    QVariantMap m_values;
    std::unique_ptr<VRNInspectedWindowFollower> m_follower;
};

using VRNInspectorPaneControllerPtr = std::shared_ptr<VRNInspectorPaneController>;

namespace VRNAppKit {
// The nearest superview (starting with the direct one) of that kind, or null.
VRNInspectorPaneListView *enclosingPaneListView(const platform::View &view);
VRNInspectorPaneView *enclosingPaneView(const platform::View &view);
VRNInspectorPaneBodyView *enclosingPaneBodyView(const platform::View &view);
} // namespace VRNAppKit
