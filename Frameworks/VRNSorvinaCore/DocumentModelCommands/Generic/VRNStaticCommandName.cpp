#include "VRNStaticCommandName.h"

#include "VRNCommandArguments.h"

#include "VRNSorvinaCore.h"

VRNStaticCommandName::VRNStaticCommandName(QString key, QString table)
    : m_key(std::move(key)), m_table(std::move(table))
{
}

QString VRNStaticCommandName::text() const
{
    if (m_resolved.load(std::memory_order_acquire))
        return m_text;
    const QString text = VRNCommandName(m_key, m_table);
    // Without the bundle the name is the key itself: it is looked up again
    // once the bundle is there.
    if (VRNSorvinaCore::bundle()) {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (!m_resolved.load(std::memory_order_relaxed)) {
            m_text = text;
            m_resolved.store(true, std::memory_order_release);
        }
    }
    return text;
}
