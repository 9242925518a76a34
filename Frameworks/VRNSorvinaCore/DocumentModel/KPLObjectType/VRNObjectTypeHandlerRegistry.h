#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class KPLObjectTypeHandler;

// The process-wide map from type identifier to shared handler; keeps the
// handlers for the life of the process. Main thread.
class VRNObjectTypeHandlerRegistry
{
public:
    static VRNObjectTypeHandlerRegistry &sharedRegistry();

    // Null is an assertion failure; another handler under the same
    // identifier fails "existingTypeHandler == aTypeHandler".
    void registerObjectTypeHandler(const std::shared_ptr<KPLObjectTypeHandler> &handler);
    void unregisterObjectTypeHandler(const std::shared_ptr<KPLObjectTypeHandler> &handler);
    QList<std::shared_ptr<KPLObjectTypeHandler>> registeredObjectTypeHandlers() const;
    // An empty identifier is an assertion failure.
    std::shared_ptr<KPLObjectTypeHandler>
    objectTypeHandlerForTypeIdentifier(const QString &typeIdentifier) const;

private:
    VRNObjectTypeHandlerRegistry() = default;
    mutable std::mutex m_lock;
    QHash<QString, std::shared_ptr<KPLObjectTypeHandler>> m_handlers;
};
