#pragma once

#include "Runtime/Object.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

// Watches key paths of a list of objects (through the child view models
// that arrive a run-loop turn late) and calls back once, on the next turn,
// however many of them changed meanwhile. An undo or redo calls back too:
// some model values change through commands without a change notice.
class DDVKeyPathWatcher : public platform::KeyValueObserver
{
public:
    explicit DDVKeyPathWatcher(std::function<void()> changed);
    ~DDVKeyPathWatcher() override;
    DDVKeyPathWatcher(const DDVKeyPathWatcher &) = delete;
    DDVKeyPathWatcher &operator=(const DDVKeyPathWatcher &) = delete;

    // Replaces what is watched.
    void watch(const QList<platform::ObjectPtr> &objects, const QStringList &keyPaths);
    void stop();

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    std::function<void()> m_changed;
    // Held while watched, so that each observation is removed from its object.
    QList<platform::ObjectPtr> m_objects;
    QStringList m_keyPaths;
    std::unique_ptr<QTimer> m_timer;
    // Undo and redo of any undo manager, while something is watched.
    void listenToUndo(bool listen);
    bool m_listening = false;
};
