/*
 * Hands typed text, actions and style shortcuts from the edit mode to the text container being
 * edited. Text input calls go to its text view and give a neutral answer when there is none. An
 * action is tried on the mode itself, then on the container view, then further along the responder
 * chain. A shortcut is looked up among the document's text styles, then its paragraph styles, and
 * the style found is applied to the ranges the text view names.
 */
#include "DDVTextEditMode.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"

#include "Interface/Event.h"

using namespace platform;

namespace {

// Covers bits 17 to 20. The other flags of an event are masked off, because the comparison with a
// style's stored flags is exact.
constexpr quint64 ShortcutModifierMask = 0x1E0000; // Shift, Control, Option, Command

} // namespace

// ---- Text input

void DDVTextEditMode::insertText(const QString &text, const Range &replacementRange)
{
    KPLTextContainerView *view = firstTextContainerView();
    if (!view || !view->textView())
        return;
    // NotFound means that no range was given: the container view then inserts the text its own
    // way. A given range goes to the text view, which takes one.
    if (replacementRange.location == Range::NotFound)
        view->insertText(text);
    else
        view->textView()->insertText(text, replacementRange);
}

void DDVTextEditMode::setMarkedText(const QString &text, const Range &selectedRange,
                                    const Range &replacementRange)
{
    if (VRNTextContainerView *textView = firstTextView())
        textView->setMarkedText(text, selectedRange, replacementRange);
}

void DDVTextEditMode::unmarkText()
{
    if (VRNTextContainerView *textView = firstTextView())
        textView->unmarkText();
}

bool DDVTextEditMode::hasMarkedText() const
{
    const VRNTextContainerView *textView = firstTextView();
    return textView && textView->hasMarkedText();
}

// NotFound, not 0, stands for no text view here and in selectedRange, as 0 is a valid location.
Range DDVTextEditMode::markedRange() const
{
    const VRNTextContainerView *textView = firstTextView();
    return textView ? textView->markedRange() : Range(Range::NotFound, 0);
}

Range DDVTextEditMode::selectedRange() const
{
    const VRNTextContainerView *textView = firstTextView();
    return textView ? textView->selectedRange() : Range(Range::NotFound, 0);
}

QString DDVTextEditMode::substringForProposedRange(const Range &range, Range *actualRange)
{
    VRNTextContainerView *textView = firstTextView();
    return textView ? textView->substringForProposedRange(range, actualRange) : QString();
}

QStringList DDVTextEditMode::validAttributesForMarkedText() const
{
    const VRNTextContainerView *textView = firstTextView();
    return textView ? textView->validAttributesForMarkedText() : QStringList();
}

Rect DDVTextEditMode::firstRectForCharacterRange(const Range &range, Range *actualRange)
{
    VRNTextContainerView *textView = firstTextView();
    return textView ? textView->firstRectForCharacterRange(range, actualRange) : Rect();
}

qint64 DDVTextEditMode::characterIndexForPoint(const Point &pointInWindow)
{
    VRNTextContainerView *textView = firstTextView();
    return textView ? textView->characterIndexForPoint(pointInWindow) : 0;
}

// Having a container is not enough: unless its text is being edited there is no input context.
ObjectPtr DDVTextEditMode::inputContext()
{
    KPLTextContainerView *view = firstTextContainerView();
    return view && view->isEditingText() ? view->textView() : nullptr;
}

// ---- Actions

bool DDVTextEditMode::isOwnAction(const QString &action) const
{
    // Compares the handlers found from this class and from the generic mode. An action inherited
    // unchanged yields the same handler and is not the mode's own; one added or replaced below the
    // generic mode is.
    const ActionHandler *own = objectClass().findAction(action);
    return own && own != VRNGenericEditMode::staticClass().findAction(action);
}

void DDVTextEditMode::doCommandBySelector(const QString &action)
{
    if (isOwnAction(action)) {
        Responder::tryToPerform(action, this);
        return;
    }
    // Commands the mode does not define itself, generic ones included, go to the container view.
    if (KPLTextContainerView *view = firstTextContainerView())
        view->doCommandBySelector(action);
}

bool DDVTextEditMode::tryToPerform(const QString &action, Object *sender)
{
    // The base class is named because an unqualified call would come straight back here and never
    // end.
    if (isOwnAction(action))
        return Responder::tryToPerform(action, sender);
    KPLTextContainerView *view = firstTextContainerView();
    // The view is asked first whether it knows the action, so that an unknown one can still travel
    // on along the chain.
    if (view && view->respondsToAction(action))
        return view->tryToPerform(action, sender);
    // The generic mode's frame actions (moves, deletion) never act on
    // frames while typing: the chain goes on past the mode.
    const auto next = nextResponder();
    return next ? next->tryToPerform(action, sender) : false;
}

// Follows the order of tryToPerform, so an item is judged by the object that would carry out its
// action. An action known to neither the mode nor the view is answered with false, without asking
// the rest of the chain.
bool DDVTextEditMode::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    if (isOwnAction(action))
        return validateOwnItem(item);
    KPLTextContainerView *view = firstTextContainerView();
    if (view && view->respondsToAction(action))
        return view->validateUserInterfaceItem(item);
    return false;
}

QList<ObjectPtr> DDVTextEditMode::supplementalTargets() const
{
    QList<ObjectPtr> targets = VRNGenericEditMode::supplementalTargets();
    // The text view is put ahead of the generic mode's targets, and only while a container has
    // one.
    if (KPLTextContainerView *view = firstTextContainerView())
        if (const auto &textView = view->textView())
            targets.prepend(textView);
    return targets;
}

void DDVTextEditMode::selectAll(Object *)
{
    // Sent to the container view itself, since this class's own doCommandBySelector could lead
    // back to this method.
    if (KPLTextContainerView *view = firstTextContainerView())
        view->doCommandBySelector(QStringLiteral("selectAll:"));
    else
        beepIfNothingToEdit();
}

void DDVTextEditMode::deselectAll(Object *)
{
    KPLTextContainerView *view = firstTextContainerView();
    if (!view || !view->textView()) {
        beepIfNothingToEdit();
        return;
    }
    // An empty selection at the start of the old one.
    const Range selection = view->selectedRange();
    // A selection of 3 characters at 5 becomes an insertion point at 5.
    view->setSelectedRange(Range(selection.location, 0));
}

// ---- Style shortcuts

std::shared_ptr<KPLGenericStyle>
DDVTextEditMode::styleForShortcutEvent(const Event &event, const KPLGenericStyleManager &manager)
{
    const quint64 flags = quint64(event.modifierFlags()) & ShortcutModifierMask;
    for (const KPLGenericStylePtr &style : manager.styles()) {
        const QVariantMap shortcut = style->shortcutDescriptor();
        // Both keys must be present: a missing one would read as 0 below and could pass for a real
        // key code or for no modifiers.
        if (!shortcut.contains(VRNShortcutKeyCodeKey) ||
            !shortcut.contains(VRNShortcutModifierFlagsKey))
            continue;
        if (quint16(shortcut.value(VRNShortcutKeyCodeKey).toUInt()) == event.keyCode() &&
            shortcut.value(VRNShortcutModifierFlagsKey).toULongLong() == flags)
            return style;
    }
    return nullptr;
}

// Needs a text view as well as a document, so a shortcut is not claimed while there is no text to
// style. The flag tells the caller which kind of style was found.
std::shared_ptr<KPLGenericStyle> DDVTextEditMode::shortcutStyle(const Event &event,
                                                                bool *paragraph) const
{
    *paragraph = false;
    const auto docView = hostedDocView();
    const auto document = docView ? docView->documentModel() : nullptr;
    if (!firstTextView() || !document)
        return nullptr;
    // Text styles come first: if a paragraph style has the same shortcut, the text style is used
    // and the flag stays false.
    if (const auto styles = document->textStyleManager())
        if (auto style = styleForShortcutEvent(event, *styles))
            return style;
    if (const auto styles = document->textParagraphStyleManager())
        if (auto style = styleForShortcutEvent(event, *styles)) {
            *paragraph = true;
            return style;
        }
    return nullptr;
}

bool DDVTextEditMode::hasShortcutForEvent(const Event &event)
{
    bool paragraph = false;
    return shortcutStyle(event, &paragraph) != nullptr;
}

void DDVTextEditMode::processShortcutEvent(const Event &event)
{
    bool paragraph = false;
    // Looked up again instead of being remembered from hasShortcutForEvent, so neither call
    // depends on the other having run.
    const auto style = shortcutStyle(event, &paragraph);
    VRNTextContainerView *textView = firstTextView();
    if (!style || !textView)
        return;
    // Both kinds of style use these ranges. An empty list leaves the text unchanged.
    const QList<Range> ranges = textView->rangesForUserCharacterAttributeChange();
    if (ranges.isEmpty())
        return;
    if (paragraph)
        textView->applyDocumentParagraphStyle(style, ranges);
    else
        textView->applyDocumentTextStyle(style, ranges);
}
