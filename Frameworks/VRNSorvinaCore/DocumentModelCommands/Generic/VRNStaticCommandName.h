#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// The undo name of a command class whose name key and string table are
// fixed. Every processed command asks for its name, so the text is read from
// the table once (as soon as the framework's bundle is there) and then
// answered as it stands, shared, without a lookup. Keep one in a
// function-local static:
//
//     static const VRNStaticCommandName name(QStringLiteral("Rotate"),
//                                            QStringLiteral("KPLTransformationsCMDs"));
//     return name.text();
class VRNStaticCommandName
{
public:
    VRNStaticCommandName(QString key, QString table);
    VRNStaticCommandName(const VRNStaticCommandName &) = delete;
    VRNStaticCommandName &operator=(const VRNStaticCommandName &) = delete;

    QString text() const;

private:
    const QString m_key;
    const QString m_table;
    mutable std::mutex m_lock;
    mutable std::atomic<bool> m_resolved{false};
    mutable QString m_text; // written once, under the lock, before m_resolved
};
