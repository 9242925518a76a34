#include "VRNFontDisplayView.h"

#include "Geometry/AffineTransform.h"
#include "Graphics/Color.h"
#include "Graphics/GlyphRun.h"
#include "Graphics/GraphicsContext.h"

#include <hb.h>

#include <QFile>

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNFontDisplayView, [](platform::Class &) {})

namespace {

struct ShapedLine
{
    platform::GlyphRun run;
    double width = 0;
};

ShapedLine shape(const QString &text, const platform::Font &font)
{
    ShapedLine line;
    line.run.fontFile = font.filePath();
    line.run.faceIndex = font.faceIndex();
    line.run.fontSize = font.pointSize();
    line.run.text = text;
    if (text.isEmpty())
        return line;
    hb_blob_t *blob = hb_blob_create_from_file(QFile::encodeName(font.filePath()).constData());
    hb_face_t *face = hb_face_create(blob, unsigned(font.faceIndex()));
    hb_font_t *hbFont = hb_font_create(face);
    const unsigned upem = std::max(1u, hb_face_get_upem(face));
    hb_font_set_scale(hbFont, int(upem), int(upem));
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(text.utf16()), int(text.size()),
                        0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(hbFont, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
    const double unit = font.pointSize() / upem;
    double x = 0;
    for (unsigned i = 0; i < count; ++i) {
        line.run.glyphs.append(infos[i].codepoint);
        line.run.positions.append(
            platform::Point(x + positions[i].x_offset * unit, positions[i].y_offset * unit));
        line.run.clusters.append(int(infos[i].cluster));
        x += positions[i].x_advance * unit;
    }
    line.width = x;
    hb_buffer_destroy(buffer);
    hb_font_destroy(hbFont);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return line;
}

} // namespace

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
    return {shape(text, font).width, font.metrics().ascender - font.metrics().descender};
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
        if (m_menuItem->on)
            drawStateImageWithFrame(context, platform::Rect(5, (b.size.height - 16) / 2, 16, 16));
    }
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
    const ShapedLine line = shape(text, font);
    if (line.run.isEmpty())
        return;
    const double lineHeight = font.metrics().ascender - font.metrics().descender;
    const double viewHeight = bounds().size.height;
    if (lineHeight <= 0 || viewHeight <= 0)
        return;
    const double scale = std::min(viewHeight / lineHeight, 1.0);
    platform::Point origin = point;
    if (lineHeight < viewHeight)
        origin.y += (viewHeight - lineHeight) / 2;
    context.saveGState();
    // Text without a colour attribute is black, whatever was filled before.
    context.setFillColor(platform::Color::black());
    context.concatCTM(platform::AffineTransform::translation(origin.x, origin.y));
    context.concatCTM(platform::AffineTransform::scaling(scale, scale));
    // Glyphs stand upright in y-up space: the baseline lies one ascender
    // below the top of the line.
    context.concatCTM(platform::AffineTransform::translation(0, font.metrics().ascender));
    context.concatCTM(platform::AffineTransform::scaling(1, -1));
    context.drawGlyphRun(line.run);
    context.restoreGState();
}
