/*
 * Splits a window's own frame into a title strip and the content area below it, draws the title
 * and moves the window when the strip is dragged. Layout, drawing and the test of a press all
 * start from titleBarRect(), so they agree on where the strip ends. Measuring and drawing use the
 * same font, margins and one-line text layout, so a frame as wide as widthShowingTitle() needs no
 * shortened title. A press decides who moves the window; m_moving and m_pressLocation carry that
 * decision to the drags until the button is released.
 */
#include "Interface/WindowFrameView.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Event.h"
#include "Interface/Window.h"
#include "Text/LayoutManager.h"
#include "Text/TextAttributes.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(WindowFrameView, [](Class &) {})

namespace {

const double TitleFontSize = 11;
const double TitleMargin = 20;

} // namespace

// The strip hangs from maxY because y grows upwards. Bounds from 0 to 100 give a strip from 84 to
// 100; a view only 10 high is all strip, and contentRect() is then empty.
Rect WindowFrameView::titleBarRect() const
{
    const Rect b = bounds();
    const double height = std::min(Window::SmallTitleBarHeight, std::max(0.0, b.height()));
    return Rect(b.minX(), b.maxY() - height, b.width(), height);
}

Rect WindowFrameView::contentRect() const
{
    const Rect b = bounds();
    return Rect(b.minX(), b.minY(), b.width(), std::max(0.0, b.height() - titleBarRect().height()));
}

double WindowFrameView::widthShowingTitle(const QString &title)
{
    const std::optional<Font> font =
        Font::matchingFamily(QStringLiteral("sans-serif"), TitleFontSize);
    // With nothing to measure, the two margins remain: 40.
    if (title.isEmpty() || !font)
        return 2 * TitleMargin;
    auto storage = create<TextStorage>(
        title, AttributeDictionary{{FontAttributeName, QVariant::fromValue(*font)}});
    auto layoutManager = create<LayoutManager>();
    layoutManager->setBackgroundLayoutEnabled(false);
    storage->addLayoutManager(layoutManager);
    // The container is wide enough that a title does not wrap, so the first line fragment gives
    // its full width.
    auto container = create<TextContainer>(Size(1e7, 1e7));
    container->setLineFragmentPadding(0);
    layoutManager->addTextContainer(container);
    // Rounding up keeps a fraction of a unit from shortening the title in drawRect(): a text 73.2
    // wide gives 40 + 74 = 114, which leaves 74 of room.
    return 2 * TitleMargin +
           std::ceil(layoutManager->lineFragmentUsedRectForGlyphAtIndex(0).width());
}

void WindowFrameView::drawRect(const Rect &dirtyRect, GraphicsContext &context)
{
    const Rect bar = titleBarRect();
    if (bar.isEmpty() || !dirtyRect.intersects(bar))
        return;
    context.saveGState();
    context.setFillColor(Color::deviceGray(0.87));
    context.fillRect(bar);
    // A light edge along the top and a dark line between bar and content.
    context.setFillColor(Color::deviceGray(0.96));
    context.fillRect(Rect(bar.minX(), bar.maxY() - 1, bar.width(), 1));
    context.setFillColor(Color::deviceGray(0.6));
    context.fillRect(Rect(bar.minX(), bar.minY(), bar.width(), 1));

    const auto window = this->window();
    const QString title = window ? window->title() : QString();
    const std::optional<Font> font =
        Font::matchingFamily(QStringLiteral("sans-serif"), TitleFontSize);
    const double room = std::max(0.0, bar.width() - 2 * TitleMargin);
    if (!title.isEmpty() && font && room > 0) {
        const AttributeDictionary attributes{
            {FontAttributeName, QVariant::fromValue(*font)},
            {ForegroundColorAttributeName, QVariant::fromValue(Color::deviceGray(0.2))}};
        auto storage = create<TextStorage>(title, attributes);
        auto layoutManager = create<LayoutManager>();
        layoutManager->setBackgroundLayoutEnabled(false);
        storage->addLayoutManager(layoutManager);
        auto container = create<TextContainer>(Size(1e7, 1e7));
        container->setLineFragmentPadding(0);
        layoutManager->addTextContainer(container);
        Range glyphs;
        // The call also stores the glyphs of the first line in the range, and only these are drawn
        // below.
        Rect used = layoutManager->lineFragmentUsedRectForGlyphAtIndex(0, &glyphs);
        // A title too wide for the bar keeps as many leading characters as
        // fit, followed by an ellipsis.
        if (used.width() > room) {
            // Binary search for the longest prefix that fits with the ellipsis; high is never
            // below the answer. Rounding the middle up makes the loop end: with low 3 and high 4
            // it tries 4, whereas 3 could repeat forever.
            qsizetype low = 0;
            qsizetype high = title.size();
            auto fits = [&](qsizetype keep) {
                // Each try replaces the whole text in the storage and refreshes the glyph range,
                // so both describe the last try.
                storage->replaceCharactersInRange(Range(0, storage->length()),
                                                  title.left(keep) + QChar(0x2026));
                return layoutManager->lineFragmentUsedRectForGlyphAtIndex(0, &glyphs).width() <=
                       room;
            };
            while (low < high) {
                const qsizetype middle = (low + high + 1) / 2;
                if (fits(middle))
                    low = middle;
                else
                    high = middle - 1;
            }
            // The last try may have been one that was too wide, so the chosen prefix is put back.
            // This also finds the bar too narrow for the ellipsis alone, where no title is drawn;
            // the saved graphics state must be restored on this way out too.
            if (!fits(low)) {
                context.restoreGState();
                return;
            }
            used = layoutManager->lineFragmentUsedRectForGlyphAtIndex(0, &glyphs);
        }
        // Centred in the bar, kept inside its margins.
        const double x = std::max(bar.minX() + TitleMargin, bar.midX() - used.width() / 2);
        // The point is the top of the text, half its height above the bar's middle: for a bar from
        // 84 to 100 and a text 14 high, y is 99.
        layoutManager->drawGlyphsForGlyphRange(
            glyphs, Point(x - used.minX(), bar.midY() + used.height() / 2), context);
    }
    context.restoreGState();
}

// The content view gets its rectangle outright, whatever its autoresizing mask. Without a window
// there is no content view to recognise, and every subview follows its mask.
void WindowFrameView::resizeSubviewsWithOldSize(const Size &oldSize)
{
    const auto window = this->window();
    const auto content = window ? window->contentView() : nullptr;
    // A copy: a subview's resizing may change the list.
    const std::vector<ViewPtr> views = subviews();
    for (const ViewPtr &view : views) {
        if (view == content)
            view->setFrame(contentRect());
        else
            view->resizeWithOldSuperviewSize(oldSize);
    }
}

bool WindowFrameView::acceptsFirstMouse(const Event *)
{
    return true;
}

void WindowFrameView::mouseDown(const Event &event)
{
    // Cleared first, so a press outside the strip or one handed to the window manager leaves no
    // earlier move active.
    m_moving = false;
    const auto window = this->window();
    const Point p = convertPointFromView(event.locationInWindow(), nullptr);
    if (!window || p.y < titleBarRect().minY())
        return;
    // The window manager moves the window when it can; it then keeps the
    // mouse until the move ends.
    QWidget *widget = window->widget();
    // The handle is null while the widget has no native window, and startSystemMove() returns
    // false where the platform offers no such move; both lead to the move by hand.
    QWindow *handle = widget ? widget->windowHandle() : nullptr;
    if (handle && handle->startSystemMove())
        return;
    m_moving = true;
    m_pressLocation = event.locationInWindow();
}

void WindowFrameView::mouseDragged(const Event &event)
{
    const auto window = this->window();
    if (!m_moving || !window)
        return;
    // The window follows the mouse, so the pressed point stays under it.
    // Window coordinates grow upwards, the screen's downwards.
    const Point p = event.locationInWindow();
    // For a press at (50, 92) and a drag to (53, 90), the frame goes 3 right and 2 down on the
    // screen. The mouse is then at (50, 92) in the window again, which is why m_pressLocation
    // stays unchanged during the move.
    const double dx = p.x - m_pressLocation.x;
    const double dy = m_pressLocation.y - p.y;
    if (dx == 0 && dy == 0)
        return;
    Rect frame = window->frame();
    frame.origin.x += dx;
    frame.origin.y += dy;
    window->setFrame(frame);
}

void WindowFrameView::mouseUp(const Event &)
{
    m_moving = false;
}

} // namespace platform
