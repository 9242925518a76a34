/*
 * Draws the text view and runs its blinking caret. drawRect paints in layers from back to front:
 * view background, marked-text background, selection, glyphs, marked-text underline and caret. The
 * caret shows when two conditions meet: shouldDrawInsertionPoint, worked out afresh from focus and
 * selection, and m_caretOn, the blink phase that the timer flips. The timer methods keep that
 * phase and the timer in step and request the redraws.
 */
#include "TextView.h"
#include "TextView.Private.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Window.h"

#include <cmath>

namespace platform {

Color TextView::selectionBackgroundColor(bool active)
{
    return selectionColor(active);
}

// --- insertion point

bool TextView::isActiveFirstResponder() const
{
    // Wider than the test for the caret: with a layout manager it is enough that this manager owns
    // the first responder, so views sharing one layout can all show an active selection while one
    // of them has the keyboard.
    const auto win = window();
    if (!win || !win->isKeyWindow())
        return false;
    if (const LayoutManager *manager = layoutManager())
        return manager->layoutManagerOwnsFirstResponderInWindow(*win);
    return win->firstResponder().get() == this;
}

bool TextView::shouldDrawInsertionPoint() const
{
    // The caret blinks in the view that has the keyboard itself.
    const auto win = window();
    return isEditable() && m_selectedRange.length == 0 && m_hasSelection && win &&
           win->isKeyWindow() && win->firstResponder().get() == this;
}

Rect TextView::caretRect()
{
    return insertionPointRectForCharacterIndex(m_selectedRange.location);
}

void TextView::drawInsertionPointInRect(const Rect &rect, const Color &color, bool turnedOn,
                                        GraphicsContext &context)
{
    if (!turnedOn)
        return;
    context.saveGState();
    context.setFillColor(color);
    // The left edge is rounded down so that the one-unit bar starts on a whole coordinate: 10.6
    // gives a bar from 10 to 11.
    context.fillRect(Rect(std::floor(rect.origin.x), rect.origin.y, 1, rect.size.height));
    context.restoreGState();
}

void TextView::updateInsertionPointStateAndRestartTimer(bool restartFlag)
{
    if (!shouldDrawInsertionPoint()) {
        if (m_caretOn) {
            m_caretOn = false;
            // The whole view is redrawn because caretRect follows the current selection and may no
            // longer be where the caret was last painted.
            setNeedsDisplay(true);
        }
        stopBlinking();
        return;
    }
    m_caretOn = true;
    // The negative inset enlarges the area by 2 on each side: a caret from x 10 to 11 repaints 8
    // to 13, which leaves room for the rounding in drawInsertionPointInRect.
    setNeedsDisplayInRect(caretRect().insetBy(-2, -2));
    if (restartFlag)
        restartBlinking();
}

void TextView::restartBlinking()
{
    if (!m_mayBlink)
        return;
    if (shouldDrawInsertionPoint()) {
        // The timer is made on first use. It is also the context object of the connection, so the
        // lambda holding this is disconnected when the timer is destroyed.
        if (!m_blinker) {
            m_blinker = std::make_unique<Blinker>();
            m_blinker->timer.setInterval(InsertionPointBlinkInterval);
            QObject::connect(&m_blinker->timer, &QTimer::timeout, &m_blinker->timer,
                             [this] { toggleCaret(); });
        }
        m_caretOn = true;
        // Starting a running QTimer begins its interval anew, so the caret stays lit for a full
        // interval after each restart.
        m_blinker->timer.start();
        setNeedsDisplayInRect(caretRect().insetBy(-2, -2));
    }
}

void TextView::stopBlinking()
{
    if (m_blinker)
        m_blinker->timer.stop();
    if (m_caretOn) {
        m_caretOn = false;
        setNeedsDisplay(true);
    }
}

void TextView::toggleCaret()
{
    // Focus and selection may have changed since the last tick, so the condition is tested again,
    // and the timer stops itself once no caret is due.
    if (!shouldDrawInsertionPoint()) {
        stopBlinking();
        return;
    }
    m_caretOn = !m_caretOn;
    setNeedsDisplayInRect(caretRect().insetBy(-2, -2));
}

// --- drawing

void TextView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    if (m_drawsBackground) {
        context.setFillColor(m_backgroundColor);
        context.fillRect(dirtyRect);
    }
    LayoutManager *manager = layoutManager();
    if (!manager || !m_container)
        return;
    const Point origin = textContainerOrigin();
    // Layout works in container coordinates, which are view coordinates less the origin: with an
    // origin of 5, a dirty rectangle at x 25 starts at 20.
    const Rect inContainer = dirtyRect.offsetBy(-origin.x, -origin.y);
    auto fillRanges = [&](const Range &range, const Color &color) {
        context.setFillColor(color);
        for (const Rect &r : manager->selectionRectsForCharacterRange(range, m_container.get()))
            context.fillRect(r.offsetBy(origin.x, origin.y));
    };
    if (hasMarkedText()) {
        const QVariant background = m_markedTextAttributes.value(BackgroundColorAttributeName);
        if (background.canConvert<Color>())
            fillRanges(m_markedRange, background.value<Color>());
    }
    if (m_selectedRange.length > 0 && isSelectable()) {
        Color color = selectionColor(true);
        const QVariant chosen = m_selectedTextAttributes.value(BackgroundColorAttributeName);
        if (chosen.canConvert<Color>())
            color = chosen.value<Color>();
        // A background chosen in the selected-text attributes counts just while the view is
        // active; otherwise the standard inactive colour is used.
        fillRanges(m_selectedRange, isActiveFirstResponder() ? color : selectionColor(false));
    }
    const Range glyphs = manager->glyphRangeForBoundingRect(inContainer, m_container.get());
    // The layout manager draws in a y-up space.
    context.saveGState();
    context.scaleCTM(1, -1);
    // The flip turns y into -y, so the origin is negated beforehand: 5 becomes -5 and lands at 5
    // again. Without this the text would shift away from its selection rectangles.
    const Point drawOrigin(origin.x, -origin.y);
    manager->drawBackgroundForGlyphRange(glyphs, drawOrigin, context);
    manager->drawGlyphsForGlyphRange(glyphs, drawOrigin, context);
    context.restoreGState();
    // The flip has been undone, so these rectangles are in plain view coordinates again. The line
    // is 1 high and starts 2 above the bottom edge: for a bottom at 20 it covers 18 to 19.
    if (hasMarkedText() && m_markedTextAttributes.value(UnderlineStyleAttributeName).toInt()) {
        context.setFillColor(Color::black());
        for (const Rect &r :
             manager->selectionRectsForCharacterRange(m_markedRange, m_container.get())) {
            const Rect line = r.offsetBy(origin.x, origin.y);
            context.fillRect(Rect(line.origin.x, line.maxY() - 2, line.size.width, 1));
        }
    }
    if (m_caretOn && shouldDrawInsertionPoint())
        drawInsertionPointInRect(caretRect(), m_insertionPointColor, true, context);
}

} // namespace platform
