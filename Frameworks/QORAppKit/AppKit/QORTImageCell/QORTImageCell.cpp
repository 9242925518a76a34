#include "QORTImageCell.h"

#include "AppKit/QORThemes/QORThemeDrawing.h"
#include "AppKit/QORThemes/QORThemeManager.h"

#include "Graphics/GraphicsContext.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(QORTImageCell, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(QORTImageView, [](platform::Class &) {})

QORThemePtr QORTImageCell::theme() const
{
    return QORThemeManager::themeFor(m_themeKey);
}

void QORTImageCell::drawInteriorWithFrame(const platform::Rect &frame, platform::View &view,
                                          platform::GraphicsContext &context)
{
    if (m_image.isNull())
        return;
    const QORThemePtr t = theme();
    if (!t) {
        // The platform look: the image at its size or scaled down, centred.
        const double scale = std::min(
            {1.0, frame.size.width / m_image.width(), frame.size.height / m_image.height()});
        const double w = m_image.width() * scale;
        const double h = m_image.height() * scale;
        qor::drawImageUpright(context, m_image, {frame.midX() - w / 2, frame.midY() - h / 2, w, h},
                              view.isFlipped(), isEnabled() ? 1.0 : 0.5);
        return;
    }
    const double alpha = t->alphaValueForBackgroundStyle(m_backgroundStyle, isEnabled() ? 0 : 1);
    // Drawn over the whole frame; upright whatever the view's orientation.
    qor::drawImageUpright(context, m_image, frame, view.isFlipped(), alpha);
}

void QORTImageView::init()
{
    platform::View::init();
    m_cell = platform::create<QORTImageCell>();
}

void QORTImageView::drawRect(const platform::Rect &, platform::GraphicsContext &context)
{
    m_cell->drawInteriorWithFrame(bounds(), *this, context);
}
