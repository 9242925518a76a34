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
class VRNInspectorPaneController;
class VRNInspectorPaneView;
class VRNInspectedWindowFollower;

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
class VRNModelChangeNotificationCenterProvider;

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
    // Writes through the current data source; nothing without one.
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

// The triangle of a pane header: on while the pane is expanded.
class VRNInspectorDisclosureButton : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorDisclosureButton, platform::View)

    VRNInspectorDisclosureButton() = default;
    explicit VRNInspectorDisclosureButton(const platform::Rect &frame) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
    int state() const { return m_state; }
    void setState(int state);
    // Flips the state and toggles the enclosing pane view.
    void performClick(platform::Object *sender);
    void mouseDown(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    int m_state = 1;
};

// The 17-point strip on top of a pane: the disclosure triangle and the
// title; a click anywhere in it clicks the triangle.
class VRNInspectorPaneHeaderView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneHeaderView, platform::View)

    VRNInspectorPaneHeaderView() = default;
    explicit VRNInspectorPaneHeaderView(const platform::Rect &frame) : platform::View(frame) {}
    void init() override;
    bool isFlipped() const override { return true; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    std::shared_ptr<VRNInspectorDisclosureButton> disclosureButton() const { return m_disclosure; }
    bool isPressed() const { return m_pressed; }
    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    std::shared_ptr<VRNInspectorDisclosureButton> m_disclosure;
    QString m_title;
    bool m_pressed = false;
};

// The body of a pane: holds the pane controller's view at its normal height.
class VRNInspectorPaneBodyView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneBodyView, platform::View)

    VRNInspectorPaneBodyView() = default;
    explicit VRNInspectorPaneBodyView(const platform::Rect &frame)
        : platform::View(frame), m_normalHeight(frame.height())
    {
    }
    bool isFlipped() const override { return true; }
    double normalHeight() const { return m_normalHeight; }
    // Content that changed its height calls this: the pane follows.
    void reflectChangedBodyContentSize(const platform::Size &size);

private:
    friend class VRNInspectorPaneView;
    double m_normalHeight = 0;
};

// A pane as shown: a header and the body, which collapses to the header with
// a short animation (0.15 s, 1.2 s with Shift held). Its intrinsic size is
// the expanded size at the content's normal height (the header alone when
// collapsed); its frame keeps within the intrinsic and the maximum size.
class VRNInspectorPaneView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneView, platform::View)

    static constexpr double HeaderHeight = 17;
    static constexpr double AnimationDuration = 0.15;
    static constexpr double SlowAnimationDuration = 1.2;

    VRNInspectorPaneView() = default;
    explicit VRNInspectorPaneView(const VRNInspectorPaneControllerPtr &pane);
    ~VRNInspectorPaneView() override;
    void init() override;
    bool isFlipped() const override { return true; }

    VRNInspectorPaneControllerPtr paneController() const { return m_pane.lock(); }
    std::shared_ptr<VRNInspectorPaneHeaderView> headerView() const { return m_header; }
    std::shared_ptr<VRNInspectorPaneBodyView> bodyView() const { return m_body; }
    // The content (the pane controller's view), null without one.
    std::shared_ptr<platform::View> content() const;
    QString title() const { return m_header->title(); }

    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed) { setCollapsed(collapsed, false); }
    void setCollapsed(bool collapsed, bool animate);
    // Flips the state with animation.
    void toggleCollapsed(platform::Object *sender);
    bool isAnimating() const { return m_animation != nullptr; }
    // The duration of the animation under way (0 without one).
    double animationDuration() const { return m_animationDuration; }
    // The content's normal height changed: the top edge stays in place.
    void reflectChangedBodyViewSize(const platform::Size &size);

    platform::Size minSize() const { return m_minSize; }
    platform::Size intrinsicContentSize() const;
    // Zero components mean no limit.
    platform::Size maxSize() const;
    bool isHeightSizable() const;
    void setFrame(const platform::Rect &frame) override;

    // The list hears every height change.
    std::function<void()> heightDidChange;

private:
    void changeToHeight(double height, bool animate);
    void setFrameUnbounded(const platform::Rect &frame);
    void layOutParts();
    platform::Size sizeWithProposedSize(const platform::Size &size) const;

    std::weak_ptr<VRNInspectorPaneController> m_pane;
    std::shared_ptr<VRNInspectorPaneHeaderView> m_header;
    std::shared_ptr<VRNInspectorPaneBodyView> m_body;
    platform::Size m_minSize;
    bool m_collapsed = false;
    QVariantAnimation *m_animation = nullptr;
    double m_animationDuration = 0;
};

// A divider between two panes: a band 4 points tall across the list, where
// the pane above can be made taller or shorter by dragging.
class VRNInspectorPaneDividerView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneDividerView, platform::View)

    static constexpr double BandHeight = 4;

    VRNInspectorPaneDividerView() = default;
    explicit VRNInspectorPaneDividerView(const platform::Rect &frame) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
    int dividerIndex() const { return m_index; }
    void setDividerIndex(int index) { m_index = index; }
    bool acceptsFirstMouse(const platform::Event *) override { return true; }
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void resetCursorRects() override;

private:
    int m_index = 0;
    bool m_tracking = false;
    double m_startY = 0;
    double m_startHeight = 0;
};

// The panes of an inspector stacked top to bottom. It grows and shrinks with
// its panes instead of scrolling them inside a fixed height; dragging the
// divider below a pane resizes only that pane (within its limits) and the
// list by as much.
class VRNInspectorPaneListView : public platform::View
{
    PLATFORM_OBJECT(VRNInspectorPaneListView, platform::View)

    VRNInspectorPaneListView() = default;
    explicit VRNInspectorPaneListView(const platform::Rect &frame) : platform::View(frame) {}
    bool isFlipped() const override { return true; }
    void addPaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView);
    void removePaneView(const std::shared_ptr<VRNInspectorPaneView> &paneView);
    QList<std::shared_ptr<VRNInspectorPaneView>> paneViews() const { return m_panes; }
    // The sum of the pane views' heights.
    double calculatedHeight() const;
    platform::Size intrinsicContentSize() const;
    // Zero components mean no limit.
    platform::Size maxSize() const;
    bool isHeightSizable() const;
    // Stacks the panes and takes their height.
    void tilePanes();
    void setFrame(const platform::Rect &frame) override;

    // Dividers: between pane i and pane i + 1.
    int numberOfDividers() const { return std::max(0, int(m_panes.size()) - 1); }
    double positionOfDividerAtIndex(int index) const;
    // Whether the divider can be dragged: the pane above is height-sizable
    // and expanded.
    bool isDividerDraggable(int index) const;
    // The pane above's limits for the divider's position.
    double minimumPositionOfDividerAtIndex(int index) const;
    double maximumPositionOfDividerAtIndex(int index) const;
    // The cursor over a draggable divider: resize-down at its minimum (it
    // can only go down), resize-up at its maximum, else resize-up-down; null
    // for a divider that cannot be dragged.
    platform::CursorPtr cursorForDividerAtIndex(int index) const;
    // Moves the divider: the pane above takes the floored difference.
    void setPositionOfDividerAtIndex(double position, int index);
    QList<std::shared_ptr<VRNInspectorPaneDividerView>> dividerViews() const { return m_dividers; }

    // Told after every change of the list's frame.
    std::function<void()> frameDidChange;

private:
    void updateDividers();
    QList<std::shared_ptr<VRNInspectorPaneView>> m_panes;
    QList<std::shared_ptr<VRNInspectorPaneDividerView>> m_dividers;
};

namespace VRNAppKit {
// The nearest superview (starting with the direct one) of that kind, or null.
VRNInspectorPaneListView *enclosingPaneListView(const platform::View &view);
VRNInspectorPaneView *enclosingPaneView(const platform::View &view);
VRNInspectorPaneBodyView *enclosingPaneBodyView(const platform::View &view);
} // namespace VRNAppKit
