#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// Names of the standard pasteboards.
extern const QString GeneralPasteboardName; // "general": the system clipboard
extern const QString FindPasteboardName;    // "find"
extern const QString DragPasteboardName;    // "drag"

// Typed data shared between copy and paste: each entry is named by a type
// identifier ("org.vrn.sorvina.document", "public.plain-text"). The general
// pasteboard is the system clipboard (QClipboard, each type as the MIME type
// its declaration prefers, else "application/x-<identifier>"); the others
// live in the process. Main thread only.
class Pasteboard
{
public:
    ~Pasteboard();
    Pasteboard(const Pasteboard &) = delete;
    Pasteboard &operator=(const Pasteboard &) = delete;

    static std::shared_ptr<Pasteboard> generalPasteboard();
    // The pasteboard of that name, made on first use.
    static std::shared_ptr<Pasteboard> pasteboardWithName(const QString &name);
    // A new private pasteboard that no name reaches (content handed over
    // between two parts of the program); it lives as long as its owners.
    static std::shared_ptr<Pasteboard> pasteboardWithUniqueName();

    const QString &name() const { return m_name; }

    // Empties the pasteboard to start new contents; gives the new change count.
    qint64 clearContents();
    // Grows with each new contents, including those another program puts on
    // the system clipboard.
    qint64 changeCount() const;

    // Adds or replaces one type of the current contents. False for an empty type.
    bool setData(const QByteArray &data, const QString &type);
    // Empty when the pasteboard does not hold the type.
    QByteArray dataForType(const QString &type) const;
    // The types held, as identifiers.
    QStringList types() const;
    // The first of the given types that the pasteboard holds; empty when none.
    QString availableTypeFromArray(const QStringList &types) const;

    // The MIME type a type travels as on the system clipboard, and back.
    static QString mimeTypeForType(const QString &type);
    static QString typeForMIMEType(const QString &mimeType);

private:
    explicit Pasteboard(QString name);
    bool isGeneral() const;

    struct Private;
    std::unique_ptr<Private> d;
    QString m_name;
};

} // namespace platform
