#include "Object.h"

// Placeholder bodies: the observation layer lands in its own change.
namespace platform {

class ObservationInfo
{
};

Object::~Object() = default;

void Object::ObservationInfoDeleter::operator()(ObservationInfo *info) const
{
    delete info;
}

void Object::addObserver(KeyValueObserver *, const QString &, KeyValueObservingOptions, void *) {}
void Object::removeObserver(KeyValueObserver *, const QString &, void *) {}
bool Object::hasObservers() const { return false; }
void Object::willChangeValueForKey(const QString &) {}
void Object::didChangeValueForKey(const QString &) {}
void Object::willChange(KeyValueChangeKind, const IndexSet &, const QString &) {}
void Object::didChange(KeyValueChangeKind, const IndexSet &, const QString &) {}
bool Object::automaticallyNotifiesObserversForKey(const QString &) const { return true; }

} // namespace platform
