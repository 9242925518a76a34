// What a text container view draws under its glyphs, asked by the layout
// manager as it draws the text (the chain's selection, uncommitted input),
// and whether the keyboard is with its text.

#include "KPLTextContainerView.h"
#include "KPLTextContainerViewSharing.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Window.h"
#include "Text/TextAttributes.h"
#include "Text/TextView.h"

using namespace platform;

bool KPLTextContainerView::editsItsTextWithTheKeyboardIn(const Window &window) const
{
    const auto sharing = sharedData();
    if (!sharing || !sharing->isEditing())
        return false;
    // The text container views live in the document view's tree; the
    // platform view that shows the document view takes the keyboard for
    // them.
    KPLDocView *docView = kplDocumentView();
    auto *host = docView ? dynamic_cast<Responder *>(docView->host()) : nullptr;
    const std::shared_ptr<Responder> firstResponder = window.firstResponder();
    return host && firstResponder && firstResponder.get() == host;
}

void KPLTextContainerView::drawUnderGlyphs(VRNLayoutManager &layoutManager, const Range &glyphRange,
                                           const Point &origin, GraphicsContext &context)
{
    const auto sharing = sharedData();
    auto *container = dynamic_cast<VRNTextContainer *>(textContainer());
    if (!sharing || !isEditingText() || !container || !context.isDrawingToScreen())
        return;
    const Range drawn = layoutManager.characterRangeForGlyphRange(glyphRange);
    // Container rectangles into the context's space (y up, origin at the
    // container's top left).
    const auto fill = [&](const Range &range, const Color &color) {
        const Range part = range.intersection(drawn);
        if (range.isNotFound() || part.length <= 0)
            return;
        context.saveGState();
        context.setFillColor(color);
        for (const Rect &r : layoutManager.selectionRectsForCharacterRange(part, container))
            context.fillRect(Rect(origin.x + r.minX(), origin.y - r.maxY(), r.width(), r.height()));
        context.restoreGState();
    };
    const auto backgroundOf = [](const AttributeDictionary &attributes, const Color &fallback) {
        const QVariant value = attributes.value(BackgroundColorAttributeName);
        return value.canConvert<Color>() && value.value<Color>().isValid() ? value.value<Color>()
                                                                           : fallback;
    };

    // The chain's selection, shared by all its views.
    const VRNTextContainerView *ownTextView = textView().get();
    if (!sharing->selectedRanges().isEmpty()) {
        const Color color = sharing->editingHasBeenStopped() || !ownTextView
                                ? TextView::selectionBackgroundColor(false)
                                : backgroundOf(ownTextView->selectedTextAttributes(),
                                               TextView::selectionBackgroundColor(true));
        for (const Range &selection : sharing->selectedRanges())
            fill(selection, color);
    }
    // Uncommitted input lives in the text view that has the keyboard.
    const KPLTextContainerView *current = sharing->currentTextContainerView();
    const VRNTextContainerView *inputView =
        current && current->textView() ? current->textView().get() : ownTextView;
    if (inputView && inputView->hasMarkedText()) {
        const QVariant background =
            inputView->markedTextAttributes().value(BackgroundColorAttributeName);
        if (background.canConvert<Color>() && background.value<Color>().isValid())
            fill(inputView->markedRange(), background.value<Color>());
    }
}
