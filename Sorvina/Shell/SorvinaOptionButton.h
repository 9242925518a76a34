#pragma once

#include "Interface/Control.h"

// A large push button whose title is a bold heading over a line of plain
// text, as the welcome window offers its start options.
class SorvinaOptionButton : public platform::Button
{
    PLATFORM_OBJECT(SorvinaOptionButton, platform::Button)

    SorvinaOptionButton() = default;
    explicit SorvinaOptionButton(const platform::Rect &frame)
        : Button(frame, QString(), platform::ButtonType::MomentaryPushIn)
    {
    }

    // The heading (bold, 12 points), a line separator, then the text
    // (regular, 12 points); the plain title reads the same.
    void setOptionTitle(const QString &heading, const QString &text);
    QString heading() const { return m_heading; }
    QString text() const { return m_text; }

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    QString m_heading;
    QString m_text;
};
