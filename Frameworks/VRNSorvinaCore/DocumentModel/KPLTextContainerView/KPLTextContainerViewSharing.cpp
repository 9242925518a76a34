/*
 * Ties the text of one content pipe to the container views that show it in a document view, with
 * one layout manager and one editing state for them together. Views attach and detach as owners of
 * the sharing: on attaching, their container is noted, and on leaving it is handed to another view
 * or taken out of the layout manager. The selection, the insertion point and the blinking caret
 * belong to the sharing, and the current view changes when the insertion point lands in another
 * frame. Changes of text and layout lead to the flow marks, which tell whether a frame holds text,
 * is empty or overflows. The sharing must be held by a shared pointer and set up by its factory
 * before use, since much of the code relies on both.
 */
#include "KPLTextContainerViewSharing.h"

#include "KPLTextContainerView.h"
#include "KPLTextContainerViewSharing.Private.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameView.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextRulerOverlayViewController/VRNTextRulerOverlayViewController.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h" // the change notification
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "AppKit/Views/VRNScrollView/VRNScrollView.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Foundation/NotificationCenter.h"
#include "Runtime/Exception.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

using platform::Range;
using platform::Rect;

const QString KPLTextContainerViewSharingDocumentViewLink = QStringLiteral("_documentView");
const QString KPLTextContainerViewSharingContentPipeLink = QStringLiteral("_contentPipe");
const QString KPLTextContainerViewSharedDataLink = QStringLiteral("_SharedData");
const QString KPLTextContainerViewDidBeginEditingNotification =
    QStringLiteral("KPLTextContainerViewDidBeginEditingNotification");
const QString KPLTextContainerViewDidEndEditingNotification =
    QStringLiteral("KPLTextContainerViewDidEndEditingNotification");
const QString KPLTextContainerViewDidChangeAttributeRunProxiesNotification =
    QStringLiteral("KPLTextContainerViewDidChangeAttributeRunProxiesNotification");

PLATFORM_DEFINE_CLASS(KPLTextContainerViewSharing, [](platform::Class &) {})

namespace {

// These keys serve to add the observers, to remove them and to tell the changes apart, so the
// three uses must stay the same.
const QString HyphenationFactorKey = QStringLiteral("hyphenationFactor");
const QString ContentKey = QStringLiteral("content");

// Gives null at whichever step fails: no container, a container without a text view, a text view
// of another class, or a client that is not one of our container views.
KPLTextContainerView *clientOfContainer(platform::TextContainer *container)
{
    auto *textView =
        container ? dynamic_cast<VRNTextContainerView *>(container->textView()) : nullptr;
    return textView ? dynamic_cast<KPLTextContainerView *>(textView->client()) : nullptr;
}

// The selected-text attributes of a new platform text view, once per process.
const platform::AttributeDictionary &defaultSelectedTextAttributes()
{
    // The first call settles the value for the whole process. If no application object exists at
    // that moment, no text view is made and the empty dictionary is what later sharings get as
    // well.
    static const platform::AttributeDictionary attributes = [] {
        if (!QCoreApplication::instance())
            return platform::AttributeDictionary();
        auto view = platform::create<platform::TextView>(Rect(0, 0, 10, 10));
        return view->selectedTextAttributes();
    }();
    return attributes;
}

} // namespace

KPLTextContainerViewSharing::KPLTextContainerViewSharing()
{
    m_selectedTextAttributes = defaultSelectedTextAttributes();
}

// Observers are registered under the raw pointer of the sharing, so they have to go before it
// does. The layout manager also leaves the text, which may live on with other layout managers.
KPLTextContainerViewSharing::~KPLTextContainerViewSharing()
{
    if (auto view = m_documentView.lock())
        view->removeOwner(this);
    platform::NotificationCenter::defaultCenter()->removeObserver(this);
    if (auto pipe = m_observedPipe.lock()) {
        pipe->removeObserver(this, HyphenationFactorKey);
        pipe->removeObserver(this, ContentKey);
    }
    if (m_layoutManager)
        if (platform::TextStorage *storage = m_layoutManager->textStorage())
            storage->removeLayoutManager(m_layoutManager.get());
    stopCaretTimer();
}

// Setup is done here and not in the constructor, because the ruler controller and setDocumentView
// need a shared pointer to the finished object. The pipe is linked before the layout manager
// exists; setupForDocumentView then reads the pipe's current values itself.
std::shared_ptr<KPLTextContainerViewSharing>
KPLTextContainerViewSharing::sharingForDocumentView(const std::shared_ptr<KPLDocView> &documentView,
                                                    const std::shared_ptr<KPLContentPipe> &pipe)
{
    auto sharing = platform::create<KPLTextContainerViewSharing>();
    sharing->m_rulerController = platform::create<VRNTextRulerOverlayViewController>();
    sharing->m_rulerController->initForTextContainerViewSharing(sharing);
    // A change of the text ruler unit reaches a ruler being shown at once.
    std::weak_ptr<KPLTextContainerViewSharing> weak = sharing;
    // The closure holds the sharing weakly, so the notification centre does not keep it alive. The
    // raw pointer passed last is the key under which the destructor removes the observer.
    platform::NotificationCenter::defaultCenter()->addObserver(
        VRNAppUnitDidChangeNotification, nullptr,
        [weak](const platform::NotificationPtr &) {
            if (auto self = weak.lock(); self && self->m_rulerController)
                self->m_rulerController->setRulerUnitType(
                    VRNMeasurementUnitSource::unitForAppUnitType(VRNAppTextRulerUnit));
        },
        sharing.get());
    sharing->setDocumentView(documentView);
    sharing->setContentPipe(pipe);
    sharing->setupForDocumentView(documentView, pipe);
    return sharing;
}

// A pipe can be shown in several master frames, each with a sharing of its own. For a view inside
// a master frame, a sharing of the right pipe therefore counts only if its first view lies in the
// same master frame; one without views cannot be placed and is passed over. Outside a master frame
// the first sharing of the pipe is taken.
std::shared_ptr<KPLTextContainerViewSharing> KPLTextContainerViewSharing::existingSharingForView(
    const KPLTextContainerView &view, const KPLContentPipe &pipe, const KPLDocView &documentView)
{
    const auto master = KPLMasterFrameView::enclosingMasterFrameView(view);
    for (const KPLObjectPtr &owner :
         documentView.ownersOfKind(KPLTextContainerViewSharing::staticClass())) {
        auto sharing = std::static_pointer_cast<KPLTextContainerViewSharing>(owner);
        if (sharing->contentPipe().get() != &pipe)
            continue;
        if (master) {
            const auto views = sharing->viewsOfPipe();
            if (views.isEmpty() ||
                KPLMasterFrameView::enclosingMasterFrameView(*views.first()) != master)
                continue;
        }
        return sharing;
    }
    return nullptr;
}

std::shared_ptr<KPLDocView> KPLTextContainerViewSharing::documentView() const
{
    return m_documentView.lock();
}

void KPLTextContainerViewSharing::setDocumentView(const std::shared_ptr<KPLDocView> &documentView)
{
    const auto current = m_documentView.lock();
    // Setting the same document view again must not add the sharing to its owners a second time.
    if (current == documentView)
        return;
    // The sharing is an owner of its document view, so the view finds its
    // sharings among its owners; the link back is weak, since the document
    // view holds (through its views) the sharing.
    if (current)
        current->removeOwner(this);
    m_documentView = documentView;
    if (documentView)
        documentView->addOwner(std::static_pointer_cast<KPLObject>(shared_from_this()));
}

std::shared_ptr<KPLContentPipe> KPLTextContainerViewSharing::contentPipe() const
{
    return std::dynamic_pointer_cast<KPLContentPipe>(
        linkedObjectForKey(KPLTextContainerViewSharingContentPipeLink));
}

// The pipe is held twice: the link says which pipe is shown, and m_observedPipe remembers weakly
// which one carries our observers. Removing the observers goes by the latter, so it matches what
// was added even when the link has changed meanwhile. A null pipe passes the early return on
// purpose, so that the old observers and the link are cleared.
void KPLTextContainerViewSharing::setContentPipe(const std::shared_ptr<KPLContentPipe> &pipe)
{
    if (pipe && contentPipe() == pipe)
        return;
    if (auto old = m_observedPipe.lock()) {
        old->removeObserver(this, HyphenationFactorKey);
        old->removeObserver(this, ContentKey);
    }
    m_observedPipe.reset();
    if (pipe)
        overlinkObjectForKey(KPLTextContainerViewSharingContentPipeLink, pipe);
    else if (linkedObjectForKey(KPLTextContainerViewSharingContentPipeLink))
        unlinkObjectForKey(KPLTextContainerViewSharingContentPipeLink);
    if (pipe) {
        pipe->addObserver(this, HyphenationFactorKey, platform::KeyValueObservingOptionNew);
        pipe->addObserver(this, ContentKey, platform::KeyValueObservingOptionNew);
        m_observedPipe = pipe;
    }
}

void KPLTextContainerViewSharing::observeValueForKeyPath(const QString &keyPath,
                                                         platform::Object *object,
                                                         const platform::KeyValueChange &change,
                                                         void *context)
{
    auto *pipe = dynamic_cast<KPLContentPipe *>(object);
    // Only changes of the pipe observed at present are handled here; the rest goes to the base
    // class.
    if (!pipe || pipe != m_observedPipe.lock().get()) {
        KPLObject::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    if (!m_layoutManager)
        return;
    if (keyPath == HyphenationFactorKey) {
        m_layoutManager->setHyphenationFactor(float(hyphenationFactorOfPipe(*pipe)));
    } else if (keyPath == ContentKey) {
        // The layout manager leaves the old text before it joins the new
        // one, so the old text no longer lays itself out for this view.
        VRNTextStoragePtr storage = textStorageOfPipe(*pipe);
        platform::TextStorage *old = m_layoutManager->textStorage();
        // If the pipe still gives the same text, the layout manager stays where it is and the
        // views are not redrawn.
        if (old == storage.get())
            return;
        auto keep = m_layoutManager;
        if (old)
            old->removeLayoutManager(m_layoutManager.get());
        if (storage)
            storage->addLayoutManager(m_layoutManager);
        redisplayViews();
    }
}

// Without a pipe the hyphenation factor is 0.9. Background layout is turned on only if this runs
// on the application's main thread, which needs an existing application object. The text is joined
// last, when the layout manager already has its settings.
void KPLTextContainerViewSharing::setupForDocumentView(const std::shared_ptr<KPLDocView> &,
                                                       const std::shared_ptr<KPLContentPipe> &pipe)
{
    m_layoutManager = platform::create<VRNLayoutManager>();
    m_layoutManager->setHyphenationFactor(float(pipe ? hyphenationFactorOfPipe(*pipe) : 0.9));
    m_layoutManager->setBackgroundLayoutEnabled(QThread::currentThread() ==
                                                QCoreApplication::instance()->thread());
    if (const VRNTextStoragePtr storage = pipe ? textStorageOfPipe(*pipe) : nullptr)
        storage->addLayoutManager(m_layoutManager);
}

// The views are the owners of the sharing, so no separate list has to be kept in step. Other
// methods take the first or the last entry as a fallback, so the order of the owners matters to
// them.
QList<std::shared_ptr<KPLTextContainerView>> KPLTextContainerViewSharing::viewsOfPipe() const
{
    QList<std::shared_ptr<KPLTextContainerView>> views;
    for (const KPLObjectPtr &owner : ownersOfKind(KPLTextContainerView::staticClass()))
        views.append(std::static_pointer_cast<KPLTextContainerView>(owner));
    return views;
}

VRNTextStorage *KPLTextContainerViewSharing::textStorage() const
{
    return m_layoutManager ? dynamic_cast<VRNTextStorage *>(m_layoutManager->textStorage())
                           : nullptr;
}

// --- attaching and detaching views

void KPLTextContainerViewSharing::reportRefusedOwner()
{
    VRN_REPORT_ERROR(shared_from_this(), &objectClass(),
                     QStringLiteral("sharing object should only be applied to instances of "
                                    "KPLTextContainerView."));
}

// Called when a view takes the sharing as its sub-object. If there is a current view and the mode
// is 0, the insertion point is looked up again, because the new frame may now hold the text around
// it.
void KPLTextContainerViewSharing::hasBecomeSubObjectOf(KPLObject *owner, int mode)
{
    auto *view = dynamic_cast<KPLTextContainerView *>(owner);
    if (!view) {
        reportRefusedOwner();
        return;
    }
    KPLObject::hasBecomeSubObjectOf(owner, mode);
    handleInsertOfTextContainerView(*view);
    // The container is noted under the owner's address, because a view in destruction can no
    // longer be asked for it; detachDestroyedView relies on this entry.
    m_attachedViews[owner] = view->textView() ? view->textView()->textContainer() : nullptr;
    // The new view's flow marks (and its neighbours') follow the layout, as
    // after an opened document.
    scheduleFlowStateUpdate();
    if (mode != 0 || !currentTextContainerView())
        return;
    // The lookup may lay out text, so it sees the flow into the new frame. If it finds nothing,
    // the last view becomes current.
    KPLTextContainerView *current = textContainerViewAtInsertionPointAvoidAdditionalLayout(false);
    if (!current) {
        const auto views = viewsOfPipe();
        current = views.isEmpty() ? nullptr : views.last().get();
    }
    setCurrentTextContainerView(current);
    updateInsertionPointStateAndRestartTimer(true);
}

// Takes a container out of the layout manager and forgets its text view. A null container, or one
// the manager does not have, leaves the list alone, and only the delegate step at the end is done.
void KPLTextContainerViewSharing::giveBackContainer(const platform::TextContainer *container)
{
    if (!m_layoutManager)
        return;
    const auto &containers = m_layoutManager->textContainers();
    for (size_t i = 0; container && i < containers.size(); ++i)
        if (containers[i].get() == container) {
            // The loop must end right after a removal, since the later indexes have moved down by
            // one.
            m_textViews.erase(container);
            m_layoutManager->removeTextContainerAtIndex(qint64(i));
            break;
        }
    // The container that left may have been the first one, so the text view now in front is given
    // the sharing as its delegate.
    if (!m_layoutManager->textContainers().empty())
        if (auto *first = dynamic_cast<VRNTextContainerView *>(
                m_layoutManager->textContainers().front()->textView()))
            first->setDelegate(this);
}

// Works from the address alone, because the view part of the owner is already gone. The owner must
// have an entry in m_attachedViews, which willBeRemovedFromOwner checks before calling.
void KPLTextContainerViewSharing::detachDestroyedView(const KPLObject *owner)
{
    const platform::TextContainer *container = m_attachedViews[owner];
    // Another view of the container's representation shows it still, or
    // takes it over; else it goes back.
    const bool handedOver = handContainerToStandIn(owner, container);
    m_attachedViews.erase(owner);
    if (!handedOver) {
        // The delegate is cleared while the text view can still be found, since giveBackContainer
        // drops its entry.
        if (const auto found = m_textViews.find(container); found != m_textViews.end())
            found->second->setDelegate(nullptr);
        giveBackContainer(container);
    }
    // A current view being destroyed has already let go of its weak links.
    if (m_currentView.expired()) {
        m_currentView.reset();
        m_currentFrameView.reset();
        setShowsTextRulerView(false);
    }
}

// Tells three kinds of owner apart. A live view passes the cast; a view in destruction fails it
// but is still known by its address in m_attachedViews; anything else was never accepted and is
// reported.
void KPLTextContainerViewSharing::willBeRemovedFromOwner(KPLObject *owner)
{
    auto *view = dynamic_cast<KPLTextContainerView *>(owner);
    if (!view && m_attachedViews.count(owner)) {
        // A view being destroyed: its container goes back all the same.
        KPLObject::willBeRemovedFromOwner(owner);
        detachDestroyedView(owner);
        // The entry in m_attachedViews is gone by now, so the address is kept for
        // hasBeenRemovedFromOwner, which would otherwise report the same owner as a stranger.
        m_destroyedViewLeaving = owner;
        return;
    }
    if (!view) {
        reportRefusedOwner();
        return;
    }
    m_attachedViews.erase(owner);
    KPLObject::willBeRemovedFromOwner(owner);
    // Another view of the representation takes the container over, or it
    // goes back.
    if (!handTextViewToStandIn(*view)) {
        const auto &textView = view->textView();
        if (textView)
            textView->setDelegate(nullptr);
        giveBackContainer(textView ? textView->textContainer() : nullptr);
    }
    if (currentTextContainerView() == view) {
        // Its ruler goes with it; the next current view shows its own.
        setShowsTextRulerView(false);
        // The links are reset directly and not through setCurrentTextContainerView, which would
        // make the leaving frame show its grab points again. The next current view is chosen in
        // hasBeenRemovedFromOwner.
        m_currentView.reset();
        m_currentFrameView.reset();
    }
}

// The second half of a removal: the owner no longer counts among the views here, so viewsOfPipe
// gives just the remaining ones and an empty list means that the last view has left.
void KPLTextContainerViewSharing::hasBeenRemovedFromOwner(KPLObject *owner)
{
    auto *view = dynamic_cast<KPLTextContainerView *>(owner);
    if (!view && m_destroyedViewLeaving == owner) {
        m_destroyedViewLeaving = nullptr;
        KPLObject::hasBeenRemovedFromOwner(owner);
        return;
    }
    if (!view) {
        reportRefusedOwner();
        return;
    }
    KPLObject::hasBeenRemovedFromOwner(owner);
    if (viewsOfPipe().isEmpty()) {
        // The last view is gone: editing ends, and the run proxies let go of
        // the sharing.
        if (isEditing())
            endEditing();
        invalidateAttributeRunProxies();
        return;
    }
    if (m_selectedRanges.isEmpty() || !isEditing())
        return;
    // Losing a frame moves text into other frames, so the view at the insertion point is sought
    // with layout allowed. If that gives nothing or still the leaving view, the last remaining
    // view becomes current.
    KPLTextContainerView *current = textContainerViewAtInsertionPointAvoidAdditionalLayout(false);
    if (!current || current == view) {
        const auto views = viewsOfPipe();
        current = views.isEmpty() ? nullptr : views.last().get();
    }
    setCurrentTextContainerView(current);
    if (current)
        updateInsertionPointStateAndRestartTimer(true);
}

// --- the view at the insertion point

KPLTextContainerView *KPLTextContainerViewSharing::textContainerViewAtInsertionPoint() const
{
    return textContainerViewAtInsertionPointWithAffinity(m_affinity, true);
}

KPLTextContainerView *
KPLTextContainerViewSharing::textContainerViewAtInsertionPointAvoidAdditionalLayout(
    bool avoid) const
{
    return textContainerViewAtInsertionPointWithAffinity(m_affinity, avoid);
}

KPLTextContainerView *KPLTextContainerViewSharing::textContainerViewAtInsertionPointWithAffinity(
    platform::SelectionAffinity affinity, bool avoidAdditionalLayout) const
{
    // Without an insertion point, as before and after editing, there is no view to find.
    if (m_insertionPoint == Range::NotFound || !m_layoutManager)
        return nullptr;
    // An index on the border of two frames can belong to either one, and upstream affinity asks
    // for the earlier. That is why callers refresh m_affinity before they look up the view.
    platform::TextContainer *container = m_layoutManager->textContainerAtCharacterIndex(
        m_insertionPoint, affinity == platform::SelectionAffinity::Upstream, avoidAdditionalLayout);
    // Text that overflows the last frame has no container. With layout allowed the last container
    // stands in for it, so the caret still has a view; a caller that avoids layout gets null, as
    // the place may merely not be laid out yet.
    if (!container && !m_layoutManager->textContainers().empty() && !avoidAdditionalLayout)
        container = m_layoutManager->textContainers().back().get();
    return clientOfContainer(container);
}

// --- editing

void KPLTextContainerViewSharing::beginEditing()
{
    // A current view left from an earlier session would break the state built next, hence the
    // assertion. The caret starts hidden, and whoever draws it sets the flag.
    KPLObject::beginEditing();
    PLATFORM_ASSERT(currentTextContainerView() == nullptr,
                    QStringLiteral("Current text container has to be nil at begin of editing."));
    m_caretVisible = false;
}

// Starts a session at a selection. The range (12, 5) gives the insertion point 12, and the view is
// scrolled to (12, 0), the start of the selection and not its whole length.
void KPLTextContainerViewSharing::beginEditingWithSelectedRange(const Range &range)
{
    beginEditing();
    if (m_layoutManager)
        m_layoutManager->setTextBeingEdited(true);
    // The insertion point has to be set before the lookup below, which reads it to find the view.
    m_selectedRanges = {range};
    m_insertionPoint = range.location;
    KPLTextContainerView *view = textContainerViewAtInsertionPointAvoidAdditionalLayout(false);
    if (view) {
        setCurrentTextContainerView(view);
        view->becomesCurrentTextContainerView();
        if (const auto &textView = view->textView()) {
            m_affinity = textView->selectionAffinity();
            m_insertionPointColor = textView->insertionPointColor();
        }
        view->scrollRangeToVisible(Range(range.location, 0));
        view->initTypingAttributes();
        if (view->textView()) {
            // The flag makes updateInsertionPointStateAndRestartTimer return at once if the text
            // view reports this selection back, as the shared state already holds it.
            m_syncingSelection = true;
            view->textView()->setSelectedRange(range);
            m_syncingSelection = false;
        }
        if (view->shouldDrawInsertionPoint()) {
            m_caretVisible = true;
            drawCaret(true, m_insertionPoint);
        }
        restartCaretTimer();
    } else {
        stopCaretTimer();
    }
    redisplayViews();
    // Observers are told last, when the selection, the current view and the caret are in place.
    platform::NotificationCenter::defaultCenter()->post(
        KPLTextContainerViewDidBeginEditingNotification, shared_from_this());
}

// Takes the session down in order: the caret is erased while its position and its view are still
// known, then the selection is cleared, then the current view is let go.
void KPLTextContainerViewSharing::endEditing()
{
    KPLTextContainerView *former = currentTextContainerView();
    if (m_insertionPoint != Range::NotFound && former && former->shouldDrawInsertionPoint() &&
        m_caretVisible) {
        m_caretVisible = false;
        drawCaret(false, m_insertionPoint);
    }
    m_selectedRanges.clear();
    m_insertionPoint = Range::NotFound;
    invalidateAttributeRunProxies();
    // The current view is linked only weakly, so this reference keeps the former one alive through
    // the calls below.
    auto keepFormer = former ? former->shared_from_this() : nullptr;
    setCurrentTextContainerView(nullptr);
    if (former) {
        if (KPLDocView *docView = former->kplDocumentView())
            docView->textSelectionDidChange(this);
        former->resignsCurrentTextContrainerView();
    }
    stopCaretTimer();
    if (m_layoutManager)
        m_layoutManager->setTextBeingEdited(false);
    redisplayViews();
    // The base class is asked to end editing only if it is in an editing state, so this method can
    // also be called without a session.
    if (isEditing())
        KPLObject::endEditing();
    platform::NotificationCenter::defaultCenter()->post(
        KPLTextContainerViewDidEndEditingNotification, shared_from_this());
}

// Pauses the session, unlike endEditing: the selection and the current view stay, so
// restartEditing can go on from the same place. A second call in a row does nothing.
void KPLTextContainerViewSharing::stopEditing()
{
    KPLTextContainerView *view = currentTextContainerView();
    if (!view || m_selectedRanges.isEmpty() || m_editingStopped)
        return;
    if (view->shouldDrawInsertionPoint()) {
        m_caretVisible = false;
        drawCaret(false, view->selectedRange().location);
    }
    m_editingStopped = true;
    redisplayViews();
    // Called without a restart, so no new timer begins; the one still running is stopped right
    // after.
    updateInsertionPointStateAndRestartTimer(false);
    stopCaretTimer();
}

// Takes effect only after stopEditing and while a selection is kept. The state is read anew from
// the current view, since its selection may have changed during the pause.
void KPLTextContainerViewSharing::restartEditing()
{
    if (m_selectedRanges.isEmpty() || !m_editingStopped)
        return;
    m_editingStopped = false;
    updateInsertionPointStateAndRestartTimer(true);
    if (KPLTextContainerView *view = currentTextContainerView();
        view && view->shouldDrawInsertionPoint()) {
        m_caretVisible = true;
        drawCaret(true, view->selectedRange().location);
    }
    redisplayViews();
}

// Gives null once the view is being destroyed, because the weak link has then expired.
KPLTextContainerView *KPLTextContainerViewSharing::currentTextContainerView() const
{
    return dynamic_cast<KPLTextContainerView *>(m_currentView.lock().get());
}

KPXAbstractView *KPLTextContainerViewSharing::currentFrameView() const
{
    return dynamic_cast<KPXAbstractView *>(m_currentFrameView.lock().get());
}

void KPLTextContainerViewSharing::setCurrentTextContainerView(KPLTextContainerView *view)
{
    if (view == currentTextContainerView())
        return;
    const KPXAbstractViewPtr newFrame = view ? view->frameView() : nullptr;
    // Moving between views of the same frame leaves its selection and its grab points alone; only
    // the view and the scale of the ruler follow.
    if (newFrame.get() == currentFrameView()) {
        m_currentView = view ? view->weak_from_this() : std::weak_ptr<platform::Object>();
        updateRulerScale();
        return;
    }
    // The two calls must enclose the change of the links: the first restores the frame that is
    // still current, the second prepares the new one.
    currentFrameViewWillChange();
    m_currentView = view ? view->weak_from_this() : std::weak_ptr<platform::Object>();
    m_currentFrameView = newFrame;
    currentFrameViewDidChange();
}

void KPLTextContainerViewSharing::currentFrameViewWillChange()
{
    setShowsTextRulerView(false);
    if (KPXAbstractView *frame = currentFrameView()) {
        frame->showGrabpoints();
        frame->setNeedsDisplay();
    }
}

void KPLTextContainerViewSharing::currentFrameViewDidChange()
{
    if (KPXAbstractView *frame = currentFrameView()) {
        // A frame already selected is left as it is, and so are the other selected items.
        // Otherwise the others are deselected first and the frame is selected last, as the
        // deselection could else take it along.
        if (!frame->isSelected()) {
            if (const auto docView = documentView()) {
                docView->deselectAllItemsOnCurrentSheetWithSearchFlags(0x23);
                if (const auto sheet = frame->enclosingSheetView();
                    sheet && sheet != docView->currentSheet())
                    docView->setCurrentSheet(dynamic_cast<KPLSheetView *>(sheet.get()));
            }
            frame->setSelected(true);
        }
        // A frame whose text is being edited shows no grab points; currentFrameViewWillChange
        // brings them back when it stops being current.
        frame->hideGrabpoints();
        frame->setNeedsDisplay();
    }
    updateTextRulerVisibilityState();
}

// --- the caret

void KPLTextContainerViewSharing::drawCaret(bool on, qint64 index)
{
    // Only draws or erases and does not touch m_caretVisible. Callers set the flag along with the
    // call, or the next blink would start from the wrong state.
    if (KPLTextContainerView *view = currentTextContainerView())
        view->drawInsertionPointAtCharacterIndex(index, m_affinity, m_insertionPointColor, on);
}

// A new timer begins a full interval, so a caret just moved stays visible for that long before it
// first blinks. The callback holds the sharing weakly and does nothing once it is gone.
void KPLTextContainerViewSharing::restartCaretTimer()
{
    stopCaretTimer();
    m_caretTimer = std::make_unique<QTimer>();
    m_caretTimer->setInterval(CaretBlinkInterval);
    std::weak_ptr<KPLTextContainerViewSharing> weak =
        std::static_pointer_cast<KPLTextContainerViewSharing>(shared_from_this());
    m_caretTimer->callOnTimeout([weak] {
        if (auto self = weak.lock())
            self->toggleCursor();
    });
    m_caretTimer->start();
}

void KPLTextContainerViewSharing::stopCaretTimer()
{
    if (m_caretTimer) {
        m_caretTimer->stop();
        m_caretTimer.reset();
    }
}

bool KPLTextContainerViewSharing::isCaretTimerRunning() const
{
    return m_caretTimer && m_caretTimer->isActive();
}

// The shared link is switched first, so both views already find the new current view when they are
// told of the change.
void KPLTextContainerViewSharing::moveCurrentTextContainerView(KPLTextContainerView &current,
                                                               KPLTextContainerView &found)
{
    setCurrentTextContainerView(&found);
    current.resignsCurrentTextContrainerView();
    found.becomesCurrentTextContainerView();
    // Each view keeps its own selection: the new current one takes the
    // shared one.
    if (found.textView() && !m_selectedRanges.isEmpty()) {
        m_syncingSelection = true;
        found.textView()->setSelectedRange(m_selectedRanges.first(), m_affinity, false);
        // The typing attributes go along, so that text typed on after the move to the next frame
        // keeps, for example, its bold face.
        if (current.textView())
            found.textView()->setTypingAttributes(current.textView()->typingAttributes());
        m_syncingSelection = false;
    }
}

// Brings the shared state in line with the current view's selection. If typing moves the insertion
// point from 40 to 41 and 41 is laid out in the next frame, the caret is erased at 40, the next
// view is made current and the caret is drawn there at 41. The call is ignored without a current
// view and while the sharing itself sets a selection.
void KPLTextContainerViewSharing::updateInsertionPointStateAndRestartTimer(bool restart)
{
    KPLTextContainerView *current = currentTextContainerView();
    if (!current || m_syncingSelection)
        return;
    const QList<Range> previous = m_selectedRanges;
    const qint64 old = m_insertionPoint;
    m_selectedRanges = current->selectedRanges();
    KPLTextContainerView *target = current;
    bool stopped = false;
    if (m_selectedRanges.size() == 1 && m_selectedRanges.first().length == 0) {
        const qint64 location = current->selectedRange().location;
        const bool shows = current->shouldDrawInsertionPoint();
        // The insertion point has not moved, so the caret is redrawn only if its visibility no
        // longer fits what the view wants.
        if (location == old) {
            if (shows != m_caretVisible) {
                m_caretVisible = shows;
                drawCaret(shows, m_insertionPoint);
            }
        } else {
            // The old caret is erased before the position, affinity and colour are overwritten,
            // because drawCaret uses the stored values.
            if (shows && m_caretVisible) {
                m_caretVisible = false;
                drawCaret(false, old);
            }
            m_insertionPoint = location;
            if (const auto &textView = current->textView()) {
                m_affinity = textView->selectionAffinity();
                m_insertionPointColor = textView->insertionPointColor();
            }
            // The view is looked up with layout allowed: typing invalidates
            // the layout after the insertion point, and the caret must find
            // its frame at once.
            KPLTextContainerView *found =
                textContainerViewAtInsertionPointAvoidAdditionalLayout(false);
            if (found) {
                target = found;
                if (found != current)
                    moveCurrentTextContainerView(*current, *found);
                if (found->shouldDrawInsertionPoint() && !m_caretVisible) {
                    m_caretVisible = true;
                    drawCaret(true, m_insertionPoint);
                }
            } else {
                // With no view for the insertion point there is nothing to blink, and the flag
                // keeps the timer from being started again below.
                stopCaretTimer();
                stopped = true;
            }
        }
    } else if (previous != m_selectedRanges) {
        // With a real selection, or several, the first range counts: (5, 3) and (20, 2) give the
        // insertion point 5, and an empty list gives none.
        m_insertionPoint =
            m_selectedRanges.isEmpty() ? Range::NotFound : m_selectedRanges.first().location;
        if (const auto &textView = current->textView()) {
            m_affinity = textView->selectionAffinity();
            m_insertionPointColor = textView->insertionPointColor();
        }
    }
    if (restart && !stopped)
        restartCaretTimer();
    // The view that holds the insertion point now is told, which need not be the one that was
    // current on entry.
    target->primitiveUpdateInsertionPointStateAndRestartTimer(restart);
}

void KPLTextContainerViewSharing::toggleCursor()
{
    KPLTextContainerView *view = currentTextContainerView();
    if (!view || !view->shouldDrawInsertionPoint())
        return;
    const qint64 location = view->selectedRange().location;
    VRNTextStorage *storage = textStorage();
    // The caret blinks only where the text is laid out. The end of the text needs its own test: in
    // a laid out text of 100 characters the caret at 100 is not below the first unlaid index,
    // which is 100 as well.
    const bool laidOut =
        m_layoutManager && (location < m_layoutManager->firstUnlaidCharacterIndex() ||
                            (storage && location == storage->length()));
    if (laidOut) {
        m_caretVisible = !m_caretVisible;
        drawCaret(m_caretVisible, m_insertionPoint);
    } else {
        // Nothing is drawn here; clearing the flag makes the next blink after the layout has
        // arrived show the caret.
        m_caretVisible = false;
    }
}

void KPLTextContainerViewSharing::initTypingAttributes()
{
    if (KPLTextContainerView *view = currentTextContainerView())
        view->initTypingAttributes();
}

void KPLTextContainerViewSharing::redisplayViews()
{
    for (const auto &view : viewsOfPipe())
        view->setNeedsDisplay();
}

// --- text view delegate

void KPLTextContainerViewSharing::redisplayViewsShowingRanges(const QList<Range> &ranges)
{
    if (!m_layoutManager)
        return;
    const auto &containers = m_layoutManager->textContainers();
    for (const Range &range : ranges) {
        // An empty range, such as a bare caret, has no highlight and redraws nothing.
        if (range.length <= 0 || range.location < 0)
            continue;
        const auto [first, last] =
            m_layoutManager->textContainerIndexesForLaidOutCharacterRange(range);
        // The indexes are clamped to the containers there are: a first index of -1 starts at 0,
        // and with two containers the span 1 to 3 redraws only the second.
        for (qint32 i = std::max(first, 0); i <= last && i < qint32(containers.size()); ++i)
            if (KPLTextContainerView *view = clientOfContainer(containers[std::size_t(i)].get()))
                view->setNeedsDisplay();
    }
}

void KPLTextContainerViewSharing::textViewDidChangeSelection(platform::TextView &textView,
                                                             const Range &oldRange)
{
    // Outside editing there is no selection to follow, so the proxies are only invalidated.
    if (!isEditing()) {
        invalidateAttributeRunProxies();
        return;
    }
    scheduleAttributeRunProxyUpdate();
    // The highlight of the old and the new selection (the caret redraws
    // itself; changed text is redrawn as its layout changes).
    redisplayViewsShowingRanges({oldRange, textView.selectedRange()});
    if (const auto docView = documentView())
        docView->textSelectionDidChange(this);
}

void KPLTextContainerViewSharing::textDidChange(platform::TextView &)
{
    // The frames whose text changed were told by the layout manager.
    if (isEditing())
        scheduleAttributeRunProxyUpdate();
    // The flow marks are updated outside editing as well, since a change of the text by other
    // means also shifts where it ends.
    scheduleFlowStateUpdate();
}

// Requests made while one is pending are merged into it, so many changes in one turn lead to one
// update; the delay of a later request is then ignored.
void KPLTextContainerViewSharing::scheduleFlowStateUpdate(int delay)
{
    if (m_flowUpdateScheduled)
        return;
    m_flowUpdateScheduled = true;
    std::weak_ptr<KPLTextContainerViewSharing> weak =
        std::static_pointer_cast<KPLTextContainerViewSharing>(shared_from_this());
    QTimer::singleShot(delay, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // The flag is cleared before the work, as the call below that waits for more layout would
        // otherwise be swallowed.
        self->m_flowUpdateScheduled = false;
        // Long texts settle through background layout: the marks wait for
        // it as long as it makes progress, instead of laying the whole chain
        // out in one turn.
        VRNTextStorage *storage = self->textStorage();
        const auto &manager = self->m_layoutManager;
        const qint64 unlaid = manager ? manager->firstUnlaidCharacterIndex() : 0;
        // Progress means that the first unlaid index differs from the last one seen. In a text of
        // 10000 characters, 3000 and then 8000 each wait another 50 milliseconds; 8000 a second
        // time counts as stalled, and updateFlowStates then finishes the layout itself.
        if (manager && storage && manager->backgroundLayoutEnabled() &&
            unlaid < storage->length() && unlaid != self->m_lastUnlaidIndex) {
            self->m_lastUnlaidIndex = unlaid;
            self->scheduleFlowStateUpdate(50);
            return;
        }
        // No real index is -1, so the next round counts its first look as progress.
        self->m_lastUnlaidIndex = -1;
        self->updateFlowStates();
    });
}

// Runs after the current event, once for the changes made in it, and reads the selection as it is
// by then.
void KPLTextContainerViewSharing::scheduleAttributeRunProxyUpdate()
{
    if (m_proxyUpdateScheduled)
        return;
    m_proxyUpdateScheduled = true;
    std::weak_ptr<KPLTextContainerViewSharing> weak =
        std::static_pointer_cast<KPLTextContainerViewSharing>(shared_from_this());
    QTimer::singleShot(0, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_proxyUpdateScheduled = false;
        // Editing may have ended between the request and this call.
        if (!self->isEditing())
            return;
        self->updateAttributeRunProxiesForSelectedRanges(self->m_selectedRanges);
        self->updateCurrentStylesForSelectedLocation();
    });
}

// --- layout

void KPLTextContainerViewSharing::layoutDidCompleteForTextContainer(
    platform::TextContainer *container, bool atEnd)
{
    if (!m_layoutManager)
        return;
    const auto &containers = m_layoutManager->textContainers();
    const qint64 n = qint64(containers.size());
    // No container means that text is left over after the last one, so the last frame is marked as
    // overflowing. It has a predecessor only if it is not the only frame.
    if (!container) {
        if (n == 0)
            return;
        if (KPLTextContainerView *view = clientOfContainer(containers.back().get())) {
            view->setHasPredecessor(n - 1 != 0);
            view->setHasSuccessor(false);
            view->setFlowState(KPLTextFlowOverflow);
        }
        return;
    }
    // Containers of other classes carry no flow marks and are ignored.
    if (!dynamic_cast<VRNTextContainer *>(container))
        return;
    qint64 index = -1;
    for (qint64 i = 0; i < n && index < 0; ++i)
        if (containers[size_t(i)].get() == container)
            index = i;
    if (index >= 0)
        flowStatesFollowLayoutOfContainerAt(index, atEnd);
}

// Needs a layout manager and a valid index, which both callers make sure of. With four frames and
// the text ending in index 1, frame 1 is marked as holding text, frames 2 and 3 as empty, and only
// frame 3 has no successor.
void KPLTextContainerViewSharing::flowStatesFollowLayoutOfContainerAt(qint64 index, bool atEnd)
{
    const auto &containers = m_layoutManager->textContainers();
    const qint64 n = qint64(containers.size());
    platform::TextContainer *container = containers[size_t(index)].get();
    // The frames whose text changed were redrawn (and their shadows made
    // anew) as their layout changed; here only the flow marks follow.
    if (KPLTextContainerView *view = clientOfContainer(container)) {
        view->setFlowState(KPLTextFlowHoldsText);
        view->setHasPredecessor(index != 0);
        view->setHasSuccessor(index != n - 1);
    }
    // While the text goes on, the later frames get their marks when their own turn comes.
    if (!atEnd)
        return;
    for (qint64 i = index + 1; i < n; ++i)
        if (KPLTextContainerView *view = clientOfContainer(containers[size_t(i)].get())) {
            view->setHasPredecessor(true);
            view->setHasSuccessor(i != n - 1);
            view->setFlowState(KPLTextFlowEmpty);
        }
}

// Works out the marks of the whole chain from a finished layout. This lays out the entire text,
// which is why scheduleFlowStateUpdate waits for the background layout first.
void KPLTextContainerViewSharing::updateFlowStates()
{
    VRNTextStorage *storage = textStorage();
    if (!m_layoutManager || !storage || m_layoutManager->textContainers().empty())
        return;
    m_layoutManager->ensureLayoutForAll();
    const qint64 length = storage->length();
    const qint64 glyphCount = m_layoutManager->numberOfGlyphs();
    const auto &containers = m_layoutManager->textContainers();
    const qint64 n = qint64(containers.size());
    // The last container holding text: the one of the last glyph laid out
    // (the first one for an empty text).
    qint64 last = length == 0 ? 0 : -1;
    // Searching from the back finds the last container with glyphs; if none has glyphs, the value
    // stays -1 and the loop below visits each container.
    for (qint64 i = n - 1; i >= 0 && last < 0; --i)
        if (m_layoutManager->glyphRangeForTextContainer(containers[size_t(i)].get()).length > 0)
            last = i;
    // The text fits if it is laid out to its end, or if its last glyph has found a container.
    const bool fits = m_layoutManager->firstUnlaidCharacterIndex() >= length ||
                      (glyphCount > 0 &&
                       m_layoutManager->textContainerForGlyphAtIndex(glyphCount - 1) != nullptr);
    // With three frames and the text ending in the second, the loop stops at index 1, and that
    // call also marks the third as empty. An empty text ends in the first frame in the same way.
    for (qint64 i = 0; i < n; ++i) {
        if (dynamic_cast<VRNTextContainer *>(containers[size_t(i)].get()))
            flowStatesFollowLayoutOfContainerAt(i, fits && i == last);
        if (i == last)
            break;
    }
    // This has to follow the loop, which has just marked the last frame as merely holding text.
    if (!fits)
        layoutDidCompleteForTextContainer(nullptr, true);
}
