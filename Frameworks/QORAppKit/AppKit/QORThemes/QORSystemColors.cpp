#include "QORSystemColors.h"

#include <QApplication>
#include <QPalette>

namespace qor::systemColor {

namespace {

platform::Color fromPalette(QPalette::ColorGroup group, QPalette::ColorRole role,
                            const platform::Color &fallback)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return fallback;
    const QColor c = QApplication::palette().color(group, role);
    return platform::Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

} // namespace

// The shadows of controls are fixed greys: desktop palettes differ widely
// here (some make them as light as the bars they outline), and the themes'
// pressed and selected looks rely on them being clearly darker.
platform::Color controlShadow()
{
    return platform::Color::deviceGray(0.5);
}

platform::Color controlDarkShadow()
{
    return platform::Color::deviceGray(0.25);
}

platform::Color grid()
{
    return platform::Color::deviceGray(0.8);
}

platform::Color controlHighlight()
{
    return fromPalette(QPalette::Active, QPalette::Midlight, platform::Color::deviceGray(0.85));
}

platform::Color controlBackground()
{
    return fromPalette(QPalette::Active, QPalette::Base, platform::Color::deviceGray(1));
}

platform::Color controlText()
{
    return fromPalette(QPalette::Active, QPalette::ButtonText, platform::Color::deviceGray(0));
}

platform::Color disabledControlText()
{
    return fromPalette(QPalette::Disabled, QPalette::ButtonText, platform::Color::deviceGray(0.5));
}

platform::Color selectedText()
{
    return fromPalette(QPalette::Active, QPalette::HighlightedText, platform::Color::deviceGray(1));
}

platform::Color selectedTextBackground()
{
    return fromPalette(QPalette::Active, QPalette::Highlight,
                       platform::Color::deviceRGB(0.19, 0.55, 0.91));
}

platform::Color windowBackground()
{
    return fromPalette(QPalette::Active, QPalette::Window, platform::Color::deviceGray(0.93));
}

} // namespace qor::systemColor
