#include "KPXAbstractViewGrabpointController.h"

#include <QHash>

namespace KPXGrabpointControllers {

namespace {

using ControllerList = QList<std::shared_ptr<KPXAbstractViewGrabpointController>>;

QHash<const platform::Class *, ControllerList> &table()
{
    static auto *lists = new QHash<const platform::Class *, ControllerList>;
    return *lists;
}

} // namespace

void initializeForGrabpointRegistration(const platform::Class &viewClass)
{
    if (!table().contains(&viewClass))
        table().insert(&viewClass, {});
}

void inheritGrabpointControllersOfSuperclass(const platform::Class &viewClass)
{
    auto it = table().find(&viewClass);
    if (it == table().end() || !viewClass.superclass())
        return;
    it->append(table().value(viewClass.superclass()));
}

void registerGrabpointController(
    const platform::Class &viewClass,
    const std::shared_ptr<KPXAbstractViewGrabpointController> &controller)
{
    initializeForGrabpointRegistration(viewClass);
    for (auto it = table().begin(); it != table().end(); ++it) {
        if (it.key()->isSubclassOf(viewClass))
            it->append(controller);
    }
}

void unregisterGrabpointController(const KPXAbstractViewGrabpointController *controller)
{
    for (auto it = table().begin(); it != table().end(); ++it)
        it->removeIf([controller](const auto &entry) { return entry.get() == controller; });
}

const ControllerList *grabpointControllers(const platform::Class &viewClass)
{
    auto it = table().constFind(&viewClass);
    return it == table().constEnd() ? nullptr : &*it;
}

} // namespace KPXGrabpointControllers
