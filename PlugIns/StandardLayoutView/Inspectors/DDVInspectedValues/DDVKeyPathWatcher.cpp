/*
 * Gathers value changes, undos and redos into one callback through a zero-interval, single-shot
 * timer. watch drops the previous registrations, observes each object at each key path and then
 * listens for undo and redo; both sources merely start the timer. stop relies on the stored
 * objects and key paths to remove what watch added.
 */
#include "DDVKeyPathWatcher.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/UndoManager.h"

#include <QTimer>

DDVKeyPathWatcher::DDVKeyPathWatcher(std::function<void()> changed)
    : m_changed(std::move(changed)), m_timer(std::make_unique<QTimer>())
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        if (m_changed)
            m_changed();
    });
}

DDVKeyPathWatcher::~DDVKeyPathWatcher()
{
    stop();
}

void DDVKeyPathWatcher::listenToUndo(bool listen)
{
    // Without this test a repeated call would register for the same notifications again.
    if (listen == m_listening)
        return;
    m_listening = listen;
    const auto &center = platform::NotificationCenter::defaultCenter();
    if (!listen) {
        center->removeObserver(this);
        return;
    }
    for (const QString &name : {platform::UndoManagerDidUndoChangeNotification,
                                platform::UndoManagerDidRedoChangeNotification})
        center->addObserver(
            name, nullptr,
            [this](const platform::NotificationPtr &) {
                // Starting an active timer would restart it, so a pending callback is left to run.
                if (!m_timer->isActive())
                    m_timer->start();
            },
            this);
}

void DDVKeyPathWatcher::watch(const QList<platform::ObjectPtr> &objects,
                              const QStringList &keyPaths)
{
    stop();
    m_keyPaths = keyPaths;
    for (const platform::ObjectPtr &object : objects) {
        if (!object)
            continue;
        m_objects.append(object);
        for (const QString &keyPath : keyPaths)
            object->addObserver(this, keyPath, 0, this);
    }
    listenToUndo(!m_objects.isEmpty());
}

void DDVKeyPathWatcher::stop()
{
    // The key paths are cleared after this loop, since each removal must name the path it was
    // registered with.
    for (const platform::ObjectPtr &object : std::exchange(m_objects, {}))
        for (const QString &keyPath : m_keyPaths)
            object->removeObserver(this, keyPath, this);
    m_keyPaths.clear();
    listenToUndo(false);
}

void DDVKeyPathWatcher::observeValueForKeyPath(const QString &, platform::Object *,
                                               const platform::KeyValueChange &, void *context)
{
    // watch registers with this as the context, which marks the observations made here.
    if (context == this && !m_timer->isActive())
        m_timer->start();
}
