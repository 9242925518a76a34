/*
 * Places a find bar along the top edge of a view and gives the remaining height to a content view.
 * The setters record what changed, adjust the subviews and then call layout(), which alone sets
 * the frames.
 */
#include "AppKit/QORFindBar/QORTextFinderBarContainerView.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(QORTextFinderBarContainerView, [](Class &) {})

void QORTextFinderBarContainerView::setFindBarView(const ViewPtr &view)
{
    // A bar that has since moved to another parent is left there. The new bar is only recorded
    // here; setFindBarVisible(true) adds it.
    if (m_findBarView && m_findBarView != view && m_findBarView->superview().get() == this)
        m_findBarView->removeFromSuperview();
    m_findBarView = view;
    layout();
}

void QORTextFinderBarContainerView::setFindBarVisible(bool visible)
{
    m_visible = visible;
    if (m_findBarView) {
        if (visible && m_findBarView->superview().get() != this)
            addSubview(m_findBarView);
        else if (!visible && m_findBarView->superview().get() == this)
            m_findBarView->removeFromSuperview();
    }
    layout();
}

void QORTextFinderBarContainerView::findBarViewDidChangeHeight()
{
    if (m_visible)
        layout();
}

void QORTextFinderBarContainerView::setContainerContentView(const ViewPtr &view)
{
    if (m_contentView && m_contentView->superview().get() == this)
        m_contentView->removeFromSuperview();
    m_contentView = view;
    // Placed below its siblings, so the bar stays in front.
    if (view)
        addSubview(view, WindowOrderingMode::Below, nullptr);
    layout();
}

void QORTextFinderBarContainerView::resizeSubviewsWithOldSize(const Size &)
{
    layout();
}

void QORTextFinderBarContainerView::layout()
{
    const Rect b = bounds();
    double barHeight = 0;
    if (m_visible && m_findBarView) {
        // The bar keeps its own height and only its width follows the container. With a height of
        // 300 and a bar of 30, the bar sits at y 270 and the content fills 0 to 270; flipped, the
        // bar is at 0 and the content starts at 30.
        barHeight = m_findBarView->frame().height();
        // The top edge: y grows upward unless the container is flipped.
        const double y = isFlipped() ? b.minY() : b.maxY() - barHeight;
        m_findBarView->setFrame(Rect(b.minX(), y, b.width(), barHeight));
    }
    if (m_contentView) {
        const double y = isFlipped() ? b.minY() + barHeight : b.minY();
        m_contentView->setFrame(
            Rect(b.minX(), y, b.width(), std::max(0.0, b.height() - barHeight)));
    }
}
