/*
 * Paints a gradient in a rounded rectangle and gives the controls below the view the dark
 * background style, both after loading from a nib and when a subview is added.
 */
#include "QORControlWindowBackgroundView.h"

#include "AppKit/QORTBorderedView/QORTBorderedView.h"
#include "AppKit/QORThemes/QORNamedGradients.h"

PLATFORM_DEFINE_CLASS(QORControlWindowBackgroundView, [](platform::Class &) {})

void QORControlWindowBackgroundView::init()
{
    platform::View::init();
    // Set here and not in the constructors: until init has run or a gradient is set, drawRect
    // paints nothing.
    m_backgroundGradient = qor::controlWindowBarGradient();
}

void QORControlWindowBackgroundView::awakeFromNib()
{
    qor::setBackgroundStyleOfDescendantControls(*this, QORBackgroundStyleDark);
}

void QORControlWindowBackgroundView::didAddSubview(platform::View *subview)
{
    platform::View::didAddSubview(subview);
    // Starts from this view and not from the new subview, so the style is applied again to
    // controls that were already there.
    qor::setBackgroundStyleOfDescendantControls(*this, QORBackgroundStyleDark);
}

void QORControlWindowBackgroundView::drawRect(const platform::Rect &,
                                              platform::GraphicsContext &context)
{
    if (!m_backgroundGradient)
        return;
    qor::drawGradientInPath(context, *m_backgroundGradient,
                            platform::BezierPath::withRoundedRect(bounds(), 4, 4), 90);
}
