/*
 * Keeps a process-wide table from view class to its controllers, and builds and ranks the grab
 * points those controllers own. Inheritance is copied into each class's list, so lookup reads one
 * list and never climbs the class chain. A superclass's list must therefore be filled before a
 * subclass copies it.
 */
#include "KPXAbstractViewGrabpointController.h"

#include "VRNSorvinaCore.h"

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
    // QHash::insert replaces an existing value, so without this check a repeated call would wipe
    // the registered controllers.
    if (!table().contains(&viewClass))
        table().insert(&viewClass, {});
}

void inheritGrabpointControllersOfSuperclass(const platform::Class &viewClass)
{
    auto it = table().find(&viewClass);
    if (it == table().end() || !viewClass.superclass())
        return;
    // Nothing filters duplicates: a second call appends the superclass's controllers again.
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
    // Clears inherited copies too; emptied lists stay in the table, so lookup then gives an empty
    // list, not null.
    for (auto it = table().begin(); it != table().end(); ++it)
        it->removeIf([controller](const auto &entry) { return entry.get() == controller; });
}

const ControllerList *grabpointControllers(const platform::Class &viewClass)
{
    auto it = table().constFind(&viewClass);
    // Points into the table; adding a class can rehash it and invalidate the pointer.
    return it == table().constEnd() ? nullptr : &*it;
}

VRNGrabpointPtr makeGrabpointKind(const platform::ObjectPtr &owner, const GrabpointKindSpec &spec)
{
    auto kind = VRNGrabpoint::createWithDefaultSize(spec.defaultSize);
    kind->setIdentifier(spec.identifier);
    kind->setStyle(quint64(spec.style));
    kind->setDefaultFlags(spec.flags);
    kind->setOperationMask(spec.operations);
    if (spec.cursor)
        kind->setDefaultCursor(spec.cursor);
    kind->setOwner(owner);
    kind->setShadow(std::nullopt);
    const QString key = QString::fromLatin1(spec.nameKey);
    QString name = VRNSorvinaCore::localizedString(key, QStringLiteral("Grabpoints"));
    // A result equal to the key counts as a missing entry.
    if (name == key)
        name = QStringLiteral("Not Translated");
    kind->setName(name);
    return kind;
}

int compareGrabpointsByIdentifier(const platform::Object *owner, const VRNGrabpoint &first,
                                  const VRNGrabpoint &second)
{
    if (second.owner().get() != owner)
        return VRNOrderedAscending;
    // Identifiers 5 and 3 give descending, so first wins; equal ones give ascending, never a tie.
    return second.identifier() < first.identifier() ? VRNOrderedDescending : VRNOrderedAscending;
}

} // namespace KPXGrabpointControllers
