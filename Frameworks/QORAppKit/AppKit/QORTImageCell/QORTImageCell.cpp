/*
 * Draws one image inside a frame, with the opacity a theme gives for the cell's background style
 * or, without a theme, centred and no larger than its own size. The theme is looked up by key at
 * each drawing, so a new key shows the next time the cell draws. The view creates its cell in init
 * and passes its own bounds to it from drawRect. Archiving and copying let shared helpers handle
 * the common cell data, then add the cell's own fields.
 */
#include "QORTImageCell.h"

#include "AppKit/QORThemes/QORThemeDrawing.h"
#include "AppKit/QORThemes/QORThemeManager.h"
#include "AppKit/QORThemes/QORThemedCellCoding.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include "Graphics/GraphicsContext.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(QORTImageCell, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(QORTImageView, [](platform::Class &) {})

namespace {
const QString kImage = QStringLiteral("ImageCellImage");
const QString kBackgroundStyle = QStringLiteral("ImageCellBackgroundStyle");
} // namespace

void QORTImageCell::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    qor::encodeCellData(*this, coder);
    qor::encodeImage(m_image, coder, kImage);
    coder.encodeInt64(m_backgroundStyle, kBackgroundStyle);
    qor::encodeThemeKey(m_themeKey, coder);
}

bool QORTImageCell::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!qor::decodeCellData(*this, coder))
        return false;
    m_image = qor::decodeImage(coder, kImage);
    m_backgroundStyle = long(coder.decodeInt64(kBackgroundStyle));
    m_themeKey = qor::decodeThemeKey(coder);
    return !coder.hasFailed();
}

std::shared_ptr<QORTImageCell> QORTImageCell::copy() const
{
    auto cell = platform::create<QORTImageCell>();
    qor::copyCellData(*this, *cell);
    cell->m_image = m_image;
    cell->m_backgroundStyle = m_backgroundStyle;
    cell->setThemeKey(m_themeKey);
    return cell;
}

QORThemePtr QORTImageCell::theme() const
{
    return QORThemeManager::themeFor(m_themeKey);
}

void QORTImageCell::drawInteriorWithFrame(const platform::Rect &frame, platform::View &view,
                                          platform::GraphicsContext &context)
{
    // An image without a size must not reach the divisions below.
    if (m_image.isNull())
        return;
    const QORThemePtr t = theme();
    if (!t) {
        // The platform look: the image at its size or scaled down, centred.
        const double scale = std::min(
            {1.0, frame.size.width / m_image.width(), frame.size.height / m_image.height()});
        // A 64 by 32 image in a 32 by 32 frame gets scale 0.5, so it is drawn 32 by 16 with 8
        // points free above and below.
        const double w = m_image.width() * scale;
        const double h = m_image.height() * scale;
        qor::drawImageUpright(context, m_image, {frame.midX() - w / 2, frame.midY() - h / 2, w, h},
                              view.isFlipped(), isEnabled() ? 1.0 : 0.5);
        return;
    }
    // State 0 stands for enabled and 1 for disabled.
    const double alpha = t->alphaValueForBackgroundStyle(m_backgroundStyle, isEnabled() ? 0 : 1);
    // Drawn over the whole frame; upright whatever the view's orientation.
    qor::drawImageUpright(context, m_image, frame, view.isFlipped(), alpha);
}

void QORTImageView::init()
{
    platform::View::init();
    // drawRect uses the cell without a null check, so init has to run before the first drawing.
    m_cell = platform::create<QORTImageCell>();
}

void QORTImageView::drawRect(const platform::Rect &, platform::GraphicsContext &context)
{
    m_cell->drawInteriorWithFrame(bounds(), *this, context);
}
