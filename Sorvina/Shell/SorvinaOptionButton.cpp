/*
 * Draws a two-part title by laying a rich-text label over an ordinary button. setOptionTitle keeps
 * the two parts, makeWidget adds the label, and updateWidgetFromCell fills it, finding it again by
 * its object name.
 */
#include "Shell/SorvinaOptionButton.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>

using namespace platform;

PLATFORM_DEFINE_CLASS(SorvinaOptionButton, [](Class &) {})

namespace {

const char *const headingLabelName = "SorvinaOptionButtonLabel";

} // namespace

void SorvinaOptionButton::setOptionTitle(const QString &heading, const QString &text)
{
    m_heading = heading;
    m_text = text;
    setTitle(heading + QChar(0x2028) + text);
}

QWidget *SorvinaOptionButton::makeWidget(QWidget *parent)
{
    QWidget *button = Button::makeWidget(parent);
    auto *label = new QLabel(button);
    label->setObjectName(QLatin1String(headingLabelName));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // The label lies over the button, so clicks must pass through it to reach the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->addWidget(label);
    return button;
}

void SorvinaOptionButton::updateWidgetFromCell()
{
    Button::updateWidgetFromCell();
    auto *button = qobject_cast<QAbstractButton *>(controlWidget());
    if (!button)
        return;
    // The label draws the title; the button's own text would overlap it.
    button->setText(QString());
    // With the visible text cleared, the heading has to be given as the accessible name.
    button->setAccessibleName(m_heading);
    // Escaping shows characters such as an ampersand as typed; otherwise they would be read as
    // markup.
    if (auto *label = button->findChild<QLabel *>(QLatin1String(headingLabelName)))
        label->setText(QStringLiteral("<div style=\"font-size:12pt\"><b>%1</b><br>%2</div>")
                           .arg(m_heading.toHtmlEscaped(), m_text.toHtmlEscaped()));
}
