#pragma once

#include "Runtime/Object.h"

#include <QList>

class KPXAbstractView;

// What the view tree needs of a grab point controller: it adds its grab
// points (handles) to a view and refreshes one of them. Grab points are kept
// by the views as objects; their class belongs to the edit-mode layer, which
// implements this interface for its controllers.
class KPXAbstractViewGrabpointController
{
public:
    virtual ~KPXAbstractViewGrabpointController() = default;
    virtual void addGrabpointsToView(KPXAbstractView &view) = 0;
    virtual void updateGrabpointOfOwner(const platform::ObjectPtr &grabpoint,
                                        KPXAbstractView &view) = 0;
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

} // namespace KPXGrabpointControllers
