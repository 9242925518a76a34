/*
 * Shows alerts as message boxes, either blocking or as a sheet on a window, and sounds the beep.
 * Both kinds of alert first look for an installed handler and a usable screen, so a process
 * without a display still gets an answer. fillBox() sets up the box for both and returns its
 * buttons in title order; the answer is FirstButtonReturn plus the index of the clicked one. One
 * mutex guards the alert and beep handlers.
 */
#include "Alert.h"

#include "Interface/ModalLayer.h"
#include "Interface/Window.h"
#include "Runtime/Log.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace platform {

namespace {
// Function-local statics are made on first use, so a handler can be installed even while other
// static objects are being initialised.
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

// Message boxes are widgets and need a QApplication, not just a core application. The offscreen
// platform counts only after setShowsOffscreen(true), the minimal one never.
bool haveScreen()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    if (showsOffscreen && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return true;
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           QGuiApplication::platformName() != QLatin1String("minimal");
}

// Escape stands for the button titled "Cancel" and for no other: an alert
// without one ignores Escape, so a key meant to back out never picks an
// answer such as "Don't Save" that the user did not choose.
class EscapeGuard : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning true stops the key press before the box sees it; all other events pass
        // through.
        return event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    }
};
} // namespace

// The order of the returned list is what turns a click into an answer, so it must follow the
// titles and not the layout, which Qt may arrange by role.
QList<QAbstractButton *> Alert::fillBox(QMessageBox &box) const
{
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
    // An alert without titles still gets one button, so it can be answered.
    const QStringList titles = m_buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : m_buttons;
    QList<QAbstractButton *> buttons;
    QAbstractButton *cancel = nullptr;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        buttons.append(
            box.addButton(titles[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
        if (!cancel && titles[i].compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0)
            cancel = buttons.last();
    }
    // The first button is the default: it has the keyboard as the alert
    // opens (a sheet would otherwise open with nothing focused), and Return
    // presses it.
    if (auto *first = qobject_cast<QPushButton *>(buttons.value(0)))
        box.setDefaultButton(first);
    // The guard is a child of the box and is freed with it.
    if (cancel)
        box.setEscapeButton(cancel);
    else
        box.installEventFilter(new EscapeGuard(&box));
    return buttons;
}

int Alert::runModal() const
{
    ModalHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        // Copied under the lock and called outside it, so a handler may itself call
        // setModalHandler() without deadlock.
        handler = modalHandler();
    }
    if (handler)
        return handler(*this);

    if (!haveScreen()) {
        log(QStringLiteral("Alert: %1 %2").arg(m_messageText, m_informativeText));
        // With nobody to ask, the caller goes on as if the first button had been pressed.
        return FirstButtonReturn;
    }

    QMessageBox box;
    const ModalLayerScope modalLayer(&box);
    const QList<QAbstractButton *> buttons = fillBox(box);
    QCheckBox *suppression = nullptr;
    if (m_showsSuppressionButton) {
        suppression = new QCheckBox(QStringLiteral("Do not show this message again"));
        suppression->setChecked(m_suppressionButtonState);
        box.setCheckBox(suppression);
    }
    box.exec();
    // Read while the box still exists, since the box owns the checkbox.
    if (suppression)
        m_suppressionButtonState = suppression->isChecked();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    // With the titles Save, Cancel and Don't Save, a click on Cancel has index 1 and gives
    // FirstButtonReturn + 1. No clicked button gives index -1, which counts as the first.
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
        // The alert may be gone when the timer fires, so a copy is asked. Going through the event
        // loop means the completion runs after this call has returned, just as with a real sheet.
        const Alert copy = *this;
        QTimer::singleShot(0, qApp, [copy, completion] {
            const int response = copy.runModal();
            if (completion)
                completion(response);
        });
        return;
    }
    // On the heap because open() returns at once; the box deletes itself when closed.
    auto *box = new QMessageBox(window->widget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    const QList<QAbstractButton *> buttons = fillBox(*box);
    // The answer goes out once the box has finished handling the press: the
    // completion may close the window the box stands on and let go of it
    // (a document closed after "Save"), which frees the box with it.
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, completion] {
        const qsizetype index = buttons.indexOf(box->clickedButton());
        // Worked out now and captured by value, as the box may no longer exist when the timer
        // runs.
        const int response = FirstButtonReturn + int(index < 0 ? 0 : index);
        if (completion)
            QTimer::singleShot(0, qApp, [completion, response] { completion(response); });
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
    // The former setting is returned, so a caller can put it back.
    return showsOffscreen.exchange(shows);
}

void beep()
{
    BeepHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        handler = beepHandler();
    }
    // Called without the lock, as in runModal(). With neither a handler nor a QApplication there
    // is no sound.
    if (handler)
        handler();
    else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

BeepHandler setBeepHandler(BeepHandler handler)
{
    std::lock_guard lock(handlerMutex());
    BeepHandler previous = std::move(beepHandler());
    // An empty handler brings back the ordinary beep.
    beepHandler() = std::move(handler);
    return previous;
}

} // namespace platform
