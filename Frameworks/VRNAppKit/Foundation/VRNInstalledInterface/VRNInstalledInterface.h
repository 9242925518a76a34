#pragma once

#include "Foundation/Threading.h"

#include <memory>
#include <mutex>
#include <utility>

// The slot of one interface that the interface layer installs for code that
// must not reach the interface itself (the document model, work on other
// threads): the asker reads it with current(), and a headless default answers
// before anything is installed. An installed interface answers only on the
// main thread unless it says that it may answer on any thread
// (answersOnAnyThread()); everywhere else the headless default answers, so a
// worker thread never shows a window or waits for the user. Safe from any
// thread.
template <class Interface> class VRNInstalledInterface
{
public:
    explicit VRNInstalledInterface(std::shared_ptr<Interface> headless)
        : m_headless(std::move(headless))
    {
    }

    std::shared_ptr<Interface> current() const
    {
        std::lock_guard lock(m_mutex);
        if (m_installed && (m_installed->answersOnAnyThread() || platform::isMainThread()))
            return m_installed;
        return m_headless;
    }

    // Installs the interface (null: the headless default again) and answers
    // the one it replaces (null for the headless default).
    std::shared_ptr<Interface> install(std::shared_ptr<Interface> installed)
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_installed, installed);
        return installed;
    }

private:
    mutable std::mutex m_mutex;
    const std::shared_ptr<Interface> m_headless;
    std::shared_ptr<Interface> m_installed;
};
