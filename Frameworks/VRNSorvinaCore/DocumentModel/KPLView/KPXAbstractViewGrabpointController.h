#pragma once

#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointDelegate.h"

#include "Runtime/Object.h"

#include <QList>

class KPXAbstractView;

// A grab point controller: adds its grab points (handles) to a view and, as
// their delegate, refreshes them (updateGrabpointOfOwner) and carries out
// their verbs. Controllers are shared objects registered per view class.
class KPXAbstractViewGrabpointController : public VRNGrabpointDelegate
{
public:
    virtual void addGrabpointsToView(KPXAbstractView &view) = 0;
};

// The grab point controllers registered per view class: a class gets the
// controllers registered on it and on the classes above it at registration
// time. Process-wide; main thread.
namespace KPXGrabpointControllers {

// Gives the class an empty list unless it has one.
void initializeForGrabpointRegistration(const platform::Class &viewClass);
// Appends the superclass's controllers to the class's list (when it has one).
void inheritGrabpointControllersOfSuperclass(const platform::Class &viewClass);
// Appends the controller to the list of the class and of every registered
// subclass (the class's list is made when missing).
void registerGrabpointController(
    const platform::Class &viewClass,
    const std::shared_ptr<KPXAbstractViewGrabpointController> &controller);
void unregisterGrabpointController(const KPXAbstractViewGrabpointController *controller);
// The class's list, or null when it has none.
const QList<std::shared_ptr<KPXAbstractViewGrabpointController>> *
grabpointControllers(const platform::Class &viewClass);

// A kind of handle owned by a controller: no shadow, the name from the
// framework's "Grabpoints" table ("Not Translated" without an entry), a
// cursor only when given.
struct GrabpointKindSpec
{
    quint64 identifier;
    const char *nameKey;
    VRNGrabpointStyle style;
    platform::Size defaultSize;
    quint64 flags;
    quint64 operations;
    VRNCursorPtr cursor;
};
VRNGrabpointPtr makeGrabpointKind(const platform::ObjectPtr &owner, const GrabpointKindSpec &spec);
// The priority of one controller's handles: against another owner's handle
// the other wins; among its own, the higher identifier.
int compareGrabpointsByIdentifier(const platform::Object *owner, const VRNGrabpoint &first,
                                  const VRNGrabpoint &second);

} // namespace KPXGrabpointControllers
