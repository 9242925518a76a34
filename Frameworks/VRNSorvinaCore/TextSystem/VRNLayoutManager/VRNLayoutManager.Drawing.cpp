// What the layout manager draws under the text of a container (run
// backgrounds, the chain's selection, uncommitted input), and whether the
// keyboard is with its text.

#include "VRNLayoutManager.h"

#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Window.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"

using namespace platform;

bool VRNLayoutManager::layoutManagerOwnsFirstResponderInWindow(const Window &window) const
{
    const VRNTextContainerView *first = firstTextView();
    auto *client = first ? dynamic_cast<KPLTextContainerView *>(first->client()) : nullptr;
    if (!client)
        return false;
    const auto sharing = client->sharedData();
    if (!sharing || !sharing->isEditing())
        return false;
    // The text container views live in the document view's tree; the
    // platform view that shows the document view takes the keyboard for
    // them.
    KPLDocView *docView = client->kplDocumentView();
    auto *host = docView ? dynamic_cast<Responder *>(docView->host()) : nullptr;
    const std::shared_ptr<Responder> firstResponder = window.firstResponder();
    return host && firstResponder && firstResponder.get() == host;
}

void VRNLayoutManager::drawBackgroundForGlyphRange(const Range &glyphRange, const Point &origin,
                                                   GraphicsContext &context)
{
    if (glyphRange.length <= 0 || !textStorage())
        return;
    const qint64 character = characterIndexForGlyphAtIndex(glyphRange.location);
    drawBackgroundForGlyphRange(glyphRange, origin, context,
                                textContainerViewAtCharacterIndex(character, false, true));
}

void VRNLayoutManager::drawBackgroundForGlyphRange(const Range &glyphRange, const Point &origin,
                                                   GraphicsContext &context,
                                                   VRNTextContainerViewClient *view)
{
    auto *containerView = dynamic_cast<KPLTextContainerView *>(view);
    if (glyphRange.length <= 0 || !containerView || !textStorage())
        return;
    // The background colours of runs, wherever the text is drawn.
    Super::drawBackgroundForGlyphRange(glyphRange, origin, context);

    const auto sharing = containerView->sharedData();
    auto *container = dynamic_cast<VRNTextContainer *>(containerView->textContainer());
    if (!sharing || !containerView->isEditingText() || !container || !context.isDrawingToScreen())
        return;
    const Range drawn = characterRangeForGlyphRange(glyphRange);
    // Container rectangles into the context's space (y up, origin at the
    // container's top left).
    const auto fill = [&](const Range &range, const Color &color) {
        const Range part = range.intersection(drawn);
        if (range.isNotFound() || part.length <= 0)
            return;
        context.saveGState();
        context.setFillColor(color);
        for (const Rect &r : selectionRectsForCharacterRange(part, container))
            context.fillRect(Rect(origin.x + r.minX(), origin.y - r.maxY(), r.width(), r.height()));
        context.restoreGState();
    };
    const auto backgroundOf = [](const AttributeDictionary &attributes, const Color &fallback) {
        const QVariant value = attributes.value(BackgroundColorAttributeName);
        return value.canConvert<Color>() && value.value<Color>().isValid() ? value.value<Color>()
                                                                           : fallback;
    };

    // The chain's selection, shared by all its views.
    const VRNTextContainerView *textView = containerView->textView().get();
    if (!sharing->selectedRanges().isEmpty()) {
        const Color color = sharing->editingHasBeenStopped() || !textView
                                ? TextView::selectionBackgroundColor(false)
                                : backgroundOf(textView->selectedTextAttributes(),
                                               TextView::selectionBackgroundColor(true));
        for (const Range &selection : sharing->selectedRanges())
            fill(selection, color);
    }
    // Uncommitted input lives in the text view that has the keyboard.
    const KPLTextContainerView *current = sharing->currentTextContainerView();
    const VRNTextContainerView *inputView =
        current && current->textView() ? current->textView().get() : textView;
    if (inputView && inputView->hasMarkedText()) {
        const QVariant background =
            inputView->markedTextAttributes().value(BackgroundColorAttributeName);
        if (background.canConvert<Color>() && background.value<Color>().isValid())
            fill(inputView->markedRange(), background.value<Color>());
    }
}
