#pragma once

#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "TextSystem/KPLTextContainerController/KPLTextContainerViewProtocol.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"

class KPLContentPipe;
class KPLDocView;
class KPLTextContainerViewSharing;
class VRNTextAttributeRunProxy;
namespace platform {
class DraggingInfo;
}

// Flow states of a text container view, set by its sharing after layout.
inline constexpr KPLContentFlowState KPLTextFlowNotLaidOut = KPLContentFlowState::NotLaidOut;
inline constexpr KPLContentFlowState KPLTextFlowHoldsText = KPLContentFlowState::ShowsContent;
// The text ended in an earlier container.
inline constexpr KPLContentFlowState KPLTextFlowEmpty = KPLContentFlowState::Empty;
// Text remains after this, the last container.
inline constexpr KPLContentFlowState KPLTextFlowOverflow = KPLContentFlowState::Overflow;

// The node of the document view's tree that shows one text container: one
// column of a text frame, through which the text of a content pipe flows.
// It owns the system text view (VRNTextContainerView) that edits its
// container and is that view's client: it hands it events, input-method
// calls and actions, draws the text and the caret (the system text view
// draws nothing), turns the first selection into the start of editing on
// the pipe's shared editing state (KPLTextContainerViewSharing) and a
// selection at NotFound into its end, and scrolls ranges into view across
// the frames of the pipe.
//
// The sharing is linked under KPLTextContainerViewSharedDataLink: the view
// owns it, and drops it when it leaves its document view. The text view's
// client link back to this view is cleared before the text view is let go.
// Main thread only.
class KPLTextContainerView : public KPLContentRepresentationView,
                             public VRNTextContainerViewClient,
                             public KPLTextContainerViewProtocol
{
    PLATFORM_OBJECT(KPLTextContainerView, KPLContentRepresentationView)

    static constexpr int ClassVersion = 1;

    KPLTextContainerView() = default;
    ~KPLTextContainerView() override;

    const VRNTextContainerViewPtr &textView() const { return m_textView; }
    // Gives up the old text view (its client cleared) and takes the new one,
    // sized to the path bounds.
    void setTextView(const VRNTextContainerViewPtr &textView);
    // Keeps the text view and its container at the size of the path bounds.
    void syncTextViewSize();

    KPLContentFlowState flowState() const override { return m_flowState; }
    // A change (not while editing) updates the frame's pipe handles and
    // redraws the frame.
    void setFlowState(KPLContentFlowState state);
    bool hasPredecessor() const { return m_hasPredecessor; }
    void setHasPredecessor(bool has) { m_hasPredecessor = has; }
    bool hasSuccessor() const { return m_hasSuccessor; }
    void setHasSuccessor(bool has) { m_hasSuccessor = has; }

    // The enclosing frame view and the pipe of its content.
    KPXAbstractViewPtr frameView() const;
    std::shared_ptr<KPLContentPipe> contentPipe() const;
    KPLDocView *kplDocumentView() const;

    // Leaving the document view drops the sharing; entering one joins (or
    // makes) the pipe's sharing there.
    void viewWillMoveToDocumentView(KPLDocumentViewRoot *documentView) override;
    void viewDidMoveToDocumentView(KPLDocumentViewRoot *documentView) override;
    virtual void becomesCurrentTextContainerView() {}
    virtual void resignsCurrentTextContrainerView() {}

    // --- editing state (the sharing's)
    std::shared_ptr<KPLTextContainerViewSharing> sharedData() const;
    void setSharedData(const std::shared_ptr<KPLTextContainerViewSharing> &sharing);
    bool showsTextRulers() const;
    void setShowsTextRulers(bool shows);
    void stopTextEditing();
    void restartTextEditing();
    bool isEditingText() const;
    bool editingHasBeenStopped() const;
    QList<std::shared_ptr<VRNTextAttributeRunProxy>>
    attributeRunProxiesForSelectedCharacterRanges() const;

    // --- selection: the first selection begins editing, NotFound ends it.
    // Without a text view these raise "system text view is missing".
    platform::Range selectedRange() const;
    QList<platform::Range> selectedRanges() const;
    void setSelectedRange(const platform::Range &range);
    void setSelectedRange(const platform::Range &range, platform::SelectionAffinity affinity,
                          bool stillSelecting);

    // --- input (forwarded to the text view)
    void keyDown(const platform::Event &event);
    void insertText(const QString &text);
    // An action the text view understands is performed by it; one that
    // neither it nor this view understands beeps.
    void doCommandBySelector(const QString &action);
    // Mouse events in window coordinates of the host's window. A drag that
    // goes on over another frame of the chain extends the selection into its
    // text.
    void mouseDown(const platform::Event &event);
    void mouseDragged(const platform::Event &event);
    void mouseUp(const platform::Event &event);
    // Actions the text view understands go to it, others along the chain.
    bool tryToPerform(const QString &action, platform::Object *sender);
    bool respondsToAction(const QString &action) const;
    // "updateTextFields:" is always enabled; other actions as the text view
    // validates them, disabled when it does not know them.
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) const;
    // Regenerates the text fields of the selection (of the whole text for an
    // insertion point) that say they need it.
    void updateTextFields(platform::Object *sender);
    // A guess of the spelling checker replaces the selected word; with an
    // insertion point (or nothing selected) nothing changes.
    void changeSpelling(platform::Object *sender);

    // --- the text view's facade
    // The text view's context menu; null without a text view.
    std::shared_ptr<platform::Menu> menu() const;
    // The checking and substitution options (VRNTextContainerView's
    // TextCheckingOption bits), for every view of the flow.
    void setEnabledTextCheckingTypes(unsigned types);
    // The caret is drawn here, inverting what lies under it: its colour is
    // always black, whatever was set on the text view.
    platform::Color insertionPointColor() const;
    void setInsertionPointColor(const platform::Color &color);
    QList<std::shared_ptr<VRNLinkBackTextAttachment>> selectedLinkBackTextAttachments() const;
    // The font panel offers face, size and collection only.
    unsigned validModesForFontPanel() const { return 7; }
    void initTypingAttributes();

    // --- drops of text (drag destination). While a drag is over the view
    // the caret shows even when editing is stopped; a drop goes in at the
    // point it is dropped, through the system text view's pasteboard
    // reading.
    unsigned draggingEntered(const platform::DraggingInfo &info);
    unsigned draggingUpdated(const platform::DraggingInfo &info);
    void draggingExited(const platform::DraggingInfo *info);
    bool performDragOperation(const platform::DraggingInfo &info);
    void concludeDragOperation(const platform::DraggingInfo *info);

    // --- the caret, drawn here
    bool shouldDrawInsertionPoint() const;
    platform::Rect insertionPointRectForCharacterIndex(qint64 index,
                                                       platform::SelectionAffinity affinity) const;
    // Redraws the caret area at the index (on: the redraw shows the caret).
    void drawInsertionPointAtCharacterIndex(qint64 index, platform::SelectionAffinity affinity,
                                            const platform::Color &color, bool turnedOn);
    void primitiveUpdateInsertionPointStateAndRestartTimer(bool restart);
    // Shows the caret of the flow's current view at its insertion point, when
    // the caret is visible there (a redraw keeps it).
    void drawInsertionPoint();

    // --- drawing: the selection, the text of the container, the caret
    void drawRect(const platform::Rect &rect, quint64 flags, int phase) override;

    // --- KPLTextContainerViewProtocol
    VRNLayoutManager *textLayoutManager() const override;
    VRNTextContainer *textContainer() const override;
    bool hasTextView() const override { return m_textView != nullptr; }
    // The glyphs of the container that meet the rectangle (view coordinates).
    void drawTextRect(const platform::Rect &rect) override;
    // Drops the sharing, or joins the pipe's sharing in the document view.
    void associatedContentPipeDidChange(const std::shared_ptr<KPLContentPipe> &pipe) override;

    // --- VRNTextContainerViewClient
    std::optional<platform::AffineTransform> textViewToWindowTransform() const override;
    std::shared_ptr<platform::Window> hostWindow() const override;
    bool editsItsTextWithTheKeyboardIn(const platform::Window &window) const override;
    void drawUnderGlyphs(VRNLayoutManager &layoutManager, const platform::Range &glyphRange,
                         const platform::Point &origin,
                         platform::GraphicsContext &context) override;
    void setNeedsDisplayInRect(const platform::Rect &rect, bool avoidAdditionalLayout) override;
    // The column is redrawn; the frame's cached shadow is made anew, and the
    // whole frame redrawn when it shows a shadow.
    void textLayoutDidChangeInRect(const platform::Rect &rect) override;
    void scrollRangeToVisible(const platform::Range &range) override;
    void updateInsertionPointStateAndRestartTimer(bool restartFlag) override;
    std::shared_ptr<platform::UndoManager> textUndoManager() const override;
    using KPXAbstractView::setNeedsDisplayInRect;

private:
    VRNTextContainerView &requireTextView(const char *method) const;
    // While the sharing edits the chain in another view, this one becomes
    // the current one and takes the shared selection.
    void becomeCurrentInSharing();
    // The view of the chain (here or another) under the point (window
    // coordinates), or null.
    KPLTextContainerView *chainViewAtWindowPoint(const platform::Point &pointInWindow) const;
    // The marks of spelling and repeated words (when the text view checks
    // them) and of links over the container's text in the rectangle (view
    // coordinates).
    void drawTextMarks(platform::GraphicsContext &gc, platform::LayoutManager &manager,
                       platform::TextContainer &container, const platform::Rect &dirtyRect);

    VRNTextContainerViewPtr m_textView;
    // The selection the last click made, which a drag extends.
    platform::Range m_dragOrigin{platform::Range::NotFound, 0};
    KPLContentFlowState m_flowState = KPLTextFlowNotLaidOut;
    bool m_hasPredecessor = false;
    bool m_hasSuccessor = false;
};

using KPLTextContainerViewPtr = std::shared_ptr<KPLTextContainerView>;
