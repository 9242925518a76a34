/*
 * Stops exceptions at two boundaries where Qt calls in: event delivery and callbacks wrapped by
 * hand. Both paths pass a description and the exception's text, if it has one, to
 * reportEndedCallback and then return normally. The class holds no state of its own; the count
 * comes from the failure report.
 */
#include "Interface/GuardedApplication.h"

#include "Runtime/FailureReport.h"

#include <QEvent>
#include <QMetaEnum>

#include <exception>

namespace platform {

namespace {

QString describe(const QObject *receiver, const QEvent *event)
{
    // valueToKey gives null for a value without an enumerator, such as a registered user event, so
    // the report then shows the number.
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
        reportEndedCallback(describe(receiver, event), QString::fromUtf8(exception.what()));
    } catch (...) {
        reportEndedCallback(describe(receiver, event), QString());
    }
    // Reached only after an exception: the event counts as not handled.
    return false;
}

void GuardedApplication::guard(const QString &what, const std::function<void()> &callback)
{
    try {
        callback();
    } catch (const std::exception &exception) {
        reportEndedCallback(what, QString::fromUtf8(exception.what()));
    } catch (...) {
        reportEndedCallback(what, QString());
    }
}

int GuardedApplication::endedCallbackCount()
{
    // The qualification matters: the bare name would find this member and recurse.
    return platform::endedCallbackCount();
}

} // namespace platform
