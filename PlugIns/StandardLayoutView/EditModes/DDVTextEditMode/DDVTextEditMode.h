#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

#include "Foundation/Notification.h"
#include "Interface/TextInputClient.h"
#include "LiveLink/LiveLink.h"
#include "Runtime/Range.h"
#include "Text/TextView.h"

class KPLDocViewPosDescriptor;
class KPLFrameView;
class KPLObject;
namespace platform {
class DraggingInfo;
class TextAttachment;
} // namespace platform
class KPLGenericStyle;
class KPLGenericStyleManager;
class KPLTextContainerView;
class KPLTextContainerViewSharing;
class VRNTextContainerView;

extern const QString DDVTextEditModeIdentifier; // "DDVTextEditModeIdentifier"

// The mode on top of the edit-mode stack while the user types in a text
// frame of the layout view. The text creation tool and the select tool's
// double click push it; a click outside every frame pops it and hands the
// click to the mode below.
//
// The text container views of the core do the text work: the mode finds the
// container view under the mouse, places the insertion point (the right
// half of a glyph puts it after the character), extends the selection from
// its nearer end (Shift) or by dragging across the linked frames of one
// text flow, and selects words and paragraphs on double and triple clicks.
// Typed text, input-method calls and every action that the container view
// (or its system text view) knows go to the flow's current container view;
// key combinations recorded on a character or paragraph style apply that
// style. Text settings, menu actions, spelling, drops and import are in
// DDVTextEditMode.Settings.cpp.
//
// The editing state is the flow's sharing (currentSharedData); per gesture
// the mode keeps its hits in its user data. Main thread only.
class DDVTextEditMode : public VRNGenericEditMode,
                        public platform::TextInputClient,
                        public platform::LiveLinkDelegate
{
    PLATFORM_OBJECT(DDVTextEditMode, VRNGenericEditMode)

    DDVTextEditMode();
    ~DDVTextEditMode() override;
    void init() override;

    std::shared_ptr<KPLTextContainerViewSharing> currentSharedData() const
    {
        return m_currentSharedData;
    }
    void setCurrentSharedData(const std::shared_ptr<KPLTextContainerViewSharing> &sharing);
    // The flow's current container view; null without shared data.
    KPLTextContainerView *firstTextContainerView() const;

    // Starts typing at the start of the frame's first text container (the
    // frame view must not be null).
    void startEditingWithFrameView(const std::shared_ptr<KPXAbstractView> &frameView);
    // Places the insertion point at the point (the frame view's
    // coordinates); the container view that took it, or null (logged).
    std::shared_ptr<KPLTextContainerView>
    setInsertionPointToFrameView(const std::shared_ptr<KPXAbstractView> &frameView,
                                 const platform::Point &relPos);
    // Extends the start range to the point (the container view's
    // coordinates) from its nearer end; a start without a location places
    // the insertion point at the point instead.
    void extendSelectionTo(KPLTextContainerView &view, const platform::Point &relPos,
                           const platform::Range &startRange, bool stillSelecting);

    // ---- Mouse
    bool handlesSelection() const override { return false; }
    void mouseDown(const platform::Event &event) override;
    bool prepareDragging(const platform::Event &event, platform::Error *error) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void handleFirstClick(const platform::Event &) override {}
    void handleMultiClick(const platform::Event &event) override;
    // The attachment under the pointer of the event in a text frame, or
    // null; index gets the attachment's character. A hit inside a text
    // field's own text is the field: its attachment and its location.
    std::shared_ptr<platform::TextAttachment> textAttachmentWithEvent(const platform::Event &event,
                                                                      qint64 *index);
    void grabpointClicked(const VRNEvent &event) override;
    bool wantsSnapping() override { return false; }
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    QList<std::shared_ptr<VRNGrabpointRepresentation>>
    validateGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &) override;
    void drawRect(const platform::Rect &rect) override;

    // ---- Responder
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void inspectEditorViewController(const platform::ObjectPtr &controller) override;
    void inspectDocumentView(const std::shared_ptr<platform::View> &view) override;
    void inspectedWindowDidBecomeMain(platform::Window *window) override;
    void inspectedWindowDidResignMain(platform::Window *window) override;
    void inspectedWindowDidBecomeKey(platform::Window *window) override;
    void inspectedWindowDidResignKey(platform::Window *window) override;
    void hasBeenAddedToStack() override {}
    void hasBeenRemovedFromStack() override {}

    // ---- Text input, forwarded to the first text container view's text
    // view (default answers without one)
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
    // The text view while its container view edits text, else null.
    platform::ObjectPtr inputContext() override;
    void doCommandBySelector(const QString &action) override;

    // ---- Actions: the mode's own first, then whatever the first text
    // container view (or its text view) performs; without a container view
    // the action is dropped. The generic mode's frame actions (moves,
    // deletion) never reach frames while typing.
    bool tryToPerform(const QString &action, platform::Object *sender) override;
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;
    // The edited text view stands behind the mode for the actions that the
    // mode's own class does not name, so menus, key equivalents and panels
    // that send along the chain (the font panel, the text context menu's
    // insert commands) find it and validate against it.
    QList<platform::ObjectPtr> supplementalTargets() const override;
    void selectAll(platform::Object *sender);
    void deselectAll(platform::Object *sender);
    void selectAllItems() { selectAll(nullptr); }
    void deselectAllItems() { deselectAll(nullptr); }

    // ---- Style shortcuts (key-downs with modifiers, offered by the
    // layout document view)
    bool hasShortcutForEvent(const platform::Event &event) override;
    void processShortcutEvent(const platform::Event &event) override;

    // The edited text view (null when there is none).
    VRNTextContainerView *firstTextView() const;

    // ---- Text settings (DDVTextEditMode.Settings.cpp)
    // Registers the defaults of the twelve settings and installs the
    // dictionaries' checker of the text views (once per process).
    static void registerTextSettingsDefaults();
    // Applies the settings of the standard user defaults to the view's text
    // view, layout manager and rulers (the first text container view when
    // null).
    void applyTextSettings(KPLTextContainerView *view = nullptr);
    // Applies the changed settings of the defaults to the edited text.
    void handleChangeOfUserDefaults(const platform::NotificationPtr &notification);
    // The toggles, editing actions and spell checking of the menus.
    static void addSettingsActions(platform::Class &cls);
    void toggleSetting(const QString &key);
    void toggleShowsInvisibleChars(platform::Object *sender);
    void cut(platform::Object *sender);
    void copy(platform::Object *sender);
    void paste(platform::Object *sender);
    void pasteAsPlainText(platform::Object *sender);
    void jumpToSelection(platform::Object *sender);
    void checkSpelling(platform::Object *sender);
    void ignoreSpelling(platform::Object *sender);

    // ---- Live links (DDVTextEditMode.LiveLink.cpp)
    // Opens the selected live-linked attachments in the applications that
    // made them; the links stay open until they close, the mode resigns or
    // goes away. Beeps without a text view.
    void linkBackEditRequest(platform::Object *sender);
    // Enabled with a live-linked attachment selected; the item's title names
    // the partner (one attachment) or says there are several or none.
    bool validateLinkBackEditRequest(const platform::UserInterfaceItem &item);
    const QList<std::shared_ptr<platform::LiveLink>> &activeLinks() const { return m_activeLinks; }
    void liveLinkDidClose(platform::LiveLink &link) override;
    // The edited content replaces the link's attachment (selected, read from
    // the link's pasteboard as a paste: one undoable change); the new
    // attachment takes the item key and becomes the link's represented
    // object. Beeps when the attachment is no longer in the text.
    void liveLinkDidReceiveEdit(platform::LiveLink &link) override;

    std::shared_ptr<platform::Menu> contextMenuForEvent(const platform::Event &event) override;

    // ---- Import into the text at the insertion point
    bool wantsToHandleImport() override { return true; }
    QStringList fileTypesForImport() override;
    QString titleForOpenPanel() override;
    bool allowMultiFileImport() override { return false; }
    bool importContentWithURLs(const QList<QUrl> &urls, const QVariantMap &options,
                               platform::Error *error) override;

    // ---- Drops onto the text (offered by the layout document view while
    // the mode is active; DDVTextEditMode.Dragging.cpp). Files go in
    // through the import; other data through the container view's drop.
    std::shared_ptr<KPLDocViewPosDescriptor>
    positionDescriptorForDraggingInfo(const platform::DraggingInfo &info);
    // The container view under the drop point, the insertion point moved
    // there; null outside text frames.
    std::shared_ptr<KPLTextContainerView> textContainerViewForPositionDescriptor(
        const std::shared_ptr<KPLDocViewPosDescriptor> &position);
    unsigned draggingEntered(const platform::DraggingInfo &info);
    unsigned draggingUpdated(const platform::DraggingInfo &info);
    void draggingExited(const platform::DraggingInfo *info);
    bool performDragOperation(const platform::DraggingInfo &info);
    void concludeDragOperation(const platform::DraggingInfo *info);

    // The place of the first misspelled word from the end of the selection,
    // wrapping around; NotFound when the text has none.
    platform::Range nextMisspelledRange() const;

    // Typing ends, on the next turn of the run loop, when the edited text
    // container or its frame leaves its superview (the frame was deleted,
    // moved to another layer or rebuilt) or the frame moves.
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    void watchEditedViews();
    void stopWatchingEditedViews();
    bool isOwnAction(const QString &action) const;
    bool validateOwnItem(const platform::UserInterfaceItem &item);
    static void beepIfNothingToEdit();
    void closeActiveLinks();
    // The caret for a point of the container view: after a glyph's right
    // half (upstream), else before it (downstream).
    static qint64 caretIndexForPoint(KPLTextContainerView &view, const platform::Point &viewPoint,
                                     platform::SelectionAffinity *affinity);
    std::shared_ptr<KPXAbstractView> hitView(platform::Point *relPos);
    void clickOnFrame(const platform::Event &event);
    // After a click placed the caret at the point (the container view's
    // coordinates): a Command-click on a link follows it, a click on an
    // attachment goes to the text view's delegate.
    void clickOnTextContent(KPLTextContainerView &view, const platform::Point &viewPoint,
                            const platform::Event &event);
    // The style of the manager whose recorded shortcut is the event's key
    // and modifiers; the first match.
    static std::shared_ptr<KPLGenericStyle>
    styleForShortcutEvent(const platform::Event &event, const KPLGenericStyleManager &manager);
    // The character style, else the paragraph style, of the event; paragraph
    // tells which.
    std::shared_ptr<KPLGenericStyle> shortcutStyle(const platform::Event &event,
                                                   bool *paragraph) const;
    // The frame's container view at the point (frame view coordinates).
    std::shared_ptr<KPLTextContainerView>
    textContainerViewAtPoint(const std::shared_ptr<KPXAbstractView> &frameView,
                             const platform::Point &relPos) const;
    // Makes an empty frame a text frame (one undo step); false (error
    // presented) when that fails.
    bool convertFrameToTextFrame(KPLFrameView &frameView);
    void popAndEnd();
    void setInputMethodsEnabled(bool enabled);
    // Sends restart (true) or stop (false) to the first text container view.
    void setEditingRunning(bool running);

    std::shared_ptr<KPLTextContainerViewSharing> m_currentSharedData;
    QList<std::shared_ptr<platform::LiveLink>> m_activeLinks;
    std::shared_ptr<KPLTextContainerView> m_draggingDestination;
    bool m_observingDefaults = false;
    // The edited container view and its frame view, watched for "superview".
    QList<std::shared_ptr<KPXAbstractView>> m_watchedViews;
    // The edited frame, watched for changes that move it, and where its
    // origin was in the document.
    std::shared_ptr<KPLObject> m_watchedFrame;
    platform::Point m_watchedFrameOrigin;
    bool editedFrameLeftOrMoved();
};
