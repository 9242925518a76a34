#include "CachedCast.h"

#include <memory>
#include <vector>

namespace platform::detail {

namespace {

// The cast tables of one thread. Made with the thread's first table, so
// that it is destroyed after every thread_local object made later (which
// may still cast on its way out); those made earlier find the tables gone.
class ThreadCastTables
{
public:
    ~ThreadCastTables()
    {
        for (CachedCastSlot **holder : m_holders)
            *holder = nullptr;
        gone = true;
    }

    CachedCastSlot *add(CachedCastSlot **holder, std::size_t count)
    {
        m_tables.push_back(std::make_unique<CachedCastSlot[]>(count));
        m_holders.push_back(holder);
        *holder = m_tables.back().get();
        return *holder;
    }

    // Set when the thread's tables have been destroyed: a plain flag, which
    // stays readable while the thread's other objects are destroyed.
    static thread_local bool gone;

private:
    std::vector<std::unique_ptr<CachedCastSlot[]>> m_tables;
    std::vector<CachedCastSlot **> m_holders;
};

thread_local bool ThreadCastTables::gone = false;

} // namespace

CachedCastSlot *newThreadCastTable(CachedCastSlot **holder, std::size_t count)
{
    if (ThreadCastTables::gone)
        return nullptr;
    static thread_local ThreadCastTables tables;
    return tables.add(holder, count);
}

} // namespace platform::detail
