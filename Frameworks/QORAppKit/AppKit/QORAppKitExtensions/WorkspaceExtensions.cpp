#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"

#include "Runtime/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace qor {

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// Asks the session's file manager to show the item; false when there is none
// or it answered with an error.
bool showItemInFileManager(const QUrl &item)
{
    // A connection of our own, made when first needed (and again after a
    // failure), so that a session bus that appears later is found.
    const QString name = QStringLiteral("org.vrn.sorvina.workspace");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    QDBusConnectionInterface *names = bus.interface();
    if (!names || (!names->isServiceRegistered(kFileManagerService).value() &&
                   !names->activatableServiceNames().value().contains(kFileManagerService)))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"), kFileManagerService,
        QStringLiteral("ShowItems"));
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    // Starting a file manager by activation may take a moment.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        platform::log(QStringLiteral("The file manager could not show %1: %2")
                          .arg(item.toString(), reply.errorMessage()));
        return false;
    }
    return true;
}

} // namespace

bool openURL(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    if (QDesktopServices::openUrl(url))
        return true;
    // A platform without desktop services (a headless one): the desktop's
    // opener directly, the address as its one argument.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool selectFile(const QString &fullPath, const QString &)
{
    const QFileInfo info(fullPath);
    if (fullPath.isEmpty() || !info.exists())
        return false;
    const QString path = info.absoluteFilePath();
    if (showItemInFileManager(QUrl::fromLocalFile(path)))
        return true;
    // Without the interface: the folder that holds the item, opened.
    return openURL(QUrl::fromLocalFile(info.absolutePath()));
}

} // namespace qor
