/*
 * Measures a caption with the current font and paints it centred over a rounded box. Both
 * rectangles are computed afresh from the title, font and bounds on each call, so no layout has to
 * be kept in step with them. Adding or removing a subview asks for a redraw, and drawRect then
 * decides through showsCaption whether there is anything to paint.
 */
#include "QOREmptyView.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKit/QORThemes/QORSystemColors.h"

#include "Foundation/Bundle.h"
#include "Graphics/GraphicsContext.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(QOREmptyView, [](platform::Class &) {})

void QOREmptyView::init()
{
    platform::View::init();
    m_title = QStringLiteral("missing title");
    m_titleFont = qor::systemFontOfSize(qor::systemFontSize());
    m_titleColor = qor::systemColor::windowBackground();
    m_backgroundColor = platform::Color::calibratedGray(0.5);
}

void QOREmptyView::setTemplateType(unsigned type)
{
    // The type is used directly as an index, so the keys must stay in the order of the
    // TemplateType values: 2 picks "NoData".
    static const char *const keys[] = {"NoSelection", "MultiSelection", "NoData", "InvalidData"};
    if (type > InvalidData)
        return;
    const auto bundle = platform::Bundle::bundleForClass(staticClass());
    m_title = bundle ? bundle->localizedStringForKey(QString::fromLatin1(keys[type]), QString())
                     : QString();
    if (m_title.isNull())
        m_title = QString(QLatin1String(""));
}

platform::Rect QOREmptyView::boxRect() const
{
    const platform::Size t = qor::sizeOfString(m_title, m_titleFont);
    // The margin is 20 points left and right and 10 above and below: a caption of 100 by 16 gets a
    // box of 140 by 36, which a view of 300 by 200 places at (80, 82).
    const platform::Size box(t.width + 40, t.height + 20);
    const platform::Size b = bounds().size;
    return {std::round(b.width / 2 - box.width / 2), std::round(b.height / 2 - box.height / 2),
            box.width, box.height};
}

platform::Rect QOREmptyView::titleRect() const
{
    const platform::Size t = qor::sizeOfString(m_title, m_titleFont);
    const platform::Size b = bounds().size;
    return {std::round(b.width / 2 - t.width / 2), std::round(b.height / 2 - t.height / 2), t.width,
            t.height};
}

bool QOREmptyView::showsCaption() const
{
    return !(m_respectSubviews && !subviews().empty());
}

void QOREmptyView::didAddSubview(platform::View *subview)
{
    platform::View::didAddSubview(subview);
    setNeedsDisplay(true);
}

void QOREmptyView::willRemoveSubview(platform::View *subview)
{
    platform::View::willRemoveSubview(subview);
    setNeedsDisplay(true);
}

void QOREmptyView::drawRect(const platform::Rect &, platform::GraphicsContext &context)
{
    if (!showsCaption())
        return;
    // Saving the state keeps the box's fill colour from carrying over into the text drawing.
    context.saveGState();
    context.setFillColor(m_backgroundColor);
    context.fillPath(platform::BezierPath::withRoundedRect(boxRect(), 8, 8));
    context.restoreGState();
    qor::StringAttributes attributes;
    attributes.font = m_titleFont;
    attributes.color = m_titleColor;
    qor::drawString(context, m_title, attributes, titleRect().origin, isFlipped());
}
