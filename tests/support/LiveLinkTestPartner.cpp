// A partner application of the live-link protocol for the tests, written
// from the protocol's description alone (Platform/LiveLink/LiveLinkProtocol.md)
// and sharing no code with the client. It owns the server bus name of the
// server name it is given and serves the edit requests of the client.
//
//   LiveLinkTestPartner <server name> [accept|refuse|silent]
//
// accept answers edit requests, refuse answers them with an error, silent
// never answers. It reports on standard output, one line each:
//   ready                          the bus name is owned
//   edit <item key> <source name>  an edit request arrived (after its answer)
//   closed <item key>              the client closed the link
//   sent <item key> ok|<error name>  the answer to a "send" or "close" command
// and takes commands on standard input, one line each:
//   send <item key> <type> <text>  sends the text as the item's new content,
//                                  with new link data (revision one higher)
//   sendfile <item key> <type> <path>  sends the file's bytes, with new link
//                                  data
//   sendbad <item key>             sends content whose link data is not a
//                                  property list
//   close <item key>               closes the link from this side
//   quit                           exits

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QFile>
#include <QMap>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

using Content = QMap<QString, QByteArray>;

QString serverName;
QString mode;
int revision = 0;

void report(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString busName()
{
    QStringList elements = serverName.split(QLatin1Char('.'));
    for (QString &element : elements) {
        element.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (element.front().isDigit())
            element.prepend(QLatin1Char('_'));
    }
    return QStringLiteral("org.vrn.LiveLink.Server.") + elements.join(QLatin1Char('.'));
}

QByteArray linkData()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\"><dict>"
                          "<key>serverName</key><string>%1</string>"
                          "<key>applicationName</key><string>Test Partner</string>"
                          "<key>revision</key><integer>%2</integer>"
                          "</dict></plist>\n")
        .arg(serverName)
        .arg(++revision)
        .toUtf8();
}

// Who sent the edit request of each item: edits go back there.
QMap<QString, QString> clients;

class PartnerObject : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Called on the bus's thread: hand over to the main thread.
        QMetaObject::invokeMethod(
            qApp, [message, connection] { handle(message, connection); }, Qt::QueuedConnection);
        return true;
    }

    static void handle(const QDBusMessage &message, QDBusConnection connection)
    {
        const QVariantList arguments = message.arguments();
        if (message.member() == QLatin1String("Edit") && message.signature() == "ayss") {
            if (mode == QLatin1String("silent"))
                return;
            if (mode == QLatin1String("refuse")) {
                connection.send(
                    message.createErrorReply(QStringLiteral("org.example.Error.Damaged"),
                                             QStringLiteral("The chart file is damaged.")));
                return;
            }
            const QString key = arguments.at(2).toString();
            clients.insert(key, message.service());
            connection.send(message.createReply());
            report(QStringLiteral("edit %1 %2").arg(key, arguments.at(1).toString()));
            return;
        }
        if (message.member() == QLatin1String("Close") && message.signature() == "s") {
            report(QStringLiteral("closed %1").arg(arguments.at(0).toString()));
            return;
        }
        connection.send(message.createErrorReply(QStringLiteral("org.example.Error.Unknown"),
                                                 QStringLiteral("Unknown request.")));
    }
};

void call(const QString &key, const QString &member, const QList<QVariant> &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        clients.value(key), QStringLiteral("/org/vrn/LiveLink/Client"),
        QStringLiteral("org.vrn.LiveLink.Client"), member);
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
    report(QStringLiteral("sent %1 %2")
               .arg(key, reply.type() == QDBusMessage::ReplyMessage ? QStringLiteral("ok")
                                                                    : reply.errorName()));
}

void command(const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    if (words.value(0) == QLatin1String("quit")) {
        QCoreApplication::exit(0);
    } else if (words.value(0) == QLatin1String("send") && words.size() >= 4) {
        Content content;
        content.insert(words.at(2), words.mid(3).join(QLatin1Char(' ')).toUtf8());
        content.insert(QStringLiteral("org.vrn.linkback"), linkData());
        call(words.at(1), QStringLiteral("SendEdit"), {words.at(1), QVariant::fromValue(content)});
    } else if (words.value(0) == QLatin1String("sendfile") && words.size() == 4) {
        QFile file(words.at(3));
        Content content;
        if (file.open(QIODevice::ReadOnly))
            content.insert(words.at(2), file.readAll());
        content.insert(QStringLiteral("org.vrn.linkback"), linkData());
        call(words.at(1), QStringLiteral("SendEdit"), {words.at(1), QVariant::fromValue(content)});
    } else if (words.value(0) == QLatin1String("sendbad") && words.size() == 2) {
        Content content;
        content.insert(QStringLiteral("public.utf8-plain-text"), "lost");
        content.insert(QStringLiteral("org.vrn.linkback"), "<plist><dict><key>serverName");
        call(words.at(1), QStringLiteral("SendEdit"), {words.at(1), QVariant::fromValue(content)});
    } else if (words.value(0) == QLatin1String("close") && words.size() == 2) {
        call(words.at(1), QStringLiteral("Close"), {words.at(1)});
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return 2;
    serverName = arguments.at(1);
    mode = arguments.value(2, QStringLiteral("accept"));
    qDBusRegisterMetaType<Content>();

    QDBusConnection bus = QDBusConnection::sessionBus();
    PartnerObject object;
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(QStringLiteral("/org/vrn/LiveLink"), &object,
                                   QDBusConnection::SingleNode) ||
        !bus.registerService(busName()))
        return 3;
    report(QStringLiteral("ready"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            command(QString::fromUtf8(pending.left(end)));
            pending.remove(0, end + 1);
        }
    });
    return app.exec();
}
