#pragma once

#include "DocumentEditors/Abstract/DDVFrameDropImporter.h"

#include "Interface/TextInputClient.h"

#include "Views/VRNMultiRulerView/VRNMultiRulerView.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "EditModes/Generic/VRNCreationEditMode.h"

#include "AppKit/Inspectors/VRNInspectorPane.h"

class VRNEditMode;
class VRNGrabpointOperation;
class KPLContentType;
class KPXAbstractView;
class KPLShapeRepresentation;
class KPLContentRepresentation;
using KPLContentRepresentationPtr = std::shared_ptr<KPLContentRepresentation>;
using KPLShapeRepresentationPtr = std::shared_ptr<KPLShapeRepresentation>;
using KPXAbstractViewPtr = std::shared_ptr<KPXAbstractView>;
namespace platform {
class Menu;
class PopUpButton;
class MenuItem;
class WindowController;
class Window;
class Button;
} // namespace platform

// User defaults the layout view registers (registered values never replace
// what the user set).
extern const QString DDVImportDefaultAdjustRuleKey; // "DDVImportDefaultAdjustRuleKey", 0
extern const QString DDVColorDestinationKey;        // "DDVColorDestination", 0
extern const QString DDVColorDestinationHintKey;    // "DDVColorDestinationHint", 0

// The pane identifier of the geometry inspector pane.
extern const QString DDVGeometryInspectorPaneIdentifier; // "DDVGeometryInspectorPane"
// Keys under which the geometry pane registers its reference point selector
// and its two scale boxes.
extern const QString DDVGeometryInspectorPaneRefPointField; // "DDVGeometryInspectorRefPointField"
extern const QString DDVGeometryInspectorPaneHScaleBox;     // "DDVGeometryInspectorHScaleBox"
extern const QString DDVGeometryInspectorPaneVScaleBox;     // "DDVGeometryInspectorVScaleBox"

// The tool identifiers a layout document view accepts (filled when the
// tools are registered).
extern QStringList DDVDocViewSupportedIdentifiers;

// The page canvas of the layout view: the document view that a page editor
// puts into its scroll view. It answers the object-creation callbacks of the
// creation edit modes (the rulers and the geometry pane follow a creation
// drag), enables the geometry pane only while something can be measured, and
// routes keys: the space bar holds the hand edit mode on the stack while it
// is down, Escape and tool keys go to the edit-mode manager, and while the
// active mode is a text-input client (the text edit mode) everything else
// goes through the text-input system to that mode.
//
// The page document views (one per page sequence) derive from it.
// Main thread only.
class DDVDocView : public VRNSorvinaDocumentView,
                   public platform::TextInputClient,
                   public VRNCreationEditModeDelegate,
                   public VRNInspectorPaneValidations,
                   public VRNInspectorPaneDataSource,
                   public VRNRulerViewDelegate
{
    PLATFORM_OBJECT(DDVDocView, VRNSorvinaDocumentView)

    DDVDocView();
    explicit DDVDocView(const platform::Rect &frame);
    ~DDVDocView() override;
    void init() override;

    // Registers the view's user defaults (once per process).
    static void registerViewDefaults();

    // ---- Tools (DDVDocView.Tools.cpp)
    // Adds the layout view's tools and edit modes to the shared edit-mode
    // manager, records the accepted tool identifiers and makes the select
    // tool the default tool. A listed class that cannot be made throws
    // platform::Exception naming it.
    static void initializeEditModes();
    // The classes of those tools and modes, in the tool box's order.
    static QStringList editModeClassNames();
    // Whether the tool may be used in a layout document view.
    bool validateEditMode(VRNEditMode &mode) override;

    // ---- Shape editing (DDVDocView.ShapeEditing.cpp)
    static void addShapeEditingActions(platform::Class &c);
    // The shape parameter panel for the selected frames' parametric
    // outlines; a beep when the last selected frame has no valid outline.
    void editShapeParameters(platform::Object *sender);
    // Whether the creator of the selected outlines offers a parameter editor.
    bool canEditShapeParameters() const;
    // Some selected outline is valid and made by a shape creator.
    bool canConvertShapeToEditablePath() const;
    // Every valid selected outline becomes a plain path (one undo step).
    void convertShapeToEditablePath(platform::Object *sender);
    // Two selected path points: both on one path, or one on each of two.
    bool canConnectVectorPath() const;
    void connectVectorPath(platform::Object *sender);
    // Some selected valid plain-path outline is closed (open), is open
    // (close), or exists at all (reverse). Each action hands every valid
    // selected outline to its command, one undo step.
    bool canOpenVectorPath() const;
    bool canCloseVectorPath() const;
    bool canReverseVectorPath() const;
    void openVectorPath(platform::Object *sender);
    void closeVectorPath(platform::Object *sender);
    void reverseVectorPath(platform::Object *sender);

    // ---- Panels and media (DDVDocView.Panels.cpp)
    static void addPanelActions(platform::Class &c);
    // Text checking requests go to the active edit mode (the text edit
    // mode); without one that takes them nothing happens.
    void checkTextInDocument(platform::Object *sender);
    void checkTextInSelection(platform::Object *sender);
    // The text substitution switches, kept in the user defaults that the
    // text edit mode applies to its text views.
    void setAutomaticQuoteSubstitutionEnabled(bool enabled);
    bool isAutomaticQuoteSubstitutionEnabled() const;
    void setAutomaticLinkDetectionEnabled(bool enabled);
    bool isAutomaticLinkDetectionEnabled() const;
    void setAutomaticDashSubstitutionEnabled(bool enabled);
    bool isAutomaticDashSubstitutionEnabled() const;
    void setAutomaticTextReplacementEnabled(bool enabled);
    bool isAutomaticTextReplacementEnabled() const;
    // The colour panel's choice: the active edit mode takes it first (the
    // text edit mode colours the selected text); otherwise it goes to the
    // selected frames (DDVColorDestination 0) or nowhere. Ignored while the
    // panel only shows a colour.
    void changeColor(platform::Object *sender);
    // The sender's colour on every selected frame: fill, outline or shadow
    // by DDVColorDestinationHint; a transparent outline or shadow colour
    // switches that part off. Each change is an undoable property command.
    void changeShapeColor(platform::Object *sender);
    // Text is coloured through the text edit mode: nothing changes here.
    void changeTextColor(platform::Object *sender);
    // Shows the media inspector in the contextual inspector panels (opening
    // one when there is none) with the sending frame's media selected.
    void showMediaInfo(platform::Object *sender);

    // The active edit mode's input context, or null (the text edit mode
    // has one while text is edited).
    platform::ObjectPtr inputContext() const;
    // Typed text and key-bound actions go to the active mode when it is a
    // text-input client; otherwise text is dropped and actions go on along
    // the responder chain.
    void insertText(const QString &text) override;
    void doCommandBySelector(const QString &action) override;

    // Input methods reach the active mode when it is a text-input client;
    // otherwise nothing is marked or committed and the answers are empty.
    void insertText(const QString &text, const platform::Range &replacementRange) override;
    void setMarkedText(const QString &text, const platform::Range &selectedRange,
                       const platform::Range &replacementRange) override;
    void unmarkText() override;
    bool hasMarkedText() const override;
    platform::Range markedRange() const override;
    platform::Range selectedRange() const override;
    QString substringForProposedRange(const platform::Range &range,
                                      platform::Range *actualRange) override;
    QStringList validAttributesForMarkedText() const override;
    platform::Rect firstRectForCharacterRange(const platform::Range &range,
                                              platform::Range *actualRange) override;
    qint64 characterIndexForPoint(const platform::Point &pointInWindow) override;

    // ---- Drops: onto the text while the text edit mode is active, else
    // the document view's own handling.
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    unsigned draggingUpdated(const platform::DraggingInfo &info) override;
    void draggingExited(const platform::DraggingInfo *info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;
    void concludeDragOperation(const platform::DraggingInfo *info) override;
    // What the drag in progress brings, once read from its data: kept from
    // its entry to its drop or exit (see DDVFrameDropImporter).
    QList<DDVFrameDropImporter::Source> &draggedSources() { return m_draggedSources; }

    // ---- Live links (DDVDocView.LiveLink.cpp)
    // Opens the live-linked contents of the selected frames (each once) in
    // the applications that made them, with the document's display name as
    // source; with none, the request goes on to the next responder (the text
    // edit mode or a text view may take it).
    void linkBackEditRequest(platform::Object *sender);
    // Whether a selected frame shows live-linked content; retitles the item
    // (null: only the answer) after the partner of one content, or for
    // several or none.
    bool canPerformLinkBackEditingWithProposedMenuItem(platform::MenuItem *item);
    // The edit menu item of live links: enabled by the selection, else as
    // the next responder that takes the request validates it.
    bool validateLinkBackEditRequest(const platform::UserInterfaceItem &item);

    // ---- Inspector panes
    bool validateInspectorPane(VRNInspectorPaneController &pane) override;

    // Values of the geometry pane by key; other panes get none.
    QVariant getValueForKey(const QString &key, VRNInspectorPaneController &pane) override;
    void setValueForKeyOfPane(const QVariant &value, const QString &key,
                              VRNInspectorPaneController &pane, platform::Object *sender) override;

    // ---- Geometry pane data source (DDVDocView.Geometry.cpp)
    // Reading: the rectangle of a creation drag, else the selected grab
    // points' position, size, angle, shears, scale and flips, else the
    // pointer position; positions and sizes from the current display origin.
    QVariant getValueForKeyForGeometryInspectorPane(const QString &key,
                                                    VRNInspectorPaneController &pane);
    // Writing: one grab-point operation on the selected grab points per
    // edit, one named undo step. A width or height typed while the pane's
    // scale box shows 0 is ignored.
    void setValueForKeyOfGeometryInspectorPane(const QVariant &value, const QString &key,
                                               VRNInspectorPaneController &pane,
                                               platform::Object *sender);
    // Whether contents follow their frames in geometry edits (user default).
    static bool geometryTransformContent();

    // ---- Creation drags of creation edit modes
    void willBeginCreationDragging(VRNCreationEditMode &mode) override;
    void didUpdateCreationDragging(VRNCreationEditMode &mode) override;
    void didFinishCreationDragging(VRNCreationEditMode &mode) override;
    void didAbortCreationDragging(VRNCreationEditMode &mode) override;
    // The creation mode whose drag is in progress, or null.
    std::shared_ptr<VRNCreationEditMode> creationEditMode() const { return m_creationEditMode; }

    // ---- Keys (DDVDocView.Events.cpp)
    void keyDown(const platform::Event &event) override;
    void keyUp(const platform::Event &event) override;
    // Pushes the hand edit mode at a space key-down (no modifier held) and
    // pops it at the key-up; true when the event was consumed.
    bool spaceWithEvent(const platform::Event &event);

    // ---- Arrangement and toolbar items (DDVDocView.Arrangement.cpp)
    // Adds the view's toolbar items to the shared toolbar manager (once per
    // process): grouping, stacking order and the three guide toggles.
    static void registerGUIElements();
    static void addArrangementActions(platform::Class &c);
    // Stacking order of the selected frames within their container; each
    // action is one named undo step and does nothing when its validator
    // answers false.
    bool canOrderSelectedItemsToFront() const;
    bool canOrderSelectedItemsToBack() const;
    void orderSelectedItemsToFront(platform::Object *sender);
    void orderSelectedItemsStepwiseToFront(platform::Object *sender);
    void orderSelectedItemsStepwiseToBack(platform::Object *sender);
    void orderSelectedItemsToBack(platform::Object *sender);
    // Adjust rules (1-8): the same answer for every rule, true when some
    // selected frame shows a non-empty, valid content whose handler adjusts
    // and knows its original size.
    bool canApplyAdjustRule(unsigned rule) const;
    // The sender's tag as the rule, on all selected frames, one undo step.
    void applyAdjustRule(platform::Object *sender);
    // Opening selected frames for content editing and closing them again
    // (view state only, no undo step).
    bool canOpenSelectedFrames() const;
    bool canCloseSelectedFrames() const;
    void openFrameRepresentations(platform::Object *sender);
    void closeFrameRepresentations(platform::Object *sender);
    // Grouping within a group's content (frames of one container).
    bool canGroupSelectedItems() const;
    bool canUngroupSelectedItems() const;
    void groupSelectedItems(platform::Object *sender);
    void ungroupSelectedItems(platform::Object *sender);
    // ---- Context menu (DDVDocView.ContextMenu.cpp)
    // Registers the view's context-menu entries (with registerGUIElements).
    static void registerContextMenuElements();
    // The registered entries that can be used now, in their groups' order;
    // null when none can.
    std::shared_ptr<platform::Menu> menuForEvent(const platform::Event &event) override;

    // ---- Area operations (DDVDocView.AreaOperations.cpp)
    // Codes: 2 combine, 3 add, 4 subtract, 5 intersect, 6 exclusive or;
    // others change nothing.
    static void addAreaOperationActions(platform::Class &c);
    // The selected frames of one container (two or more), in the
    // container's order; empty otherwise. Asked for the container, the list
    // is empty too unless the frames lie in a content representation view,
    // whose representation the container is then.
    QList<KPLShapeRepresentationPtr>
    representationsForAreaOperation(KPLContentRepresentationPtr *container = nullptr) const;
    bool canApplyAreaOperation() const;
    // The first frame takes the combined outline and the others are
    // removed, in one command sequence named after the operation (one undo
    // step); a failing command undoes the sequence and the error is shown.
    void applyAreaOperationToSelection(int operation);
    void applyCAGOperation(platform::Object *sender);
    void CAGCombineShapes(platform::Object *sender);
    void CAGJoinShapes(platform::Object *sender);
    void CAGSubtractShapes(platform::Object *sender);
    void CAGIntersectShapes(platform::Object *sender);
    void CAGExclusiveOrShapes(platform::Object *sender);
    // The localized name of the operation, or an empty string.
    static QString actionNameForAreaOperation(int operation);
    // Two or more frames of one container, one of them without content.
    bool canApplyAreaOperationToGroup() const;
    // The frames are grouped; the group's visible, clipping outline is the
    // operation's result and the members' own outlines are hidden; one
    // undo step named after the operation.
    void groupSelectedFramesWithAreaOperation(int operation);
    void groupFramesWithCAGOperation(platform::Object *sender);
    void CAGCombineShapesToGroup(platform::Object *sender);
    void CAGJoinShapesToGroup(platform::Object *sender);
    void CAGSubtractShapesToGroup(platform::Object *sender);
    void CAGIntersectShapesToGroup(platform::Object *sender);
    void CAGExclusiveOrShapesToGroup(platform::Object *sender);

    // ---- Aliases and duplicates (DDVDocView.Duplication.cpp)
    // Grab point operations: 0x1 / 0x2 move, 0x10 rotate, 0x8000 alias,
    // 0x10000 duplicate, 0x20000 convert an alias into a copy.
    static void addDuplicationActions(platform::Class &c);
    bool canCreateAliasFromSelectedItems() const;
    bool canConvertAliasToCopy() const;
    bool canDuplicateSelectedItems() const;
    // Some selected grab point duplicates, and all of those move
    // horizontally, or all of them vertically.
    bool canDuplicateSelectedItemsWithOffset() const;
    bool canDuplicateSelectedItemsWithRowsAndColumns() const;
    // Some selected grab point duplicates, and every one of those rotates.
    bool canDuplicateSelectedItemsWithRotation() const;
    // An alias of each selected object 10 pt right and down (one undo step).
    void createAliasFromSelectedItems(platform::Object *sender);
    // Each selected alias becomes an independent copy; the first failure is
    // shown and ends the run (conversions before it stay).
    void convertAliasToCopy(platform::Object *sender);
    // A copy of each selected object 10 pt right and down, in one command
    // sequence (one undo step); a failure undoes them all. The sources are
    // deselected.
    void duplicateSelectedItems(platform::Object *sender);
    // The duplicate sheets; a beep when nothing can be duplicated. The
    // rotation turns about the rotation tool's anchor while that tool is
    // active, else about the centre of the selection.
    void duplicateSelectedItemsWithOffset(platform::Object *sender);
    void duplicateSelectedItemsWithRowsAndColumns(platform::Object *sender);
    void duplicateSelectedItemsWithRotation(platform::Object *sender);
    // The sheet the last duplicate action opened (null when none opened).
    std::shared_ptr<platform::WindowController> duplicateDialog() const
    {
        return m_duplicateDialog.lock();
    }

    // ---- Paste and place: the accessory that offers the adjust rule of
    // placed content, a label and a pop-up of the adjust rules (each item
    // tagged with its rule). The pop-up shows the rule stored under
    // DDVImportDefaultAdjustRuleKey and stores the one the user chooses.
    // Made with the view's other resources on first use; both are also the
    // view's properties of the same names.
    std::shared_ptr<platform::View> pasteAndPlaceAccessoryView() const;
    std::shared_ptr<platform::PopUpButton> pasteAndPlaceAdjustPopup() const;
    // The pop-up's action: stores the chosen rule.
    void pasteAndPlaceAdjustRuleChanged(platform::Object *sender);

    // ---- Text to outlines (DDVDocView.ConvertText.cpp)
    static void addConvertTextActions(platform::Class &c);
    // Some selected frame holds text that is linked to no other frame.
    bool canSelectedTextFramesConvertToVector() const;
    // After the parameter dialog: each qualifying text frame is replaced
    // by one shape frame holding all its glyph outlines, in place.
    void convertSelectedTextFramesToVector(platform::Object *sender);
    // After the parameter dialog: each qualifying text frame is replaced by
    // a group of shape frames, one per drawn glyph, each where the glyph
    // stood. One command sequence per text frame: a failure takes back that
    // frame's shapes and keeps its text frame.
    void convertSelectedTextFramesToGroupedSingleVectorShapes(platform::Object *sender);
    // Runs the parameter dialog application-modally; true when confirmed.
    bool showConvertTextParameterWindow();
    // Ends the dialog: tag 1 confirms (unless a field refuses its text).
    void convertTextCloseDialogAction(platform::Object *sender);
    // The dialog's window and its option cells (tag 1: the default frame
    // styles; tag 0: fill and line from each character's text colour).
    std::shared_ptr<platform::Window> convertTextWindow() const { return m_convertTextWindow; }
    const QList<std::shared_ptr<platform::Button>> &convertTextMatrix() const
    {
        return m_convertTextMatrix;
    }

    // The arrangement items and the shape parameter panel's command.
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;

    // ---- Rulers (DDVDocView.Rulers.cpp)
    // A press in the horizontal ruler pulls out a horizontal guide, in the
    // vertical ruler a vertical one (Option swaps them): the guide mode is
    // pushed and, once the mouse is dragged, carries the drag on; a click
    // without a drag pops it again.
    void rulerViewHandleMouseDown(VRNMultiRulerView &ruler, const platform::Event &event) override;

protected:
    bool shouldForwardKeyDownToEditModeManager(const platform::Event &event) const;
    bool wantsToProcessKeyDownEvent(const platform::Event &event) const;
    void processKeyDownEvent(const platform::Event &event);
    bool processKeyUpCharacter(QChar character, const platform::Event &event);
    // The shared manager's active mode.
    static std::shared_ptr<VRNEditMode> activeEditMode();

private:
    QList<KPXAbstractViewPtr> selectedFrameViews() const;
    void orderSelectedFrames(const platform::Class &commandClass, const QString &nameKey);
    std::shared_ptr<KPLContentType> groupContentType() const;
    QList<KPXAbstractViewPtr> selectedGroupViews() const;
    struct GeometryEdit;
    bool beginGeometryEdit(GeometryEdit &edit, quint64 type, VRNInspectorPaneController &pane,
                           bool reportFailure);
    void finishGeometryEdit(const QString &undoKey);
    void handleRotation(const QVariant &value, VRNInspectorPaneController &pane,
                        platform::Object *sender);

    std::shared_ptr<VRNGrabpointOperation> m_grabpointOperation;
    std::shared_ptr<VRNCreationEditMode> m_creationEditMode;
    std::shared_ptr<platform::Menu> m_contextMenu;
    std::weak_ptr<platform::WindowController> m_duplicateDialog;
    void makePasteAndPlaceAccessory() const;
    mutable std::shared_ptr<platform::View> m_pasteAndPlaceAccessoryView;
    mutable std::shared_ptr<platform::PopUpButton> m_pasteAndPlaceAdjustPopup;
    std::shared_ptr<platform::Window> m_convertTextWindow;
    QList<std::shared_ptr<platform::Button>> m_convertTextMatrix;
    bool m_convertTextConfirmed = false;
    QList<DDVFrameDropImporter::Source> m_draggedSources;
};

using DDVDocViewPtr = std::shared_ptr<DDVDocView>;
