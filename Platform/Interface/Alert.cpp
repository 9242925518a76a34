#include "Alert.h"

#include "Interface/Window.h"
#include "Runtime/Log.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace platform {

namespace {
std::mutex &handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}
Alert::ModalHandler &modalHandler()
{
    static Alert::ModalHandler handler;
    return handler;
}
BeepHandler &beepHandler()
{
    static BeepHandler handler;
    return handler;
}

std::atomic<bool> showsOffscreen{false};

bool haveScreen()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    if (showsOffscreen && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return true;
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}
} // namespace

int Alert::runModal() const
{
    ModalHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = modalHandler();
    }
    if (handler)
        return handler(*this);

    if (!haveScreen()) {
        log(QStringLiteral("Alert: %1 %2").arg(m_messageText, m_informativeText));
        return FirstButtonReturn;
    }

    QMessageBox box;
    switch (m_style) {
    case AlertStyle::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case AlertStyle::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case AlertStyle::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    box.setText(m_messageText);
    box.setInformativeText(m_informativeText);
    const QStringList titles = m_buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : m_buttons;
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i)
        buttons.append(
            box.addButton(titles[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    QCheckBox *suppression = nullptr;
    if (m_showsSuppressionButton) {
        suppression = new QCheckBox(QStringLiteral("Do not show this message again"));
        suppression->setChecked(m_suppressionButtonState);
        box.setCheckBox(suppression);
    }
    box.exec();
    if (suppression)
        m_suppressionButtonState = suppression->isChecked();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    return FirstButtonReturn + int(index < 0 ? 0 : index);
}

void Alert::beginSheetModalForWindow(const std::shared_ptr<Window> &window,
                                     std::function<void(int)> completion) const
{
    ModalHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = modalHandler();
    }
    if (handler || !haveScreen() || !window || !window->widget()) {
        const Alert copy = *this;
        QTimer::singleShot(0, qApp, [copy, completion] {
            const int response = copy.runModal();
            if (completion)
                completion(response);
        });
        return;
    }
    auto *box = new QMessageBox(window->widget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    switch (m_style) {
    case AlertStyle::Critical:
        box->setIcon(QMessageBox::Critical);
        break;
    case AlertStyle::Informational:
        box->setIcon(QMessageBox::Information);
        break;
    case AlertStyle::Warning:
        box->setIcon(QMessageBox::Warning);
        break;
    }
    box->setText(m_messageText);
    box->setInformativeText(m_informativeText);
    const QStringList titles = m_buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : m_buttons;
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i)
        buttons.append(
            box->addButton(titles[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, completion] {
        const qsizetype index = buttons.indexOf(box->clickedButton());
        if (completion)
            completion(FirstButtonReturn + int(index < 0 ? 0 : index));
    });
    box->open();
}

Alert::ModalHandler Alert::setModalHandler(ModalHandler handler)
{
    std::lock_guard lock(handlerMutex());
    ModalHandler previous = std::move(modalHandler());
    modalHandler() = std::move(handler);
    return previous;
}

bool Alert::setShowsOffscreen(bool shows)
{
    return showsOffscreen.exchange(shows);
}

void beep()
{
    BeepHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = beepHandler();
    }
    if (handler)
        handler();
    else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

BeepHandler setBeepHandler(BeepHandler handler)
{
    std::lock_guard lock(handlerMutex());
    BeepHandler previous = std::move(beepHandler());
    beepHandler() = std::move(handler);
    return previous;
}

} // namespace platform
