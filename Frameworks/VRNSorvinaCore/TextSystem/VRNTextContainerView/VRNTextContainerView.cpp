/*
 * Runs a platform text view whose surroundings belong to a client: redraw, scrolling, caret
 * updates and the transform to window coordinates go through m_client, and without one the
 * requests are dropped and coordinates stay unchanged. Mouse positions arrive in window
 * coordinates, are mapped back through that transform and then handed to the platform's text
 * handling. Proposed selections pass through the text storage, which may adjust them. Style and
 * attribute changes ask shouldChangeText first, edit the storage through the document's undoable
 * edits when it has one, report didChangeText and then bring the typing attributes in line. The
 * rest collects attachments, builds one shared context menu and validates commands by action name.
 */
#include "VRNTextContainerView.h"
#include "VRNTextContainerView.Private.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextContainerViewCMP/VRNTextContainerViewCMP.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "AppKit/TextAttachments/VRNLinkBackTextAttachment/VRNLinkBackTextAttachment.h"
#include "AppKit/VRNAppKitExtensions/InterfaceExtensions.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "Interface/Window.h"
#include "LiveLink/LiveLink.h"
#include "VRNSorvinaCore.h"

#include "Foundation/FileWrapper.h"
#include "Foundation/UndoManager.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Runtime/Exception.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"

#include <QCoreApplication>

#include <algorithm>
#include <mutex>

using platform::AttributeDictionary;
using platform::Point;
using platform::Range;
using platform::Rect;
using platform::Size;

namespace {

// The application document that holds the text, when there is one: style
// and attribute changes go through its undoable text edits.
std::shared_ptr<VRNDocument> documentOfStorage(VRNTextStorage *storage)
{
    if (!storage)
        return nullptr;
    // Either cast may come out null: a storage with no model, or with a model of another kind,
    // counts as text outside a document, and the callers then edit the storage directly.
    auto model = std::dynamic_pointer_cast<KPLDoc>(storage->documentModel());
    return model ? std::dynamic_pointer_cast<VRNDocument>(model->baseDocument()) : nullptr;
}

VRNTextStoragePtr sharedStorage(VRNTextStorage *storage)
{
    // shared_from_this needs a storage that is already owned by a shared_ptr. The undoable edits
    // take this shared pointer where the callers hold a plain reference.
    return storage ? std::static_pointer_cast<VRNTextStorage>(storage->shared_from_this())
                   : nullptr;
}

// Sets the attributes of a range as one undoable text edit of the document
// (plain, without undo, when the text belongs to no document).
void setAttributesUndoably(VRNTextStorage &storage, const AttributeDictionary &attributes,
                           const Range &range)
{
    // The choice between document and plain storage is made anew on each call, so a storage that
    // gains or loses its document is handled correctly by the next edit.
    if (auto document = documentOfStorage(&storage))
        VRNTextStorageUndoables::setAttributes(*document, sharedStorage(&storage), attributes,
                                               range);
    else
        storage.setAttributes(attributes, range);
}

void removeAttributeUndoably(VRNTextStorage &storage, const QString &name, const Range &range)
{
    if (auto document = documentOfStorage(&storage))
        VRNTextStorageUndoables::removeAttribute(*document, sharedStorage(&storage), name, range);
    else
        storage.removeAttribute(name, range);
}

void setStyleUndoably(VRNTextStorage &storage, bool paragraph,
                      const std::shared_ptr<KPLGenericStyle> &style, const Range &range)
{
    auto document = documentOfStorage(&storage);
    // A null paragraph style means "take the style away". This case comes first because
    // removeAttributeUndoably makes its own choice between document and plain storage. A null text
    // style has no such case; applyDocumentTextStyle asserts that it gets a style.
    if (paragraph && !style) {
        removeAttributeUndoably(storage, KPLTextParagraphStyleAttributeName, range);
    } else if (document && paragraph) {
        VRNTextStorageUndoables::setParagraphStyle(*document, sharedStorage(&storage), style,
                                                   range);
    } else if (document) {
        VRNTextStorageUndoables::setTextStyle(*document, sharedStorage(&storage), style, range);
    } else if (paragraph) {
        storage.setParagraphStyle(style, range);
    } else {
        storage.setTextStyle(style, range);
    }
}

void nameUndoStep(const std::shared_ptr<platform::UndoManager> &manager, const QString &name)
{
    // An empty name leaves the undo step with whatever name it already has.
    if (manager && !name.isEmpty())
        manager->setActionName(name);
}

} // namespace

void vrntextview::addAttributeUndoably(VRNTextStorage &storage, const QString &name,
                                       const QVariant &value, const Range &range)
{
    if (auto document = documentOfStorage(&storage))
        VRNTextStorageUndoables::addAttribute(*document, sharedStorage(&storage), name, value,
                                              range);
    else
        storage.addAttribute(name, value, range);
}

PLATFORM_DEFINE_CLASS(VRNTextContainerView, [](platform::Class &cls) {
    cls.setVersion(VRNTextContainerView::ClassVersion);
    // Each action is looked up by its exact string, colon included, and validateUserInterfaceItem
    // compares the same strings. A renamed action has to be changed here, in insertCommandActions
    // and in the validation together.
    auto add = [&cls](const char *name, void (VRNTextContainerView::*method)(platform::Object *)) {
        cls.addAction(QString::fromLatin1(name), method);
    };
    add("changeFont:", &VRNTextContainerView::changeFont);
    add("changeSpelling:", &VRNTextContainerView::changeSpelling);
    add("changeAttributes:", &VRNTextContainerView::changeAttributes);
    add("changeParagraphStyle:", &VRNTextContainerView::changeParagraphStyle);
    add("insertSpaceEM:", &VRNTextContainerView::insertSpaceEM);
    add("insertSpaceEN:", &VRNTextContainerView::insertSpaceEN);
    add("insertVariableSpace:", &VRNTextContainerView::insertVariableSpace);
    add("insertSpaceSixPerEM:", &VRNTextContainerView::insertSpaceSixPerEM);
    add("insertSpaceNoBreak:", &VRNTextContainerView::insertSpaceNoBreak);
    add("insertSpaceFourPerEM:", &VRNTextContainerView::insertSpaceFourPerEM);
    add("insertSpaceNumber:", &VRNTextContainerView::insertSpaceNumber);
    add("insertSpacePunctuation:", &VRNTextContainerView::insertSpacePunctuation);
    add("insertSpaceZeroWidthNoBreak:", &VRNTextContainerView::insertSpaceZeroWidthNoBreak);
    add("insertMDash:", &VRNTextContainerView::insertMDash);
    add("insertNDash:", &VRNTextContainerView::insertNDash);
    add("insertSoftHyphen:", &VRNTextContainerView::insertSoftHyphen);
    add("insertNonBreakableHyphen:", &VRNTextContainerView::insertNonBreakableHyphen);
    add("insertBullet:", &VRNTextContainerView::insertBullet);
    add("insertCopyrightSign:", &VRNTextContainerView::insertCopyrightSign);
    add("insertHorizontalEllipsis:", &VRNTextContainerView::insertHorizontalEllipsis);
    add("insertPilcrowSign:", &VRNTextContainerView::insertPilcrowSign);
    add("insertRegisteredSign:", &VRNTextContainerView::insertRegisteredSign);
    add("insertSectionSign:", &VRNTextContainerView::insertSectionSign);
    add("insertTradeMarkSign:", &VRNTextContainerView::insertTradeMarkSign);
    add("insertLeftDoubleQuotationMark:", &VRNTextContainerView::insertLeftDoubleQuotationMark);
    add("insertRightDoubleQuotationMark:", &VRNTextContainerView::insertRightDoubleQuotationMark);
    add("insertLeftSingleQuotationMark:", &VRNTextContainerView::insertLeftSingleQuotationMark);
    add("insertRightSingleQuotationMark:", &VRNTextContainerView::insertRightSingleQuotationMark);
    add("insertLeftDoubleGuillemets:", &VRNTextContainerView::insertLeftDoubleGuillemets);
    add("insertRightDoubleGuillemets:", &VRNTextContainerView::insertRightDoubleGuillemets);
    add("insertLeftSingleGuillemets:", &VRNTextContainerView::insertLeftSingleGuillemets);
    add("insertRightSingleGuillemets:", &VRNTextContainerView::insertRightSingleGuillemets);
    add("insertPageNumber:", &VRNTextContainerView::insertPageNumber);
    add("insertTotalPagesNumber:", &VRNTextContainerView::insertTotalPagesNumber);
    add("insertCurrentDate:", &VRNTextContainerView::insertCurrentDate);
    add("insertTimeStampDate:", &VRNTextContainerView::insertTimeStampDate);
    add("insertCreationDate:", &VRNTextContainerView::insertCreationDate);
    add("insertSaveDate:", &VRNTextContainerView::insertSaveDate);
    add("insertBlindText:", &VRNTextContainerView::insertBlindText);
    add("copy:", &VRNTextContainerView::copy);
    add("cut:", &VRNTextContainerView::cut);
    add("paste:", &VRNTextContainerView::paste);
    add("performFindPanelAction:", &VRNTextContainerView::performFindPanelAction);
    add("findNext:", &VRNTextContainerView::findNext);
    add("findPrevious:", &VRNTextContainerView::findPrevious);
    add("replace:", &VRNTextContainerView::replace);
    add("replaceAll:", &VRNTextContainerView::replaceAll);
    add("replaceAllInSelection:", &VRNTextContainerView::replaceAllInSelection);
    add("replaceAndFind:", &VRNTextContainerView::replaceAndFind);
    add("takeFindStringFromSelection:", &VRNTextContainerView::takeFindStringFromSelection);
    add("orderFrontImagePanel:", &VRNTextContainerView::orderFrontImagePanel);
})

VRNTextContainerView::VRNTextContainerView(const Rect &frame,
                                           const platform::TextContainerPtr &container,
                                           bool drawingOnly)
    : platform::TextView(frame, container), m_drawingOnly(drawingOnly)
{
    setDrawsBackground(false);
    setAllowsUndo(true);
    setInsertionPointColor(platform::Color::black());
    setImportsGraphics(true);
    setHorizontallyResizable(false);
    setVerticallyResizable(false);
    setUsesFontPanel(true);
    setUsesFindPanel(true);
    // The container keeps the size of its column.
    setWidthTracksTextView(false);
}

std::shared_ptr<VRNTextContainerView>
VRNTextContainerView::create(const Rect &frame, const platform::TextContainerPtr &container,
                             bool drawingOnly)
{
    return platform::create<VRNTextContainerView>(frame, container, drawingOnly);
}

VRNTextStorage *VRNTextContainerView::vrnTextStorage() const
{
    // The cast gives null when the view has no text storage or one of another class, so callers
    // must test the result before using it.
    return dynamic_cast<VRNTextStorage *>(textStorage());
}

// --- host and redraw

std::shared_ptr<platform::Window> VRNTextContainerView::hostWindow() const
{
    // The view's own window wins; a view that sits in no window falls back to the client's. The
    // result is null when neither has one.
    if (auto own = window())
        return own;
    return m_client ? m_client->hostWindow() : nullptr;
}

bool VRNTextContainerView::isActiveFirstResponder() const
{
    const auto window = hostWindow();
    const platform::LayoutManager *manager = layoutManager();
    // Ownership is asked of the layout manager and not of this view, so the answer concerns the
    // layout manager's hold on the first responder. The window must also be the key window.
    return window && window->isKeyWindow() && manager &&
           manager->layoutManagerOwnsFirstResponderInWindow(*window);
}

void VRNTextContainerView::setNeedsDisplayInRect(const Rect &rect, bool avoidAdditionalLayout)
{
    // The platform's own redraw is not called, so without a client nothing is marked for display.
    if (rect.isEmpty() || !m_client)
        return;
    m_client->setNeedsDisplayInRect(rect, avoidAdditionalLayout);
}

void VRNTextContainerView::textContainerDidChangeLayout()
{
    // The whole bounds are reported, not just the part whose layout changed.
    if (m_client)
        m_client->textLayoutDidChangeInRect(bounds());
}

void VRNTextContainerView::scrollRangeToVisible(const Range &range)
{
    if (m_client)
        m_client->scrollRangeToVisible(range);
}

std::shared_ptr<platform::UndoManager> VRNTextContainerView::undoManager() const
{
    // A client without an undo manager is treated like no client at all: the platform's manager is
    // the fallback.
    if (m_client)
        if (auto manager = m_client->textUndoManager())
            return manager;
    return platform::TextView::undoManager();
}

// --- coordinates

std::optional<platform::AffineTransform> VRNTextContainerView::toWindow() const
{
    // No value means "no mapping known". The conversions below then return their argument
    // unchanged instead of failing.
    if (!m_client)
        return std::nullopt;
    return m_client->textViewToWindowTransform();
}

Point VRNTextContainerView::convertPointFromView(const Point &point, const platform::View *) const
{
    // The view argument is ignored: the other side of the conversion is the window whatever view
    // is passed. The client's transform leads from text view to window, so this direction needs
    // its inverse. With a plain shift by (100, 50), the window point (130, 70) becomes (30, 20)
    // here.
    const auto t = toWindow();
    return t ? t->inverted().transformPoint(point) : point;
}

Point VRNTextContainerView::convertPointToView(const Point &point, const platform::View *) const
{
    // The way back uses the transform as it is: with the same shift, (30, 20) in the text view
    // becomes (130, 70) in the window.
    const auto t = toWindow();
    return t ? t->transformPoint(point) : point;
}

Rect VRNTextContainerView::convertRectFromView(const Rect &rect, const platform::View *) const
{
    const auto t = toWindow();
    return t ? vrnappkit::transformRect(t->inverted(), rect) : rect;
}

Rect VRNTextContainerView::convertRectToView(const Rect &rect, const platform::View *) const
{
    const auto t = toWindow();
    return t ? vrnappkit::transformRect(*t, rect) : rect;
}

Size VRNTextContainerView::convertSizeFromView(const Size &size, const platform::View *) const
{
    const auto t = toWindow();
    return t ? t->inverted().transformSize(size) : size;
}

Size VRNTextContainerView::convertSizeToView(const Size &size, const platform::View *) const
{
    const auto t = toWindow();
    return t ? t->transformSize(size) : size;
}

Rect VRNTextContainerView::firstRectForCharacterRange(const Range &range, Range *actualRange)
{
    platform::LayoutManager *manager = layoutManager();
    // Without a layout there is no rectangle to give, and the caller learns it from a NotFound
    // actual range. The pointer is optional, so it is tested before each write.
    if (!manager || !textContainer()) {
        if (actualRange)
            *actualRange = Range(Range::NotFound, 0);
        return Rect();
    }
    const QList<Rect> rects = manager->selectionRectsForCharacterRange(range, textContainer());
    // A range without selection rectangles, such as a caret, takes the insertion point's rectangle
    // at its start. Selection rectangles are in container coordinates and need the container's
    // origin added; the insertion point's rectangle is used without that shift. For a range over
    // several lines only the first rectangle counts.
    Rect rect = rects.isEmpty()
                    ? insertionPointRectForCharacterIndex(range.location)
                    : rects.first().offsetBy(textContainerOrigin().x, textContainerOrigin().y);
    if (actualRange)
        *actualRange = range;
    // The result is mapped through the client's transform, so it is in window coordinates when
    // there is a client and in the view's own when there is none.
    return convertRectToView(rect, nullptr);
}

qint64 VRNTextContainerView::characterIndexForPoint(const Point &pointInWindow)
{
    // The point has to be mapped first, because the platform's hit test works in the view's own
    // coordinates.
    return characterIndexForInsertionAtPoint(convertPointFromView(pointInWindow, nullptr));
}

namespace {

// The event again, placed so that the platform's own conversion of a view
// outside any window (its frame and flip alone) gives the point.
platform::Event eventAtLocalPoint(const platform::Event &event, const platform::View &view,
                                  const Point &local)
{
    // The local point is mapped forward with the view's own transform, which the platform's
    // handler will undo again. The new event therefore carries a location that suits this view and
    // may differ from where the mouse really is in the window. Type, modifiers, time, window and
    // click count are carried over, so double clicks still work.
    const Point inBase = view.transformToWindow().transformPoint(local);
    return platform::Event::mouseEvent(event.type(), inBase, event.modifierFlags(),
                                       event.timestamp(), event.window(), event.clickCount());
}

} // namespace

void VRNTextContainerView::mouseDown(const platform::Event &event)
{
    // The window location goes through the client's transform to a local point, and
    // eventAtLocalPoint wraps that in a new event. Passing the original event on would place the
    // click by the view's frame and flip alone and miss the client's transform.
    platform::TextView::mouseDown(
        eventAtLocalPoint(event, *this, convertPointFromView(event.locationInWindow(), nullptr)));
}

void VRNTextContainerView::mouseDragged(const platform::Event &event)
{
    // Must map the point the same way as mouseDown, or the two ends of a dragged selection would
    // be measured in different coordinates.
    platform::TextView::mouseDragged(
        eventAtLocalPoint(event, *this, convertPointFromView(event.locationInWindow(), nullptr)));
}

// --- caret

void VRNTextContainerView::updateInsertionPointStateAndRestartTimer(bool restartFlag)
{
    // The caret's state is left to the client. A client that wants the platform's behaviour must
    // call primitiveUpdateInsertionPointStateAndRestartTimer, since calling this method would lead
    // straight back to the client.
    if (m_client)
        m_client->updateInsertionPointStateAndRestartTimer(restartFlag);
}

void VRNTextContainerView::primitiveUpdateInsertionPointStateAndRestartTimer(bool restartFlag)
{
    platform::TextView::updateInsertionPointStateAndRestartTimer(restartFlag);
}

// --- selection

Range VRNTextContainerView::selectionRangeForProposedRange(
    const Range &proposedRange, platform::SelectionGranularity granularity)
{
    // A missing location is returned before the platform or the storage sees it; the proposed
    // length is kept.
    if (proposedRange.location == Range::NotFound)
        return Range(Range::NotFound, proposedRange.length);
    // The platform first applies the granularity, and the storage then adjusts that result against
    // the current selection. The order matters: the storage has the last word, so a range widened
    // to words still goes through its adjustment.
    const Range range =
        platform::TextView::selectionRangeForProposedRange(proposedRange, granularity);
    VRNTextStorage *storage = vrnTextStorage();
    return storage ? storage->selectionRangeForProposedRange(range, selectedRange()) : range;
}

void VRNTextContainerView::setSelectedRange(const Range &range,
                                            platform::SelectionAffinity affinity,
                                            bool stillSelecting)
{
    // Callers must sort out NotFound beforehand, as selectionRangeForProposedRange can return it.
    PLATFORM_ASSERT(range.location != Range::NotFound,
                    QStringLiteral("A selection needs a location."));
    platform::TextView::setSelectedRange(range, affinity, stillSelecting);
}

Range VRNTextContainerView::adjustedSelectionRange(const Range &proposed, const Range &old)
{
    // The storage's adjustment alone, without the granularity step, and measured against the old
    // range passed in and not the view's current selection.
    VRNTextStorage *storage = vrnTextStorage();
    return storage ? storage->selectionRangeForProposedRange(proposed, old) : proposed;
}

// --- deletion

void VRNTextContainerView::adjustSelectionForDelete(int direction)
{
    // Prepares a deletion at a caret; an existing selection is left alone. Direction 1 means
    // forward, any other value backward.
    const Range selection = selectedRange();
    if (selection.length > 0)
        return;
    Range proposed;
    // Forward proposes an empty range at the caret, backward the character before it. With the
    // caret at 5 these are (5, 0) and (4, 1). At the start of the text there is nothing before the
    // caret, so backward returns without a change.
    if (direction == 1)
        proposed = Range(selection.location, 0);
    else if (selection.location > 0)
        proposed = Range(selection.location - 1, 1);
    else
        return;
    // If the storage answers the proposal (4, 1) with (2, 3), length 3 exceeds 1 and the whole of
    // it becomes selected, so the deletion takes it in one piece. An answer of (4, 1) leaves the
    // caret where it is.
    const Range adjusted = selectionRangeForProposedRange(proposed, selectionGranularity());
    // Only a text field widens the proposal; a plain character is left to
    // the platform's deletion, which keeps a run of deletions one undo step.
    if (adjusted.length > proposed.length)
        setSelectedRange(adjusted);
}

void VRNTextContainerView::deleteForward(platform::Object *sender)
{
    // The two steps cover different cases: a selection is replaced by its smart delete range, and
    // adjustSelectionForDelete then acts only if there is a bare caret. Both must run before the
    // platform deletes, because the platform works on the selection it finds.
    if (selectedRange().length > 0)
        setSelectedRange(smartDeleteRangeForSelection());
    adjustSelectionForDelete(1);
    platform::TextView::deleteForward(sender);
}

void VRNTextContainerView::deleteBackward(platform::Object *sender)
{
    if (selectedRange().length > 0)
        setSelectedRange(smartDeleteRangeForSelection());
    adjustSelectionForDelete(0);
    platform::TextView::deleteBackward(sender);
}

void VRNTextContainerView::deleteToEndOfLine(platform::Object *sender)
{
    adjustSelectionForDelete(1);
    platform::TextView::deleteToEndOfLine(sender);
}

void VRNTextContainerView::deleteToBeginningOfLine(platform::Object *sender)
{
    adjustSelectionForDelete(0);
    platform::TextView::deleteToBeginningOfLine(sender);
}

void VRNTextContainerView::deleteWordForward(platform::Object *sender)
{
    moveWordForwardAndModifySelection(sender);
    platform::TextView::deleteWordForward(sender);
}

void VRNTextContainerView::deleteWordBackward(platform::Object *sender)
{
    moveWordBackwardAndModifySelection(sender);
    platform::TextView::deleteWordBackward(sender);
}

// --- typing attributes

void VRNTextContainerView::setTypingAttributes(const AttributeDictionary &attributes)
{
    // The field attribute is kept out of the typing attributes so that newly typed text does not
    // pass for part of a text field. The argument is constant, so a copy is filtered, and only
    // when it holds the attribute.
    if (!attributes.contains(VRNTextFieldAttributeName)) {
        platform::TextView::setTypingAttributes(attributes);
        return;
    }
    AttributeDictionary filtered = attributes;
    filtered.remove(VRNTextFieldAttributeName);
    platform::TextView::setTypingAttributes(filtered);
}

void VRNTextContainerView::initTypingAttributes(const AttributeDictionary &attributes)
{
    // Goes to the platform directly and so skips the filter of setTypingAttributes: a field
    // attribute in the dictionary stays in.
    platform::TextView::setTypingAttributes(attributes);
}

// --- styles

namespace {

// The platform text view's own handling of a style action (the font panel's
// changes).
void performPlatformAction(VRNTextContainerView &view, const char *action, platform::Object *sender)
{
    // The lookup is made on the platform's class on purpose: this class registers the same names,
    // and its own entry would call the method that is asking, without end. An action the platform
    // class does not have is silently ignored.
    if (const auto *handler =
            platform::TextView::staticClass().findAction(QString::fromLatin1(action)))
        (*handler)(view, sender);
}

} // namespace

void VRNTextContainerView::changeFont(platform::Object *sender)
{
    // The sender's type decides: a run proxy carries its own conversion, which is applied run by
    // run, while any other sender, null included, gets the platform's handling.
    if (auto *proxy = dynamic_cast<VRNTextAttributeRunProxy *>(sender))
        changeFontByProxy(*proxy);
    else
        performPlatformAction(*this, "changeFont:", sender);
}

void VRNTextContainerView::changeAttributes(platform::Object *sender)
{
    if (auto *proxy = dynamic_cast<VRNTextAttributeRunProxy *>(sender))
        changeAttributesByProxy(*proxy);
    else
        performPlatformAction(*this, "changeAttributes:", sender);
}

void VRNTextContainerView::changeParagraphStyle(platform::Object *sender)
{
    if (auto *proxy = dynamic_cast<VRNTextAttributeRunProxy *>(sender))
        changeParagraphStyleByProxy(*proxy);
    else
        performPlatformAction(*this, "changeAttributes:", sender);
}

void VRNTextContainerView::applyDocumentTextStyle(const std::shared_ptr<KPLGenericStyle> &style,
                                                  const QList<Range> &ranges)
{
    PLATFORM_ASSERT(style != nullptr, QStringLiteral("aStyle != nil"));
    PLATFORM_ASSERT(!ranges.isEmpty(), QStringLiteral("ranges != nil && [ranges count] > 0"));
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage)
        return;
    const QString name =
        VRNTextStorage::humanReadableAttributeNameForName(KPLTextStyleAttributeName, QString());
    // A single empty range is a caret. There is no text to restyle, so just the typing attributes
    // below take the style. With ranges (10, 5) the text itself is edited as well.
    const bool insertionPoint = ranges.size() == 1 && ranges.first().length == 0;
    // The empty list of strings announces a change of attributes without new characters. Once this
    // returns true the edits must end in didChangeText.
    if (!insertionPoint && shouldChangeTextInRanges(ranges, {})) {
        for (const Range &range : ranges)
            setStyleUndoably(*storage, false, style, range);
        nameUndoStep(undoManager(), name);
        didChangeText();
    }
    // This runs even when the text was not edited, whether for a caret or because the change was
    // refused, so text typed next takes the style. The dictionary holds a representation made from
    // the style and this storage, not the bare style.
    AttributeDictionary typing = typingAttributes();
    VRNTextStorage::addAttributeToAttributeDictionary(
        KPLTextStyleAttributeName,
        platform::toVariant(KPLTextStyleRepresentation::representationWithStyle(style, storage)),
        typing);
    setTypingAttributes(typing);
}

void VRNTextContainerView::applyDocumentParagraphStyle(
    const std::shared_ptr<KPLGenericStyle> &style, const QList<Range> &ranges)
{
    PLATFORM_ASSERT(!ranges.isEmpty(), QStringLiteral("ranges != nil && [ranges count] > 0"));
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage)
        return;
    const QString name = VRNTextStorage::humanReadableAttributeNameForName(
        KPLTextParagraphStyleAttributeName, QString());
    QList<Range> targets = ranges;
    // A paragraph style belongs to whole paragraphs, so a caret is widened to the range the
    // platform names for paragraph changes. Ranges given with a length are used as they come.
    if (ranges.size() == 1 && ranges.first().length == 0)
        targets = {rangeForUserParagraphAttributeChange()};
    // The widened range can be NotFound when the platform allows no paragraph change. Reading the
    // first target is sound because ranges was asserted not to be empty and the replacement has
    // one entry.
    if (!targets.first().isNotFound() && shouldChangeTextInRanges(targets, {})) {
        // An empty target has no characters to hold the attribute and is skipped; the style then
        // lives in the typing attributes until something is typed.
        for (const Range &range : targets)
            if (range.length > 0)
                setStyleUndoably(*storage, true, style, range);
        nameUndoStep(undoManager(), name);
        didChangeText();
    }
    AttributeDictionary typing = typingAttributes();
    // A null style is allowed here, unlike in applyDocumentTextStyle: it removes the attribute
    // from the typing attributes just as setStyleUndoably removes it from the text.
    if (style)
        VRNTextStorage::addAttributeToAttributeDictionary(
            KPLTextParagraphStyleAttributeName,
            platform::toVariant(
                KPLTextParagraphStyleRepresentation::representationWithStyle(style, storage)),
            typing);
    else
        VRNTextStorage::removeAttributeFromAttributeDictionary(KPLTextParagraphStyleAttributeName,
                                                               typing);
    setTypingAttributes(typing);
}

void VRNTextContainerView::changeAttributesByProxy(VRNTextAttributeRunProxy &proxy)
{
    VRNTextStorage *storage = vrnTextStorage();
    Range range = proxy.range();
    // A proxy without a range of its own applies to what the user has selected. If that is
    // NotFound too, nothing can be changed.
    if (range.location == Range::NotFound)
        range = rangeForUserCharacterAttributeChange();
    // shouldChangeTextInRange is asked last, after the other conditions hold, so that a change is
    // not announced and then dropped. Every path after it reaches endEditing and didChangeText.
    if (!storage || range.location == Range::NotFound || !shouldChangeTextInRange(range, {}))
        return;
    storage->beginEditing();
    // Walks the range one attribute run at a time, so each run is converted from its own
    // attributes. For the range (5, 10) with runs (0, 8) and (8, 20), the first step edits (5, 3)
    // and moves to 8, the second edits (8, 7) and ends at 15.
    for (qint64 at = range.location; at < range.max();) {
        Range run;
        const AttributeDictionary attributes = storage->attributesAtIndex(at, &run);
        // A run can begin before the range or end after it; without the cut, text outside the
        // range would be changed.
        run = run.intersection(range);
        // An empty run would leave the position where it is and the loop would never end.
        if (run.length <= 0)
            break;
        // Runs without attributes are stepped over and not handed to the proxy.
        if (!attributes.isEmpty())
            setAttributesUndoably(*storage, proxy.convertAttributes(attributes), run);
        at = run.max();
    }
    storage->endEditing();
    didChangeText();
    // The typing attributes get the same conversion, so typing goes on in the changed look. For a
    // caret the loop has nothing to do and this is the whole effect.
    setTypingAttributes(proxy.convertAttributes(typingAttributes()));
}

void VRNTextContainerView::changeFontByProxy(VRNTextAttributeRunProxy &proxy)
{
    VRNTextStorage *storage = vrnTextStorage();
    Range range = proxy.range();
    if (range.location == Range::NotFound)
        range = rangeForUserCharacterAttributeChange();
    if (!storage || range.location == Range::NotFound || !shouldChangeTextInRange(range, {}))
        return;
    storage->beginEditing();
    for (qint64 at = range.location; at < range.max();) {
        Range run;
        // The last argument limits the search for the run to what is left of the range, so a long
        // text is not searched beyond it.
        const QVariant font =
            storage->attribute(platform::FontAttributeName, at, &run, Range(at, range.max() - at));
        run = run.intersection(range);
        if (run.length <= 0)
            break;
        // Runs without a font are stepped over, and in a plain text view no run is edited at all;
        // the position still advances past them.
        if (font.canConvert<platform::Font>() && isRichText())
            vrntextview::addAttributeUndoably(
                *storage, platform::FontAttributeName,
                QVariant::fromValue(proxy.convertFont(font.value<platform::Font>())), run);
        at = run.max();
    }
    storage->endEditing();
    didChangeText();
    AttributeDictionary typing = typingAttributes();
    const QVariant typingFont = typing.value(platform::FontAttributeName);
    if (typingFont.canConvert<platform::Font>()) {
        const platform::Font converted = proxy.convertFont(typingFont.value<platform::Font>());
        // The typing attributes are set again only if the conversion gives a different font; a
        // missing typing font stays missing.
        if (!(converted == typingFont.value<platform::Font>())) {
            typing.insert(platform::FontAttributeName, QVariant::fromValue(converted));
            setTypingAttributes(typing);
        }
    }
}

void VRNTextContainerView::changeParagraphStyleByProxy(VRNTextAttributeRunProxy &proxy)
{
    VRNTextStorage *storage = vrnTextStorage();
    // The proxy's own range is not consulted: paragraph changes always use the platform's
    // paragraph range for the selection.
    const Range range = rangeForUserParagraphAttributeChange();
    if (!storage || range.location == Range::NotFound || !shouldChangeTextInRange(range, {}))
        return;

    storage->beginEditing();
    // The document's paragraph style is taken off the whole range before the loop, so the loop
    // reads the platform paragraph styles as they stand after the removal and its own changes are
    // the last ones made. An empty range has nothing to remove.
    if (range.length > 0)
        removeAttributeUndoably(*storage, KPLTextParagraphStyleAttributeName, range);
    for (qint64 at = range.location; at < range.max();) {
        Range run;
        // The limit is the whole range, so a run found here may start before the current position
        // but not matter for progress: the next position is the run's end.
        const QVariant style =
            storage->attribute(platform::ParagraphStyleAttributeName, at, &run, range);
        run = run.intersection(range);
        if (run.length <= 0)
            break;
        // Text without a paragraph style of its own is laid out with the
        // default one: the change starts from that.
        const platform::ParagraphStyle current = style.canConvert<platform::ParagraphStyle>()
                                                     ? style.value<platform::ParagraphStyle>()
                                                     : platform::ParagraphStyle();
        vrntextview::addAttributeUndoably(*storage, platform::ParagraphStyleAttributeName,
                                          QVariant::fromValue(proxy.convertParagraphStyle(current)),
                                          run);
        at = run.max();
    }
    storage->endEditing();
    didChangeText();
    setTypingAttributes(proxy.convertAttributes(typingAttributes()));
}

// --- attachments

namespace {

// Each range taking in the character at its location, cut to the text.
QList<Range> widenedRanges(const QList<Range> &ranges, qint64 length)
{
    // The widening lets a caret find the attachment right after it. In a text of 20 characters (5,
    // 0) becomes (5, 1), (18, 10) is cut to (18, 2), and a caret at the end, (20, 0), stays empty.
    // Ranges without a location are dropped, so the result can be shorter than the input.
    QList<Range> widened;
    for (const Range &range : ranges) {
        if (range.location == Range::NotFound)
            continue;
        const qint64 start = std::min(range.location, length);
        const qint64 end = std::min(std::max(range.max(), range.location + 1), length);
        widened.append(Range(start, std::max<qint64>(0, end - start)));
    }
    return widened;
}

// Collects the attachments in the ranges that the accept test lets through, in the order of the
// ranges and of the text within each. Overlapping ranges are not merged: (5, 0) and (5, 1) both
// cover character 5 and yield its attachment twice.
template <typename Accept>
QList<std::shared_ptr<platform::TextAttachment>>
collectAttachments(platform::TextStorage *storage, const QList<Range> &ranges, Accept accept)
{
    QList<std::shared_ptr<platform::TextAttachment>> found;
    found.reserve(10);
    if (!storage)
        return found;
    const QString text = storage->string();
    for (const Range &range : widenedRanges(ranges, storage->length())) {
        for (qint64 i = range.location; i < range.max(); ++i) {
            // The character is tested first, which spares an attribute lookup for ordinary text.
            // An attachment attribute on any other character is not counted.
            if (text.at(i) != QChar(platform::AttachmentCharacter))
                continue;
            auto attachment = platform::objectFromVariant<platform::TextAttachment>(
                storage->attribute(platform::AttachmentAttributeName, i));
            if (attachment && accept(*attachment))
                found.append(attachment);
        }
    }
    return found;
}

} // namespace

QList<std::shared_ptr<VRNLinkBackTextAttachment>>
VRNTextContainerView::linkBackTextAttachmentsInRanges(const QList<Range> &ranges) const
{
    QList<std::shared_ptr<VRNLinkBackTextAttachment>> answer;
    for (const auto &attachment :
         collectAttachments(textStorage(), ranges, [](platform::TextAttachment &a) {
             // The class must match exactly; a subclass is not accepted. This test is also what
             // makes the static cast below valid.
             return &a.objectClass() == &VRNLinkBackTextAttachment::staticClass();
         }))
        answer.append(std::static_pointer_cast<VRNLinkBackTextAttachment>(attachment));
    return answer;
}

std::shared_ptr<platform::LiveLink> VRNTextContainerView::editLinkBackInTextAttachment(
    const std::shared_ptr<VRNLinkBackTextAttachment> &attachment,
    platform::LiveLinkDelegate *delegate)
{
    // The class is tested again because the attachment may come from any caller, not just from
    // linkBackTextAttachmentsInRanges. Without valid link data there is nothing to edit, and null
    // is returned.
    if (!attachment || &attachment->objectClass() != &VRNLinkBackTextAttachment::staticClass() ||
        !attachment->linkBackData().isValid())
        return nullptr;
    const auto owner = window();
    auto link = platform::LiveLink::editLinkBackData(attachment->linkBackData(),
                                                     owner ? owner->title() : QString(), delegate,
                                                     attachment->linkBackItemKey());
    // The link carries its attachment along, so that whoever receives the link later can tell
    // which attachment it edits.
    if (link)
        link->setRepresentedObject(attachment);
    return link;
}

QList<std::shared_ptr<platform::LiveLink>>
VRNTextContainerView::linkBackEditRequestWithDelegate(platform::LiveLinkDelegate *delegate)
{
    QList<std::shared_ptr<platform::LiveLink>> links;
    const auto attachments = linkBackTextAttachmentsInRanges(selectedRanges());
    // Attachments are opened from the last to the first: A, B, C give links for C, B, A. Those
    // that cannot be opened are left out, so the list can be shorter than the number of
    // attachments.
    for (auto it = attachments.crbegin(); it != attachments.crend(); ++it)
        if (auto link = editLinkBackInTextAttachment(*it, delegate))
            links.append(std::move(link));
    return links;
}

QList<std::shared_ptr<platform::TextAttachment>>
VRNTextContainerView::imageTextAttachmentsInRanges(const QList<Range> &ranges) const
{
    return collectAttachments(textStorage(), ranges, [](platform::TextAttachment &a) {
        const auto &wrapper = a.fileWrapper();
        // Only the platform's plain attachment class counts, which keeps link-back attachments
        // out. It must also have a cell and a regular file with a name; folders and attachments
        // without a file are passed over.
        return &a.objectClass() == &platform::TextAttachment::staticClass() && a.attachmentCell() &&
               wrapper && wrapper->isRegularFile() && !wrapper->preferredFilename().isEmpty();
    });
}

QList<platform::ObjectPtr>
VRNTextContainerView::editableTextAttachmentsInRanges(const QList<Range> &ranges) const
{
    QList<platform::ObjectPtr> answer;
    // Unlike the other two searches this one needs a VRNTextStorage; with any other storage the
    // answer is empty.
    if (VRNTextStorage *storage = vrnTextStorage())
        for (const auto &attachment :
             VRNSorvinaCore::handledAttachmentsInRanges(*storage, ranges, true))
            answer.append(attachment);
    return answer;
}

// --- context menu and validation

platform::MenuItemPtr vrntextview::copyOfItem(const platform::MenuItem &item)
{
    // A separator has no title, action or target to carry over, so a new one will do.
    if (item.isSeparatorItem())
        return platform::MenuItem::separatorItem();
    auto copy =
        platform::create<platform::MenuItem>(item.title(), item.action(), item.keyEquivalent());
    copy->setKeyEquivalentModifierMask(item.keyEquivalentModifierMask());
    copy->setTag(item.tag());
    copy->setTarget(item.target());
    copy->setRepresentedObject(item.representedObject());
    // The submenu itself is handed over, without copying its items one by one as is done for the
    // top level.
    if (item.hasSubmenu())
        copy->setSubmenu(item.submenu());
    return copy;
}

std::shared_ptr<platform::Menu> VRNTextContainerView::defaultMenu()
{
    static std::once_flag once;
    static std::shared_ptr<platform::Menu> menu;
    // The menu is put together on the first call, and later calls return the same object. A change
    // made to it by one caller is therefore seen by all, and a provider's later changes to its
    // menus are not picked up.
    std::call_once(once, [] {
        menu = platform::TextView::defaultMenu();
        // The routine runs when the application object is destroyed, so the menu does not outlive
        // it until the static objects are torn down. The once flag stays set, so a call after that
        // returns null.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { menu.reset(); });
        auto provider = VRNTextContainerViewCMP::sharedContextMenuProvider();
        if (!menu || !provider)
            return;
        // Finds the place after the last paste item, or 0 when there is none. In Cut, Copy, Paste,
        // Font it is 3.
        int index = 0;
        for (int i = 0; i < menu->numberOfItems(); ++i)
            if (menu->itemAtIndex(i)->action() == QLatin1String("paste:"))
                index = i + 1;
        if (auto prepend = provider->contextMenuToPrepend(); prepend && prepend->numberOfItems()) {
            QList<platform::MenuItemPtr> items;
            // The separator stands between the new items and the old ones. With X and Y to
            // prepend, index 3 gives Cut, Copy, Paste, separator, X, Y, Font; at index 0 the
            // separator follows instead, as X, Y, separator and then the old menu.
            if (index != 0)
                items.append(platform::MenuItem::separatorItem());
            for (int i = 0; i < prepend->numberOfItems(); ++i)
                items.append(vrntextview::copyOfItem(*prepend->itemAtIndex(i)));
            if (index == 0)
                items.append(platform::MenuItem::separatorItem());
            // The index moves on with each insertion; a fixed index would put the items in reverse
            // order.
            for (const auto &item : items)
                menu->insertItem(item, index++);
        }
        if (auto append = provider->contextMenuToAppend(); append && append->numberOfItems()) {
            menu->addItem(platform::MenuItem::separatorItem());
            for (int i = 0; i < append->numberOfItems(); ++i)
                menu->addItem(vrntextview::copyOfItem(*append->itemAtIndex(i)));
        }
    });
    return menu;
}

const QStringList &VRNTextContainerView::insertCommandActions()
{
    // Built on first use and kept for the life of the program, so the returned reference stays
    // valid. validateUserInterfaceItem uses the list to treat all insert commands alike.
    static const QStringList actions = {
        QStringLiteral("insertSpaceEM:"),
        QStringLiteral("insertSpaceEN:"),
        QStringLiteral("insertVariableSpace:"),
        QStringLiteral("insertSpaceSixPerEM:"),
        QStringLiteral("insertSpaceNoBreak:"),
        QStringLiteral("insertSpaceFourPerEM:"),
        QStringLiteral("insertSpaceNumber:"),
        QStringLiteral("insertSpacePunctuation:"),
        QStringLiteral("insertSpaceZeroWidthNoBreak:"),
        QStringLiteral("insertMDash:"),
        QStringLiteral("insertNDash:"),
        QStringLiteral("insertSoftHyphen:"),
        QStringLiteral("insertNonBreakableHyphen:"),
        QStringLiteral("insertBullet:"),
        QStringLiteral("insertCopyrightSign:"),
        QStringLiteral("insertHorizontalEllipsis:"),
        QStringLiteral("insertPilcrowSign:"),
        QStringLiteral("insertRegisteredSign:"),
        QStringLiteral("insertSectionSign:"),
        QStringLiteral("insertTradeMarkSign:"),
        QStringLiteral("insertLeftDoubleQuotationMark:"),
        QStringLiteral("insertRightDoubleQuotationMark:"),
        QStringLiteral("insertLeftSingleQuotationMark:"),
        QStringLiteral("insertRightSingleQuotationMark:"),
        QStringLiteral("insertLeftDoubleGuillemets:"),
        QStringLiteral("insertRightDoubleGuillemets:"),
        QStringLiteral("insertLeftSingleGuillemets:"),
        QStringLiteral("insertRightSingleGuillemets:"),
        QStringLiteral("insertLineBreak:"),
        QStringLiteral("insertParagraphSeparator:"),
        QStringLiteral("insertContainerBreak:"),
        QStringLiteral("insertBlindText:"),
        QStringLiteral("insertPageNumber:"),
        QStringLiteral("insertTotalPagesNumber:"),
        QStringLiteral("insertCurrentDate:"),
        QStringLiteral("insertTimeStampDate:"),
        QStringLiteral("insertCreationDate:"),
        QStringLiteral("insertSaveDate:"),
    };
    return actions;
}

bool VRNTextContainerView::validateUserInterfaceItem(const platform::UserInterfaceItem &item)
{
    const QString action = item.action();
    if (insertCommandActions().contains(action))
        return !isEditable() || !selectedRanges().isEmpty();
    if (action == QLatin1String("orderFrontTextAttachmentPanel:"))
        return !editableTextAttachmentsInRanges(selectedRanges()).isEmpty();
    // The search widens each range by its first character, so a caret directly before an image is
    // enough to enable the command. The view must also be editable, which the attachment panel
    // above does not ask for.
    if (action == QLatin1String("orderFrontImagePanel:"))
        return isEditable() && !imageTextAttachmentsInRanges(selectedRanges()).isEmpty();
    if (action == QLatin1String("replace:") || action == QLatin1String("replaceAll:") ||
        action == QLatin1String("replaceAllInSelection:") ||
        action == QLatin1String("replaceAndFind:"))
        return isEditable();
    return platform::TextView::validateUserInterfaceItem(item);
}
