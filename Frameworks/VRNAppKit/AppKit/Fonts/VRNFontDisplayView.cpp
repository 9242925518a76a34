/*
 * Draws one line of text in the face that a font descriptor names. drawRect reads the menu state
 * first, for the highlight, the check mark and the left inset, then takes text and font from the
 * descriptor and hands them to drawText. That method shapes the line and centres it in the view or
 * shrinks it to the view's height. The setters in the header store state and ask for a redraw, so
 * drawing reads the members afresh each time.
 */
#include "VRNFontDisplayView.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"

#include "Geometry/AffineTransform.h"
#include "Graphics/Color.h"
#include "Graphics/GlyphRun.h"
#include "Graphics/GraphicsContext.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNFontDisplayView, [](platform::Class &) {})

using qor::ShapedLine;

VRNFontDisplayView::VRNFontDisplayView(const platform::Rect &frame) : platform::View(frame) {}

void VRNFontDisplayView::init()
{
    platform::View::init();
    setAutoresizingMask(platform::ViewWidthSizable);
}

VRNFontDisplayViewPtr VRNFontDisplayView::withFrame(const platform::Rect &frame,
                                                    const VRNFontDescriptorPtr &descriptor)
{
    auto view = platform::create<VRNFontDisplayView>(frame);
    view->setFontDescriptor(descriptor);
    return view;
}

platform::Color VRNFontDisplayView::selectedControlColor()
{
    return platform::Color::deviceRGB(0.70, 0.84, 1.0);
}

platform::Size VRNFontDisplayView::textSize(const QString &text, const platform::Font &font)
{
    return {qor::shapeLine(text, font).width, font.metrics().ascender - font.metrics().descender};
}

void VRNFontDisplayView::drawRect(platform::GraphicsContext &context, const platform::Rect &) const
{
    const platform::Rect b = bounds();
    double textX = 10;
    if (m_menuItem) {
        if (m_menuItem->highlighted) {
            context.setFillColor(selectedControlColor());
            context.fillRect(b);
        }
        // Otherwise the clear colour with source-over, which changes nothing.
        textX = 26;
        // The 16-unit box spans x 5 to 21, which leaves 5 units before the text at 26. In a view
        // 20 high its top lies at 2.
        if (m_menuItem->on)
            drawStateImageWithFrame(context, platform::Rect(5, (b.size.height - 16) / 2, 16, 16));
    }
    // Highlight and check mark are already painted here, so a menu row without a descriptor still
    // shows its state.
    if (!m_fontDescriptor)
        return;
    const QString text =
        m_displayString.isEmpty() ? m_fontDescriptor->familyNameComplement() : m_displayString;
    const std::optional<platform::Font> font = m_fontDescriptor->fontOfSize(16);
    if (!font)
        return;
    drawText(context, text, platform::Size(b.size.width - textX, b.size.height),
             platform::Point(textX, 0), *font);
}

void VRNFontDisplayView::drawStateImageWithFrame(platform::GraphicsContext &context,
                                                 const platform::Rect &frame) const
{
    const double x = frame.origin.x;
    const double y = frame.origin.y;
    context.saveGState();
    context.beginPath();
    // The offsets are fixed and only the frame's origin is used, so a larger frame does not
    // enlarge the mark. With y growing downward, y + 11.5 is its lowest point.
    context.moveTo(x + 5.5, y + 7.5);
    context.curveTo(x + 5.5, y + 7.5, x + 7.5, y + 9.5, x + 7.5, y + 11.5);
    context.curveTo(x + 8, y + 10.5, x + 9.5, y + 4.5, x + 12.5, y + 3.5);
    context.setLineCap(platform::LineCapStyle::Round);
    context.setLineJoin(platform::LineJoinStyle::Round);
    context.setLineWidth(1.5);
    context.setStrokeColor(platform::Color::black());
    context.strokePath();
    context.restoreGState();
}

void VRNFontDisplayView::drawText(platform::GraphicsContext &context, const QString &text,
                                  const platform::Size &, const platform::Point &point,
                                  const platform::Font &font) const
{
    const ShapedLine line = qor::shapeLine(text, font);
    if (line.run.isEmpty())
        return;
    const double lineHeight = font.metrics().ascender - font.metrics().descender;
    const double viewHeight = bounds().size.height;
    if (lineHeight <= 0 || viewHeight <= 0)
        return;
    // Ascender 15 and descender -5 give a line height of 20. A view 16 high then gives scale 0.8
    // and no offset; one 30 high keeps scale 1 and moves the line down by 5.
    const double scale = std::min(viewHeight / lineHeight, 1.0);
    platform::Point origin = point;
    if (lineHeight < viewHeight)
        origin.y += (viewHeight - lineHeight) / 2;
    context.saveGState();
    // Text without a colour attribute is black, whatever was filled before.
    context.setFillColor(platform::Color::black());
    // Glyph points pass through these transforms from the last to the first: flipped, lowered by
    // the ascender, scaled, then moved to origin. A point at ascender height therefore lands on
    // origin.y, and changing the order would misplace the baseline.
    context.concatCTM(platform::AffineTransform::translation(origin.x, origin.y));
    context.concatCTM(platform::AffineTransform::scaling(scale, scale));
    // Glyphs stand upright in y-up space: the baseline lies one ascender
    // below the top of the line.
    context.concatCTM(platform::AffineTransform::translation(0, font.metrics().ascender));
    context.concatCTM(platform::AffineTransform::scaling(1, -1));
    context.drawGlyphRun(line.run);
    context.restoreGState();
}
