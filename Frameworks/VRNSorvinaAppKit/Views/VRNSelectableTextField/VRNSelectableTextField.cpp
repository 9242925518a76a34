/*
 * Shows selection as a style sheet on the field's widget. Setting the flag alone changes nothing
 * on screen; the colour is worked out afresh at each update of the look, so a change of main
 * window shows only then.
 */
#include "VRNSelectableTextField.h"

#include "Interface/Window.h"

#include <QPalette>
#include <QWidget>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNSelectableTextField, [](Class &) {})

void VRNSelectableTextField::init()
{
    TextField::init();
    setEditable(false);
    setBezeled(false);
    setDrawsBackground(false);
    setTextColor(Color::white());
}

QColor VRNSelectableTextField::highlightColor() const
{
    if (!m_selected)
        return {};
    const auto window = this->window();
    const bool main = window && window->isMainWindow();
    const QPalette palette = widget() ? widget()->palette() : QPalette();
    return palette.color(main ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
}

void VRNSelectableTextField::updateLook()
{
    QWidget *host = widget();
    if (!host)
        return;
    const QColor colour = highlightColor();
    // An empty style sheet takes the highlight off again.
    host->setStyleSheet(colour.isValid()
                            ? QStringLiteral("background-color: %1; border-radius: 5px;")
                                  .arg(colour.name(QColor::HexArgb))
                            : QString());
}

void VRNSelectableTextField::updateWidgetFromCell()
{
    // The base updates the widget first, and the highlight follows.
    TextField::updateWidgetFromCell();
    updateLook();
}
