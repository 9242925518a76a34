#include "Interface/ColorWell.h"

#include "Interface/ColorPanel.h"

#include <QColor>
#include <QColorDialog>
#include <QPushButton>

namespace platform {

PLATFORM_DEFINE_CLASS(ColorWell, [](Class &) {})

QWidget *ColorWell::makeWidget(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    QObject::connect(button, &QPushButton::clicked, button, [this] { activate(true); });
    return button;
}

void ColorWell::updateWidgetFromCell()
{
    auto *button = qobject_cast<QPushButton *>(controlWidget());
    if (!button)
        return;
    // With a border of its own the style sheet paints the face flat, in
    // the colour as it stands: a bare background colour would only tint
    // the style's shaded button face, lighter than the colour.
    const QString face = toQColor(m_color).name(QColor::HexArgb);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid #808080; "
                       "border-radius: 2px; } "
                       "QPushButton:disabled { background-color: %1; border-color: #b0b0b0; }")
            .arg(face));
}

void ColorWell::setColor(const Color &color)
{
    m_color = color;
    storeValue(toQColor(color));
    refresh();
}

void ColorWell::activate(bool)
{
    auto *dialog = new QColorDialog(toQColor(m_color), widget());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QColorDialog::ShowAlphaChannel);
    QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog, [this](const QColor &c) {
        m_color = Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF());
        refresh();
        userChangedValue(c, true);
    });
    dialog->show();
}

} // namespace platform
