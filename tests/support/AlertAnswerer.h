#pragma once

// Answers the next alert box once it shows: records what it showed, then
// clicks the button with the given title (or dismisses it when there is
// none). For tests whose action runs an alert modally.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace testsupport {

class AlertAnswerer
{
public:
    explicit AlertAnswerer(const QString &press) : m_press(press)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(20);
    }
    // How many alerts showed (the answerer answers one).
    int shown = 0;
    QString text;
    QString informative;
    QStringList buttons;

private:
    void look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_timer.stop();
        ++shown;
        text = box->text();
        informative = box->informativeText();
        QAbstractButton *target = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            buttons << button->text();
            if (button->text() == m_press)
                target = button;
        }
        if (target)
            QTest::mouseClick(target, Qt::LeftButton);
        else
            box->reject();
    }
    QString m_press;
    QTimer m_timer;
};

} // namespace testsupport
