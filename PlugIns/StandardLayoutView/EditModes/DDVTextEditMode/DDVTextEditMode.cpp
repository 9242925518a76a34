/*
 * Runs typing and selecting inside the text frames of a layout document. The mode holds the shared
 * data of one text flow and reaches the container view and text view being edited through it.
 * mouseDown records the frame hit in userData; a drag then goes through prepareDragging and
 * mouseDragged, a plain click through clickOnFrame or handleMultiClick, and mouseUp completes
 * both. Observers on the edited views and their frame end the mode when the frame goes or moves.
 * Resigning first responder ends the selection and releases the flow.
 */
#include "DDVTextEditMode.h"

#include "DDVTextEditMode.Private.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLObject/KPLObject.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/Cursors/VRNCursors.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Event.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QTimer>
#include <QWidget>

using namespace platform;

const QString DDVTextEditModeIdentifier = QStringLiteral("DDVTextEditModeIdentifier");

namespace {

// These keys hold the state of one mouse gesture in userData. mouseDown stores the hit view, its
// point and the click count; prepareDragging adds the layout manager, the container views and the
// start range that mouseDragged reads.
const QString HitViewKey = QStringLiteral("_hitView");
// Set while a click in composed text belongs to the input method.
const QString InputMethodClickKey = QStringLiteral("_inputMethodClick");
const QString HitRelPosKey = QStringLiteral("_hitRelPos");
const QString TextContainerViewKey = QStringLiteral("_textContainerView");
const QString CurrentTextContainerViewKey = QStringLiteral("_currentTextContainerView");
const QString LayoutManagerKey = QStringLiteral("_layoutManager");
const QString StartRangeKey = QStringLiteral("_startRange");
const QString ClickCountKey = QStringLiteral("_clickCount");

constexpr quint64 ShiftFlag = 0x20000;
constexpr quint64 CommandFlag = 0x100000;

// The character whose glyph box holds the point of the container view (its
// coordinates); NotFound beside every glyph.
qint64 characterUnderPoint(KPLTextContainerView &view, const Point &viewPoint)
{
    VRNLayoutManager *manager = view.textLayoutManager();
    VRNTextContainer *container = view.textContainer();
    if (!manager || !container || manager->numberOfGlyphs() == 0)
        return Range::NotFound;
    const Point point = ddvtext::containerPoint(view, viewPoint);
    const qint64 glyph = manager->glyphIndexForPoint(point, container);
    // glyphIndexForPoint can answer with a glyph that the point does not touch, for example for a
    // click in the space after a short line. The test against the glyph's box keeps such a click
    // from hitting a link or an attachment.
    if (!manager->isValidGlyphIndex(glyph) ||
        !manager->boundingRectForGlyphRange(Range(glyph, 1), container).containsPoint(point))
        return Range::NotFound;
    return manager->characterIndexForGlyphAtIndex(glyph);
}

// The attachment of the character, when it carries one with a cell.
std::shared_ptr<TextAttachment> attachmentAt(TextStorage &storage, qint64 index)
{
    if (index < 0 || index >= storage.length())
        return nullptr;
    auto attachment =
        objectFromVariant<TextAttachment>(storage.attribute(AttachmentAttributeName, index));
    return attachment && attachment->attachmentCell() ? attachment : nullptr;
}

// Packs a range as a list of location and length for userData. rangeFromValue reads it back and
// turns a missing or malformed value into NotFound, which extendSelectionTo takes as nothing to
// extend from.
QVariant rangeValue(const Range &range)
{
    return QVariantList{range.location, range.length};
}

Range rangeFromValue(const QVariant &value)
{
    const QVariantList list = value.toList();
    return list.size() == 2 ? Range(list.at(0).toLongLong(), list.at(1).toLongLong())
                            : Range(Range::NotFound, 0);
}

std::shared_ptr<KPLTextContainerView> containerViewFromValue(const QVariant &value)
{
    return objectFromVariant<KPLTextContainerView>(value);
}

// Whether the character shows as a control glyph (line and paragraph ends,
// tabs and other controls; not an attachment).
bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Covers tab (0x09) and line feed (0x0A), the line and paragraph separators, and 0x7F to 0x9F.
    // The no-break space at 0xA0 is already outside, and so is the attachment character.
    return u < 0x20 || u == 0x2028 || u == 0x2029 || (u >= 0x7F && u < 0xA0);
}

// The selection of the flow the container view belongs to; NotFound when
// that flow is not being edited.
Range flowSelection(const KPLTextContainerView &view)
{
    const auto sharing = view.sharedData();
    if (!sharing || !sharing->isEditing() || sharing->selectedRanges().isEmpty())
        return Range(Range::NotFound, 0);
    return sharing->selectedRanges().first();
}

// Sets the selection of the view's flow: the first selection begins
// editing; later ones go through the flow's current view, whose selection
// the flow shares (the caret then finds its container by the affinity).
void setFlowSelection(KPLTextContainerView &view, const Range &range, SelectionAffinity affinity,
                      bool stillSelecting)
{
    // In a flow without a current view, the first call makes the selection through the given view,
    // which begins the editing. The current view is then looked up anew and the selection is set
    // once more, this time with the caller's stillSelecting. Without that second lookup, a later
    // selection could go to a column the flow is not editing in.
    const auto sharing = view.sharedData();
    if (sharing && !sharing->currentTextContainerView())
        view.setSelectedRange(range, affinity, false);
    KPLTextContainerView *current = sharing ? sharing->currentTextContainerView() : nullptr;
    (current ? current : &view)->setSelectedRange(range, affinity, stillSelecting);
}

} // namespace

PLATFORM_DEFINE_CLASS(DDVTextEditMode, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("selectAll:"), &DDVTextEditMode::selectAll);
    c.addAction(QStringLiteral("deselectAll:"), &DDVTextEditMode::deselectAll);
    DDVTextEditMode::registerTextSettingsDefaults();
    DDVTextEditMode::addSettingsActions(c);
})

DDVTextEditMode::DDVTextEditMode() = default;

// The views, the frame and the notification center were given a plain pointer to this mode, so the
// registrations have to be gone before the object is. Links are closed first, with their delegate
// cleared.
DDVTextEditMode::~DDVTextEditMode()
{
    closeActiveLinks();
    stopWatchingEditedViews();
    if (m_observingDefaults)
        NotificationCenter::defaultCenter()->removeObserver(this);
}

void DDVTextEditMode::init()
{
    VRNGenericEditMode::init();
    registerTextSettingsDefaults();
    setIdentifier(DDVTextEditModeIdentifier);
    setOwnerClass(&objectClass());
    setAllowOverwriteByDefaultTool(false);
}

// Switches the mode to another flow, or to none with null, and lets the watching follow. A flow
// that has no current view yet cannot be watched here, so callers that place a selection
// afterwards call watchEditedViews once more.
void DDVTextEditMode::setCurrentSharedData(const std::shared_ptr<KPLTextContainerViewSharing> &s)
{
    m_currentSharedData = s;
    watchEditedViews();
}

namespace {
const QString TextEditWatchedKey = QStringLiteral("superview");
// Its address marks the observations made by this class; the value is not used.
int textEditWatchContext = 0;
} // namespace

// Observes the container view, its frame view and the frame's model object, so that the mode
// learns when the edited frame goes or moves. Call it after each change of flow or selection: it
// returns at once while the same container is watched, and otherwise drops the old observations
// before adding new ones.
void DDVTextEditMode::watchEditedViews()
{
    KPLTextContainerView *container = firstTextContainerView();
    if (container && !m_watchedViews.isEmpty() && m_watchedViews.first().get() == container)
        return;
    stopWatchingEditedViews();
    if (!container)
        return;
    const auto containerView =
        std::dynamic_pointer_cast<KPXAbstractView>(container->shared_from_this());
    if (!containerView)
        return;
    // The order matters: the container view is first, where the early return above looks for it,
    // and the frame view is last, where the origin is measured.
    m_watchedViews.append(containerView);
    if (const auto frameView = container->frameView())
        m_watchedViews.append(frameView);
    for (const auto &view : m_watchedViews)
        view->addObserver(this, TextEditWatchedKey, 0, &textEditWatchContext);
    if (m_watchedViews.size() < 2)
        return;
    const auto &frameView = m_watchedViews.last();
    auto *controller = dynamic_cast<KPLRepresentationController *>(frameView->controller());
    m_watchedFrame =
        controller ? std::dynamic_pointer_cast<KPLObject>(controller->representation()) : nullptr;
    // The frame's position when watching begins, in document coordinates. editedFrameLeftOrMoved
    // compares with it later, and it stays as it is until another container is watched.
    m_watchedFrameOrigin = frameView->toDocTransform().transformPoint(Point(0, 0));
    if (m_watchedFrame)
        m_watchedFrame->addObserver(this, VRNProcessingObjectChangesVPKey, 0,
                                    &textEditWatchContext);
}

// Tells whether editing has lost its place: nothing is watched, a watched view has no superview,
// or the frame's origin has shifted. An origin that goes from (100, 50) to (100, 62) counts as
// moved, while a frame that grows and keeps its origin does not. The small tolerance absorbs
// rounding in the transforms.
bool DDVTextEditMode::editedFrameLeftOrMoved()
{
    if (m_watchedViews.isEmpty())
        return true;
    for (const auto &view : std::as_const(m_watchedViews))
        if (!view->superview())
            return true;
    const Point origin = m_watchedViews.last()->toDocTransform().transformPoint(Point(0, 0));
    return std::abs(origin.x - m_watchedFrameOrigin.x) > 1e-9 ||
           std::abs(origin.y - m_watchedFrameOrigin.y) > 1e-9;
}

// Undoes watchEditedViews with the same key paths and context that were used to add the observers.
// It may be called with nothing watched, as the destructor does after the flow has been released.
void DDVTextEditMode::stopWatchingEditedViews()
{
    for (const auto &view : std::as_const(m_watchedViews))
        view->removeObserver(this, TextEditWatchedKey, &textEditWatchContext);
    m_watchedViews.clear();
    if (m_watchedFrame)
        m_watchedFrame->removeObserver(this, VRNProcessingObjectChangesVPKey,
                                       &textEditWatchContext);
    m_watchedFrame.reset();
}

void DDVTextEditMode::observeValueForKeyPath(const QString &keyPath, Object *object,
                                             const KeyValueChange &change, void *context)
{
    // Changes observed by the base class arrive here too and are told apart by the context.
    if (context != &textEditWatchContext) {
        VRNGenericEditMode::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    // Not inside the change itself: the views are being rearranged.
    const std::weak_ptr<Object> weak = self();
    // The check runs once control is back in the event loop, when the views are in place again.
    // The mode may be gone by then, hence the weak pointer. Several changes queue several checks;
    // after the first has popped the mode, the others find it inactive and do nothing.
    QTimer::singleShot(0, [weak] {
        const auto mode = std::dynamic_pointer_cast<DDVTextEditMode>(weak.lock());
        // Typing itself changes the frame too: only a frame that went or
        // moved ends it.
        if (mode && mode->isActiveEditMode() && mode->editedFrameLeftOrMoved())
            mode->popFromStack();
    });
}

// The view is derived from the flow at each call and not stored, because the current column
// changes as the selection moves. It is null without a flow and also while the flow has no current
// view, so callers have to test it.
KPLTextContainerView *DDVTextEditMode::firstTextContainerView() const
{
    return m_currentSharedData ? m_currentSharedData->currentTextContainerView() : nullptr;
}

VRNTextContainerView *DDVTextEditMode::firstTextView() const
{
    KPLTextContainerView *view = firstTextContainerView();
    return view ? view->textView().get() : nullptr;
}

// ---- Starting and placing the insertion point

void DDVTextEditMode::startEditingWithFrameView(const std::shared_ptr<KPXAbstractView> &frameView)
{
    PLATFORM_ASSERT(frameView, "frameView");
    const auto view = ddvtext::initialTextContainerViewOfFrameView(*frameView);
    if (!view || !view->textView())
        return;
    // A flow that is already being edited is adopted with its selection; placing the caret at 0
    // would lose it.
    if (view->isEditingText()) {
        setCurrentSharedData(view->sharedData());
        return;
    }
    // A NotFound selection ends the editing of the old flow. This has to come before the switch,
    // since firstTextContainerView still leads to the old flow here.
    if (m_currentSharedData && m_currentSharedData != view->sharedData())
        if (KPLTextContainerView *old = firstTextContainerView())
            old->setSelectedRange(Range(Range::NotFound, 0));
    setCurrentSharedData(view->sharedData());
    view->setSelectedRange(Range(0, 0));
    // Watching is asked for again because the flow may have gained its current view through the
    // selection just set.
    watchEditedViews();
    applyTextSettings();
}

// Places the caret at the point and makes the column's flow the edited one. It returns the column
// used, or null with a logged warning when a part of the text system is missing; in that case the
// flow and selection in use stay untouched.
std::shared_ptr<KPLTextContainerView>
DDVTextEditMode::setInsertionPointToFrameView(const std::shared_ptr<KPXAbstractView> &frameView,
                                              const Point &relPos)
{
    const auto oldSharing = m_currentSharedData;
    // The column under the point, or the nearest one (the point is in the
    // frame's inset or between columns).
    Point inView;
    const auto view =
        frameView ? ddvtext::textContainerViewOfFrameView(*frameView, relPos, &inView) : nullptr;
    static const QString warning =
        QStringLiteral("Warning: Cannot set insertion point to text container view. ");
    if (!view) {
        log(warning + QStringLiteral("No text container view!"));
        return nullptr;
    }
    const auto sharing = view->sharedData();
    if (!sharing) {
        log(warning + QStringLiteral("No text container view sharing found!"));
        return nullptr;
    }
    VRNLayoutManager *manager = view->textLayoutManager();
    if (!manager) {
        log(warning + QStringLiteral("No layout manager found!"));
        return nullptr;
    }
    VRNTextContainer *container = view->textContainer();
    if (!container || !view->textView()) {
        log(warning + QStringLiteral("No text container found!"));
        return nullptr;
    }
    // Columns of one flow share a layout manager, so a click from one column into the next keeps
    // the editing going. A different manager means another text.
    if (!oldSharing || oldSharing->layoutManager().get() != manager) {
        // Another text flow: the old one ends its editing.
        if (KPLTextContainerView *old =
                oldSharing ? oldSharing->currentTextContainerView() : nullptr)
            old->setSelectedRange(Range(Range::NotFound, 0));
        setCurrentSharedData(sharing);
        // The view is passed on explicitly, because the new flow may have no current view until
        // the selection below is set.
        applyTextSettings(view.get());
    }
    SelectionAffinity affinity = SelectionAffinity::Downstream;
    const qint64 caret = caretIndexForPoint(*view, inView, &affinity);
    setFlowSelection(*view, Range(caret, 0), affinity, false);
    watchEditedViews();
    return view;
}

// Turns a point into a caret position: the glyph nearest to the point, then the side of it that
// was hit. Missing parts or a text without glyphs give 0, and a point past the last glyph gives
// the end of the text. The affinity is written on each path, so that a caret between two lines can
// stay on the line that was clicked.
qint64 DDVTextEditMode::caretIndexForPoint(KPLTextContainerView &view, const Point &viewPoint,
                                           SelectionAffinity *affinity)
{
    *affinity = SelectionAffinity::Downstream;
    VRNLayoutManager *manager = view.textLayoutManager();
    VRNTextContainer *container = view.textContainer();
    TextStorage *storage = manager ? manager->textStorage() : nullptr;
    if (!manager || !container || !storage || manager->numberOfGlyphs() == 0)
        return 0;
    if (manager->glyphRangeForTextContainer(container).length == 0) {
        // A column the text does not reach: the end of the text laid out in
        // the columns before it.
        qint64 end = 0;
        // Takes the end of the last filled column before this one. With glyph ranges {0, 40}, {40,
        // 25} and an empty third column, a click in the third gives glyph 65; if the text has no
        // such glyph, the caret goes to the end of the text.
        for (const auto &each : manager->textContainers()) {
            if (each.get() == container)
                break;
            const Range laidOut = manager->glyphRangeForTextContainer(each.get());
            if (laidOut.length > 0)
                end = laidOut.location + laidOut.length;
        }
        return manager->isValidGlyphIndex(end) ? manager->characterIndexForGlyphAtIndex(end)
                                               : storage->length();
    }
    const Point point = ddvtext::containerPoint(view, viewPoint);
    double fraction = 0;
    const qint64 glyph = manager->glyphIndexForPoint(point, container, &fraction);
    if (!manager->isValidGlyphIndex(glyph))
        return storage->length();
    const qint64 index = manager->characterIndexForGlyphAtIndex(glyph);
    // The left half of a glyph puts the caret before its character. For character 7, a fraction of
    // 0.3 gives 7 with downstream affinity, and 0.7 goes on to give 8 with upstream affinity.
    if (fraction < 0.5)
        return index;
    const QString &text = storage->string();
    const bool control = index >= 0 && index < text.size() && isControlCharacter(text.at(index)) &&
                         manager->glyphAtIndex(glyph) == NullGlyph;
    // A click to the right of a line can hit the line break that ends it. If that is character 12,
    // position 13 would already be the start of the next line, so 12 is returned and the caret
    // stays at the end of the clicked line.
    if (control && manager->boundingRectForGlyphRange(Range(glyph, 1), container).width() == 0) {
        // A line end: after it only on the empty last line below it.
        const bool onExtraLine = manager->extraLineFragmentTextContainer() == container &&
                                 point.y >= manager->extraLineFragmentRect().minY();
        if (!onExtraLine)
            return index;
    }
    *affinity = SelectionAffinity::Upstream;
    return std::min<qint64>(index + 1, storage->length());
}

// Selects from the start range to the point, for a drag as well as for a Shift-click. Without a
// layout manager, a container or a text view the selection stays as it is. A drag passes
// stillSelecting as true until mouseUp sets the final selection.
void DDVTextEditMode::extendSelectionTo(KPLTextContainerView &view, const Point &relPos,
                                        const Range &startRange, bool stillSelecting)
{
    VRNLayoutManager *manager = view.textLayoutManager();
    VRNTextContainer *container = view.textContainer();
    if (!manager || !container || !view.textView())
        return;
    if (startRange.location == Range::NotFound) {
        // Nothing to extend from: the point places the insertion point.
        SelectionAffinity affinity = SelectionAffinity::Downstream;
        const qint64 caret = caretIndexForPoint(view, relPos, &affinity);
        setFlowSelection(view, Range(caret, 0), affinity, stillSelecting);
        return;
    }
    const qint64 length = manager->textStorage() ? manager->textStorage()->length() : 0;
    qint64 index = 0;
    if (manager->numberOfGlyphs() > 0) {
        double fraction = 0;
        const qint64 glyph = manager->glyphIndexForPoint(ddvtext::containerPoint(view, relPos),
                                                         container, &fraction);
        index = manager->isValidGlyphIndex(glyph)
                    ? manager->characterIndexForGlyphAtIndex(glyph) + (fraction > 0.5 ? 1 : 0)
                    : length;
    }
    index = std::clamp<qint64>(index, 0, length);
    // The half of the start range that the point falls in decides which end stays fixed. For a
    // start range at 10 of length 6 the middle is 13: index 4 keeps the end at 16 and selects {4,
    // 12}, while index 20 keeps the start and selects {10, 10}. An index inside the range shrinks
    // it, so 14 gives {10, 4}.
    const qint64 half = startRange.length / 2;
    const qint64 end = startRange.location + startRange.length;
    const Range range = index < startRange.location + half
                            ? Range(index, end - index)
                            : Range(startRange.location, index - startRange.location);
    setFlowSelection(view, range, SelectionAffinity::Downstream, stillSelecting);
}

// ---- Mouse

void DDVTextEditMode::mouseDown(const Event &event)
{
    // The input method has the first say over a click in the text it is
    // composing (it may move its own cursor there): the composition goes on.
    if (VRNTextContainerView *textView = firstTextView(); textView && textView->hasMarkedText()) {
        const Range marked = textView->markedRange();
        const qint64 index = textView->characterIndexForPoint(event.locationInWindow());
        // The end of the marked range counts as inside, so a click right behind the composed text
        // still goes to the input method. The position passed on is relative to the marked text:
        // index 14 with marked text from 10 gives 4.
        if (index >= marked.location && index <= marked.location + marked.length) {
            if (QInputMethod *method = QGuiApplication::inputMethod())
                method->invokeAction(QInputMethod::Click, int(index - marked.location));
            // The base class does not see this click, so the flag tells prepareDragging,
            // mouseDragged and mouseUp to leave the rest of the gesture alone.
            userData().insert(InputMethodClickKey, true);
            return;
        }
    }
    // mouseUp normally takes the flag away. Removing it here as well keeps a gesture that ended
    // without a mouse up from disabling this one.
    userData().remove(InputMethodClickKey);
    VRNGenericEditMode::mouseDown(event);
    mouseDescriptor()->mousePointOffset = Point();
    // The previous hit has to go before the new search, or hitView could answer with the frame of
    // an earlier click.
    userData().remove(HitViewKey);
    userData().remove(HitRelPosKey);
    const auto position = posDescriptor();
    const auto type = ddvtext::textContentType(position ? position->docView().get() : nullptr);
    Point relPos;
    const auto frameView =
        position ? position->frameViewWithPreferredType(type.get(), &relPos) : nullptr;
    if (!frameView) {
        // Neither a selected frame nor a text frame: typing ends and the
        // mode below takes the click.
        mouseUpFinished();
        popFromStackAndResendEvent(event);
        return;
    }
    userData().insert(HitViewKey, toVariant(frameView));
    userData().insert(HitRelPosKey, QVariant::fromValue(QPointF(relPos.x, relPos.y)));
    userData().insert(ClickCountKey, event.clickCount());
}

// Gives the frame stored by mouseDown with its point, so that a click acts where the button went
// down. Without a stored hit it asks the position descriptor for the present position. relPos must
// not be null.
std::shared_ptr<KPXAbstractView> DDVTextEditMode::hitView(Point *relPos)
{
    auto view = objectFromVariant<KPXAbstractView>(userData().value(HitViewKey));
    if (view) {
        const QPointF p = userData().value(HitRelPosKey).toPointF();
        *relPos = Point(p.x(), p.y());
        return view;
    }
    const auto position = posDescriptor();
    if (!position)
        return nullptr;
    const auto type = ddvtext::textContentType(position->docView().get());
    return position->frameViewWithPreferredType(type.get(), relPos);
}

// Sets up a drag selection. It places the caret or takes over the flow's selection, applies the
// click count, and stores the start range for mouseDragged. False is returned when the text frame
// yields no usable text view.
bool DDVTextEditMode::prepareDragging(const Event &event, Error *)
{
    if (userData().value(InputMethodClickKey).toBool())
        return true;
    Point relPos;
    const auto frameView = objectFromVariant<KPXAbstractView>(userData().value(HitViewKey));
    if (!frameView)
        return true;
    const QPointF p = userData().value(HitRelPosKey).toPointF();
    relPos = Point(p.x(), p.y());
    if (!ddvtext::isTextFrameView(frameView.get())) {
        popAndEnd();
        return true;
    }
    std::shared_ptr<KPLTextContainerView> view;
    // With Shift, the drag extends what is already selected in that flow, so the selection must
    // not be replaced by a caret. A flow without a selection gets a caret at the point to start
    // from.
    if (quint64(event.modifierFlags()) & ShiftFlag) {
        Point inView;
        view = ddvtext::textContainerViewOfFrameView(*frameView, relPos, &inView);
        if (view && flowSelection(*view).location == Range::NotFound)
            view = setInsertionPointToFrameView(frameView, relPos);
        else if (view)
            setCurrentSharedData(view->sharedData());
    } else {
        view = setInsertionPointToFrameView(frameView, relPos);
    }
    if (!view || !view->textView())
        return false;
    // Text still being composed is accepted as it stands before the selection changes.
    if (view->textView()->hasMarkedText())
        view->textView()->unmarkText();
    KPLTextContainerView *current = firstTextContainerView();
    KPLTextContainerView &target = current ? *current : *view;
    const int clicks = userData().value(ClickCountKey, 1).toInt();
    // The word or paragraph is selected before the start range is read below. A drag after a
    // double click therefore starts from the whole word, and extendSelectionTo keeps one end of
    // that word fixed.
    if (clicks >= 3)
        target.doCommandBySelector(QStringLiteral("selectParagraph:"));
    else if (clicks == 2)
        target.doCommandBySelector(QStringLiteral("selectWord:"));
    else
        target.textView()->setSelectionGranularity(SelectionGranularity::ByCharacter);
    userData().insert(LayoutManagerKey, toVariant(view->sharedData()->layoutManager()));
    userData().insert(TextContainerViewKey, toVariant(view));
    userData().insert(CurrentTextContainerViewKey, toVariant(view));
    userData().insert(StartRangeKey, rangeValue(flowSelection(*view)));
    return true;
}

void DDVTextEditMode::mouseDragged(const Event &)
{
    if (userData().value(InputMethodClickKey).toBool())
        return;
    VRNDraggingDescriptor *drag = draggingDescriptor();
    const auto position = posDescriptor();
    const auto manager = objectFromVariant<VRNLayoutManager>(userData().value(LayoutManagerKey));
    if (!drag->valid || !position || !manager)
        return;
    // Collects the views under the present drag point, so that the selection can pass from one
    // column of the flow to another.
    position->updateForPoint(drag->mouseDraggedPoint, 1);
    auto current = containerViewFromValue(userData().value(CurrentTextContainerViewKey));
    for (const KPXAbstractViewPtr &hit :
         position->viewsOfClass(KPLTextContainerView::staticClass())) {
        if (hit == current)
            continue;
        auto view = std::dynamic_pointer_cast<KPLTextContainerView>(hit);
        // Columns of other texts are skipped, since a selection cannot reach beyond its own flow.
        // A column of this flow without glyphs ends the search without taking over, and the
        // selection goes on in the last column that had text.
        if (!view || view->textLayoutManager() != manager.get())
            continue;
        // The same text flow: a container that holds glyphs takes over.
        if (view->textContainer() &&
            manager->glyphRangeForTextContainer(view->textContainer()).length > 0) {
            current = view;
            userData().insert(CurrentTextContainerViewKey, toVariant(view));
        }
        break;
    }
    if (!current)
        return;
    // The drag point is in document coordinates. When the pointer is outside the column, the
    // converted point lies outside too, and the layout manager's nearest glyph decides.
    const Point inView = current->fromDocTransform().transformPoint(drag->mouseDraggedPoint);
    extendSelectionTo(*current, inView, rangeFromValue(userData().value(StartRangeKey)), true);
}

void DDVTextEditMode::mouseUp(const Event &event)
{
    // The input method had the click: the composition and the caret stay.
    if (userData().take(InputMethodClickKey).toBool())
        return;
    VRNDraggingDescriptor *drag = draggingDescriptor();
    // After a drag the selection is set once more as it stands, with stillSelecting false; this is
    // what completes the selection that mouseDragged left open.
    if (drag->valid) {
        if (const auto view = containerViewFromValue(userData().value(TextContainerViewKey))) {
            KPLTextContainerView *current = firstTextContainerView();
            KPLTextContainerView &target = current ? *current : *view;
            if (target.textView())
                target.setSelectedRange(target.selectedRange(),
                                        target.textView()->selectionAffinity(), false);
        }
        watchEditedViews();
        mouseUpFinished();
        return;
    }
    // The second and third click of a series act on the caret that the first one placed through
    // clickOnFrame.
    if (event.clickCount() <= 1)
        clickOnFrame(event);
    else
        handleMultiClick(event);
    watchEditedViews();
    mouseUpFinished();
}

// Handles a click that arrives through a grabpoint instead of mouseUp. Grabpoints that do not
// belong to a frame view have no text to place a caret in and get a beep.
void DDVTextEditMode::grabpointClicked(const VRNEvent &event)
{
    const auto grabpoint = event.grabpoint();
    if (!grabpoint || !std::dynamic_pointer_cast<KPLFrameView>(grabpoint->user())) {
        beep();
        return;
    }
    clickOnFrame(event);
}

// Carries out a single click: it makes sure that the frame holds text, places the caret or extends
// the selection, and then lets a link or attachment under the pointer react. When no text can be
// reached in the frame, the mode ends itself.
void DDVTextEditMode::clickOnFrame(const Event &event)
{
    Point relPos;
    const auto frameView = hitView(&relPos);
    auto *frame = dynamic_cast<KPLFrameView *>(frameView.get());
    if (!frame) {
        beep();
        return;
    }
    const auto textType = ddvtext::textContentType(hostedDocView().get());
    const auto type = ddvtext::contentTypeOfFrameView(frame);
    // A null type means a frame without content, which is converted to a text frame on the spot. A
    // failed conversion ends the mode.
    if (!type || type != textType) {
        if (type) {
            // Frames with other contents are left to the tool below.
            popAndEnd();
            beep();
            return;
        }
        if (!convertFrameToTextFrame(*frame)) {
            popAndEnd();
            return;
        }
    }
    Point inView;
    // Has to come after the conversion: a frame that was empty until now had no container view to
    // find.
    const auto view = ddvtext::textContainerViewOfFrameView(*frameView, relPos, &inView);
    if (!view || !view->textView()) {
        popAndEnd();
        return;
    }
    if (view->textView()->hasMarkedText())
        view->textView()->unmarkText();
    std::shared_ptr<KPLTextContainerView> placed;
    if (quint64(event.modifierFlags()) & ShiftFlag) {
        // Shift extends from the flow's present selection. With {10, 0} selected, a Shift-click at
        // character 25 selects {10, 15}.
        const Range start = flowSelection(*view);
        if (start.location != Range::NotFound) {
            setCurrentSharedData(view->sharedData());
            extendSelectionTo(*view, inView, start, false);
            placed = view;
        } else {
            // Nothing selected in that flow: the click places the caret.
            placed = setInsertionPointToFrameView(frameView, relPos);
        }
    } else {
        view->textView()->setSelectionGranularity(SelectionGranularity::ByCharacter);
        placed = setInsertionPointToFrameView(frameView, relPos);
    }
    if (!placed) {
        popAndEnd();
        return;
    }
    userData().insert(TextContainerViewKey, toVariant(placed));
    placed->restartTextEditing();
    // A Shift-click is meant for selecting and does not trigger links or attachments. The
    // comparison is needed because inView is in the coordinates of view and would be wrong for
    // another column.
    if (!(quint64(event.modifierFlags()) & ShiftFlag) && placed == view)
        clickOnTextContent(*placed, inView, event);
}

void DDVTextEditMode::clickOnTextContent(KPLTextContainerView &view, const Point &viewPoint,
                                         const Event &event)
{
    VRNTextContainerView *textView = view.textView().get();
    TextStorage *storage = textView ? textView->textStorage() : nullptr;
    if (!storage)
        return;
    // The character clicked on, not the caret's side of it: a click on the
    // right half of a link or an attachment still hits it.
    const qint64 index = characterUnderPoint(view, viewPoint);
    if (index == Range::NotFound || index >= storage->length())
        return;
    // The text view's delegate decides: a link opens only for the safe
    // schemes, a file is shown, never opened; a Command-click on an
    // attachment acts as a double click on it.
    const bool command = quint64(event.modifierFlags()) & CommandFlag;
    // A link reacts to a Command-click alone; a plain click on it has placed the caret and does
    // nothing more. A link takes precedence over an attachment at the same character.
    if (command) {
        const QVariant link = storage->attribute(LinkAttributeName, index);
        if (link.isValid()) {
            textView->clickedOnLink(link, index);
            return;
        }
    }
    // The click's own modifiers decide (the event being dispatched may be
    // another one by now).
    if (const auto attachment = attachmentAt(*storage, index)) {
        if (command) {
            // As a double click: the attachment is selected for its panel.
            view.setSelectedRange(Range(index, 1));
            textView->doubleClickedOnCell(*attachment->attachmentCell(), Rect(), index);
        } else {
            textView->clickedOnCell(*attachment->attachmentCell(), Rect(), index);
        }
    }
}

// Selects a word on the second click and a paragraph from the third on. It relies on the first
// click having begun the editing, and does nothing in a view that is not being edited.
void DDVTextEditMode::handleMultiClick(const Event &event)
{
    KPLTextContainerView *view = firstTextContainerView();
    if (!view || !view->isEditingText())
        return;
    if (event.clickCount() == 2) {
        // A double click on an attachment selects it and opens what edits
        // it (the image panel for an image, the field's panel for a text
        // field, also when the click is on the field's text); the
        // attachment is the one under the pointer, whichever side of it the
        // first click put the caret.
        VRNTextContainerView *textView = view->textView().get();
        TextStorage *storage = textView ? textView->textStorage() : nullptr;
        qint64 index = Range::NotFound;
        // Only an attachment of the text being edited.
        const auto attachment = textAttachmentWithEvent(event, &index);
        // The attachment under the pointer may belong to another text than the edited one. Finding
        // the same object at the same index of the edited storage proves that the index is valid
        // there.
        if (attachment && storage && attachmentAt(*storage, index) == attachment) {
            // A field is selected whole.
            const Range field = VRNSorvinaCore::rangeForTextFieldAtIndex(*storage, index);
            // The index of a field is its first character, so a field found at that location is
            // selected in full; for another attachment the single character is selected.
            view->setSelectedRange(field.location == index ? field : Range(index, 1));
            textView->doubleClickedOnCell(*attachment->attachmentCell(), Rect(), index);
        } else {
            view->doCommandBySelector(QStringLiteral("selectWord:"));
        }
    } else if (event.clickCount() >= 3) {
        view->doCommandBySelector(QStringLiteral("selectParagraph:"));
    }
}

// Finds the attachment under the pointer and, through index, its character position. The event
// itself is not read: the hit stored by mouseDown gives the place. index may be null and is left
// untouched when no character is hit.
std::shared_ptr<TextAttachment> DDVTextEditMode::textAttachmentWithEvent(const Event &,
                                                                         qint64 *index)
{
    // The frame under the pointer (the mode's hit of this click), and its
    // container view there.
    Point relPos, inView;
    const auto frameView = hitView(&relPos);
    const auto view =
        frameView ? ddvtext::textContainerViewOfFrameView(*frameView, relPos, &inView) : nullptr;
    VRNTextContainerView *textView = view ? view->textView().get() : nullptr;
    TextStorage *storage = textView ? textView->textStorage() : nullptr;
    if (!storage)
        return nullptr;
    qint64 at = characterUnderPoint(*view, inView);
    if (at == Range::NotFound || at >= storage->length())
        return nullptr;
    // Inside a field's text the field answers, at its attachment.
    const Range field = VRNSorvinaCore::rangeForTextFieldAtIndex(*storage, at);
    // For a field at 20 of length 8, a click on character 25 is answered with 20, where the
    // attachment sits.
    if (field.location != Range::NotFound)
        at = field.location;
    if (index)
        *index = at;
    return attachmentAt(*storage, at);
}

// Converts the frame and shows the error to the user when there is one. Without a document view it
// returns false silently, as there is nothing to report.
bool DDVTextEditMode::convertFrameToTextFrame(KPLFrameView &frameView)
{
    const auto docView = hostedDocView();
    Error error;
    if (docView && ddvtext::convertFrameToTextFrame(frameView, *docView, &error))
        return true;
    if (!error.isNull())
        presentErrorOnHost(error);
    return false;
}

// Ends the gesture and then the mode. The test is needed because an earlier step may already have
// taken the mode off the stack.
void DDVTextEditMode::popAndEnd()
{
    mouseUpFinished();
    if (isActiveEditMode())
        popFromStack();
}

// Keeps the area grabpoints that belong to frame views and drops the rest, so resize handles and
// the like do not get in the way of text. The cursor announces what a click will do: convert an
// empty frame or place a caret. Frames with other content are kept with the cursor they had.
QList<std::shared_ptr<VRNGrabpointRepresentation>> DDVTextEditMode::validateGrabpoints(
    const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints)
{
    QList<std::shared_ptr<VRNGrabpointRepresentation>> kept;
    for (const auto &grabpoint : grabpoints) {
        if (grabpoint->style() != quint64(VRNGrabpointStyle::Area))
            continue;
        const auto frameView = std::dynamic_pointer_cast<KPLFrameView>(grabpoint->user());
        if (!frameView)
            continue;
        if (!frameView->contentRepresentationView())
            grabpoint->setCurrentCursor(VRNAppKit::convertToTextFrameCursor());
        else if (ddvtext::isTextFrameView(frameView.get()))
            grabpoint->setCurrentCursor(Cursor::IBeamCursor());
        kept.append(grabpoint);
    }
    return kept;
}

void DDVTextEditMode::drawRect(const Rect &)
{
    // The text container views draw the selection and the caret with the
    // text they show.
}

// ---- Responder

bool DDVTextEditMode::becomeFirstResponder()
{
    // The flag prevents a second registration when the mode becomes first responder twice in a
    // row. The handler holds the mode weakly, so the notification center does not keep it alive;
    // this is passed as the key for removeObserver.
    if (!m_observingDefaults) {
        std::weak_ptr<DDVTextEditMode> weak =
            std::static_pointer_cast<DDVTextEditMode>(shared_from_this());
        NotificationCenter::defaultCenter()->addObserver(
            UserDefaultsDidChangeNotification, nullptr,
            [weak](const NotificationPtr &notification) {
                if (const auto mode = weak.lock())
                    mode->handleChangeOfUserDefaults(notification);
            },
            this);
        m_observingDefaults = true;
    }
    setInputMethodsEnabled(true);
    return true;
}

void DDVTextEditMode::setInputMethodsEnabled(bool enabled)
{
    // Input methods compose only while the user types.
    const auto view = currentDocumentView();
    if (QWidget *widget = view ? view->widget() : nullptr) {
        widget->setAttribute(Qt::WA_InputMethodEnabled, enabled);
        // Qt caches whether the focus widget accepts input methods, so it is told to ask again
        // after the attribute has changed.
        if (QGuiApplication::inputMethod())
            QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
}

// Takes back what becomeFirstResponder set up and ends the editing. The order counts: links are
// closed and the selection is cleared while the flow is still known, because
// firstTextContainerView reaches the view through it.
bool DDVTextEditMode::resignFirstResponder()
{
    if (m_observingDefaults) {
        NotificationCenter::defaultCenter()->removeObserver(this);
        m_observingDefaults = false;
    }
    setInputMethodsEnabled(false);
    if (m_currentSharedData && m_currentSharedData->layoutManager()) {
        closeActiveLinks();
        if (KPLTextContainerView *view = firstTextContainerView())
            view->setSelectedRange(Range(Range::NotFound, 0));
    }
    // Releasing the flow also stops the watching, since watchEditedViews then finds no container.
    setCurrentSharedData(nullptr);
    return true;
}

void DDVTextEditMode::inspectEditorViewController(const ObjectPtr &controller)
{
    VRNGenericEditMode::inspectEditorViewController(controller);
    // Losing the inspected editor leaves nothing to type in, so an active mode ends itself.
    if (!controller && isActiveEditMode())
        popFromStack();
}

// Pauses or resumes text editing in the current view and keeps the flow, so typing can go on when
// the window comes back. Without an edited view it does nothing.
void DDVTextEditMode::setEditingRunning(bool running)
{
    if (KPLTextContainerView *view = firstTextContainerView()) {
        if (running)
            view->restartTextEditing();
        else
            view->stopTextEditing();
    }
}

void DDVTextEditMode::inspectDocumentView(const std::shared_ptr<View> &view)
{
    VRNGenericEditMode::inspectDocumentView(view);
    // A null view means that the document view is going away, and editing is stopped.
    setEditingRunning(view != nullptr);
}

void DDVTextEditMode::inspectedWindowDidBecomeMain(Window *)
{
    // Main and key status change separately, and both lead to setEditingRunning. A window that
    // gains or loses both therefore calls it twice with the same value.
    setEditingRunning(true);
}

void DDVTextEditMode::inspectedWindowDidResignMain(Window *)
{
    setEditingRunning(false);
}

void DDVTextEditMode::inspectedWindowDidBecomeKey(Window *)
{
    setEditingRunning(true);
}

void DDVTextEditMode::inspectedWindowDidResignKey(Window *)
{
    setEditingRunning(false);
}
