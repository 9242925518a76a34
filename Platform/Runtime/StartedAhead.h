// Work started ahead of the moment it is needed, kept until it is.
//
// A caller that guesses it will soon need something (a long text's shaping,
// arrays for its glyphs) starts it early and gets a handle back. The work is
// listed under an id until whoever needs it takes it out, or until the last
// copy of the handle goes, which lets the work go unless it was taken. Safe
// from any thread.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <typename Work> class StartedAhead
{
public:
    // Lists the work; letting go of every copy of the handle returned lets
    // it go too, when nobody took it out first. The list outlives the handle.
    std::shared_ptr<void> keep(std::unique_ptr<Work> work)
    {
        quint64 id = 0;
        {
            const std::lock_guard lock(m_mutex);
            id = ++m_lastId;
            m_listed.emplace_back(id, std::move(work));
        }
        return std::make_shared<Handle>(*this, id);
    }

    // Takes the first listed work for which matches(work) holds out of the
    // list; null when there is none.
    template <typename Matches> std::unique_ptr<Work> take(Matches &&matches)
    {
        const std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_listed.begin(), m_listed.end(),
                                     [&](const auto &entry) { return matches(*entry.second); });
        if (it == m_listed.end())
            return nullptr;
        std::unique_ptr<Work> taken = std::move(it->second);
        m_listed.erase(it);
        return taken;
    }

private:
    struct Handle
    {
        Handle(StartedAhead &list, quint64 work) : list(list), id(work) {}
        ~Handle() { list.letGo(id); }
        Handle(const Handle &) = delete;
        Handle &operator=(const Handle &) = delete;
        StartedAhead &list;
        const quint64 id;
    };

    void letGo(quint64 id)
    {
        std::unique_ptr<Work> gone;
        {
            const std::lock_guard lock(m_mutex);
            const auto it = std::find_if(m_listed.begin(), m_listed.end(),
                                         [id](const auto &entry) { return entry.first == id; });
            if (it == m_listed.end())
                return;
            gone = std::move(it->second);
            m_listed.erase(it);
        }
        // The work is taken apart here, outside the lock: it may wait for
        // threads of its own.
    }

    std::mutex m_mutex;
    quint64 m_lastId = 0;
    std::vector<std::pair<quint64, std::unique_ptr<Work>>> m_listed;
};

} // namespace platform
