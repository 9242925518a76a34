#pragma once

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"
#include "Runtime/Range.h"

#include <memory>
#include <optional>

class VRNLayoutManager;

namespace platform {
class GraphicsContext;
class UndoManager;
class Window;
} // namespace platform

// What a system text view (VRNTextContainerView) asks of the view that hosts
// it on the page. The text view is never placed in a window: its place on the
// screen is its client's place in the document view's tree, zoomed and
// possibly rotated, so it converts, redraws, scrolls and blinks through its
// client. The client (the text container view) is not owned by the text view.
class VRNTextContainerViewClient
{
public:
    virtual ~VRNTextContainerViewClient() = default;

    // From the text view's coordinates (the client's own, unzoomed, with the
    // text view's frame at the origin) to window coordinates of the host's
    // window, through the document, the document view's zoom and the host.
    // Null when the client is not shown in a window.
    virtual std::optional<platform::AffineTransform> textViewToWindowTransform() const = 0;
    // The window of the host view, or null.
    virtual std::shared_ptr<platform::Window> hostWindow() const = 0;
    // The text view asks for a redraw of part of itself (its coordinates).
    virtual void setNeedsDisplayInRect(const platform::Rect &rect, bool avoidAdditionalLayout) = 0;
    // The lines of the text view's container changed: rect (the whole text
    // view) is to be redrawn, and whatever the client keeps of its text.
    virtual void textLayoutDidChangeInRect(const platform::Rect &rect)
    {
        setNeedsDisplayInRect(rect, true);
    }
    virtual void scrollRangeToVisible(const platform::Range &range) = 0;
    // The text view's own caret updates are handed here (the client draws
    // the caret).
    virtual void updateInsertionPointStateAndRestartTimer(bool restartFlag) = 0;
    // The undo manager of the document being edited, or null.
    virtual std::shared_ptr<platform::UndoManager> textUndoManager() const = 0;
    // Whether the client's text is being edited with the keyboard in window.
    virtual bool editsItsTextWithTheKeyboardIn(const platform::Window &window) const
    {
        (void)window;
        return false;
    }
    // Draws what lies under the glyphs of glyphRange besides the runs'
    // backgrounds (the chain's selection, uncommitted input), with the
    // container's top left at origin of the context's space.
    virtual void drawUnderGlyphs(VRNLayoutManager &layoutManager, const platform::Range &glyphRange,
                                 const platform::Point &origin, platform::GraphicsContext &context)
    {
        (void)layoutManager, (void)glyphRange, (void)origin, (void)context;
    }
};
