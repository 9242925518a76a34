#include "DDVKeyPathWatcher.h"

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
}

void DDVKeyPathWatcher::stop()
{
    for (const platform::ObjectPtr &object : std::exchange(m_objects, {}))
        for (const QString &keyPath : m_keyPaths)
            object->removeObserver(this, keyPath, this);
    m_keyPaths.clear();
}

void DDVKeyPathWatcher::observeValueForKeyPath(const QString &, platform::Object *,
                                               const platform::KeyValueChange &, void *context)
{
    if (context == this && !m_timer->isActive())
        m_timer->start();
}
