/*
 * Keeps typed data under named pasteboards. The general one reads from and writes to the system
 * clipboard when a GUI application exists; otherwise it works like the rest, from contents held in
 * memory. Types are turned into MIME types on the way to the clipboard and back again when its
 * formats are listed. Writers call clearContents() first and then setData() for each type; only
 * the clearing raises the change count.
 */
#include "Pasteboard.h"

#include "Foundation/TypeIdentifier.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>

#include <algorithm>
#include <map>

namespace platform {

const QString GeneralPasteboardName = QStringLiteral("general");
const QString FindPasteboardName = QStringLiteral("find");
const QString DragPasteboardName = QStringLiteral("drag");

namespace {

const QString PrivateMIMEPrefix = QStringLiteral("application/x-");

// Null without a QGuiApplication, as in a console program.
QClipboard *systemClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

} // namespace

struct Pasteboard::Private
{
    // Types in the order they were set, with their data.
    std::vector<std::pair<QString, QByteArray>> contents;
    qint64 changeCount = 0;
    QMetaObject::Connection clipboardWatch;
    // True while this object writes to the clipboard, so that change signals arriving during the
    // write are not counted as another program's.
    bool writing = false;
};

Pasteboard::Pasteboard(QString name) : d(std::make_unique<Private>()), m_name(std::move(name))
{
    if (QClipboard *clipboard = isGeneral() ? systemClipboard() : nullptr) {
        // The slot holds the bare address of the private data, which stays put for the
        // pasteboard's life; the destructor must therefore cut the connection.
        Private *p = d.get();
        d->clipboardWatch = QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [p] {
            if (!p->writing)
                ++p->changeCount;
        });
    }
}

Pasteboard::~Pasteboard()
{
    QObject::disconnect(d->clipboardWatch);
}

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard()
{
    return pasteboardWithName(GeneralPasteboardName);
}

std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithName(const QString &name)
{
    // Each watches the clipboard while Qt runs: they go as Qt shuts down.
    static std::map<QString, std::shared_ptr<Pasteboard>> pasteboards;
    // Runs once, at the first call. The map holds shared pointers, so emptying it in Qt's post
    // routine releases the named pasteboards, except those someone else still holds.
    static const bool releasedWithQt = [] {
        if (!QCoreApplication::instance())
            return false;
        qAddPostRoutine([] { pasteboards.clear(); });
        return true;
    }();
    (void)releasedWithQt;
    auto &slot = pasteboards[name];
    if (!slot)
        slot = std::shared_ptr<Pasteboard>(new Pasteboard(name));
    return slot;
}

// The names run "unique-1", "unique-2" and so on, but the object is not entered in the map: asking
// pasteboardWithName() for such a name makes a different pasteboard.
std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithUniqueName()
{
    static quint64 serial = 0;
    return std::shared_ptr<Pasteboard>(new Pasteboard(QStringLiteral("unique-%1").arg(++serial)));
}

bool Pasteboard::isGeneral() const
{
    return m_name == GeneralPasteboardName;
}

QString Pasteboard::mimeTypeForType(const QString &type)
{
    const QString preferred = TypeIdentifier::preferredMIMEType(type);
    return preferred.isEmpty() ? PrivateMIMEPrefix + type : preferred;
}

// Declared types win over the prefix rule. An undeclared "application/x-a.b" becomes "a.b", and a
// format that fits neither gives an empty string, which types() drops.
QString Pasteboard::typeForMIMEType(const QString &mimeType)
{
    const QString declared = TypeIdentifier::identifierForMIMEType(mimeType);
    if (!declared.isEmpty())
        return declared;
    if (mimeType.startsWith(PrivateMIMEPrefix))
        return mimeType.mid(PrivateMIMEPrefix.size());
    return {};
}

qint64 Pasteboard::clearContents()
{
    d->contents.clear();
    if (QClipboard *clipboard = isGeneral() ? systemClipboard() : nullptr) {
        d->writing = true;
        clipboard->clear();
        d->writing = false;
    }
    // Counted here by hand, since the signal from the clear just above is ignored.
    return ++d->changeCount;
}

qint64 Pasteboard::changeCount() const
{
    return d->changeCount;
}

bool Pasteboard::setData(const QByteArray &data, const QString &type)
{
    if (type.isEmpty())
        return false;
    auto it = std::find_if(d->contents.begin(), d->contents.end(),
                           [&type](const auto &entry) { return entry.first == type; });
    // A type set again keeps its place in the order.
    if (it != d->contents.end())
        it->second = data;
    else
        d->contents.emplace_back(type, data);
    if (QClipboard *clipboard = isGeneral() ? systemClipboard() : nullptr) {
        // The clipboard takes whole contents: hand it everything set so far.
        auto *mime = new QMimeData;
        for (const auto &[entryType, entryData] : d->contents)
            mime->setData(mimeTypeForType(entryType), entryData);
        d->writing = true;
        // The clipboard takes ownership of the MIME data, so it is not deleted here.
        clipboard->setMimeData(mime);
        d->writing = false;
    }
    return true;
}

// The general pasteboard asks the clipboard and not its own contents, so it finds what another
// program has copied since. An empty result can also mean that the type is held with no data.
QByteArray Pasteboard::dataForType(const QString &type) const
{
    if (QClipboard *clipboard = isGeneral() ? systemClipboard() : nullptr) {
        const QMimeData *mime = clipboard->mimeData();
        const QString mimeType = mimeTypeForType(type);
        return mime && mime->hasFormat(mimeType) ? mime->data(mimeType) : QByteArray();
    }
    for (const auto &[entryType, entryData] : d->contents) {
        if (entryType == type)
            return entryData;
    }
    return {};
}

QStringList Pasteboard::types() const
{
    QStringList result;
    if (QClipboard *clipboard = isGeneral() ? systemClipboard() : nullptr) {
        if (const QMimeData *mime = clipboard->mimeData()) {
            for (const QString &format : mime->formats()) {
                const QString type = typeForMIMEType(format);
                // Several MIME types may lead to one identifier, which is listed once.
                if (!type.isEmpty() && !result.contains(type))
                    result.append(type);
            }
        }
        return result;
    }
    for (const auto &entry : d->contents)
        result.append(entry.first);
    return result;
}

// The order of the wanted list decides, not that of the pasteboard: wanting A then B from one that
// holds B and A gives A.
QString Pasteboard::availableTypeFromArray(const QStringList &wanted) const
{
    const QStringList held = types();
    for (const QString &type : wanted) {
        if (held.contains(type))
            return type;
    }
    return {};
}

} // namespace platform
