/*
 * Shows one container of a text chain inside the document's view tree by wrapping a system text
 * view and acting as its client. The views of a chain share one sharing object, linked when the
 * view enters a document view and dropped when it leaves; it holds the current view, the
 * selection, the caret state and the pending drop. Input goes to the wrapped text view, where
 * needed after this view has become the current one. Text view coordinates start at zero, so
 * rectangles crossing between the two are shifted by the origin of the path bounds. Glyphs are
 * drawn by drawTextRect, and marks, find indicator and caret by drawRect.
 */
#include "KPLTextContainerView.h"

#include "KPLTextContainerViewSharing.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "Foundation/UndoManager.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Text/TextAttributes.h"

#include <algorithm>

using platform::Point;
using platform::Range;
using platform::Rect;

PLATFORM_DEFINE_CLASS(KPLTextContainerView, [](platform::Class &cls) {
    // The actions added below are what findAction sees in the command methods; a command missing
    // here is passed to the text view or refused.
    cls.setVersion(KPLTextContainerView::ClassVersion);
    cls.addAction(QStringLiteral("updateTextFields:"), &KPLTextContainerView::updateTextFields);
    cls.addAction(QStringLiteral("changeSpelling:"), &KPLTextContainerView::changeSpelling);
})

KPLTextContainerView::~KPLTextContainerView()
{
    // The text view is held by a shared pointer and may outlive this view, so it must not keep a
    // pointer to it as its client.
    if (m_textView)
        m_textView->setClient(nullptr);
}

void KPLTextContainerView::setTextView(const VRNTextContainerViewPtr &textView)
{
    // Setting the same text view again must not detach and reattach it.
    if (m_textView == textView)
        return;
    if (m_textView)
        m_textView->setClient(nullptr);
    m_textView = textView;
    if (m_textView) {
        m_textView->setClient(this);
        // The frame takes only the size of the path bounds. Their origin is left out here and
        // added back wherever a rectangle leaves the text view.
        m_textView->setFrame(Rect(0, 0, pathBounds().size.width, pathBounds().size.height));
    }
}

void KPLTextContainerView::syncTextViewSize()
{
    if (!m_textView)
        return;
    const platform::Size size = pathBounds().size;
    platform::TextContainer *container = m_textView->textContainer();
    // Both sizes are compared before they are set, because drawTextRect calls this on each draw
    // and an unchanged size should cause no new layout or frame change.
    if (container && !(container->containerSize() == size))
        container->setContainerSize(size);
    if (!(m_textView->frame().size == size))
        m_textView->setFrame(Rect(0, 0, size.width, size.height));
}

void KPLTextContainerView::setFlowState(KPLContentFlowState state)
{
    if (m_flowState == state)
        return;
    m_flowState = state;
    // While the text is being edited the new state is stored, but the frame's grab points are not
    // refreshed.
    if (isEditingText())
        return;
    if (KPXAbstractViewPtr frame = frameView()) {
        frame->updateGrabpoints();
        frame->setNeedsDisplay();
    }
}

KPXAbstractViewPtr KPLTextContainerView::frameView() const
{
    const QList<KPXAbstractViewPtr> frames =
        superviewsOfKind(&KPLFrameView::staticClass(), KPXSearchDescend | KPXSearchFirstOnly);
    return frames.isEmpty() ? nullptr : frames.last();
}

std::shared_ptr<KPLContentPipe> KPLTextContainerView::contentPipe() const
{
    // Goes from the frame view over its controller to the shape, and from there to the content and
    // its pipe. A missing link anywhere gives null.
    const KPXAbstractViewPtr frame = frameView();
    auto *controller = frame ? dynamic_cast<KPLController *>(frame->controller()) : nullptr;
    auto shape =
        controller
            ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->controlledObject())
            : nullptr;
    auto content = shape ? shape->contentRepresentation() : nullptr;
    return content ? content->contentPipe() : nullptr;
}

KPLDocView *KPLTextContainerView::kplDocumentView() const
{
    return dynamic_cast<KPLDocView *>(documentView());
}

void KPLTextContainerView::viewWillMoveToDocumentView(KPLDocumentViewRoot *documentView)
{
    // A null document view means the view is leaving its document, and its hold on the shared
    // editing state ends here.
    Super::viewWillMoveToDocumentView(documentView);
    if (!documentView)
        setSharedData(nullptr);
}

void KPLTextContainerView::viewDidMoveToDocumentView(KPLDocumentViewRoot *documentViewRoot)
{
    auto *docView = dynamic_cast<KPLDocView *>(documentViewRoot);
    if (docView) {
        const auto pipe = contentPipe();
        // A view entering a document view must already sit in a frame whose shape has a content
        // pipe, since the pipe decides which sharing it joins.
        PLATFORM_ASSERT(pipe != nullptr, QStringLiteral("No content pipe available"));
        PLATFORM_ASSERT(pipe->content() != nullptr,
                        QStringLiteral("No content type handler available"));
        // The sharing is sought in three steps: the one already linked, then one that exists for
        // this pipe in the document view, then a new one. Skipping the middle step would split a
        // chain into views with separate selections.
        auto sharing = sharedData();
        if (!sharing)
            sharing = KPLTextContainerViewSharing::existingSharingForView(*this, *pipe, *docView);
        if (!sharing)
            sharing = KPLTextContainerViewSharing::sharingForDocumentView(
                std::static_pointer_cast<KPLDocView>(docView->shared_from_this()), pipe);
        setSharedData(sharing);
        if (!sharing->documentView())
            sharing->setDocumentView(
                std::static_pointer_cast<KPLDocView>(docView->shared_from_this()));
    }
    // Called last, so that the sharing is in place when the base class handles the move.
    Super::viewDidMoveToDocumentView(documentViewRoot);
}

// --- editing state

std::shared_ptr<KPLTextContainerViewSharing> KPLTextContainerView::sharedData() const
{
    return std::dynamic_pointer_cast<KPLTextContainerViewSharing>(
        linkedObjectForKey(KPLTextContainerViewSharedDataLink));
}

void KPLTextContainerView::setSharedData(
    const std::shared_ptr<KPLTextContainerViewSharing> &sharing)
{
    const auto current = linkedObjectForKey(KPLTextContainerViewSharedDataLink);
    // Relinking the same sharing is skipped. A null argument unlinks, but only if something is
    // linked.
    if (sharing == current)
        return;
    if (sharing)
        overlinkObjectForKey(KPLTextContainerViewSharedDataLink, sharing);
    else if (current)
        unlinkObjectForKey(KPLTextContainerViewSharedDataLink);
}

bool KPLTextContainerView::showsTextRulers() const
{
    const auto sharing = sharedData();
    return sharing && sharing->showsTextRulers();
}

void KPLTextContainerView::setShowsTextRulers(bool shows)
{
    if (const auto sharing = sharedData())
        sharing->setShowsTextRulers(shows);
}

void KPLTextContainerView::stopTextEditing()
{
    if (const auto sharing = sharedData())
        sharing->stopEditing();
}

void KPLTextContainerView::restartTextEditing()
{
    if (const auto sharing = sharedData())
        sharing->restartEditing();
    else
        platform::log(QStringLiteral(
            "Warning: Cannot edit text container view. No text container view sharing found."));
}

bool KPLTextContainerView::isEditingText() const
{
    const auto sharing = sharedData();
    return sharing && sharing->isEditing();
}

bool KPLTextContainerView::editingHasBeenStopped() const
{
    const auto sharing = sharedData();
    return sharing && sharing->editingHasBeenStopped();
}

QList<std::shared_ptr<VRNTextAttributeRunProxy>>
KPLTextContainerView::attributeRunProxiesForSelectedCharacterRanges() const
{
    const auto sharing = sharedData();
    return sharing ? sharing->attributeRunProxies()
                   : QList<std::shared_ptr<VRNTextAttributeRunProxy>>();
}

// --- selection

VRNTextContainerView &KPLTextContainerView::requireTextView(const char *method) const
{
    // Raises instead of returning, so the caller can use the reference without a check. Most other
    // methods here return quietly when the text view is missing.
    if (!m_textView)
        platform::raise(QStringLiteral("system text view is missing"),
                        QStringLiteral("KPLTextContainerView:%1 cannot find text view of text "
                                       "container representation.")
                            .arg(QString::fromLatin1(method)));
    return *m_textView;
}

Range KPLTextContainerView::selectedRange() const
{
    // An empty list of ranges is caught before selectedRange() is asked, and is reported as not
    // found.
    if (!m_textView || m_textView->selectedRanges().isEmpty())
        return Range(Range::NotFound, 0);
    return m_textView->selectedRange();
}

QList<Range> KPLTextContainerView::selectedRanges() const
{
    return m_textView ? m_textView->selectedRanges() : QList<Range>();
}

void KPLTextContainerView::setSelectedRange(const Range &range)
{
    setSelectedRange(range, platform::SelectionAffinity::Downstream, false);
}

void KPLTextContainerView::setSelectedRange(const Range &range,
                                            platform::SelectionAffinity affinity,
                                            bool stillSelecting)
{
    VRNTextContainerView &textView = requireTextView("setSelectedRange:");
    const auto sharing = sharedData();
    // A not-found location means giving up the selection, which ends editing for the whole chain
    // and not just for this view.
    if (range.location == Range::NotFound) {
        if (sharing)
            sharing->endEditing();
        return;
    }
    // With no current view in the chain, the selection starts an edit, and the sharing takes over
    // placing it. Affinity and the still-selecting flag are not passed on in this case.
    if (sharing && !sharing->currentTextContainerView()) {
        sharing->beginEditingWithSelectedRange(range);
        return;
    }
    // The views of a chain share one selection: set in another view than the
    // current one, it makes this one current.
    becomeCurrentInSharing();
    textView.setSelectedRange(range, affinity, stillSelecting);
}

void KPLTextContainerView::becomeCurrentInSharing()
{
    const auto sharing = sharedData();
    // Moves the current role only if another view holds it. With no current view nothing happens
    // here, since starting an edit is left to setSelectedRange.
    KPLTextContainerView *current = sharing ? sharing->currentTextContainerView() : nullptr;
    if (current && current != this && m_textView)
        sharing->moveCurrentTextContainerView(*current, *this);
}

// --- input

void KPLTextContainerView::keyDown(const platform::Event &event)
{
    if (m_textView)
        m_textView->keyDown(event);
}

void KPLTextContainerView::insertText(const QString &text)
{
    if (!m_textView)
        return;
    // An input method's commit replaces its marked text, wherever the
    // selection stands inside it.
    m_textView->insertText(text, m_textView->hasMarkedText() ? Range(Range::NotFound, 0)
                                                             : m_textView->selectedRange());
}

bool KPLTextContainerView::respondsToAction(const QString &action) const
{
    // Covers the commands of both classes, matching tryToPerform, which can serve either.
    return objectClass().findAction(action) ||
           (m_textView && m_textView->objectClass().findAction(action));
}

bool KPLTextContainerView::validateUserInterfaceItem(const platform::UserInterfaceItem &item) const
{
    // Updating fields is enabled whatever the selection, because without one it works on the whole
    // text. Other commands are judged by the text view, and one its class does not know is
    // refused.
    if (item.action() == QLatin1String("updateTextFields:"))
        return true;
    if (!m_textView || !m_textView->objectClass().findAction(item.action()))
        return false;
    return m_textView->validateUserInterfaceItem(item);
}

void KPLTextContainerView::doCommandBySelector(const QString &action)
{
    // The text view comes first here, the reverse of tryToPerform: for a command both classes
    // know, key bindings reach the text view's version.
    if (m_textView && m_textView->objectClass().findAction(action)) {
        m_textView->doCommandBySelector(action);
        return;
    }
    if (!objectClass().findAction(action)) {
        platform::beep();
        return;
    }
    // Uncommitted input is settled before one of this view's own commands runs, so that the
    // command does not work on text still being composed.
    if (m_textView && m_textView->hasMarkedText())
        m_textView->unmarkText();
    KPLResponder::tryToPerform(action, this);
}

bool KPLTextContainerView::tryToPerform(const QString &action, platform::Object *sender)
{
    // The view's own commands first; the text view's after them.
    if (objectClass().findAction(action))
        return KPLResponder::tryToPerform(action, sender);
    if (m_textView && m_textView->objectClass().findAction(action))
        return m_textView->tryToPerform(action, sender);
    return KPLResponder::tryToPerform(action, sender);
}

void KPLTextContainerView::mouseDown(const platform::Event &event)
{
    const auto sharing = sharedData();
    if (!m_textView)
        return;
    // The first click into a chain without a current view starts editing with the caret at the
    // clicked character. It ends there: the text view does not get the event as well.
    if (sharing && !sharing->currentTextContainerView()) {
        const qint64 index = m_textView->characterIndexForPoint(event.locationInWindow());
        setSelectedRange(Range(index, 0));
        return;
    }
    // A click into another frame of the chain than the current one puts the
    // caret there (a shift-click extends the shared selection to it).
    becomeCurrentInSharing();
    m_textView->mouseDown(event);
    // Read after the text view has handled the click, so it holds the resulting selection,
    // including one extended by a shift-click. mouseDragged uses it as the fixed end when the
    // pointer enters another frame.
    m_dragOrigin = m_textView->selectedRange();
}

KPLTextContainerView *
KPLTextContainerView::chainViewAtWindowPoint(const platform::Point &pointInWindow) const
{
    const auto sharing = sharedData();
    if (!sharing)
        return nullptr;
    // The window point is converted into each text view's own coordinates, since the frames may
    // lie anywhere in the document. The first view containing it wins; between frames the result
    // is null.
    for (const auto &view : sharing->viewsOfPipe()) {
        const VRNTextContainerViewPtr &textView = view->textView();
        if (textView && textView->bounds().containsPoint(
                            textView->convertPointFromView(pointInWindow, nullptr)))
            return view.get();
    }
    return nullptr;
}

void KPLTextContainerView::mouseDragged(const platform::Event &event)
{
    if (!m_textView)
        return;
    // Over another frame of the chain the selection runs from where the
    // click was to the character under the pointer there.
    KPLTextContainerView *over = chainViewAtWindowPoint(event.locationInWindow());
    if (over && over != this && m_dragOrigin.location != Range::NotFound) {
        const VRNTextContainerViewPtr &there = over->textView();
        const qint64 index = there->characterIndexForInsertionAtPoint(
            there->convertPointFromView(event.locationInWindow(), nullptr));
        // The range always covers the origin and grows towards the pointer on either side. An
        // origin of 10 to 14 with the pointer at 30 gives 10 to 30; with the pointer at 4 it gives
        // 4 to 14.
        const qint64 start = std::min(m_dragOrigin.location, index);
        const qint64 end = std::max(m_dragOrigin.max(), index);
        // Set on the text view where the drag began, although the pointer is over another one:
        // character indexes count through the text of the whole chain. The last argument says that
        // the selection is still in progress.
        m_textView->setSelectedRange(Range(start, end - start),
                                     platform::SelectionAffinity::Downstream, true);
        return;
    }
    m_textView->mouseDragged(event);
}

void KPLTextContainerView::mouseUp(const platform::Event &event)
{
    if (m_textView)
        m_textView->mouseUp(event);
}

void KPLTextContainerView::updateTextFields(platform::Object *)
{
    VRNTextStorage *storage = m_textView ? m_textView->vrnTextStorage() : nullptr;
    KPLDocView *docView = kplDocumentView();
    if (!storage || !docView)
        return;
    const KPLObjectPtr model = docView->documentModel();
    QList<Range> ranges = m_textView->rangesForUserCharacterAttributeChange();
    // A bare caret stands for the whole text, while a real selection limits the update to its
    // ranges.
    if (ranges.size() == 1 && m_textView->rangeForUserCharacterAttributeChange().length == 0)
        ranges = {Range(0, storage->length())};
    // One undo step for all of them.
    const auto document =
        model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocumentOfModel()) : nullptr;
    const platform::UndoManagerPtr undoManager = document ? document->undoManager() : nullptr;
    // The group has to be closed at the end of the method, so no return may be added in between.
    if (undoManager)
        undoManager->beginUndoGrouping();
    // Each range from its last field on, since each regeneration changes the
    // length of what follows.
    const auto shared = std::static_pointer_cast<VRNTextStorage>(storage->self());
    for (const Range &range : ranges) {
        // Without a document there is no undo to record, so the fields are updated directly in the
        // storage.
        if (!document) {
            VRNSorvinaCore::updateTextFieldsInRange(*storage, range, model);
            continue;
        }
        // The due fields are collected first and changed afterwards, so the enumeration does not
        // run over a storage being edited. With fields due at 5 and 20, the one at 20 is
        // regenerated first and position 5 still holds.
        QList<std::pair<qint64, QVariantMap>> due;
        VRNSorvinaCore::enumerateTextAttachmentsInRange(
            *storage, range, 0,
            [&](const VRNTextAttachmentPtr &attachment, const Range &at, bool *) {
                QVariantMap change;
                if (attachment->needsUpdateForTextStorage(storage, at.location, &change))
                    due.append({at.location, change});
            });
        for (qsizetype i = due.size() - 1; i >= 0; --i)
            VRNTextStorageUndoables::updateTextField(*document, shared, due[i].first,
                                                     due[i].second);
    }
    if (undoManager)
        undoManager->endUndoGrouping();
}

void KPLTextContainerView::initTypingAttributes()
{
    VRNTextStorage *storage = m_textView ? m_textView->vrnTextStorage() : nullptr;
    KPLDocView *docView = kplDocumentView();
    const auto model = docView ? docView->documentModel() : nullptr;
    // Applies to an empty storage only; once there is text, the method leaves the typing
    // attributes alone.
    if (!storage || storage->length() != 0 || !model)
        return;
    platform::AttributeDictionary attributes;
    const auto addStyle = [&](const KPLGenericStylePtr &style, bool paragraph) {
        if (!style)
            return;
        // A style of type 0 adds only its plain attributes. Other types also put a representation
        // of the style into the attributes, which ties the typed text to the style itself.
        if (style->styleType() != 0) {
            const platform::ObjectPtr representation =
                paragraph
                    ? platform::ObjectPtr(
                          KPLTextParagraphStyleRepresentation::representationWithStyle(style,
                                                                                       storage))
                    : platform::ObjectPtr(
                          KPLTextStyleRepresentation::representationWithStyle(style, storage));
            attributes.insert(paragraph ? KPLTextParagraphStyleAttributeName
                                        : KPLTextStyleAttributeName,
                              platform::toVariant(representation));
        }
        // Inserted after the representation, so a style's own attribute replaces an entry already
        // there under the same key.
        const platform::AttributeDictionary own = style->styleAttributesAsDictionary();
        for (auto it = own.begin(); it != own.end(); ++it)
            attributes.insert(it.key(), it.value());
    };
    // The text style is added before the paragraph style, so the paragraph style's value stays
    // where both set the same key.
    if (auto manager = model->textStyleManager())
        addStyle(manager->currentStyle(), false);
    if (auto manager = model->textParagraphStyleManager())
        addStyle(manager->currentStyle(), true);
    m_textView->initTypingAttributes(attributes);
}

// --- drops

unsigned KPLTextContainerView::draggingEntered(const platform::DraggingInfo &info)
{
    const unsigned operation =
        m_textView ? m_textView->draggingEntered(info) : unsigned(platform::DragOperationNone);
    // Only an accepted drag sets the pending flag. The flag lets shouldDrawInsertionPoint show a
    // caret at the drop position even after editing has been stopped.
    if (operation != platform::DragOperationNone)
        if (const auto sharing = sharedData()) {
            sharing->setPendingDragAndDropOperation(true);
            updateInsertionPointStateAndRestartTimer(false);
        }
    return operation;
}

unsigned KPLTextContainerView::draggingUpdated(const platform::DraggingInfo &)
{
    // Updates repeat while the pointer moves; checking the flag first limits the caret update to
    // the one that sets it.
    if (const auto sharing = sharedData(); sharing && !sharing->pendingDragAndDropOperation()) {
        sharing->setPendingDragAndDropOperation(true);
        updateInsertionPointStateAndRestartTimer(false);
    }
    return platform::DragOperationCopy;
}

void KPLTextContainerView::draggingExited(const platform::DraggingInfo *info)
{
    if (m_textView)
        m_textView->draggingExited(info);
    if (const auto sharing = sharedData()) {
        // Cleared before the caret update, because the decision whether to draw the caret reads
        // this flag.
        sharing->setPendingDragAndDropOperation(false);
        updateInsertionPointStateAndRestartTimer(false);
    }
}

bool KPLTextContainerView::performDragOperation(const platform::DraggingInfo &info)
{
    bool read = false;
    if (m_textView) {
        // The drop goes in where it is dropped.
        const qint64 index = m_textView->characterIndexForPoint(info.draggingLocation());
        // The empty selection makes the pasteboard read insert at the drop position instead of
        // replacing selected text. It is set on the text view directly, so the drop does not start
        // an edit by way of setSelectedRange.
        m_textView->setSelectedRange(Range(index, 0));
        const auto pasteboard = platform::Pasteboard::pasteboardWithName(QStringLiteral("Drag"));
        // The dragged data is copied to a pasteboard so that the ordinary paste path can read it.
        // Clearing it first keeps types left from an earlier drag out of this drop.
        pasteboard->clearContents();
        for (const QString &type : info.types())
            pasteboard->setData(info.dataForType(type), type);
        read = m_textView->readSelectionFromPasteboard(*pasteboard);
    }
    // The flag is cleared whether or not the data could be read; otherwise the drop caret would
    // remain after a failed drop.
    if (const auto sharing = sharedData()) {
        sharing->setPendingDragAndDropOperation(false);
        updateInsertionPointStateAndRestartTimer(false);
    }
    return read;
}

void KPLTextContainerView::concludeDragOperation(const platform::DraggingInfo *info)
{
    if (m_textView)
        m_textView->concludeDragOperation(info);
    if (const auto sharing = sharedData())
        sharing->setPendingDragAndDropOperation(false);
}

// --- caret

bool KPLTextContainerView::shouldDrawInsertionPoint() const
{
    const auto sharing = sharedData();
    // Stopped editing hides the caret, except while a drop is pending. Beyond that, a caret is
    // drawn only for an empty selection with a known location.
    if (sharing && sharing->editingHasBeenStopped() && !sharing->pendingDragAndDropOperation())
        return false;
    const Range range = selectedRange();
    return range.length == 0 && range.location != Range::NotFound;
}

Rect KPLTextContainerView::insertionPointRectForCharacterIndex(qint64 index,
                                                               platform::SelectionAffinity) const
{
    if (!m_textView || !m_textView->layoutManager())
        return Rect();
    const Rect caret = m_textView->insertionPointRectForCharacterIndex(index);
    // Shifts the caret from text view to view coordinates and gives it zero width; the code that
    // uses the rectangle supplies the visible width.
    return Rect(caret.origin.x + pathBounds().origin.x, caret.origin.y + pathBounds().origin.y, 0,
                caret.size.height);
}

void KPLTextContainerView::drawInsertionPointAtCharacterIndex(qint64 index,
                                                              platform::SelectionAffinity affinity,
                                                              const platform::Color &, bool)
{
    if (!documentView())
        return;
    // The caret is drawn with the view (drawRect): showing or hiding it is
    // a redraw of its area, done at the end of this turn of the loop.
    const Rect caret = insertionPointRectForCharacterIndex(index, affinity).insetBy(-3.0, -3.0);
    // The caret has no width, so its rectangle was grown by 3 on each side: a caret at x 50
    // redraws 47 to 53. The base class method is named on purpose, because this class's own
    // setNeedsDisplayInRect would add the path bounds origin a second time.
    KPXAbstractView::setNeedsDisplayInRect(caret);
}

void KPLTextContainerView::drawInsertionPoint()
{
    const auto sharing = sharedData();
    // Works on the chain's current view, whichever of its views is asked, and only requests a
    // redraw there.
    KPLTextContainerView *current = sharing ? sharing->currentTextContainerView() : nullptr;
    if (!current || !current->m_textView || !sharing->isInsertionPointVisible())
        return;
    const Range selection = current->m_textView->selectedRange();
    if (selection.location == Range::NotFound || selection.length != 0)
        return;
    current->drawInsertionPointAtCharacterIndex(
        selection.location, current->m_textView->selectionAffinity(), insertionPointColor(), true);
}

void KPLTextContainerView::changeSpelling(platform::Object *sender)
{
    if (!m_textView)
        return;
    // Needs a selected word: a caret or a missing selection leaves the text unchanged.
    const Range selection = m_textView->selectedRange();
    if (selection.location == Range::NotFound || selection.length == 0)
        return;
    m_textView->changeSpelling(sender);
}

std::shared_ptr<platform::Menu> KPLTextContainerView::menu() const
{
    if (!m_textView)
        return nullptr;
    if (const auto own = m_textView->menu())
        return own;
    return VRNTextContainerView::defaultMenu();
}

void KPLTextContainerView::setEnabledTextCheckingTypes(unsigned types)
{
    if (!m_textView)
        return;
    // Goes through the options of bits 0 to 8 and switches only those that differ. A value of 5
    // turns bits 0 and 2 on and the other seven off; higher bits are ignored.
    for (unsigned bit = 0; bit <= 8; ++bit) {
        const auto option = VRNTextContainerView::TextCheckingOption(1u << bit);
        if (m_textView->isTextCheckingEnabled(option) != bool(types & option))
            m_textView->setTextCheckingEnabled(option, types & option);
    }
}

platform::Color KPLTextContainerView::insertionPointColor() const
{
    return platform::Color::black();
}

void KPLTextContainerView::setInsertionPointColor(const platform::Color &color)
{
    if (m_textView)
        m_textView->setInsertionPointColor(color);
}

QList<std::shared_ptr<VRNLinkBackTextAttachment>>
KPLTextContainerView::selectedLinkBackTextAttachments() const
{
    if (!m_textView)
        return {};
    return m_textView->linkBackTextAttachmentsInRanges(m_textView->selectedRanges());
}

void KPLTextContainerView::primitiveUpdateInsertionPointStateAndRestartTimer(bool restart)
{
    if (m_textView)
        m_textView->primitiveUpdateInsertionPointStateAndRestartTimer(restart);
}

// --- drawing

void KPLTextContainerView::drawRect(const Rect &rect, quint64 flags, int phase)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    const auto sharing = sharedData();
    // Marks, input underline, find indicator and caret are aids for editing, so each of them below
    // requires screen drawing and phase 0. They follow the base class's drawing and so lie over
    // it.
    const bool onScreen = !(flags & KPXDrawingOffScreen);
    platform::LayoutManager *manager = m_textView ? m_textView->layoutManager() : nullptr;
    platform::TextContainer *container = m_textView ? m_textView->textContainer() : nullptr;
    // The representation draws the text through drawTextRect; the layout
    // manager draws the selection of the pipe under it.
    Super::drawRect(rect, flags, phase);
    if (phase == 0 && gc && manager && container && onScreen)
        drawTextMarks(*gc, *manager, *container, rect);
    if (phase == 0 && gc && manager && container && onScreen && m_textView->hasMarkedText()) {
        // An input method's uncommitted text, underlined.
        const Point origin = pathBounds().origin;
        gc->saveGState();
        gc->setFillColor(platform::Color::black());
        for (const Rect &r :
             manager->selectionRectsForCharacterRange(m_textView->markedRange(), container)) {
            const Rect line = r.offsetBy(origin.x, origin.y);
            // The line is 1 unit thick and ends half a unit above the bottom of the text line:
            // with the bottom at 20 it runs from 18.5 to 19.5.
            gc->fillRect(Rect(line.minX(), line.maxY() - 1.5, line.width(), 1));
        }
        gc->restoreGState();
    }
    const Range found = m_textView ? m_textView->findIndicatorRange() : Range(Range::NotFound, 0);
    if (phase == 0 && gc && manager && container && onScreen && !found.isNotFound() &&
        found.length > 0) {
        // The find indicator: the found text on a yellow ground, for a moment.
        const Point origin = pathBounds().origin;
        gc->saveGState();
        // Multiplying lets the text show through: black stays black and a white ground turns
        // yellow.
        gc->setBlendMode(platform::BlendMode::Multiply);
        gc->setFillColor(platform::Color::deviceRGB(1, 0.87, 0.1));
        for (const Rect &r : manager->selectionRectsForCharacterRange(found, container))
            gc->fillRect(r.offsetBy(origin.x, origin.y).insetBy(-1, -1));
        gc->restoreGState();
    }
    // Only the chain's current view draws a caret, so linked frames never show more than one.
    if (phase != 0 || !gc || !onScreen || !sharing || sharing->currentTextContainerView() != this ||
        !sharing->isInsertionPointVisible() || !shouldDrawInsertionPoint())
        return;
    const Rect caret = insertionPointRectForCharacterIndex(sharing->insertionPointCharIndex(),
                                                           sharing->currentAffinity());
    gc->saveGState();
    // White in exclusion mode inverts what lies beneath, giving a black caret on white and a white
    // one on black without knowing the background.
    gc->setBlendMode(platform::BlendMode::Exclusion);
    gc->setStrokeColor(platform::Color::white());
    gc->setShouldAntialias(true);
    // Two screen pixels wide whatever the zoom.
    const platform::Size pixel = screenPixelSize();
    // The line width is in document units, so it shrinks as the zoom grows: a pixel size of 0.5
    // gives a width of 1. The lower limit keeps the width above zero.
    gc->setLineWidth(2.0 * std::max(pixel.width, 1e-6));
    platform::BezierPath line;
    line.moveTo(Point(caret.origin.x, caret.origin.y));
    line.lineTo(Point(caret.origin.x, caret.maxY()));
    gc->strokePath(line);
    gc->restoreGState();
}

void KPLTextContainerView::drawTextMarks(platform::GraphicsContext &gc,
                                         platform::LayoutManager &manager,
                                         platform::TextContainer &container, const Rect &dirtyRect)
{
    platform::TextStorage *storage = manager.textStorage();
    if (!storage)
        return;
    // Only the lines the redraw meets (a line below reaches into it with
    // its marks).
    const Point origin = pathBounds().origin;
    // The dirty rectangle is moved into container coordinates first. Growing it by 4 above and
    // below catches lines whose marks reach into it.
    const Range glyphs = manager.glyphRangeForBoundingRect(
        dirtyRect.offsetBy(-origin.x, -origin.y).insetBy(0, -4), &container);
    if (glyphs.length <= 0)
        return;
    const Range characters = manager.characterRangeForGlyphRange(glyphs);
    // The text view is used without a check because drawRect calls this method only with a layout
    // manager taken from it.
    const auto marks = m_textView->textCheckingMarksInRange(characters);
    QList<Range> links;
    for (qint64 at = characters.location; at < characters.max();) {
        Range run;
        const bool linked =
            storage->attribute(platform::LinkAttributeName, at, &run, characters).isValid();
        // An attribute run may reach past the visible characters, so it is clipped. For characters
        // 0 to 20 with a link from 5 to 9 the steps are 0 to 5, 5 to 9 and 9 to 20, and only the
        // middle one is kept. The empty-run check below prevents an endless loop.
        run = run.intersection(characters);
        if (run.length <= 0)
            break;
        if (linked)
            links.append(run);
        at = run.max();
    }
    if (marks.isEmpty() && links.isEmpty())
        return;
    // Whatever the zoom: round dots two screen pixels across below the
    // baseline, red for spelling and green for repeated words; links get a
    // blue line one screen pixel thick (on screen only, as the text is not
    // changed).
    const double pixel = std::max(screenPixelSize().height, 1e-6);
    const double dot = 2.0 * pixel;
    const auto baselineOf = [&](const Rect &r) {
        // Probes half a unit inside the left edge at mid-height, to hit the first glyph of the
        // rectangle and not its neighbour, and takes that glyph's baseline for the whole
        // rectangle.
        const qint64 glyph =
            manager.glyphIndexForPoint(Point(r.minX() + 0.5, r.midY()), &container);
        return manager.drawingOriginForGlyphAtIndex(glyph).y;
    };
    gc.saveGState();
    gc.setShouldAntialias(true);
    gc.setFillColor(platform::Color::deviceRGB(0.10, 0.35, 0.90));
    for (const Range &link : links)
        for (const Rect &r : manager.selectionRectsForCharacterRange(link, &container)) {
            // The line goes one dot below the baseline, but is held inside the text line. With a
            // pixel of 1, a dot of 2, a baseline of 15 and a bottom of 16, it moves from 17 up to
            // 15.
            const double y = origin.y + std::min(baselineOf(r) + dot, r.maxY() - pixel);
            gc.fillRect(Rect(origin.x + r.minX(), y, r.width(), pixel));
        }
    for (const auto &mark : marks) {
        gc.setFillColor(mark.mark == VRNTextContainerView::TextCheckingMark::Spelling
                            ? platform::Color::deviceRGB(0.90, 0.10, 0.10)
                            : platform::Color::deviceRGB(0.10, 0.60, 0.20));
        platform::BezierPath dots;
        for (const Rect &r : manager.selectionRectsForCharacterRange(mark.range, &container)) {
            const double y = origin.y + std::min(baselineOf(r) + 2.0 * dot, r.maxY() - dot);
            // Centres stand two dots apart, which leaves a gap of one dot, and only whole dots are
            // placed. A dot of 2 over a width of 11 gives centres at 1, 5 and 9; the next, at 13,
            // would stick out.
            for (double x = origin.x + r.minX() + dot / 2; x + dot / 2 <= origin.x + r.maxX();
                 x += 2 * dot)
                dots.appendOvalInRect(Rect(x - dot / 2, y - dot / 2, dot, dot));
        }
        gc.fillPath(dots);
    }
    gc.restoreGState();
}

void KPLTextContainerView::drawTextRect(const Rect &rect)
{
    platform::GraphicsContext *gc = platform::GraphicsContext::current();
    if (!gc || !m_textView)
        return;
    // Has to run before the glyph range is asked for, so that the lines are laid out for the
    // present size of the path bounds.
    syncTextViewSize();
    platform::LayoutManager *manager = m_textView->layoutManager();
    platform::TextContainer *container = m_textView->textContainer();
    if (!manager || !container)
        return;
    const Point origin = pathBounds().origin;
    // Only the lines the redraw meets (and a line's height around it, for
    // ink reaching out of its line), or all of them when no part is named.
    const Range glyphs = rect.width() > 0 && rect.height() > 0
                             ? manager->glyphRangeForBoundingRect(
                                   rect.offsetBy(-origin.x, -origin.y).insetBy(-8, -20), container)
                             : manager->glyphRangeForTextContainer(container);
    if (glyphs.length <= 0)
        return;
    // The layout manager draws in a y-up space.
    gc->saveGState();
    gc->scaleCTM(1, -1);
    // The flip negates y, so the origin is negated as well and lands in its old place: an origin y
    // of 100 is passed as -100 and comes out at 100 again.
    const Point drawOrigin(origin.x, -origin.y);
    // The background goes first, so that the glyphs are drawn over it.
    manager->drawBackgroundForGlyphRange(glyphs, drawOrigin, *gc);
    manager->drawGlyphsForGlyphRange(glyphs, drawOrigin, *gc);
    gc->restoreGState();
}

VRNLayoutManager *KPLTextContainerView::textLayoutManager() const
{
    // Taken from the sharing and not from the text view, so the result is null while the view
    // belongs to no document view.
    const auto sharing = sharedData();
    return sharing ? sharing->layoutManager().get() : nullptr;
}

VRNTextContainer *KPLTextContainerView::textContainer() const
{
    return m_textView ? dynamic_cast<VRNTextContainer *>(m_textView->textContainer()) : nullptr;
}

void KPLTextContainerView::associatedContentPipeDidChange(
    const std::shared_ptr<KPLContentPipe> &pipe)
{
    auto *docView = kplDocumentView();
    if (!pipe) {
        setSharedData(nullptr);
        return;
    }
    // Outside a document view there is nothing to join yet; viewDidMoveToDocumentView finds the
    // sharing when the view enters one.
    if (!docView)
        return;
    const auto current = sharedData();
    // The same pipe keeps its sharing, and with it the running edit and selection.
    if (current && current->contentPipe() == pipe)
        return;
    // The old pipe's sharing is let go first. Then an existing sharing for the new pipe is
    // preferred to a new one, so that the view joins the views already showing that chain.
    setSharedData(nullptr);
    auto sharing = KPLTextContainerViewSharing::existingSharingForView(*this, *pipe, *docView);
    if (!sharing)
        sharing = KPLTextContainerViewSharing::sharingForDocumentView(
            std::static_pointer_cast<KPLDocView>(docView->shared_from_this()), pipe);
    setSharedData(sharing);
}

// --- the text view's client

std::optional<platform::AffineTransform> KPLTextContainerView::textViewToWindowTransform() const
{
    KPLDocView *docView = kplDocumentView();
    VRNKPLDocViewProtocol *host = docView ? docView->host() : nullptr;
    if (!host)
        return std::nullopt;
    auto *self = const_cast<KPLTextContainerView *>(this);
    // Text view coordinates are this view's, less the origin of the path
    // bounds (the text view's frame lies at the origin).
    const Point origin = pathBounds().origin;
    // The steps must be appended in this order: text view to this view, then to the document, then
    // through the document view's own transform.
    platform::AffineTransform chain = platform::AffineTransform::translation(origin.x, origin.y);
    chain.append(self->toDocTransform());
    chain.append(docView->transform());
    // The host maps points only: its map is affine, so three points give it.
    const Point o = chain.transformPoint(Point(0, 0));
    const Point x = chain.transformPoint(Point(1, 0));
    const Point y = chain.transformPoint(Point(0, 1));
    // The image of the origin gives the translation, and the differences to the other two images
    // give the axes. Images (10, 20), (12, 20) and (10, 18) make the transform 2, 0, 0, -2, 10,
    // 20: twice the size with y flipped.
    const Point wo = host->convertPointToWindow(o);
    const Point wx = host->convertPointToWindow(x);
    const Point wy = host->convertPointToWindow(y);
    // The host's map of chain's image: solve from the three images of the
    // unit frame of text view space directly.
    return platform::AffineTransform(wx.x - wo.x, wx.y - wo.y, wy.x - wo.x, wy.y - wo.y, wo.x,
                                     wo.y);
}

std::shared_ptr<platform::Window> KPLTextContainerView::hostWindow() const
{
    KPLDocView *docView = kplDocumentView();
    // The host is known by its protocol only; a window can be given just when it is a platform
    // view as well.
    auto *host = docView ? dynamic_cast<platform::View *>(docView->host()) : nullptr;
    return host ? host->window() : nullptr;
}

void KPLTextContainerView::setNeedsDisplayInRect(const Rect &rect, bool)
{
    // The rectangle comes in text view coordinates and is shifted into this view's before the base
    // class marks it.
    const Point origin = pathBounds().origin;
    KPXAbstractView::setNeedsDisplayInRect(rect.offsetBy(origin.x, origin.y));
}

void KPLTextContainerView::textLayoutDidChangeInRect(const Rect &rect)
{
    // The flow marks of the chain follow every change of its layout, however
    // the text was changed.
    if (const auto sharing = sharedData())
        sharing->scheduleFlowStateUpdate();
    const KPXAbstractViewPtr frame = frameView();
    if (auto *frameView = dynamic_cast<KPLFrameView *>(frame.get())) {
        auto *controller = dynamic_cast<KPLController *>(frameView->controller());
        const auto shape =
            controller
                ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->controlledObject())
                : nullptr;
        // With a visible shadow, or with no shape to ask, the cached shadow is discarded, which
        // takes the place of the plain redraw below. Otherwise the shadow is only noted as out of
        // date and the changed rectangle is redrawn.
        if (!shape || shape->shadowVisiblyState()) {
            frameView->invalidateShadowCache();
            return;
        }
        frameView->setHasInvalidShadows(true);
    }
    setNeedsDisplayInRect(rect, true);
}

void KPLTextContainerView::scrollRangeToVisible(const Range &requested)
{
    const auto sharing = sharedData();
    KPLDocView *docView = kplDocumentView();
    if (!sharing || !docView || !sharing->layoutManager() || !m_textView)
        return;
    Range range = requested;
    // An upstream caret belongs to the end of the line before its index, so the character in front
    // of it is shown instead: location 10 becomes location 9 with length 1. Location 0 has nothing
    // in front of it and stays.
    if (m_textView->selectionAffinity() == platform::SelectionAffinity::Upstream &&
        range.location > 0 && range.location != Range::NotFound)
        range = Range(range.location - 1, 1);
    VRNLayoutManager &manager = *sharing->layoutManager();
    // The container is sought in order: that of the glyph, then that of the extra line after a
    // final line break, then, for a caret only, that of the character.
    const Range glyphs = manager.glyphRangeForCharacterRange(range);
    platform::TextContainer *container = manager.isValidGlyphIndex(glyphs.location)
                                             ? manager.textContainerForGlyphAtIndex(glyphs.location)
                                             : manager.extraLineFragmentTextContainer();
    // An insertion point at the very end of the text, without an extra
    // line, stands in the container of the last character.
    if (!container && range.length == 0)
        container = manager.textContainerAtCharacterIndex(range.location, true, false);
    if (!container || !container->textView())
        return;
    // The container leads back to the view that shows it, through its text view and that view's
    // client. This may be another frame of the chain than the one asked to scroll.
    auto *textView = dynamic_cast<VRNTextContainerView *>(container->textView());
    auto *target = textView ? dynamic_cast<KPLTextContainerView *>(textView->client()) : nullptr;
    auto *host = dynamic_cast<platform::View *>(docView->host());
    if (!target || !host)
        return;
    // A selection found in another frame of the chain (find, replace) makes
    // that frame the current one; a selection that the current frame shows
    // in part (one being extended across frames) leaves it current.
    if (range.length > 0 && sharing->isEditing())
        if (KPLTextContainerView *current = sharing->currentTextContainerView();
            current && current != target && current->textView()) {
            const Range shown =
                manager.glyphRangeForTextContainer(current->textView()->textContainer());
            if (shown.intersection(glyphs).length == 0)
                sharing->moveCurrentTextContainerView(*current, *target);
        }
    // The caret rectangle already includes the target's path bounds origin; the glyph rectangle
    // comes in container coordinates and has to be shifted here.
    Rect bounds = range.length == 0
                      ? target->insertionPointRectForCharacterIndex(range.location,
                                                                    textView->selectionAffinity())
                      : manager.boundingRectForGlyphRange(glyphs, container)
                            .offsetBy(target->pathBounds().origin.x, target->pathBounds().origin.y);
    Rect r = docView->transformRect(target->convertRectToView(bounds, nullptr));
    // A caret has zero width, and a width of at least 1 makes the tests for visible parts below
    // meaningful.
    r.size.width = std::max(r.size.width, 1.0);
    Rect visible = host->visibleRect();
    if (visible.containsRect(r))
        return;
    // Each axis is centred only if the target is not fully shown along it. With 0 to 400 visible
    // and a target at 500 of width 20, the shift is 510 - 200 = 310, so 310 to 710 becomes
    // visible. The height is then tested against the rectangle already moved sideways.
    if (r.intersected(visible).size.width < r.size.width)
        visible.origin.x +=
            (r.origin.x + r.size.width * 0.5) - (visible.origin.x + visible.size.width * 0.5);
    if (r.intersected(visible).size.height < r.size.height)
        visible.origin.y +=
            (r.origin.y + r.size.height * 0.5) - (visible.origin.y + visible.size.height * 0.5);
    host->scrollRectToVisible(visible);
}

void KPLTextContainerView::updateInsertionPointStateAndRestartTimer(bool restartFlag)
{
    // Does nothing unless the chain is being edited, so callers need not check that first.
    if (const auto sharing = sharedData(); sharing && sharing->isEditing())
        sharing->updateInsertionPointStateAndRestartTimer(restartFlag);
}

std::shared_ptr<platform::UndoManager> KPLTextContainerView::textUndoManager() const
{
    // The document's own undo manager first: typing and the undoable text
    // edits of styles and fields then share one history whatever window
    // shows the text.
    VRNTextStorage *storage = m_textView ? m_textView->vrnTextStorage() : nullptr;
    auto model = storage ? std::dynamic_pointer_cast<KPLDoc>(storage->documentModel()) : nullptr;
    auto document = model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocument()) : nullptr;
    if (document)
        if (auto manager = document->undoManager())
            return manager;
    // Reached when the text has no document or the document has no undo manager; the document
    // view's manager then serves, or null outside a document view.
    KPLDocView *docView = kplDocumentView();
    return docView ? docView->undoManager() : nullptr;
}
