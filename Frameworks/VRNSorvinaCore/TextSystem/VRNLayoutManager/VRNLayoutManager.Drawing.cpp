// What the layout manager draws under the text of a container (run
// backgrounds, then what the container's view draws under its glyphs: the
// chain's selection, uncommitted input), and whether the keyboard is with
// its text.

#include "VRNLayoutManager.h"

#include "TextSystem/VRNTextContainerViewClient/VRNHostedTextView.h"
#include "TextSystem/VRNTextContainerViewClient/VRNTextContainerViewClient.h"

#include "Interface/Window.h"
#include "Text/TextView.h"

using namespace platform;

bool VRNLayoutManager::layoutManagerOwnsFirstResponderInWindow(const Window &window) const
{
    const auto *first = dynamic_cast<const VRNHostedTextView *>(firstTextView());
    const VRNTextContainerViewClient *client = first ? first->client() : nullptr;
    return client && client->editsItsTextWithTheKeyboardIn(window);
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
    if (glyphRange.length <= 0 || !view || !textStorage())
        return;
    // The background colours of runs, wherever the text is drawn.
    Super::drawBackgroundForGlyphRange(glyphRange, origin, context);
    view->drawUnderGlyphs(*this, glyphRange, origin, context);
}
