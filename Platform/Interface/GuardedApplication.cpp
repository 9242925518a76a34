#include "Interface/GuardedApplication.h"

#include "Runtime/Log.h"

#include <QEvent>
#include <QMetaEnum>

#include <atomic>
#include <exception>

namespace platform {

namespace {

std::atomic<int> g_endedCallbacks{0};

QString describe(const QObject *receiver, const QEvent *event)
{
    const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    QString text = type ? QString::fromLatin1(type) : QString::number(int(event->type()));
    if (receiver) {
        text +=
            QStringLiteral(" sent to ") + QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            text += QStringLiteral(" \"%1\"").arg(receiver->objectName());
    }
    return text;
}

} // namespace

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &exception) {
        ++g_endedCallbacks;
        log(QStringLiteral("An exception ended the handling of %1: %2")
                .arg(describe(receiver, event), QString::fromUtf8(exception.what())));
    } catch (...) {
        ++g_endedCallbacks;
        log(QStringLiteral("An exception of unknown type ended the handling of %1")
                .arg(describe(receiver, event)));
    }
    return false;
}

int GuardedApplication::endedCallbackCount()
{
    return g_endedCallbacks.load();
}

} // namespace platform
