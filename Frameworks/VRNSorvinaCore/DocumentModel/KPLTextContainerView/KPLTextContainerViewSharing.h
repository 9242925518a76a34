#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

#include "AppKit/VRNTextRulerEditor/VRNTextRulerEditor.h"

#include "Graphics/Color.h"
#include "Runtime/Range.h"
#include "Text/TextView.h"
#include "Text/TextViewAttachmentClickDelegate.h"

#include <QUrl>

#include <QList>

#include <map>
#include <memory>

class KPLContentPipe;
class KPLGenericStyle;
class KPLDocView;
class KPLTextContainerView;
class KPXAbstractView;
class VRNLayoutManager;
class VRNTextAttributeRunProxy;
class VRNTextContainerView;
class VRNTextRulerOverlayViewController;
class VRNTextStorage;
class QTimer;

extern const QString KPLTextContainerViewSharingDocumentViewLink; // "_documentView"
extern const QString KPLTextContainerViewSharingContentPipeLink;  // "_contentPipe"
extern const QString KPLTextContainerViewSharedDataLink;          // "_SharedData"

// Posted on the default centre with the sharing as sender.
extern const QString KPLTextContainerViewDidBeginEditingNotification;
extern const QString KPLTextContainerViewDidEndEditingNotification;
extern const QString KPLTextContainerViewDidChangeAttributeRunProxiesNotification;

// The editing state that all text container views of one pipe in one
// document view share: the layout manager that lays the pipe's text out for
// this document view (one text container per container view, in pipe
// order), the current view (the one holding the insertion point) and its
// frame view, the selection, the blinking caret, the attribute run proxies
// of the selection, and the text ruler overlay over the current frame. It
// is the delegate of every system text view of the pipe.
//
// Ownership: the text container views link the sharing under
// KPLTextContainerViewSharedDataLink and so own it (they are its owners);
// the sharing links its pipe, and is an owner of its document view through
// a weak link (the document view holds the sharing through its views). The current view and
// frame view are not owned. Text on a master page shown on several pages
// has one sharing per showing.
//
// Editing runs while the object's edit counter is above zero: from
// beginEditingWithSelectedRange to endEditing. Main thread only; the caret
// timer runs on the main loop every 0.65 s.
class KPLTextContainerViewSharing : public KPLObject,
                                    public platform::TextViewDelegate,
                                    public platform::TextViewAttachmentClickDelegate,
                                    public VRNTextRulerEditorDelegate
{
    PLATFORM_OBJECT(KPLTextContainerViewSharing, KPLObject)

    static constexpr int CaretBlinkInterval = 650; // ms

    KPLTextContainerViewSharing();
    ~KPLTextContainerViewSharing() override;
    KPLObjectClassLayer classLayer() const override { return KPLObjectControllerClassLayer; }

    // Links the document view and the pipe, and sets up the layout manager
    // on the pipe's text storage.
    static std::shared_ptr<KPLTextContainerViewSharing>
    sharingForDocumentView(const std::shared_ptr<KPLDocView> &documentView,
                           const std::shared_ptr<KPLContentPipe> &pipe);
    // The sharing of the pipe among the document view's sharings; inside a
    // master frame view only one whose first view lies in the same master
    // frame view. Null when there is none.
    static std::shared_ptr<KPLTextContainerViewSharing>
    existingSharingForView(const KPLTextContainerView &view, const KPLContentPipe &pipe,
                           const KPLDocView &documentView);

    // While one lives on the thread, the views attached to sharings list the
    // text containers of each pipe once, not at every attachment: for
    // building the views of many pages of a model that does not change
    // meanwhile (an export makes every sheet's views in one go).
    class ViewBuildingScope
    {
    public:
        ViewBuildingScope();
        ~ViewBuildingScope();
        ViewBuildingScope(const ViewBuildingScope &) = delete;
        ViewBuildingScope &operator=(const ViewBuildingScope &) = delete;
    };

    std::shared_ptr<KPLDocView> documentView() const;
    void setDocumentView(const std::shared_ptr<KPLDocView> &documentView);
    std::shared_ptr<KPLContentPipe> contentPipe() const;
    // Follows the new pipe's content (the layout manager moves to its text)
    // and hyphenation factor.
    void setContentPipe(const std::shared_ptr<KPLContentPipe> &pipe);
    // The text container views of the pipe here (the owners), in the order
    // they joined.
    QList<std::shared_ptr<KPLTextContainerView>> viewsOfPipe() const;
    const std::shared_ptr<VRNLayoutManager> &layoutManager() const { return m_layoutManager; }
    VRNTextStorage *textStorage() const;

    // Owner hooks: attaching a view gives it its container and system text
    // view, detaching takes them back. Owners other than text container
    // views are refused (reported to the error tracker).
    void hasBecomeSubObjectOf(KPLObject *owner, int mode) override;
    void willBeRemovedFromOwner(KPLObject *owner) override;
    void hasBeenRemovedFromOwner(KPLObject *owner) override;

    // --- editing
    void beginEditingWithSelectedRange(const platform::Range &range);
    void beginEditing() override;
    void endEditing() override;
    // Suspends and resumes the caret while the window is inactive.
    void stopEditing();
    void restartEditing();
    bool editingHasBeenStopped() const { return m_editingStopped; }
    bool pendingDragAndDropOperation() const { return m_pendingDrag; }
    void setPendingDragAndDropOperation(bool pending) { m_pendingDrag = pending; }

    KPLTextContainerView *currentTextContainerView() const;
    void setCurrentTextContainerView(KPLTextContainerView *view);
    KPXAbstractView *currentFrameView() const;
    platform::SelectionAffinity currentAffinity() const { return m_affinity; }
    qint64 insertionPointCharIndex() const { return m_insertionPoint; }
    bool isInsertionPointVisible() const { return m_caretVisible; }
    const QList<platform::Range> &selectedRanges() const { return m_selectedRanges; }
    platform::Color insertionPointColor() const { return m_insertionPointColor; }

    // The view whose container shows the insertion point; null while there
    // is none. Additional layout is allowed only when attaching and
    // detaching views.
    KPLTextContainerView *textContainerViewAtInsertionPoint() const;
    KPLTextContainerView *textContainerViewAtInsertionPointAvoidAdditionalLayout(bool avoid) const;
    KPLTextContainerView *
    textContainerViewAtInsertionPointWithAffinity(platform::SelectionAffinity affinity,
                                                  bool avoidAdditionalLayout = true) const;

    void updateInsertionPointStateAndRestartTimer(bool restart);
    void toggleCursor();
    bool isCaretTimerRunning() const;
    void initTypingAttributes();

    platform::AttributeDictionary selectedTextAttributes() const
    {
        return m_selectedTextAttributes;
    }
    void setSelectedTextAttributes(const platform::AttributeDictionary &attributes)
    {
        m_selectedTextAttributes = attributes;
    }

    // --- attribute run proxies of the selection
    const QList<std::shared_ptr<VRNTextAttributeRunProxy>> &attributeRunProxies() const
    {
        return m_proxies;
    }
    QList<std::shared_ptr<VRNTextAttributeRunProxy>>
    attributeRunProxiesForCharacterRange(const platform::Range &range);
    QList<std::shared_ptr<VRNTextAttributeRunProxy>>
    attributeRunProxiesForCharacterRanges(const QList<platform::Range> &ranges);
    std::shared_ptr<VRNTextAttributeRunProxy> attributeRunProxyForTypingAttributes();
    // Empties the list (and announces it when it was not empty).
    void invalidateAttributeRunProxies();
    // One proxy for one empty range, else one per run, announced.
    void updateAttributeRunProxiesForSelectedRanges(const QList<platform::Range> &ranges);
    // Hands the proxies to the ruler overlay.
    void updateCurrentStylesForSelectedLocation();

    // --- ruler overlay
    bool showsTextRulers() const { return m_showsTextRulers; }
    void setShowsTextRulers(bool shows);
    bool isRulerVisible() const;
    void setShowsTextRulerView(bool show);
    void updateRulerScale();
    void updateTextRulerVisibilityState();
    const std::shared_ptr<VRNTextRulerOverlayViewController> &rulerOverlayController() const
    {
        return m_rulerController;
    }
    // A ruler editor may tell the sharing about finished marker drags; the
    // ruler overlay applies them to the paragraphs, so the sharing has
    // nothing to add.
    void textRulerEditorDidAddMarker(VRNTextRulerEditor &, VRNTextRulerMarker &) override {}
    void textRulerEditorDidRemoveMarker(VRNTextRulerEditor &, VRNTextRulerMarker &) override {}
    void textRulerEditorDidMoveMarker(VRNTextRulerEditor &, VRNTextRulerMarker &) override {}
    // The document rectangle of the current frame in the host's coordinates
    // (zero without one).
    platform::Rect documentRectOfCurrentTextContainerView() const;

    // --- layout: flow states and neighbour marks of the pipe's views. A
    // null container: the text did not fit.
    void layoutDidCompleteForTextContainer(platform::TextContainer *container, bool atEnd);
    // Lays out what the views need and marks every view's flow state.
    void updateFlowStates();

    // --- text view delegate
    void textViewDidChangeSelection(platform::TextView &view, const platform::Range &old) override;
    void textDidChange(platform::TextView &view) override;
    void textViewDidChangeTypingAttributes(platform::TextView &view) override;
    // The document view's undo manager.
    std::shared_ptr<platform::UndoManager> undoManagerForTextView() const;

    // --- clicks on attachment cells and links (while editing)
    void textViewClickedOnCell(platform::TextView &view, platform::TextAttachmentCell &cell,
                               const platform::Rect &cellFrame, qint64 characterIndex) override;
    void textViewDoubleClickedOnCell(platform::TextView &view, platform::TextAttachmentCell &cell,
                                     const platform::Rect &cellFrame,
                                     qint64 characterIndex) override;
    bool textViewClickedOnLink(platform::TextView &view, const QVariant &link,
                               qint64 characterIndex) override;
    // With the Command (Control) key down a click acts as a double click.
    void clickedOnCell(platform::TextAttachmentCell &cell, const platform::Rect &cellFrame,
                       qint64 characterIndex);
    // An image attachment opens the image size dialog, a text field its
    // panel; other attachments do nothing.
    void doubleClickedOnCell(platform::TextAttachmentCell &cell, const platform::Rect &cellFrame,
                             qint64 characterIndex);
    // What a click on a link does. Links come from document text: only web
    // and mail addresses are opened; a file is shown in the file manager,
    // never opened or run; anything else is refused.
    enum class LinkAction { Refuse, Open, Reveal };
    // A QUrl is taken as it is, a string is resolved against the document's
    // file URL (base); *resolved gets the address.
    static LinkAction actionForLink(const QVariant &link, const QUrl &base, QUrl *resolved);
    // Always true (the link is handled); a refused link or a failure beeps.
    bool clickedOnLink(const QVariant &link, qint64 characterIndex);
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    friend class KPLTextContainerView;
    void setupForDocumentView(const std::shared_ptr<KPLDocView> &documentView,
                              const std::shared_ptr<KPLContentPipe> &pipe);
    void handleInsertOfTextContainerView(KPLTextContainerView &view);
    // A view that leaves hands its text view (and so its container) to a
    // view of the same representation in this document view and master
    // frame view that has none: one inserted while the leaving view still
    // stood for the representation (the views of a sheet made anew before
    // the old sheet goes, a frame over the gutter on two sheets). False
    // when there is no such view.
    bool handTextViewToStandIn(KPLTextContainerView &leaving);
    // The same for a view being destroyed, known only by the container it
    // showed (a view kept alive past its sheet, by a selection an inspector
    // still holds, goes after the sheet made anew brought its stand-in):
    // true when another view attached here shows the container already, or
    // a view of the container's representation attached here without a text
    // view takes the container's text view over; false when there is no
    // such view, and the container goes back.
    bool handContainerToStandIn(const KPLObject *leaving, const platform::TextContainer *container);
    // An owner that is no text container view: told to the error tracker.
    void reportRefusedOwner();
    void drawCaret(bool on, qint64 index);
    void restartCaretTimer();
    void stopCaretTimer();
    void scheduleAttributeRunProxyUpdate();
    void scheduleFlowStateUpdate(int delay = 0);
    // The view showing the selection becomes the current one and takes the
    // shared selection.
    void moveCurrentTextContainerView(KPLTextContainerView &current, KPLTextContainerView &found);
    void currentFrameViewWillChange();
    void currentFrameViewDidChange();
    void redisplayViews();
    // layoutDidCompleteForTextContainer for the container at index.
    void flowStatesFollowLayoutOfContainerAt(qint64 index, bool atEnd);
    // The views whose laid-out lines show part of one of the ranges.
    void redisplayViewsShowingRanges(const QList<platform::Range> &ranges);

    std::shared_ptr<VRNLayoutManager> m_layoutManager;
    std::weak_ptr<platform::Object> m_currentView;
    std::weak_ptr<platform::Object> m_currentFrameView;
    platform::SelectionAffinity m_affinity = platform::SelectionAffinity::Downstream;
    platform::Color m_insertionPointColor = platform::Color::black();
    QList<platform::Range> m_selectedRanges;
    QList<std::shared_ptr<VRNTextAttributeRunProxy>> m_proxies;
    // The attributes the document's current styles were last made for, and
    // the styles that were current then.
    platform::AttributeDictionary m_currentStylesAttributes;
    std::weak_ptr<KPLObject> m_currentStylesModel;
    std::weak_ptr<KPLGenericStyle> m_currentTextStyleMade;
    std::weak_ptr<KPLGenericStyle> m_currentParagraphStyleMade;
    bool m_caretVisible = false;
    std::unique_ptr<QTimer> m_caretTimer;
    platform::AttributeDictionary m_selectedTextAttributes;
    qint64 m_insertionPoint = platform::Range::NotFound;
    bool m_editingStopped = false;
    bool m_pendingDrag = false;
    bool m_showsTextRulers = false;
    bool m_proxyUpdateScheduled = false;
    bool m_flowUpdateScheduled = false;
    qint64 m_lastUnlaidIndex = -1; // background layout's progress at the last check
    // Set while the sharing hands its selection to a text view, whose own
    // caret update must not come back into the sharing.
    bool m_syncingSelection = false;
    std::shared_ptr<VRNTextRulerOverlayViewController> m_rulerController;
    std::weak_ptr<KPLObject> m_observedPipe;
    std::weak_ptr<KPLDocView> m_documentView;
    // The system text view of each container of the layout manager (a
    // container's link to its text view does not own it).
    std::map<const platform::TextContainer *, std::shared_ptr<VRNTextContainerView>> m_textViews;
    // The views attached, with the container each one's text view shows (or
    // null). A view being destroyed lets go of its sharing from the object
    // tree's destructor, where it no longer answers as a text container view
    // and can no longer be asked for its text view: it is known by this.
    std::map<const KPLObject *, const platform::TextContainer *> m_attachedViews;
    void detachDestroyedView(const KPLObject *owner);
    // Removes the container (if any) from the layout manager; the first
    // text view left gets the sharing as delegate.
    void giveBackContainer(const platform::TextContainer *container);
    // The destroyed view between its two removal hooks.
    const KPLObject *m_destroyedViewLeaving = nullptr;
};

using KPLTextContainerViewSharingPtr = std::shared_ptr<KPLTextContainerViewSharing>;
