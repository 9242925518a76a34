#include "Interface/ColorWell.h"

#include "Interface/ColorPanel.h"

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
    button->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(toQColor(m_color).name(QColor::HexArgb)));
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
