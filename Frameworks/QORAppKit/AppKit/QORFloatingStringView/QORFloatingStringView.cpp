/*
 * Draws a short message in a rounded box fitted to its text. setString stores the text and calls
 * sizeToFit, which measures it and sets the frame; drawRect takes the same margins off again to
 * place the text.
 */
#include "QORFloatingStringView.h"

#include "Graphics/GraphicsContext.h"

PLATFORM_DEFINE_CLASS(QORFloatingStringView, [](platform::Class &) {})

void QORFloatingStringView::init()
{
    platform::View::init();
    m_backgroundColor = platform::Color::deviceGray(1.0 / 3.0, 0.8);
    m_textAttributes.color = platform::Color::white();
    m_textAttributes.font = qor::systemFontOfSize(20);
    m_string = QStringLiteral("missing string");
}

QString QORFloatingStringView::string() const
{
    // setString still holds this lock when sizeToFit comes back here through stringSize, so the
    // mutex has to be recursive.
    std::lock_guard lock(m_lock);
    return m_string;
}

void QORFloatingStringView::setString(const QString &string)
{
    std::lock_guard lock(m_lock);
    m_string = string;
    sizeToFit();
    setNeedsDisplay(true);
}

platform::Size QORFloatingStringView::stringSize() const
{
    return qor::sizeOfString(string(), m_textAttributes.font);
}

void QORFloatingStringView::sizeToFit()
{
    const platform::Size s = stringSize();
    const platform::Rect f = frame();
    platform::Rect next(f.minX() + f.size.width / 2 - s.width / 2,
                        f.minY() + f.size.height / 2 - s.height / 2, s.width, s.height);
    // Negative insets grow the rectangle: an 80 by 24 string in a 50 by 20 frame at (100, 100)
    // gives (85, 98), then (81, 97) with size 88 by 26.
    setFrame(next.insetBy(-4, -1));
}

void QORFloatingStringView::drawRect(const platform::Rect &, platform::GraphicsContext &context)
{
    const platform::Rect b = bounds();
    context.saveGState();
    context.setFillColor(m_backgroundColor);
    context.fillPath(platform::BezierPath::withRoundedRect(b, 6, 6));
    context.restoreGState();
    const platform::Rect textRect = b.insetBy(4, 1);
    qor::drawString(context, string(), m_textAttributes,
                    isFlipped()
                        ? textRect.origin
                        : platform::Point(textRect.minX(), textRect.maxY() - stringSize().height),
                    isFlipped());
}
