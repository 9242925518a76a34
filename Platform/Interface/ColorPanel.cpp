/*
 * Keeps a colour and, once needed, a QColorDialog that shows it. A choice in the dialog and a call
 * of setColor both end in colorChosen, which stores the colour and sends changeColor: along the
 * action chain; showColor stores it without sending. m_settingDialog tells the code's own changes
 * of the dialog from the user's.
 */
#include "Interface/ColorPanel.h"

#include "Interface/Application.h"

#include <QColorDialog>
#include <QCoreApplication>

namespace platform {

PLATFORM_DEFINE_CLASS(ColorPanel, [](Class &) {})

QColor toQColor(const Color &color)
{
    const RGBA rgba = color.toRGBA();
    return QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue),
                            float(rgba.alpha));
}

ColorPanel::~ColorPanel()
{
    // Qt leaves windows that are still there when it shuts down to their
    // owners, and after that they can no longer be destroyed.
    if (QCoreApplication::instance())
        delete m_dialog.data();
}

namespace {
// Lets sharedColorPanelExists answer without making the panel.
bool s_sharedPanelMade = false;
} // namespace

bool ColorPanel::sharedColorPanelExists()
{
    return s_sharedPanelMade;
}

std::shared_ptr<ColorPanel> ColorPanel::sharedColorPanel()
{
    // The initializer runs once, at the first call; later calls, the one in the post routine among
    // them, get the same panel.
    static const std::shared_ptr<ColorPanel> shared = [] {
        auto panel = create<ColorPanel>();
        s_sharedPanelMade = true;
        // The shared panel outlives the application object: its dialog goes
        // as Qt shuts down, while it can still be destroyed.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { delete sharedColorPanel()->m_dialog.data(); });
        return panel;
    }();
    return shared;
}

QColorDialog *ColorPanel::colorDialog() const
{
    // The dialog starts from m_color, so a colour set before it existed is shown. The signal is
    // connected only afterwards, so the starting colour sends no action.
    if (!m_dialog) {
        auto *dialog = new QColorDialog(toQColor(m_color));
        dialog->setWindowTitle(QObject::tr("Colours"));
        dialog->setOption(QColorDialog::NoButtons);
        dialog->setOption(QColorDialog::ShowAlphaChannel);
        dialog->setModal(false);
        dialog->setWindowFlag(Qt::Tool);
        auto *self = const_cast<ColorPanel *>(this);
        QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog,
                         [self](const QColor &c) {
                             if (!self->m_settingDialog)
                                 self->colorChosen(
                                     Color::deviceRGB(c.redF(), c.greenF(), c.blueF(), c.alphaF()));
                         });
        m_dialog = dialog;
    }
    return m_dialog;
}

void ColorPanel::setColor(const Color &color)
{
    if (m_dialog) {
        // setCurrentColor emits currentColorChanged before it returns. Without the flag a new
        // colour would send the action twice, from the signal and from colorChosen below.
        m_settingDialog = true;
        m_dialog->setCurrentColor(toQColor(color));
        m_settingDialog = false;
    }
    colorChosen(color);
}

void ColorPanel::showColor(const Color &color)
{
    if (m_dialog) {
        m_settingDialog = true;
        m_dialog->setCurrentColor(toQColor(color));
        m_settingDialog = false;
    }
    m_color = color;
}

void ColorPanel::colorChosen(const Color &color)
{
    // Stored before the action goes out, so that a receiver reading the panel's colour gets the
    // new one. Without an application object the colour is only stored.
    m_color = color;
    if (auto *app = Application::instance())
        app->sendAction(QStringLiteral("changeColor:"), nullptr, this);
}

bool ColorPanel::showsAlpha() const
{
    // The option is kept in the dialog alone, so even asking for it makes the dialog.
    return colorDialog()->testOption(QColorDialog::ShowAlphaChannel);
}

void ColorPanel::setShowsAlpha(bool on)
{
    colorDialog()->setOption(QColorDialog::ShowAlphaChannel, on);
}

void ColorPanel::orderFront()
{
    colorDialog()->show();
    colorDialog()->raise();
}

void ColorPanel::close()
{
    // Only hides the dialog, which keeps its options for the next orderFront.
    if (m_dialog)
        m_dialog->hide();
}

bool ColorPanel::isVisible() const
{
    return m_dialog && m_dialog->isVisible();
}

} // namespace platform
